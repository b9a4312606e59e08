#include "platform/qt/x11_compositing.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <vector>

// Xlib last: its macros break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace glimora {

namespace {

void setX11Shape(QWidget& window, int kind, const QRegion& region) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    const auto id = static_cast<Window>(window.winId());
    if (region.isEmpty()) {
        XShapeCombineMask(display, id, kind, 0, 0, 0, ShapeSet);
    } else {
        std::vector<XRectangle> rectangles;
        rectangles.reserve(std::size_t(region.rectCount()));
        for (const QRect& r : region)
            rectangles.push_back({short(r.x()), short(r.y()), static_cast<unsigned short>(r.width()),
                                  static_cast<unsigned short>(r.height())});
        XShapeCombineRectangles(display, id, kind, 0, 0, rectangles.data(), int(rectangles.size()), ShapeSet,
                                Unsorted);
    }
    XFlush(display);
}

}  // namespace

void setX11InputShape(QWidget& window, const QRegion& region) { setX11Shape(window, ShapeInput, region); }

void setX11BoundingShape(QWidget& window, const QRegion& region) { setX11Shape(window, ShapeBounding, region); }

}  // namespace glimora
