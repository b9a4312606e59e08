#include "panel/notch_panel.hpp"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QShortcut>
#include <QWindow>

#include <cmath>

#include "platform/qt/x11_window_hints.hpp"

namespace glimora {

NotchPanel::NotchPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      content_(new NotchWindowContentView(this)),
      compositing_(new CompositingManagerWatch(this)) {
    setObjectName(QStringLiteral("GlimoraNotchPanel"));
    setWindowTitle(QStringLiteral("Glimora Notch"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    resize(280, 46);
    content_->surfaceView()->setOnOutlineChange([this] { updateInputShape(); });

    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    settings->setContext(Qt::WindowShortcut);
    QObject::connect(settings, &QShortcut::activated, this, [this] {
        if (onSettingsRequest_) onSettingsRequest_();
    });

    // The window-manager hints go on the native window before its first map
    // (the always-on-top state and the input hint are Qt's, from the flags
    // the layering keeps).
    // Where the window manager cannot keep the panel above its windows, at
    // its edge, at its own size (a tiling one), it does not manage it at all.
    winId();
    layering_ = new X11WindowLayering(*this, X11WindowLayering::Layer::top, [this] {
        setX11WindowHints(*this, nullptr,
                          {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    });
    // A new native window has no input shape of ours yet, and comes with a
    // window handle of its own.
    QObject::connect(layering_, &X11WindowLayering::switched, this, [this] {
        watchWindowHandle();
        updateInputShape();
    });
    QObject::connect(compositing_, &CompositingManagerWatch::ownedChanged, this, [this] { updateEdgeBlending(); });
    watchWindowHandle();
    updateEdgeBlending();
}

void NotchPanel::watchWindowHandle() {
    QWindow* handle = windowHandle();
    // Another screen may have another device-pixel ratio at the same size.
    QObject::connect(handle, &QWindow::screenChanged, this, [this] { updateInputShape(); });
    handle->installEventFilter(this);
    mapped_ = handle->isExposed();
}

void NotchPanel::setContentView(QWidget* view) { content_->hostingClipView()->setHostedView(view); }

void NotchPanel::setFrame(const PanelRect& frame) {
    const qreal ratio = devicePixelRatioF();
    // Each edge at whole points for Qt, but the top-left corner at the device
    // pixel it falls on, which a whole point may miss: below a bar 27 pixels
    // tall at 2 pixels a point, 13.5 points down, Qt would leave a line of
    // the desktop between bar and panel. The points are those Qt reads back
    // from that pixel, so that it takes the window for where it was put.
    const PixelRect whole = wholePixels(frame);
    devicePosition_ = QPoint(int(std::lround(frame.x * ratio)), int(std::lround(frame.y * ratio)));
    const QRect points(QPoint(qRound(devicePosition_.x() / ratio), qRound(devicePosition_.y() / ratio)),
                       QSize(whole.width, whole.height));
    // Qt tells the window manager of a size increment of one point in device
    // pixels, rounded (2 at a ratio of 1.5), from a base of -1 point: one
    // that honours it (openbox) cuts an odd width or height by a pixel, and
    // at the right or bottom edge a line of wallpaper shows. A base size of
    // the right remainder lets every size through.
    const int increment = qRound(ratio);
    const auto base = [&](int length) {
        const int pixels = qRound(length * ratio);
        if (increment <= 1) return 0;
        for (int candidate = 0; candidate <= length; ++candidate)
            if (qRound(candidate * ratio) % increment == pixels % increment) return candidate;
        return 0;
    };
    setBaseSize(base(points.width()), base(points.height()));
    frame_ = points;
    exactFrame_ = frame;
    place();
}

void NotchPanel::place() {
    const qreal ratio = devicePixelRatioF();
    const bool onPoints = devicePosition_ == QPoint(qRound(frame_.x() * ratio), qRound(frame_.y() * ratio));
    // Qt would move the shown window to its whole points with every change
    // of size, and a moment later we to the pixel: the server has it from us
    // alone, and Qt follows it there. Back on whole points, Qt may take the
    // window for there already (it rounds the pixel between two points to
    // one of them) and ask nothing: we ask too.
    const bool shown = isVisible();
    if (onPoints || !shown) setGeometry(frame_);
    if (shown && (!onPoints || offPoints_))
        requestX11Geometry(*this, QRect(devicePosition_, QSize(qRound(frame_.width() * ratio),
                                                               qRound(frame_.height() * ratio))));
    else if (!onPoints)
        requestX11Position(*this, devicePosition_);
    offPoints_ = !onPoints;
}

PanelRect NotchPanel::frame() const {
    if (geometry() == frame_) return exactFrame_;
    const QRect where = geometry();
    return {double(where.x()), double(where.y()), double(where.width()), double(where.height())};
}

void NotchPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    content_->setGeometry(rect());
}

void NotchPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reassertFrame(false);
}

void NotchPanel::reassertFrame(bool askServer) {
    // A window manager may place the window by rules of its own as it maps
    // it, past the place it asks for (fluxbox puts it at 0,0, and may leave
    // Qt unaware of it), and take a move after that: the panel asks again, a
    // few times at most for each map, so as never to fight one that insists.
    if (!reassertsFrame_ || !mapped_ || frame_.isNull() || reassertions_ >= 3) return;
    const QPoint wanted = devicePosition_;
    const auto actual = askServer ? x11ScreenPosition(*this) : std::nullopt;
    if (geometry() == frame_ && (!actual || *actual == wanted)) return;
    ++reassertions_;
    QMetaObject::invokeMethod(
        this,
        [this, wanted] {
            if (geometry() != frame_)
                place();
            else
                requestX11Position(*this, wanted);
        },
        Qt::QueuedConnection);
}

namespace {

QRegion regionOf(const std::vector<PixelRect>& rectangles) {
    QList<QRect> rects;
    rects.reserve(qsizetype(rectangles.size()));
    for (const PixelRect& r : rectangles) rects.append(QRect(r.x, r.y, r.width, r.height));
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}

}  // namespace

QRegion NotchPanel::inputShape() const {
    const auto& outline = content_->surfaceView()->outline();
    if (!outline) return QRegion(rect());
    return regionOf(outline->pixelRectangles(width(), height()));
}

QRegion NotchPanel::deviceInputShape() const {
    // Qt makes the native window this size (each length rounded on its own).
    const qreal ratio = devicePixelRatioF();
    const int pixelWidth = qRound(width() * ratio), pixelHeight = qRound(height() * ratio);
    const auto& outline = content_->surfaceView()->outline();
    if (!outline) return QRegion(0, 0, pixelWidth, pixelHeight);
    // The outline drawn at the screen's density, not its logical cut scaled
    // up: the input then follows the antialiased edge the compositor shows.
    return regionOf(outline->scaled(ratio).pixelRectangles(pixelWidth, pixelHeight));
}

void NotchPanel::updateEdgeBlending() {
    // Blending needs the window's alpha channel too, which the X server may not offer.
    const bool blends =
        compositing_->isActive() && windowHandle() && windowHandle()->format().alphaBufferSize() > 0;
    if (blends == blendsEdge_) return;
    blendsEdge_ = blends;
    if (blendsEdge_) {
        setX11BoundingShape(*this, {});
    } else {
        // The input shape follows the window's shape again.
        setX11InputShape(*this, {});
    }
    updateInputShape();
}

void NotchPanel::updateInputShape() {
    const QRegion shape = deviceInputShape();
    // An empty shape would mean "no shape" and make the whole window take input.
    if (shape.isEmpty()) return;
    if (blendsEdge_)
        setX11InputShape(*this, shape);
    else
        setX11BoundingShape(*this, shape);
}

bool NotchPanel::eventFilter(QObject* watched, QEvent* event) {
    // A window manager that frames the panel copies its input shape into the
    // frame when told of a change, not from a shape set before it managed
    // the window (openbox): once mapped, the panel tells it again.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        const bool mapped = windowHandle()->isExposed();
        const bool first = mapped && !mapped_;
        mapped_ = mapped;
        if (first) {
            updateInputShape();
            reassertions_ = 0;
            reassertFrame(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotchPanel::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenu_ || !content_->hitTest(content_->mapFrom(this, event->pos()))) {
        event->ignore();
        return;
    }
    contextMenu_->popup(event->globalPos());
    event->accept();
}

void NotchPanel::keyPressEvent(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Cancel) || !onEscape_) {
        QWidget::keyPressEvent(event);
        return;
    }
    onEscape_();
    event->accept();
}

}  // namespace glimora
