#include "platform/qt/x11_window_layering.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/qt/x11_click_focus.hpp"
#include "platform/qt/x11_full_screen_watch.hpp"
#include "platform/qt/x11_requests.hpp"
#include "platform/qt/x11_session.hpp"
#include "platform/qt/x11_stack_keeper.hpp"
#include "platform/qt/x11_window_hints.hpp"
#include "platform/qt/x11_window_manager_watch.hpp"

namespace glimora {

namespace {

// QWidget::destroy() is protected; a pointer to it named through a class
// derived from QWidget may be taken there and called on any widget.
struct NativeWindowAccess : QWidget {
    static void destroyNativeWindow(QWidget& widget) { (widget.*(&NativeWindowAccess::destroy))(true, true); }
};

}  // namespace

X11WindowLayering::X11WindowLayering(QWidget& window, Layer layer, std::function<void()> setHints)
    : QObject(&window), window_(window), layer_(layer), setHints_(std::move(setHints)),
      watch_(new WindowManagerWatch(layer == Layer::bottom
                                        ? std::vector<const char*>{"_NET_WM_WINDOW_TYPE_DESKTOP"}
                                        : std::vector<const char*>{"_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE_ABOVE"},
                                    this)) {
    if (layer_ == Layer::top) {
        fullScreen_ = new FullScreenWatch(window_);
        connect(fullScreen_, &FullScreenWatch::changed, this, [this] { apply(); });
    }
    // Unknown (no window manager yet) is the window manager's footing: the
    // hints are what the next one reads.
    setUnmanaged(watch_->supportsAll() == false);
    connect(watch_, &WindowManagerWatch::supportChanged, this,
            [this](bool supports) { switchTo(!supports && !heldManaged_); });
    if (xcb_connection_t* connection = x11Connection()) {
        frameExtentsAtom_ = internAtom(connection, "_NET_FRAME_EXTENTS");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

void X11WindowLayering::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    apply();
}

void X11WindowLayering::apply() {
    if (layer_ != Layer::top) return;
    const bool wasUnder = std::exchange(underFullScreen_, !open_ && !fullScreen_->covering().empty());
    // Qt writes the window-manager hints of its flags (the input hint, the
    // always-on-top state) on the native window as they change; the
    // widget's own copy of them follows without a new native window.
    Qt::WindowFlags flags = window_.windowFlags();
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, !open_);
    flags.setFlag(Qt::WindowStaysOnTopHint, !underFullScreen_);
    if (flags != window_.windowFlags()) {
        window_.overrideWindowFlags(flags);
        if (QWindow* handle = window_.windowHandle()) handle->setFlags(flags);
    }
    setX11TakesFocus(window_, open_);
    if (keeper_)
        keeper_->setCeiling(underFullScreen_ ? fullScreen_->covering() : std::vector<std::uint32_t>{});
    else if (underFullScreen_ && !wasUnder)
        window_.lower();
}

X11WindowLayering::~X11WindowLayering() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool X11WindowLayering::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || unmanaged_ || heldManaged_ || !frameExtentsAtom_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool framed = false;
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        // The window manager tells the borders and title it put around the
        // window in a frame of its own.
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->atom != frameExtentsAtom_ || notice->window != window_.internalWinId()) return false;
        const std::vector<std::uint32_t> extents =
            propertyItems(x11Connection(), notice->window, frameExtentsAtom_, XCB_ATOM_CARDINAL, 4);
        framed = std::any_of(extents.begin(), extents.end(), [](std::uint32_t extent) { return extent != 0; });
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // Or it gives the window itself an X border (bspwm).
        const auto* notice = static_cast<const xcb_configure_notify_event_t*>(message);
        framed = notice->window == window_.internalWinId() && notice->border_width != 0;
        break;
    }
    default:
        return false;
    }
    // Any border at all, and the window is no longer the window manager's.
    if (framed) QMetaObject::invokeMethod(this, [this] { switchTo(true); }, Qt::QueuedConnection);
    return false;
}

void X11WindowLayering::setUnmanaged(bool unmanaged) {
    unmanaged_ = unmanaged;
    delete keeper_;
    delete clickFocus_;
    delete desktopClicks_;
    // Qt sets override-redirect on the native window, and activates such a
    // window by taking the focus itself rather than asking the window manager.
    window_.setWindowFlag(Qt::X11BypassWindowManagerHint, unmanaged);
    window_.winId();
    setHints_();
    if (unmanaged) {
        keeper_ = new X11StackKeeper(window_, layer_ == Layer::bottom ? X11StackKeeper::Place::bottom
                                                                      : X11StackKeeper::Place::top);
        if (layer_ == Layer::top) {
            clickFocus_ = new X11ClickFocus(window_);
            clickFocus_->setOnClickElsewhere([this] { emit clickedElsewhere(); });
        }
    } else if (layer_ == Layer::top && !runsOnXWayland()) {
        // Under a Wayland compositor the design is none of the X server's
        // windows, and the X server's idea of the pointer lags behind it.
        desktopClicks_ = new X11ClickFocus(window_, X11ClickFocus::Role::desktopClicks);
        desktopClicks_->setOnClickElsewhere([this] { emit clickedOnDesktop(); });
    }
    // A new native window, or a new keeper: its focus and its place are set again.
    underFullScreen_ = false;
    apply();
}

void X11WindowLayering::raise() {
    if (!keeper_ && !underFullScreen_) window_.raise();
}

void X11WindowLayering::takeFocusAfterClose(QWidget& closed, std::function<bool()> wanted) {
    if (clickFocus_ && closed.internalWinId()) {
        clickFocus_->takeFocusAfterHandOn(std::uint32_t(closed.internalWinId()), std::move(wanted));
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, wanted = std::move(wanted)] {
            if (!wanted() || !window_.isVisible()) return;
            raise();
            window_.activateWindow();
        },
        Qt::QueuedConnection);
}

void X11WindowLayering::holdManaged(bool managed) {
    heldManaged_ = managed;
    switchTo(!managed && watch_->supportsAll() == false);
}

void X11WindowLayering::switchTo(bool unmanaged) {
    if (unmanaged == unmanaged_) return;
    const bool wasVisible = window_.isVisible();
    delete keeper_;
    delete clickFocus_;
    delete desktopClicks_;
    window_.hide();
    // The window manager takes the end of a window it manages as its
    // withdrawal; the new one has never been seen by it.
    NativeWindowAccess::destroyNativeWindow(window_);
    setUnmanaged(unmanaged);
    if (wasVisible) window_.show();
    emit switched(unmanaged_);
}

}  // namespace glimora
