// Where the desktop window goes, chosen once at start from what the display
// offers. Only a plain X server has windows no window manager manages at the
// bottom of everything: under XWayland such a window is put above every
// Wayland window, so there the design goes on a Wayland layer surface of our
// own where the compositor offers a layer shell, else into a desktop-typed X
// window where the window manager has that type, else nowhere.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/logger.hpp"
#include "state/notch_view_model.hpp"
#include "windows/wallpaper_window_controller.hpp"

namespace glimora {

enum class DesktopSurface {
    x11Window,     // our X window: desktop-typed, or (plain X servers only) unmanaged at the bottom
    layerSurface,  // a layer surface of our own Wayland connection
    none,          // no desktop window at all
};

// What the choice reads of the display.
struct DesktopSession {
    bool xwayland = false;
    // Whether the X window manager keeps desktop-typed windows below the
    // others; none while no window manager runs.
    std::optional<bool> windowManagerHasDesktopType;
    bool layerShell = false;
};

DesktopSurface chooseDesktopSurface(const DesktopSession& session);

// The line told where the design has nowhere to go.
inline constexpr std::string_view noDesktopSurfaceLine =
    "Glimora cannot place the design on this desktop: under XWayland the window manager has no desktop window "
    "type and the compositor offers no layer shell; the panel, editor and exports still work";

// The desktop window's controller for the running session, or null (the
// line logged) where the design has nowhere to go. On the layer surface, a
// broken Wayland connection ends the program with status 1, as a broken X11
// connection does.
std::unique_ptr<WallpaperWindowController> makeDesktopWindowController(std::shared_ptr<NotchViewModel> model,
                                                                       const std::shared_ptr<Logger>& logger);

}  // namespace glimora
