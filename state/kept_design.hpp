// The design on the desktop, kept across restarts: one recipe document, with
// its photo, in the user's state folder. Read once at start-up; rewritten a
// moment after the design changes and at quit.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "model/design_recipe.hpp"
#include "model/recipe_library.hpp"
#include "platform/logger.hpp"
#include "platform/scheduler.hpp"
#include "state/recipe_library_writer.hpp"

namespace glimora {

// stateHome / "glimora" / "current-design.json"; nothing without a state folder.
std::optional<std::filesystem::path> keptDesignURL(const std::optional<std::filesystem::path>& stateHome);

// The kept recipe. Nothing, and one log line, when the file is missing,
// cannot be read or holds no valid recipe: the program then starts with its
// first design.
std::optional<DesignRecipe> loadKeptDesign(const std::filesystem::path& file, const LogSink& log);

// Writes the kept design atomically, one write at a time; a write overtaken
// by a newer one before it starts is dropped, so the file always ends with
// the newest design.
class KeptDesignWriter {
public:
    using PhotoPng = RecipeLibraryWriter::PhotoPng;

    // Without a scheduler every write happens at once.
    KeptDesignWriter(std::filesystem::path file, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<Logger> logger);

    // In the background. `photo`, when given, supplies the PNG of the recipe's photo.
    void write(DesignRecipe recipe, std::shared_ptr<const PhotoPng> photo);
    // Here and now, once a write already running has ended.
    void writeNow(DesignRecipe recipe, std::shared_ptr<const PhotoPng> photo);

private:
    struct Shared;
    static void run(Shared& shared, std::uint64_t generation, DesignRecipe recipe,
                    const std::shared_ptr<const PhotoPng>& photo, const LogSink& log);

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<Logger> logger_;
};

}  // namespace glimora
