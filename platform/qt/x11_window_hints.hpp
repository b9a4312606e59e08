// Window-manager hints on an X11 window that Qt has no flag for.
#pragma once

#include <QPoint>
#include <QRect>

#include <initializer_list>
#include <optional>

class QWidget;

namespace glimora {

// On X11: puts the window on every workspace, sets its _NET_WM_WINDOW_TYPE
// when one is given (e.g. "_NET_WM_WINDOW_TYPE_DESKTOP") and its
// _NET_WM_STATE to the given states (Qt merges its own into them when it
// maps the window). Call after the native window exists and before it is
// first shown: window managers read these at the first map. On any other
// platform it does nothing.
void setX11WindowHints(QWidget& window, const char* windowType, std::initializer_list<const char*> states);

// On X11: whether the window manager may hand the window the keyboard focus
// by itself, by the protocol in which the window takes it (WM_TAKE_FOCUS
// among its WM_PROTOCOLS, which Qt always lists): window managers that see
// it (mutter, marco) count the window as one to focus even when its
// WM_HINTS say it takes no input. Elsewhere it does nothing.
void setX11TakesFocus(QWidget& window, bool takes);
// On X11: where the window's top-left corner is on the screen as the X
// server has it, in device pixels (Qt's own idea follows what the window
// manager tells it, which not every one does when it moves its frame).
// None elsewhere, or without a native window.
std::optional<QPoint> x11ScreenPosition(const QWidget& window);

// On X11: asks for the window's top-left corner there, in device pixels (of
// the window manager, where one manages the window). Elsewhere nothing.
void requestX11Position(const QWidget& window, QPoint devicePixels);
// The same for its top-left corner and size; Qt follows where the window
// ends up as the X server tells it.
void requestX11Geometry(const QWidget& window, const QRect& devicePixels);

}  // namespace glimora
