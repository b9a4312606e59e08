// Keeps one of our top-level windows at its end of the stack: the desktop
// window below every other window, the notch panel above the programs.
//
// Where the window manager keeps a desktop-typed window below the others
// (openbox, xfwm4, mutter...) and a window with the above state above them,
// it does the work through the window's hints. Where it does not (i3 and
// other tiling window managers, which would tile or float the window among
// the programs; herbstluftwm, which floats the panel on one workspace), or
// where it frames the window in borders or a title despite its hints
// (awesome, which also places it where it likes; bspwm's border), the
// window is one it does not manage
// (override-redirect): placed exactly where we put it, on every workspace,
// kept at its end of the stack by an X11StackKeeper; a top window, which
// takes the keyboard focus by itself then, gives it back on a click elsewhere
// (X11ClickFocus). With no window manager running the hints are used, as
// the next one to start will read them.
//
// A top window, closed, gives way to programs shown full screen on its
// screen (a video, a game, a presentation): it goes below them, without the
// window manager's always-on-top state (xfwm4 and mutter keep such windows
// above full-screen ones), and returns when they go. It takes no keyboard
// focus by itself then either: a window manager that focuses the top window
// of a workspace shown (mutter, marco) passes it over. Open (the user opened
// it), it stays on top and takes the focus.
//
// A window manager replaced while we run is followed: the window comes back
// on the other footing as a new native window (shown again if it was), for
// the new window manager may have taken the old one in already and left its
// marks on it (its button grabs, its state), which no request of ours undoes.
//
// Use, after the native window exists and before it is first shown:
//   auto* layering = new X11WindowLayering(window, X11WindowLayering::Layer::bottom, [&] { setHints(window); });
//   QObject::connect(layering, &X11WindowLayering::switched, &window, [..] { redo what was done to the native window });
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace glimora {

class FullScreenWatch;
class WindowManagerWatch;
class X11ClickFocus;
class X11StackKeeper;

class X11WindowLayering final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    enum class Layer { bottom, top };

    // `setHints` puts the window-manager hints on the native window; it runs
    // here and again after every switch, as changing the footing replaces
    // them. The object is a child of the window.
    X11WindowLayering(QWidget& window, Layer layer, std::function<void()> setHints);
    ~X11WindowLayering() override;

    // Whether the window is one the window manager does not manage.
    bool unmanaged() const { return unmanaged_; }

    // Raises the window to its end of the stack: the window manager's on its
    // footing; unmanaged, the stack keeper's place above the programs, never
    // above the windows no window manager manages (a screen locker, menus),
    // where a raise of the window itself would put it.
    void raise();

    // Open or closed (see above); it starts closed.
    void setOpen(bool open);

    // Gives the window the focus back after `closed`, a window of ours that
    // the window manager managed, closed (a dialog), if `wanted` says so
    // then: on the unmanaged footing once the window manager has handed the
    // focus on (X11ClickFocus), which would take a focus given before; else
    // at the next turn of the event loop, raised as well.
    void takeFocusAfterClose(QWidget& closed, std::function<bool()> wanted);

    // Keeps the window on the window manager's footing while `managed`,
    // whatever the window manager; false returns it to the footing the
    // window manager calls for. (Under sway only a window it manages gets
    // the keys.)
    void holdManaged(bool managed);
    bool isUnmanaged() const { return unmanaged_; }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // After a switch, with the new native window (shown if the old one was):
    // its owner does again what it did to the old one (input shape, watches
    // of the window's own) and puts it where it belongs.
    void switched(bool unmanaged);
    // A top window without the focus, none of ours having it: a click
    // elsewhere (see X11ClickFocus).
    void clickedElsewhere();
    // A managed top window with the focus: a click on the bare desktop.
    void clickedOnDesktop();

private:
    void setUnmanaged(bool unmanaged);
    void switchTo(bool unmanaged);
    // Puts the window's focus and place in line with its being open and
    // with the programs shown full screen.
    void apply();

    QWidget& window_;
    Layer layer_;
    std::function<void()> setHints_;
    WindowManagerWatch* watch_;
    FullScreenWatch* fullScreen_ = nullptr;  // top windows only
    bool unmanaged_ = false;
    bool heldManaged_ = false;
    bool open_ = false;
    bool underFullScreen_ = false;
    unsigned int frameExtentsAtom_ = 0;
    QPointer<X11StackKeeper> keeper_;
    QPointer<X11ClickFocus> clickFocus_;    // unmanaged
    QPointer<X11ClickFocus> desktopClicks_;  // managed
};

}  // namespace glimora
