/*
 * Tells whether the X server is XWayland: first by its own extension, else by the names of its
 * RandR outputs, using Xlib on the given display or on Qt's.
 */
#include "platform/qt/x11_session.hpp"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstring>

namespace glimora {

bool runsOnXWayland(Display* display) {
    if (!display) return false;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error)) return true;
    if (!XRRQueryExtension(display, &event, &error)) return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) return false;
    bool named = false;
    // Stops at the first matching output, freeing each output's info as it goes.
    for (int i = 0; i < resources->noutput && !named; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        // Only the first eight characters are compared, so XWAYLAND0 and XWAYLAND1 both match.
        named = output && output->name && std::strncmp(output->name, "XWAYLAND", 8) == 0;
        if (output) XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return named;
}

bool runsOnXWayland() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && runsOnXWayland(x11->display());
}

}  // namespace glimora
