// Temporaries that a save or an export killed before its rename left behind
// (".recipes.json.tmp-…", ".wall.png.tmp-…"), removed when the application
// starts from the folders it replaces files in.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/paths.hpp"

namespace glimora {

// The library's folder, the preferences' folder and `outputFolder` (where
// the user last exported to), each swept with
// AtomicFile::removeAbandonedTemporaries: only temporaries of this user's
// writers that are gone.
void removeAbandonedTemporaries(const Paths& paths, const std::optional<std::filesystem::path>& outputFolder);

}  // namespace glimora
