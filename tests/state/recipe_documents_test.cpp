/*
 * Tests export and import of recipe documents through the model, with a scripted dialogs fake.
 * `exportCurrentRecipe` and `chooseRecipeToImport` record a panel request, and `completeSave` or
 * `completeOpen` answer it; only then does the model write or read the file. Every test's model
 * has paths rooted in a temp folder, so panels open in its Downloads. The checks cover status
 * text, log lines, the library in `recipeHistory` and the shown design, which failed imports must
 * leave as they were.
 */
#include <gtest/gtest.h>

#include "model/recipe_json.hpp"
#include "state/notch_view_model.hpp"
#include "tests/state/model_harness.hpp"
#include "tests/state/recipe_fixtures.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

using FileType = FileDialogs::FileType;

class RecipeDocuments : public ::testing::Test {
protected:
    test::TempDir root;
    test::ModelHarness harness;
    std::unique_ptr<NotchViewModel> model;

    void SetUp() override {
        // The paths are set before `make()` so that the model is built with them.
        harness.paths = std::make_shared<FixedPaths>(root.path());
        model = harness.make();
    }

    std::filesystem::path writeDocument(const std::string& name, const DesignRecipe& recipe) {
        const auto file = root.path() / name;
        test::writeFile(file, encodeRecipeDocument(recipe));
        return file;
    }

    // The import happens only when the open panel is answered with the file.
    void import(const std::filesystem::path& file) {
        model->chooseRecipeToImport();
        harness.dialogs->completeOpen({file});
    }
};

TEST_F(RecipeDocuments, ExportOffersTheRecipeDocumentAndWritesTheDesignAsItWasWhenAsked) {
    model->setRecipeName("  Harbour / dawn ");
    model->exportCurrentRecipe();
    ASSERT_EQ(harness.dialogs->saveRequests.size(), 1u);
    const auto& options = harness.dialogs->saveRequests[0];
    EXPECT_TRUE(options.canCreateDirectories);
    EXPECT_FALSE(options.isExtensionHidden);
    EXPECT_EQ(options.allowedTypes, std::vector<FileType>{FileType::recipeDocument});
    // Outer spaces are trimmed and the slash is dropped rather than replaced, which leaves two
    // spaces between the words.
    EXPECT_EQ(options.suggestedFileName, "Harbour  dawn.ombriq");
    EXPECT_EQ(options.prompt, "Export Recipe");
    EXPECT_EQ(options.message, "Save this design as a portable Ombriq recipe.");
    EXPECT_EQ(options.directory, root.path() / "Downloads");

    // The design is captured when the panel opens. The hue change that follows must not reach the
    // file written on completion.
    const std::string expected = model->makeRecipe("", false).signature();
    model->setHue(99);  // after the panel opened: not part of the export
    const auto file = root.path() / "out.ombriq";
    harness.dialogs->completeSave(file);
    EXPECT_EQ(model->recipeStatus(), "Exported recipe");
    const auto bytes = test::readFile(file);
    const DesignRecipe written = decodeRecipeDocument(std::string(bytes.begin(), bytes.end()));
    // The document keeps the name untrimmed, even though the file name was cleaned.
    EXPECT_EQ(written.name, "  Harbour / dawn ");
    EXPECT_EQ(written.signature(), expected);
    EXPECT_TRUE(model->recipeHistory().empty()) << "exporting leaves the library alone";
}

