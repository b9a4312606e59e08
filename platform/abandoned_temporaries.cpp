/*
 * Sweeps leftover atomic-write temporaries from the recipe library's folder, the preferences
 * file's folder and the export folder, skipping any folder whose location is unknown.
 */
#include "platform/abandoned_temporaries.hpp"

#include "model/atomic_file.hpp"
#include "model/recipe_library.hpp"
#include "platform/file_preferences.hpp"

namespace glimora {

void removeAbandonedTemporaries(const Paths& paths, const std::optional<std::filesystem::path>& outputFolder) {
    if (const auto library = recipeHistoryURL(paths.dataHome()))
        AtomicFile::removeAbandonedTemporaries(library->parent_path());
    if (const auto preferences = FilePreferences::standardFile(paths))
        AtomicFile::removeAbandonedTemporaries(preferences->parent_path());
    // Without an export folder, only the library's and the preferences' folders are swept.
    if (outputFolder) AtomicFile::removeAbandonedTemporaries(*outputFolder);
}

}  // namespace glimora
