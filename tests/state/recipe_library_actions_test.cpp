/*
 * Tests for the editor model's recipe library: saving and naming entries, keeping favourites,
 * evicting entries once 36 are held, opening and deleting, and writing the list to disk. The
 * in-memory tests build each model from a ModelHarness whose library is seeded with the helper
 * below. The LibraryOnDisk tests wire in the real read-write loader on a temporary folder. They
 * drive the harness scheduler by hand (runBackground, runPosted, runUntilIdle), so each test can
 * inspect the model and the file both before and after a background write and its posted outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/recipe_json.hpp"
#include "model/recipe_library.hpp"
#include "state/notch_view_model.hpp"
#include "state/recipe_history_loader.hpp"
#include "tests/state/model_harness.hpp"
#include "tests/state/recipe_fixtures.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

using test::ModelHarness;

// `count` entries with designs of their own; the last `favourites` are favourites.
std::vector<DesignRecipe> library(std::size_t count, std::size_t favourites = 0) {
    // The first id byte holds the index and seed equals the index, so entries up to 256 get
    // distinct ids and opening entry i shows seed i. Favourites are the last ones: for count 36
    // and favourites 3, i = 33, 34 and 35 pass i + 3 >= 36.
    std::vector<DesignRecipe> recipes;
    for (std::size_t i = 0; i < count; ++i) {
        DesignRecipe r = test::variedRecipe();
        r.id.bytes[0] = std::uint8_t(i);
        r.id.bytes[1] = 0xEE;
        r.seed = i;
        r.name = "Old " + std::to_string(i);
        r.isFavorite = i + favourites >= count;
        recipes.push_back(r);
    }
    return recipes;
}

std::vector<std::string> namesOf(const std::vector<DesignRecipe>& recipes) {
    std::vector<std::string> names;
    for (const auto& recipe : recipes) names.push_back(recipe.name);
    return names;
}

std::string fileText(const std::filesystem::path& file) {
    // The bytes are turned into text so they can be compared directly with the output of
    // encodeRecipeHistory.
    const auto bytes = test::readFile(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST(RecipeLibraryActions, SavingTheSameDesignTwiceKeepsOneEntryAndItsFavouriteFlag) {
    ModelHarness harness;
    const auto model = harness.make();
    // The surrounding spaces are trimmed on save, which is why the name comes back as "Evening".
    model->setRecipeName("  Evening  ");
    const DesignRecipe first = model->saveToLibrary();
    EXPECT_EQ(first.name, "Evening");
    EXPECT_EQ(model->recipeStatus(), "Saved to library");
    EXPECT_EQ(model->activeRecipeID(), first.id);
    model->toggleFavorite(first.id);
    ASSERT_TRUE(model->recipeHistory().front().isFavorite);

    // The design is unchanged, so this save replaces the existing entry in place: one entry, the
    // new id and name, and the favourite flag carried over.
    const DesignRecipe second = model->saveToLibrary("Evening again");
    ASSERT_EQ(model->recipeHistory().size(), 1u);
    EXPECT_EQ(model->recipeHistory().front().id, second.id);
    EXPECT_EQ(model->recipeHistory().front().name, "Evening again");
    EXPECT_TRUE(model->recipeHistory().front().isFavorite);
    EXPECT_EQ(model->activeRecipeID(), second.id);
    EXPECT_EQ(model->recipeName(), "Evening again");

    // A changed design is a new entry, in front.
    model->setHue(10);
    // The hue change gives a new signature, so a second entry goes in front, not a favourite,
    // under the name the model still holds.
    model->saveToLibrary();
    EXPECT_EQ(namesOf(model->recipeHistory()), (std::vector<std::string>{"Evening again", "Evening again"}));
    EXPECT_FALSE(model->recipeHistory().front().isFavorite);
}

TEST(RecipeLibraryActions, ABlankNameSavesUnderTheDesignName) {
    ModelHarness harness;
    const auto model = harness.make();
    // A name that is only whitespace trims to nothing, so the save falls back to the design's
    // display name.
    model->setRecipeName(" \t\n ");
    const DesignRecipe recipe = model->saveToLibrary();
    EXPECT_EQ(recipe.name, "Ultraviolet \u00B7 Rayfield");
    EXPECT_EQ(model->recipeName(), "Ultraviolet \u00B7 Rayfield");
    // Without posting, the status stays.
    model->setRecipeStatus("before");
    model->setHue(3);
    // With no name the current recipe name is used, and false suppresses the status post.
    model->saveToLibrary(std::nullopt, false);
    EXPECT_EQ(model->recipeStatus(), "before");
}

TEST(RecipeLibraryActions, AFullLibraryLosesItsLastEntryThatIsNoFavourite) {
    ModelHarness harness;
    // Old 33 to 35 are favourites. Saving "New" drops Old 32, the last non-favourite, so Old 0 to
    // 31 shift down one place and Old 31 ends up at index 32.
    harness.library = library(36, 3);
    const auto model = harness.make();
    model->saveToLibrary("New");
    const auto& entries = model->recipeHistory();
    ASSERT_EQ(entries.size(), 36u);
    EXPECT_EQ(entries.front().name, "New");
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const auto& r) { return r.name == "Old 32"; }));
    EXPECT_EQ(entries[32].name, "Old 31");
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& r) { return r.isFavorite; }), 3);
}

TEST(RecipeLibraryActions, ThirtySixFavouritesAreNeverPushedOutAndASaveSaysWhy) {
    ModelHarness harness;
    harness.library = library(36, 36);
    const auto model = harness.make();
    const std::vector<DesignRecipe> favourites = model->recipeHistory();
    const std::vector<std::string> names = namesOf(favourites);
    // Opening an entry makes it the active recipe, which the shuffle below must clear.
    model->openRecipe(favourites[4]);

    // A shuffle shows its design but leaves the library as it is.
    model->shuffle();
    EXPECT_EQ(namesOf(model->recipeHistory()), names);
    EXPECT_FALSE(model->activeRecipeID().has_value()) << "the design shown is no longer that entry";
    EXPECT_EQ(model->recipeName(), model->designDisplayName());

    // A save and an import are refused, and the status says why.
    model->setRecipeStatus("");
    model->saveToLibrary("New");
    EXPECT_EQ(namesOf(model->recipeHistory()), names);
    EXPECT_EQ(model->recipeStatus(), "Library full: 36 favorites");
    test::TempDir folder;
    // Built from the current design; hue 33 makes it differ from every entry, so it counts as new.
    DesignRecipe shared = model->makeRecipe("Shared", false);
    shared.hue = 33;
    test::writeFile(folder.path() / "shared.ombriq", encodeRecipeDocument(shared));
    model->setRecipeStatus("");
    // The seed is recorded so the test can show that a refused import applies nothing to the
    // editor.
    const std::uint64_t seed = model->designSeed();
    model->importRecipe(folder.path() / "shared.ombriq");
    EXPECT_EQ(namesOf(model->recipeHistory()), names);
    EXPECT_EQ(model->recipeStatus(), "Library full: 36 favorites");
    EXPECT_EQ(model->designSeed(), seed) << "a refused import opens nothing";
    model->addRecipeToLibrary(shared, false);
    EXPECT_EQ(namesOf(model->recipeHistory()), names);

    // The same design as a favourite replaces it, as it pushes nothing out.
    model->openRecipe(favourites[7]);
    const DesignRecipe again = model->saveToLibrary("Again");
    EXPECT_EQ(model->recipeStatus(), "Saved to library");
    EXPECT_EQ(model->recipeHistory().front().id, again.id);
    EXPECT_TRUE(model->recipeHistory().front().isFavorite);
    EXPECT_EQ(model->recipeHistory().size(), 36u);

    // One entry that is no favourite: that one gives way, to a shuffle as to a save.
    model->toggleFavorite(favourites[20].id);
    model->shuffle();
    EXPECT_EQ(model->recipeHistory().front().id, model->activeRecipeID());
    EXPECT_TRUE(std::none_of(model->recipeHistory().begin(), model->recipeHistory().end(),
                             [](const auto& r) { return r.name == "Old 20"; }));
    EXPECT_EQ(std::count_if(model->recipeHistory().begin(), model->recipeHistory().end(),
                            [](const auto& r) { return r.isFavorite; }),
              35);
}

TEST(RecipeLibraryActions, ThirtySixShufflesReplaceEveryOldEntryButTheFavourites) {
    ModelHarness harness;
    // Only Old 34 and 35 are favourites. Each shuffle adds a front entry and evicts the last
    // non-favourite, first the old entries, then earlier shuffles, so after 36 the favourites
    // still close the list.
    harness.library = library(36, 2);
    const auto model = harness.make();
    for (int i = 0; i < 36; ++i) model->shuffle();
    const auto& entries = model->recipeHistory();
    ASSERT_EQ(entries.size(), 36u);
    EXPECT_EQ(entries[34].name, "Old 34");
    EXPECT_EQ(entries[35].name, "Old 35");
    EXPECT_EQ(model->activeRecipeID(), entries.front().id);
    // The front entry holds the design now shown, matched by signature.
    EXPECT_EQ(entries.front().signature(), model->makeRecipe("", false).signature());
}

TEST(RecipeLibraryActions, OpenFavouriteAndDelete) {
    ModelHarness harness;
    harness.library = library(3);
    // Entries 1 and 2 now share an id, which the calls below must handle.
    harness.library[1].id = harness.library[2].id;  // an old file may hold one id twice
    const auto model = harness.make();
    const Uuid shared = harness.library[1].id;

    // The harness gave entry 1 seed 1, so opening it shows seed 1 along with its name and status.
    model->openRecipe(model->recipeHistory()[1]);
    EXPECT_EQ(model->activeRecipeID(), shared);
    EXPECT_EQ(model->recipeName(), "Old 1");
    EXPECT_EQ(model->recipeStatus(), "Opened Old 1");
    EXPECT_EQ(model->designSeed(), 1u);

    // Only the first entry carrying the id is flipped; index 2 stays unchanged.
    model->toggleFavorite(shared);
    EXPECT_TRUE(model->recipeHistory()[1].isFavorite);
    EXPECT_FALSE(model->recipeHistory()[2].isFavorite);
    // An id that matches nothing leaves the library as it was.
    model->toggleFavorite(Uuid{});
    EXPECT_EQ(model->recipeHistory().size(), 3u);

    // Every entry with the id goes, so both Old 1 and Old 2 are removed. The active id was that
    // id, so it is cleared.
    model->deleteRecipe(shared);
    EXPECT_EQ(namesOf(model->recipeHistory()), std::vector<std::string>{"Old 0"});
    EXPECT_FALSE(model->activeRecipeID().has_value());
    EXPECT_EQ(model->recipeStatus(), "Removed from library");

    model->setRecipeStatus("");
    // The status is posted even when no entry matched the id.
    model->deleteRecipe(Uuid{});
    EXPECT_EQ(model->recipeStatus(), "Removed from library");
    EXPECT_EQ(model->recipeHistory().size(), 1u);
}

// The library on disk, through the real loader and writer.
class LibraryOnDisk : public ::testing::Test {
protected:
    test::TempDir root;
    ModelHarness harness;
    // The library file sits inside the temporary root, so each test starts without one.
    std::filesystem::path file = root.path() / "data/Ombriq/recipes.json";

    // Each call builds a fresh model on the same root, so a second model reads what the first one
    // wrote.
    std::unique_ptr<NotchViewModel> makeModel() {
        harness.paths = std::make_shared<FixedPaths>(root.path());
        auto services = harness.services();
        services.loadRecipeHistory =
            recipeHistoryLoader(harness.paths, harness.logger, RecipeHistoryAccess::readWrite);
        return std::make_unique<NotchViewModel>(services);
    }
};

TEST_F(LibraryOnDisk, ANewModelOnTheSameFolderShowsTheSameList) {
    auto model = makeModel();
    // Save, shuffle, mark the oldest entry a favourite, shuffle again: three entries in all.
    model->saveToLibrary("First");
    model->shuffle();
    model->toggleFavorite(model->recipeHistory().back().id);
    model->shuffle();
    const std::vector<DesignRecipe> list = model->recipeHistory();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(file)) << "written in the background, not on the main thread";
    // The model is destroyed before the scheduler runs, to show that writes already queued still
    // reach the file.
    model.reset();
    // Writes handed over before the model went still happen.
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(list));

    const auto again = makeModel();
    EXPECT_EQ(again->recipeHistory(), list);
    // No log lines means neither the write nor the reload reported a problem.
    EXPECT_TRUE(harness.logger->lines.empty());
}

TEST_F(LibraryOnDisk, ANewerSaveSupersedesOneNotYetWritten) {
    const auto model = makeModel();
    // The three changes below leave a single queued write, each one replacing the one not yet
    // started.
    model->saveToLibrary("One");
    model->setHue(50);
    model->saveToLibrary("Two");
    model->deleteRecipe(model->recipeHistory().back().id);
    EXPECT_EQ(harness.scheduler->pendingBackground(), 1u);
    harness.scheduler->runBackground();
    EXPECT_EQ(harness.scheduler->pendingPosted(), 1u) << "one write, one outcome";
    harness.scheduler->runPosted();
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(model->recipeHistory()));
    EXPECT_EQ(model->recipeStatus(), "Removed from library");

    // A save after the write started is written after it.
    model->setHue(60);
    model->saveToLibrary("Three");
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(model->recipeHistory()));
}

TEST_F(LibraryOnDisk, PhotoBytesAreMadeInTheBackgroundAndReachBothListAndFile) {
    const auto model = makeModel();
    // Two photos of different sizes, so the shuffle below can move between them.
    model->setImageAssets({{Uuid{}, "a.png", test::solidImage(8, 6), std::nullopt, {}},
                           {Uuid{}, "b.png", test::solidImage(5, 9), std::nullopt, {}}});
    model->setWallpaperSource(WallpaperSource::image);
    model->shuffle();
    const Uuid first = model->recipeHistory().front().id;
    const std::string firstPhoto = model->currentImageAsset()->fileName;
    ASSERT_TRUE(model->recipeHistory().front().image.has_value());
    // The PNG bytes are encoded in the background and are absent right after the shuffle.
    EXPECT_FALSE(model->recipeHistory().front().image->pngData.has_value()) << "not made on the main thread";
    // Toggling changes the entry before its bytes arrive; the bytes must still land on the same
    // id.
    model->toggleFavorite(first);  // a new text for the entry before its bytes are there
    harness.scheduler->runUntilIdle();

    const DesignRecipe& entry = model->recipeHistory().front();
    EXPECT_EQ(entry.id, first);
    EXPECT_EQ(entry.image->pngData, model->currentImageAsset()->buffer.pngData());
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(model->recipeHistory()));

    // Back on a photo whose bytes are known: they are in the entry at once.
    model->shuffle();
    model->shuffle();
    ASSERT_EQ(model->currentImageAsset()->fileName, firstPhoto);
    EXPECT_EQ(model->recipeHistory().front().image->pngData, model->currentImageAsset()->buffer.pngData());
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(model->recipeHistory()));
    // A fresh model reading the file sees the same list, bytes included.
    EXPECT_EQ(makeModel()->recipeHistory(), model->recipeHistory());
}

TEST_F(LibraryOnDisk, APhotoNameSpeltEitherWayIsOneDesignAndKeepsItsOwnBytes) {
    const auto model = makeModel();
    const PixelImageBuffer picture = test::solidImage(4, 3);
    const auto show = [&](const std::string& name) {
        model->setImageAssets({{Uuid{}, name, picture, std::nullopt, {}}});
        model->setWallpaperSource(WallpaperSource::image);
    };
    // "Café.png" precomposed, then with e and a combining acute, as a
    // document from another system may name it.
    show("Caf\u00E9.png");
    model->saveToLibrary("Composed");
    model->toggleFavorite(model->recipeHistory().front().id);
    show("Cafe\u0301.png");
    model->saveToLibrary("Decomposed");
    // One entry only: "Decomposed" replaced "Composed".
    ASSERT_EQ(namesOf(model->recipeHistory()), std::vector<std::string>{"Decomposed"});
    EXPECT_TRUE(model->recipeHistory().front().isFavorite);
    EXPECT_EQ(model->recipeHistory().front().image->fileName, "Cafe\u0301.png");

    // Hangul syllables and their jamo; a Vietnamese name with two marks on a letter.
    show("\uD55C\uAE00.png");
    model->saveToLibrary("Hangul");
    show("\u1112\u1161\u11AB\u1100\u1173\u11AF.png");
    model->saveToLibrary("Hangul again");
    show("Vi\u1EC7t.png");
    model->saveToLibrary("Viet");
    show("Vie\u0302\u0323t.png");
    model->saveToLibrary("Viet again");
    EXPECT_EQ(namesOf(model->recipeHistory()),
              (std::vector<std::string>{"Viet again", "Hangul again", "Decomposed"}));

    // Other letters are other designs; the same bytes are the same design.
    show("Cafe.png");
    model->saveToLibrary("Plain");
    show("Caf\u00E8.png");
    model->saveToLibrary("Grave");
    model->saveToLibrary("Grave again");
    EXPECT_EQ(namesOf(model->recipeHistory()),
              (std::vector<std::string>{"Grave again", "Plain", "Viet again",
                                        "Hangul again", "Decomposed"}));

    // The file keeps every name as it was given.
    harness.scheduler->runUntilIdle();
    const auto reloaded = makeModel()->recipeHistory();
    ASSERT_EQ(reloaded.size(), 5u);
    EXPECT_EQ(reloaded[2].image->fileName, "Vie\u0302\u0323t.png");
    EXPECT_EQ(reloaded[4].image->fileName, "Cafe\u0301.png");
}

TEST_F(LibraryOnDisk, ADamagedLibraryIsMovedAsideAndNeverOverwritten) {
    // Content that cannot be parsed, to check the loader's handling of a damaged file.
    test::writeFile(file, "[{\"id\": oops");
    const auto model = makeModel();
    EXPECT_TRUE(model->recipeHistory().empty());
    model->saveToLibrary("Fresh");
    harness.scheduler->runUntilIdle();

    // The damaged file must survive exactly once, under a name starting
    // "recipes.json.unreadable-", with its bytes intact.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with("recipes.json.unreadable-")) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileText(aside.front()), "[{\"id\": oops");
    EXPECT_EQ(makeModel()->recipeHistory(), model->recipeHistory());
}

TEST_F(LibraryOnDisk, AFailedWriteIsReportedNotCalledASuccess) {
    // A file where the library's folder should be: the folder cannot be made.
    test::writeFile(root.path() / "data/Ombriq", "in the way");
    const auto model = makeModel();
    // Lines logged while loading are dropped, so only the failed write is counted below.
    harness.logger->lines.clear();
    model->saveToLibrary("Lost");
    // The status is optimistic until the background write reports back.
    EXPECT_EQ(model->recipeStatus(), "Saved to library");
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(model->recipeStatus(), "Could not save library");
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_TRUE(harness.logger->lines[0].starts_with("Ombriq recipe history could not be saved: "));
    EXPECT_EQ(model->recipeHistory().size(), 1u) << "the list in memory stays";

    // Shuffles report it too, though they post no status of their own.
    model->setRecipeStatus("");
    model->shuffle();
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(model->recipeStatus(), "Could not save library");
}

TEST_F(LibraryOnDisk, WithoutASchedulerFailuresAreKnownAtOnce) {
    test::writeFile(root.path() / "data/Ombriq", "in the way");
    harness.paths = std::make_shared<FixedPaths>(root.path());
    auto services = harness.services();
    // With no scheduler each write runs inside the call, so its outcome is visible at once.
    services.scheduler = nullptr;
    NotchViewModel model(services);
    harness.logger->lines.clear();
    model.saveToLibrary("Lost");
    EXPECT_EQ(model.recipeStatus(), "Could not save library");
    model.deleteRecipe(model.recipeHistory().front().id);
    EXPECT_EQ(model.recipeStatus(), "Could not save library");
    // Two actions, two failed writes, one log line each.
    EXPECT_EQ(harness.logger->lines.size(), 2u);

    // With the obstacle removed, the next save writes the file straight away.
    std::filesystem::remove(root.path() / "data/Ombriq");
    model.saveToLibrary("Kept");
    EXPECT_EQ(model.recipeStatus(), "Saved to library");
    EXPECT_EQ(fileText(file), *encodeRecipeHistory(model.recipeHistory()));
}

TEST_F(LibraryOnDisk, ARecipeThatCannotBeWrittenFailsTheSaveAndSaysSo) {
    const auto model = makeModel();
    // A NaN hue cannot be encoded, so the write fails before any file is made.
    model->setHue(std::numeric_limits<double>::quiet_NaN());
    model->saveToLibrary("Broken");
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(model->recipeStatus(), "Could not save library");
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_TRUE(harness.logger->lines[0].starts_with("Ombriq recipe history could not be saved: "));
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace glimora
