#include "windows/desktop_content.hpp"

#include "views/wallpaper_canvas_view.hpp"

namespace glimora {

QWidget* makeDesktopContentView(const std::shared_ptr<NotchViewModel>& model) {
    return new WallpaperCanvasView(*model);
}

void paintDesktopContent(QWidget& content, QPaintDevice& target, const QRegion& region) {
    // Qt puts the top left of the region's bounding rectangle at the offset given.
    content.render(&target, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
}

}  // namespace glimora
