// The device pixels that a rectangle of points touches at `ratio` pixels a
// point, rounded outward: every pixel any part of a point falls on.
#pragma once

#include <QRect>

#include <cmath>

namespace glimora {

inline QRect devicePixelsTouched(const QRect& points, double ratio) {
    const int left = int(std::floor(points.left() * ratio));
    const int top = int(std::floor(points.top() * ratio));
    const int right = int(std::ceil((points.right() + 1) * ratio));
    const int bottom = int(std::ceil((points.bottom() + 1) * ratio));
    return QRect(left, top, right - left, bottom - top);
}

}  // namespace glimora
