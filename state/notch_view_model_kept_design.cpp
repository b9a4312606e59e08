// The design on the desktop across restarts: read back at start-up, kept a
// moment after it changes and when the program quits.
#include "state/kept_design.hpp"
#include "state/notch_view_model.hpp"

namespace glimora {

void NotchViewModel::restoreKeptDesign() {
    const auto& file = services_.keptDesignFile;
    if (!file) return;
    const auto logger = services_.logger;
    if (const auto kept = loadKeptDesign(*file, [&logger](std::string_view line) { logger->log(line); })) {
        // The design only: the pins are the user's own setting, and a photo
        // restored at start is no news to report.
        const std::string imageStatus = imageStatus_;
        applyRecipe(*kept, false);
        setImageStatus(imageStatus);
    }
    keptDesignWriter_ = std::make_unique<KeptDesignWriter>(*file, services_.scheduler, services_.logger);
    // The design shown now needs no write: the file holds it, or it is the
    // first design, which needs no file.
    std::tie(keptDesign_, keptDesignPhoto_) = designToKeep();
    if (services_.scheduler) onChange([this](Prop) { designMayHaveChanged(); });
}

void NotchViewModel::designMayHaveChanged() {
    // Written once the design has rested a moment: a slider dragged through
    // a hundred values is one write, and a stream of changes waits no longer
    // than the longest delay.
    const double now = services_.clock->now();
    if (keptDesignTask_.isValid()) {
        if (now - keptDesignAskedAt_ >= keptDesignLongestDelay) return;
        keptDesignTask_.cancel();
    } else {
        keptDesignAskedAt_ = now;
    }
    keptDesignTask_ = services_.scheduler->after(keptDesignDelay, [self = weakSelf()] {
        if (NotchViewModel* model = self.get()) model->keepDesign(true);
    });
}

void NotchViewModel::keepDesign() { keepDesign(false); }

std::pair<DesignRecipe, std::shared_ptr<const RecipeLibraryWriter::PhotoPng>> NotchViewModel::designToKeep() const {
    DesignRecipe recipe = recipeOfDesign(designDisplayName(), false);
    const ImportedImageAsset* asset = currentImageAsset();
    // The photo by its pixels: another photo of the same name is another design.
    auto photo = recipe.image && asset ? recipePhoto(asset->buffer) : nullptr;
    return {std::move(recipe), std::move(photo)};
}

void NotchViewModel::keepDesign(bool inBackground) {
    keptDesignTask_.cancel();
    keptDesignTask_ = {};
    if (!keptDesignWriter_) return;
    auto [recipe, photo] = designToKeep();
    if (keptDesign_ == recipe && keptDesignPhoto_ == photo) return;
    keptDesign_ = recipe;
    keptDesignPhoto_ = photo;
    recipe.id = activeRecipeID_.value_or(Uuid{});
    recipe.createdAt = services_.clock->now();
    if (inBackground)
        keptDesignWriter_->write(std::move(recipe), std::move(photo));
    else
        keptDesignWriter_->writeNow(std::move(recipe), std::move(photo));
}

}  // namespace glimora
