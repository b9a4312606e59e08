// The desktop window on a Wayland compositor with a layer shell (sway and
// the other wlroots compositors, KWin): the window's content, never shown
// as a window, drawn by its own views into the frames of a layer surface of
// our own Wayland connection, at the surface's size and scale. A frame goes
// out when the content asks for one and the compositor has asked for the
// next (its frame callback), so an animation runs at the screen's pace and
// stops where the compositor shows nothing of the desktop. Nothing here
// talks to the X server.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

#include "windows/wallpaper_window_controller.hpp"

namespace glimora {

class WaylandConnection;
class WaylandLayerSurface;

class WallpaperLayerSurfaceController final : public WallpaperWindowController {
public:
    // The connection must offer a layer shell; the controller keeps it.
    WallpaperLayerSurfaceController(std::shared_ptr<NotchViewModel> model,
                                    std::unique_ptr<WaylandConnection> connection);
    ~WallpaperLayerSurfaceController() override;

    // The surface's size comes with its first configure: nothing to do ahead.
    void drawAhead() override {}
    bool prepareSurface() override { return false; }
    // Makes the layer surface (once); its first frame follows its configure.
    void show() override;
    // After the compositor's callback for the first frame.
    void whenFrameShown(std::function<void()> then) override;

    // Null before show().
    WaylandLayerSurface* surface() const { return surface_.get(); }

    // The compositor sends no frame callback while it shows nothing of the
    // surface (a full-screen window over it): after this long without one
    // the desktop counts as covered and stops drawing on the clock.
    static constexpr int coverDelayMs = 1000;

private:
    void configured();
    void wantFrame();
    void drawFrame();
    void frameDone();

    std::unique_ptr<WaylandConnection> connection_;
    std::unique_ptr<WaylandLayerSurface> surface_;
    QTimer coverTimer_;
    std::vector<std::function<void()>> whenShown_;
    bool wanted_ = false;
    bool queued_ = false;
    bool whole_ = true;  // the next frame is drawn whole (a new size or scale)
    bool shown_ = false;
};

}  // namespace glimora
