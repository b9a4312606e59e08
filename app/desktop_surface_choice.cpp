/*
 * Picks where the desktop design is drawn from what the running display offers, then builds the
 * matching controller. A plain X server always gets the X11 window. Under XWayland, the layer
 * shell wins, then a window manager that knows the desktop window type; with neither, no
 * controller is made and a line is logged.
 */
#include "app/desktop_surface_choice.hpp"

#include <QCoreApplication>

#include <utility>

#include "platform/qt/x11_window_manager_watch.hpp"
#include "platform/qt/x11_session.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "windows/wallpaper_layer_surface_controller.hpp"

namespace glimora {

DesktopSurface chooseDesktopSurface(const DesktopSession& session) {
    if (!session.xwayland) return DesktopSurface::x11Window;
    if (session.layerShell) return DesktopSurface::layerSurface;
    // No window manager leaves the optional empty, and empty compares unequal to true, so that
    // case gives none just as false does.
    return session.windowManagerHasDesktopType == true ? DesktopSurface::x11Window : DesktopSurface::none;
}

std::unique_ptr<WallpaperWindowController> makeDesktopWindowController(std::shared_ptr<NotchViewModel> model,
                                                                       const std::shared_ptr<Logger>& logger) {
    DesktopSession session;
    session.xwayland = runsOnXWayland();
    std::unique_ptr<WaylandConnection> wayland;
    // Only XWayland needs the Wayland connection and the window manager check; on plain X they are
    // never probed.
    if (session.xwayland) {
        wayland = WaylandConnection::open();
        session.layerShell = wayland && wayland->layerShell();
        session.windowManagerHasDesktopType = WindowManagerWatch({"_NET_WM_WINDOW_TYPE_DESKTOP"}).supportsAll();
    }
    switch (chooseDesktopSurface(session)) {
    case DesktopSurface::x11Window: return std::make_unique<WallpaperWindowController>(std::move(model));
    case DesktopSurface::layerSurface:
        // Tied to the application object, so the handler lasts as long as the application; losing
        // the compositor ends the event loop with status 1.
        QObject::connect(wayland.get(), &WaylandConnection::lost, QCoreApplication::instance(), [logger] {
            if (logger) logger->log("Glimora lost its connection to the Wayland compositor");
            QCoreApplication::exit(1);
        });
        return std::make_unique<WallpaperLayerSurfaceController>(std::move(model), std::move(wayland));
    case DesktopSurface::none:
        if (logger) logger->log(noDesktopSurfaceLine);
        return nullptr;
    }
    // Every enumerator returns inside the switch; this covers a value outside them.
    return nullptr;
}

}  // namespace glimora
