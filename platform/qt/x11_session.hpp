// What kind of X server the program talks to: a plain one (Xorg, Xvfb) or
// XWayland, the X server a Wayland compositor runs for X programs. Under
// XWayland the compositor decides which window has the keys, and the window
// manager it runs gives the focus back when a client moves it by itself.
#pragma once

// Xlib's own declaration, without its macros.
typedef struct _XDisplay Display;

namespace glimora {

// Whether the display is XWayland: newer ones offer the XWAYLAND extension,
// older ones (Debian 12's 22.1) only name their RandR outputs XWAYLAND0,
// XWAYLAND1... False for a null display.
bool runsOnXWayland(Display* display);

// The same for Qt's own connection; false off the X11 platform.
bool runsOnXWayland();

}  // namespace glimora
