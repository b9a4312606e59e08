/*
 * Follows, through XFixes, whether some client owns one selection named by a prefix and the X
 * screen number, and emits ownedChanged when that flips. The constructor asks for the selection's
 * owner notices, then reads the present owner and installs itself as a filter; the filter picks
 * the XFixes selection notices for this atom out of Qt's xcb events and lets every event pass on.
 */
#include "platform/qt/x11_selection_watch.hpp"

#include <QCoreApplication>
#include <QGuiApplication>

#include <string>

#include <xcb/xcb.h>

// Xlib last: its macros break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/xfixesproto.h>

namespace glimora {

X11SelectionOwnerWatch::X11SelectionOwnerWatch(const char* selectionPrefix, QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &fixesEventBase_, &errorBase)) {
        // -1 tells the filter and the destructor that nothing was installed.
        fixesEventBase_ = -1;
        return;
    }
    int major = 0, minor = 0;
    // XFixes needs its version agreed before its other requests are used.
    XFixesQueryVersion(display, &major, &minor);
    // For example, the prefix _NET_WM_CM_S on screen 0 names _NET_WM_CM_S0.
    const std::string name = selectionPrefix + std::to_string(DefaultScreen(display));
    selection_ = XInternAtom(display, name.c_str(), False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), Atom(selection_),
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    // Read after the notices were asked for, so an owner change in between is still told.
    owned_ = XGetSelectionOwner(display, Atom(selection_)) != 0;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11SelectionOwnerWatch::~X11SelectionOwnerWatch() {
    if (fixesEventBase_ >= 0 && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11SelectionOwnerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (fixesEventBase_ < 0 || eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != fixesEventBase_ + XFixesSelectionNotify) return false;
    const auto* notify = reinterpret_cast<const xXFixesSelectionNotifyEvent*>(event);
    // Qt and the other watches follow their own selections the same way: let those pass.
    if (notify->selection != selection_) return false;
    // The owner is None (0) after it let go, its window was destroyed or its client closed.
    const bool owned = notify->owner != 0;
    if (owned != owned_) {
        owned_ = owned;
        emit ownedChanged(owned_);
    }
    return false;
}

}  // namespace glimora
