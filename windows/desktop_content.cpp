#include "windows/desktop_content.hpp"

#include "views/live_frame_view.hpp"
#include "views/wallpaper_canvas_view.hpp"

namespace glimora {

QWidget* makeDesktopContentView(const std::shared_ptr<NotchViewModel>& model) {
    return new WallpaperCanvasView(*model);
}

void paintDesktopContent(QWidget& content, QPaintDevice& target, const QRegion& region) {
    // A frame drawn on the processor is copied as it stands, row by row:
    // far cheaper than painting its hundreds of small rectangles.
    const auto* canvas = qobject_cast<WallpaperCanvasView*>(&content);
    auto* view = canvas ? qobject_cast<LiveFrameView*>(canvas->currentView()) : nullptr;
    if (view && view->geometry() == content.rect() && target.devType() == QInternal::Image &&
        view->copyFrameTo(static_cast<QImage&>(target), region))
        return;
    // Qt puts the top left of the region's bounding rectangle at the offset given.
    content.render(&target, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
}

}  // namespace glimora
