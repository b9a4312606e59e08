#include "windows/wallpaper_layer_surface_controller.hpp"

#include <QLayout>
#include <QWidget>

#include <utility>

#include "platform/wayland/wayland_connection.hpp"
#include "platform/wayland/wayland_layer_surface.hpp"
#include "views/live_frame_view.hpp"
#include "views/wallpaper_canvas_view.hpp"
#include "windows/desktop_content.hpp"

namespace glimora {

WallpaperLayerSurfaceController::WallpaperLayerSurfaceController(std::shared_ptr<NotchViewModel> model,
                                                                 std::unique_ptr<WaylandConnection> connection)
    : WallpaperWindowController(std::move(model), DrawnElsewhere{}), connection_(std::move(connection)) {
    setPreparesSurface(false);
    if (auto* canvas = qobject_cast<WallpaperCanvasView*>(contentView())) {
        // An OpenGL view draws only inside a window on screen.
        canvas->setMaterialDrawing(ShaderMaterialView::Drawing::processorOnly);
        QObject::connect(canvas, &WallpaperCanvasView::frameWanted, window(), [this] { wantFrame(); });
    }
    coverTimer_.setSingleShot(true);
    coverTimer_.setInterval(coverDelayMs);
    QObject::connect(&coverTimer_, &QTimer::timeout, window(), [this] { setCovered(true); });
}

WallpaperLayerSurfaceController::~WallpaperLayerSurfaceController() {
    // The surface goes before the connection it lives on.
    surface_.reset();
}

void WallpaperLayerSurfaceController::show() {
    if (surface_) return;
    surface_ = std::make_unique<WaylandLayerSurface>(*connection_);
    QObject::connect(surface_.get(), &WaylandLayerSurface::configured, window(), [this] { configured(); });
    QObject::connect(surface_.get(), &WaylandLayerSurface::frameDone, window(), [this] { frameDone(); });
    QObject::connect(surface_.get(), &WaylandLayerSurface::bufferFreed, window(), [this] {
        if (wanted_ || whole_) wantFrame();
    });
}

void WallpaperLayerSurfaceController::configured() {
    window()->resize(surface_->size());
    window()->layout()->activate();
    if (auto* canvas = qobject_cast<WallpaperCanvasView*>(contentView())) canvas->setPixelRatio(surface_->scale());
    whole_ = true;
    wantFrame();
}

void WallpaperLayerSurfaceController::wantFrame() {
    wanted_ = true;
    if (queued_) return;
    queued_ = true;
    // Once per turn of the loop, however many changes asked for it.
    QMetaObject::invokeMethod(window(), [this] { drawFrame(); }, Qt::QueuedConnection);
}

void WallpaperLayerSurfaceController::drawFrame() {
    queued_ = false;
    // Waiting for the compositor's callback or a buffer: they ask again.
    if (!surface_ || !(wanted_ || whole_) || !surface_->readyForFrame()) return;
    auto* canvas = qobject_cast<WallpaperCanvasView*>(contentView());
    QRegion changed = canvas ? canvas->drawAhead() : QRegion();
    // A frame of the processor knows its changed pixels, on the buffer's
    // grid but in a frame drawn whole (a new size or scale).
    const auto* view = canvas && !whole_ ? qobject_cast<const LiveFrameView*>(canvas->currentView()) : nullptr;
    if (whole_) changed = QRect(QPoint(), surface_->size());
    wanted_ = false;
    if (changed.isEmpty()) return;
    QRegion paint;
    QImage* image = surface_->beginFrame(changed, &paint);
    // No memory for the buffers: the next change tries again, whole.
    whole_ = image == nullptr;
    if (!image) return;
    // The same paint as the window's on X11, into the buffer instead (the
    // content fills the window from its origin).
    if (QWidget* content = contentView()) paintDesktopContent(*content, *image, paint);
    surface_->endFrame(view ? std::span<const QRect>(view->changedPixels()) : std::span<const QRect>());
    coverTimer_.start();
}

void WallpaperLayerSurfaceController::frameDone() {
    coverTimer_.stop();
    setCovered(false);
    if (!shown_) {
        shown_ = true;
        for (auto& then : std::exchange(whenShown_, {}))
            QMetaObject::invokeMethod(window(), std::move(then), Qt::QueuedConnection);
    }
    if (wanted_ || whole_) drawFrame();
}

void WallpaperLayerSurfaceController::whenFrameShown(std::function<void()> then) {
    if (shown_)
        QMetaObject::invokeMethod(window(), std::move(then), Qt::QueuedConnection);
    else
        whenShown_.push_back(std::move(then));
}

}  // namespace glimora
