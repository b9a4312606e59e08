// What the desktop window shows: the live view of the current design.
#pragma once

#include <memory>

#include <QRegion>
#include <QWidget>

#include "state/notch_view_model.hpp"

namespace glimora {

// The desktop window's content for the model (parentless; the window adopts
// it). The window's controller keeps the model alive for as long as the view.
QWidget* makeDesktopContentView(const std::shared_ptr<NotchViewModel>& model);

// Paints `region` (points) of a content view that is laid out but never
// shown into `target`, each point at its own place: for a surface the
// view's window knows nothing of. The content covers its window and paints
// every pixel it is asked for, as shown: the window behind is left out.
void paintDesktopContent(QWidget& content, QPaintDevice& target, const QRegion& region);

}  // namespace glimora
