/*
 * Checks that the editor's design is kept in a file under the state folder and shown again at the
 * next start. The fixture gives every `start()` the same harness (scheduler, logger, preferences)
 * and the same file, so a second model reads what the first one wrote. A decoder that really loads
 * PNG is installed, so a kept photo comes back pixel for pixel. Writes wait on the harness's fake
 * scheduler, so the tests move its clock to trigger them. A missing or damaged file gives the
 * first design and one log line.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/recipe_json.hpp"
#include "state/kept_design.hpp"
#include "state/notch_view_model.hpp"
#include "tests/state/model_harness.hpp"
#include "tests/support/temp_dir.hpp"

namespace glimora {
namespace {

// A recipe's text without identity, name and date, so that a failure shows the field.
std::string designText(DesignRecipe recipe) {
    // Identity, name and date are cleared so that two recipes compare on their design alone, and
    // comparing encoded text makes a mismatch show the field that differs.
    recipe.id = Uuid{};
    recipe.name.clear();
    recipe.createdAt = 0;
    return encodeRecipeDocument(recipe);
}

// The design a model shows.
std::string designOf(const NotchViewModel& model) { return designText(model.makeRecipe("", false)); }

// An opaque photo: a kept photo goes through PNG, which keeps every pixel.
PixelImageBuffer photo() {
    // The 6 x 4 buffer is refilled with varied bytes so a lossy round trip would show. Every
    // fourth byte is alpha at 255, and the rest wrap in uint8_t: byte 5 is 35, byte 40 is 280 -
    // 256 = 24.
    PixelImageBuffer image = test::solidImage(6, 4);
    std::vector<std::uint8_t> rgba(6 * 4 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : std::uint8_t(i * 7);
    image.rgba = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
    return image;
}

class KeptDesign : public ::testing::Test {
protected:
    test::TempDir root;
    test::ModelHarness harness;
    // Initialised after `root` by declaration order, so the temp folder exists; the first test
    // pins it to state/glimora/current-design.json.
    std::filesystem::path file = *keptDesignURL(root.path() / "state");

    std::unique_ptr<NotchViewModel> start() {
        // A new decoder is installed on each start, so a restored model can decode the kept
        // photo's PNG.
        harness.decoder = [](std::span<const std::uint8_t> data, int maxPixelSize, DecodeNotes* notes) {
            return std::optional(PixelImageBuffer::load(data, maxPixelSize, notes));
        };
        auto services = harness.services();
        services.keptDesignFile = file;
        return std::make_unique<NotchViewModel>(services);
    }
};

TEST_F(KeptDesign, TheNextStartShowsTheDesignOfBeforeWithItsPhotoAndTheStoredPins) {
    EXPECT_EQ(file, root.path() / "state/glimora/current-design.json");
    auto model = start();
    const std::string first = designOf(*model);
    // With no file there, exactly one line is logged, and nothing is written, because showing the
    // first design is no change.
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_EQ(harness.logger->lines[0], "Glimora starts with its first design: the design kept at “" + file.string() +
                                            "” is not there");
    EXPECT_FALSE(std::filesystem::exists(file)) << "the first design is no change";

    // Written a moment after the last change, in the background.
    model->togglePin(ShuffleProperty::palette);
    model->shuffle();
    harness.scheduler->advance(NotchViewModel::keptDesignDelay / 2);
    model->setHue(12);
    harness.scheduler->advance(NotchViewModel::keptDesignDelay * 0.75);
    // Only tasks that are due run here, so a write that is still waiting does not happen early.
    harness.scheduler->runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file)) << "written before the design rested";
    harness.scheduler->advance(NotchViewModel::keptDesignDelay * 0.25);
    harness.scheduler->runUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string shuffled = designOf(*model);
    ASSERT_NE(shuffled, first);
    const auto bytes = test::readFile(file);
    EXPECT_EQ(designText(decodeRecipeDocument(std::string(bytes.begin(), bytes.end()))), shuffled);

    // A photo design, then quitting at once: the photo goes with it.
    model->setImageAssets({{Uuid{}, "dune.png", photo(), std::nullopt, {0.3, 0.6, 1.5}}});
    model->setWallpaperSource(WallpaperSource::image);
    // `keepDesign` writes without waiting for the delay. The model is destroyed at once, and
    // running due tasks afterwards still completes the write with the photo.
    model->keepDesign();
    const DesignRecipe photoDesign = model->makeRecipe("", false);
    model.reset();
    harness.scheduler->runUntilIdle();

    // Pins stay the user's setting, whatever the kept recipe lists.
    harness.preferences->setValue(pinnedShufflePropertiesKey, nlohmann::json::array({"shape"}));
    harness.logger->lines.clear();
    // Pending delayed tasks are counted before the restart, so the final check can show that
    // restoring schedules no extra write.
    const std::size_t delayed = harness.scheduler->pendingDelayed();
    const auto again = start();
    EXPECT_TRUE(harness.logger->lines.empty());
    EXPECT_EQ(again->pinnedProperties(), std::set<ShuffleProperty>{ShuffleProperty::shape});
    DesignRecipe shown = again->makeRecipe("", false);
    // Pins are copied over so that the comparison covers only the restored design.
    shown.pinnedProperties = photoDesign.pinnedProperties;
    EXPECT_EQ(designText(shown), designText(photoDesign));
    ASSERT_NE(again->currentImageAsset(), nullptr);
    EXPECT_EQ(*again->currentImageAsset()->buffer.rgba, *photo().rgba);
    EXPECT_EQ(again->imageStatus(), test::ModelHarness().make()->imageStatus()) << "no status at start";
    // The restored gradient is recorded in the shuffle history as any shown gradient is.
    EXPECT_TRUE(again->gradientShuffleHistory().contains(again->gradientSignature()));
    harness.scheduler->runUntilIdle();
    EXPECT_EQ(harness.scheduler->pendingDelayed(), delayed) << "restoring is no change to write back";
}

TEST_F(KeptDesign, ADamagedFileGivesTheFirstDesignAndOneLogLine) {
    // Truncated JSON, so decoding fails partway through a string.
    test::writeFile(file, "{\"id\": \"cut off");
    const auto model = start();
    // A fresh harness's model gives the reference first design.
    EXPECT_EQ(designOf(*model), designOf(*test::ModelHarness().make()));
    ASSERT_EQ(harness.logger->lines.size(), 1u);
    EXPECT_TRUE(harness.logger->lines[0].starts_with("Glimora starts with its first design: the design kept at “" +
                                                     file.string() + "” is no recipe: "))
        << harness.logger->lines[0];
}

}  // namespace
}  // namespace glimora