TEST_F(RecipeDocuments, APhotoDesignIsExportedWithItsPhoto) {
    const PixelImageBuffer picture = test::solidImage(6, 4);
    model->setImageAssets({{Uuid{}, "pier.png", picture, std::nullopt, {0.3, 0.6, 1.25}}});
    model->setWallpaperSource(WallpaperSource::image);
    model->exportCurrentRecipe();
    // With no recipe name set, the photo's file name gives the suggestion: "pier.png" becomes
    // "Pier Png".
    EXPECT_EQ(harness.dialogs->saveRequests[0].suggestedFileName, "Pier Png.ombriq");
    // Whether or not the background has made the PNG yet, the document has it.
    harness.dialogs->completeSave(root.path() / "pier.ombriq");
    const auto bytes = test::readFile(root.path() / "pier.ombriq");
    const DesignRecipe written = decodeRecipeDocument(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(written.image.has_value());
    EXPECT_EQ(written.image->fileName, "pier.png");
    EXPECT_EQ(written.image->cropZoom, 1.25);
    EXPECT_EQ(written.image->pngData, picture.pngData());
    // Lets any leftover background work finish before the fixture is torn down.
    harness.scheduler->runUntilIdle();
}

TEST_F(RecipeDocuments, ExportWithoutANameUsesTheDesignNameAndCancelDoesNothing) {
    model->exportCurrentRecipe();
    EXPECT_EQ(harness.dialogs->saveRequests[0].suggestedFileName, "Ultraviolet  Rayfield.ombriq");
    model->setRecipeStatus("unchanged");
    // A cancelled panel (nullopt) leaves the status as it was.
    harness.dialogs->completeSave(std::nullopt);
    EXPECT_EQ(model->recipeStatus(), "unchanged");

    // The model may be gone when the panel closes.
    model->exportCurrentRecipe();
    // The model is destroyed while the panel is open, so completing it must write nothing.
    model.reset();
    harness.dialogs->completeSave(root.path() / "late.ombriq");
    EXPECT_FALSE(std::filesystem::exists(root.path() / "late.ombriq"));
}

TEST_F(RecipeDocuments, AFailedExportSaysSoAndLogsWhy) {
    model->exportCurrentRecipe();
    harness.dialogs->completeSave(root.path() / "missing-folder/out.ombriq");
    EXPECT_EQ(model->recipeStatus(), "Could not export recipe");
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_TRUE(harness.logger->lines[0].starts_with("Ombriq recipe export failed: "));

    DesignRecipe unwritable = test::variedRecipe();
    // JSON has no infinity, so encoding fails and no file is created, not even an empty one.
    unwritable.hue = std::numeric_limits<double>::infinity();
    model->writeRecipe(root.path() / "inf.ombriq", unwritable);
    EXPECT_EQ(model->recipeStatus(), "Could not export recipe");
    EXPECT_FALSE(std::filesystem::exists(root.path() / "inf.ombriq"));
}

TEST_F(RecipeDocuments, ImportAddsOpensAndNamesTheRecipe) {
    DesignRecipe recipe = test::variedRecipe();
    // Surrounding spaces and a newline show that the library keeps the name whole while the shown
    // name is trimmed.
    recipe.name = "  Shared design\n";
    recipe.isFavorite = true;
    const auto file = writeDocument("shared.json", recipe);
    import(file);

    const auto& options = harness.dialogs->openRequests[0];
    EXPECT_TRUE(options.canChooseFiles);
    EXPECT_FALSE(options.canChooseDirectories);
    EXPECT_FALSE(options.allowsMultipleSelection);
    EXPECT_EQ(options.allowedTypes, (std::vector<FileType>{FileType::recipeDocument, FileType::json}));
    EXPECT_EQ(options.prompt, "Import Recipe");
    EXPECT_EQ(options.message, "Open a Ombriq recipe to restore its exact design.");
    EXPECT_EQ(options.directory, root.path() / "Downloads");

    ASSERT_EQ(model->recipeHistory().size(), 1u);
    EXPECT_EQ(model->recipeHistory()[0], recipe) << "kept whole: id, name, date and favourite flag";
    EXPECT_EQ(model->activeRecipeID(), recipe.id);
    EXPECT_EQ(model->recipeName(), "Shared design");
    EXPECT_EQ(model->recipeStatus(), "Imported Shared design");
    EXPECT_EQ(model->makeRecipe("", false).signature(), recipe.signature());
}

TEST_F(RecipeDocuments, ImportingTheSameDocumentTwiceGivesTwoEntriesWithTwoIds) {
    DesignRecipe recipe = test::variedRecipe();
    recipe.name = "   ";
    const auto file = writeDocument("twice.ombriq", recipe);
    import(file);
    import(file);
    // The newest entry comes first. The second import got a new id because the document's id was
    // already taken, and it becomes the active entry.
    const auto& entries = model->recipeHistory();
    ASSERT_EQ(entries.size(), 2u) << "imports never replace";
    EXPECT_NE(entries[0].id, entries[1].id);
    EXPECT_EQ(entries[1].id, recipe.id);
    EXPECT_EQ(model->activeRecipeID(), entries[0].id);
    EXPECT_EQ(model->recipeStatus(), "Imported Untitled design");

    // Each id now acts on one entry only.
    model->toggleFavorite(entries[0].id);
    EXPECT_TRUE(model->recipeHistory()[0].isFavorite);
    EXPECT_FALSE(model->recipeHistory()[1].isFavorite);
    model->deleteRecipe(recipe.id);
    EXPECT_EQ(model->recipeHistory().size(), 1u);
}

TEST_F(RecipeDocuments, DocumentsThatAreNoRecipeChangeNothing) {
    model->setHue(12);
    const auto before = model->makeRecipe("", false).signature();
    DesignRecipe valid = test::variedRecipe();
    std::string withoutShape = encodeRecipeDocument(valid);
    // `"shape"` is 7 characters, so renaming it to `"shapes"` leaves a document that lacks a
    // required key.
    withoutShape.replace(withoutShape.find("\"shape\""), 7, "\"shapes\"");
    // `"hue": 40.0` is 11 characters, and this relies on `variedRecipe` having hue 40. The value
    // 1e400 is beyond a double's range.
    const std::vector<std::pair<std::string, std::string>> documents{
        {"text.ombriq", "not a recipe"},
        {"array.json", "[" + encodeRecipeDocument(valid) + "]"},
        {"missing-key.ombriq", withoutShape},
        {"huge-number.ombriq", std::string(encodeRecipeDocument(valid)).replace(
                                   encodeRecipeDocument(valid).find("\"hue\": 40.0"), 11, "\"hue\": 1e400")},
    };
    for (const auto& [name, text] : documents) {
        harness.logger->lines.clear();
        test::writeFile(root.path() / name, text);
        import(root.path() / name);
        EXPECT_EQ(model->recipeStatus(), "Could not open that recipe") << name;
        ASSERT_EQ(harness.logger->lines.size(), 1u) << name;
        EXPECT_TRUE(harness.logger->lines[0].starts_with("Ombriq recipe import failed: ")) << name;
    }
    import(root.path() / "no-such-file.ombriq");
    EXPECT_EQ(model->recipeStatus(), "Could not open that recipe");
    EXPECT_TRUE(model->recipeHistory().empty());
    EXPECT_EQ(model->makeRecipe("", false).signature(), before);

    model->setRecipeStatus("unchanged");
    model->chooseRecipeToImport();
    // An empty selection counts as a cancel and leaves the status untouched.
    harness.dialogs->completeOpen({});
    EXPECT_EQ(model->recipeStatus(), "unchanged");
}

// A document's photo is held to the size of a photo imported from a file,
// in the library as in the editor; one that cannot be decoded refuses the
// document, as glimora-render does, instead of opening another design.
TEST_F(RecipeDocuments, ImportedPhotosAreHeldToTheImportSizeAndABrokenOneRefusesTheDocument) {
    harness.decoder = [](std::span<const std::uint8_t> data, int maxPixelSize, DecodeNotes* notes) {
        return std::optional<PixelImageBuffer>(PixelImageBuffer::load(data, maxPixelSize, notes));
    };
    // The stored PNG is decoded with the largest side that loading accepts, so its true stored
    // size is read.
    const auto storedSize = [](const DesignRecipe& entry) {
        const auto& png = *entry.image->pngData;
        const PixelImageBuffer stored = PixelImageBuffer::load(png.vector(), PixelImageBuffer::maxDeclaredSide);
        return std::pair(stored.width, stored.height);
    };
    const auto wide = *test::solidImage(3000, 20).pngData();
    import(writeDocument("wide.ombriq", test::variedPhotoRecipe(wide)));
    EXPECT_EQ(model->recipeStatus(), "Imported Night shift");
    ASSERT_EQ(model->recipeHistory().size(), 1u);
    using Size = std::pair<std::int64_t, std::int64_t>;
    // 3000 x 20 is scaled so that its long side is 2048, giving 20 x 2048 / 3000 = 13.65, rounded
    // to 14.
    EXPECT_EQ(storedSize(model->recipeHistory()[0]), Size(2048, 14));
    ASSERT_NE(model->currentImageAsset(), nullptr);
    EXPECT_EQ(model->currentImageAsset()->buffer.width, 2048);

    // Within the size, the photo is kept as it came.
    const auto small = *test::solidImage(6, 4).pngData();
    import(writeDocument("small.ombriq", test::variedPhotoRecipe(small)));
    ASSERT_EQ(model->recipeHistory().size(), 2u);
    // A 6 x 4 photo is within the limit, so its PNG is kept byte for byte in the newest entry.
    EXPECT_EQ(model->recipeHistory()[0].image->pngData->vector(), small);

    const auto before = model->makeRecipe("", false).signature();
    harness.logger->lines.clear();
    // The first 40 bytes of a valid PNG make a truncated image that cannot be decoded.
    const std::vector<std::uint8_t> broken(small.begin(), small.begin() + 40);
    import(writeDocument("broken.ombriq", test::variedPhotoRecipe(broken)));
    EXPECT_EQ(model->recipeStatus(), "Could not restore the photo of that recipe");
    EXPECT_EQ(harness.logger->lines,
              std::vector<std::string>{"Ombriq recipe import failed: the photo “harbour-at-dawn.png” in "
                                       "“broken.ombriq” could not be decoded"});
    // The refused document adds no entry and leaves the shown design unchanged.
    EXPECT_EQ(model->recipeHistory().size(), 2u);
    EXPECT_EQ(model->makeRecipe("", false).signature(), before);
}

TEST_F(RecipeDocuments, ADocumentOverSixtyFourMebibytesIsRefusedUnread) {
    // One byte over `recipeFileSizeLimit` is enough, and the log must report the 64 MiB limit,
    // which shows the file was refused by its size.
    const auto file = writeDocument("big.ombriq", test::variedRecipe());
    // Sparse: the size is there, the bytes are not; a reader would find a valid
    // recipe followed by zeros.
    std::filesystem::resize_file(file, recipeFileSizeLimit + 1);
    import(file);
    EXPECT_EQ(model->recipeStatus(), "Could not open that recipe");
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_NE(harness.logger->lines[0].find("larger than 64 MiB"), std::string::npos) << harness.logger->lines[0];
    EXPECT_TRUE(model->recipeHistory().empty());
}

TEST(RecipeFileName, FromTheDisplayName) {
    DesignRecipe recipe = test::variedRecipe();
    recipe.name = "  Night: shift?  ";
    // Punctuation is dropped and outer spaces are trimmed. A name with nothing usable left falls
    // back to "Ombriq-recipe", while an empty name gives "Untitled design".
    EXPECT_EQ(NotchViewModel::recipeFileName(recipe), "Night shift.ombriq");
    recipe.name = "\u00B7\u00B7\u00B7";
    EXPECT_EQ(NotchViewModel::recipeFileName(recipe), "Ombriq-recipe.ombriq");
    recipe.name = "";
    EXPECT_EQ(NotchViewModel::recipeFileName(recipe), "Untitled design.ombriq");
}

}  // namespace
}  // namespace glimora
