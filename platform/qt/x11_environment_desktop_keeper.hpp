// Keeps our desktop window above a desktop environment's own desktop window
// where that one is opaque: its wallpaper and its icons in one window (caja,
// plasmashell, xfdesktop, pcmanfm-qt). Both are desktop-typed, so the window
// manager stacks them in one layer and raises theirs above ours when it is
// clicked (ours lets clicks through to it) or when it is mapped after ours.
// An environment that draws its icons in a transparent window of their own
// over a wallpaper the compositor paints (GNOME's, a 32-bit visual) is left
// above ours, so that its icons stay visible and usable; plasmashell, whose
// desktop window has a 32-bit visual where a compositor runs (kwin_x11's),
// paints it whole, and is not.
//
// Follows the window manager's stacking list, and whenever such a window
// lies above ours asks the window manager to restack ours just above it,
// never higher: the programs stay above. It asks as a pager does
// (_NET_RESTACK_WINDOW) where the window manager takes that (openbox), else
// by the plain request with a user time of the moment the stack changed, so
// that a window manager that ignores raises of windows whose last use is
// older than the active one's (marco) takes it.
//
// Use (on the window manager's footing, after the native window exists; it
// ends with the window):
//   new X11EnvironmentDesktopKeeper(window);
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <unordered_map>

#include "platform/qt/coalesced_call.hpp"

class QWidget;

namespace glimora {

class X11EnvironmentDesktopKeeper final : public QObject, public QAbstractNativeEventFilter {
public:
    // Off X11 it does nothing.
    explicit X11EnvironmentDesktopKeeper(QWidget& window);
    ~X11EnvironmentDesktopKeeper() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void keep();

    std::uint32_t id_ = 0;
    std::uint32_t root_ = 0;
    std::uint32_t stackingAtom_ = 0;
    std::uint32_t typeAtom_ = 0;
    std::uint32_t desktopTypeAtom_ = 0;
    std::uint32_t userTimeAtom_ = 0;
    std::uint32_t userTimeWindowAtom_ = 0;
    std::uint32_t supportedAtom_ = 0;
    std::uint32_t restackAtom_ = 0;
    // The server's time of the last change of the stack.
    std::uint32_t stackTime_ = 0;
    // Whether a window is an opaque desktop window of another program, as
    // read when it first showed in the stack (neither changes after mapping).
    std::unordered_map<std::uint32_t, bool> opaqueDesktop_;
    // A burst of restacks (a workspace shown) makes one decision.
    CoalescedCall queuedKeep_{this, [this] { keep(); }};
};

}  // namespace glimora
