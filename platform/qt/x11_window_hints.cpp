/*
 * Writes window-manager properties and configure requests straight onto a widget's native X window
 * through Qt's X11 native interface. Each function first finds the connection and returns without
 * effect when there is none. Atoms are interned in one batch by internAtoms. Each write is flushed
 * at once rather than left for Qt's next flush.
 */
#include "platform/qt/x11_window_hints.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace glimora {

namespace {

// All requests first, then the replies: one round trip for every name.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection, const std::vector<const char*>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    for (const auto& cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        // A failed lookup yields XCB_ATOM_NONE in its place, so the result keeps one entry per
        // name, in order.
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
        std::free(reply);
    }
    return atoms;
}

}  // namespace

void setX11WindowHints(QWidget& window, const char* windowType, std::initializer_list<const char*> states) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    // The atom list is laid out by index: 0, 1 and 2 are these properties, 3 is the type when one
    // is given, and the states follow. With a type and two states, the type is atoms[3] and the
    // states are atoms[4] and atoms[5].
    std::vector<const char*> names{"_NET_WM_WINDOW_TYPE", "_NET_WM_DESKTOP", "_NET_WM_STATE"};
    if (windowType) names.push_back(windowType);
    names.insert(names.end(), states.begin(), states.end());
    const std::vector<xcb_atom_t> atoms = internAtoms(connection, names);
    // A single missing atom leaves every property unwritten, never just some of them.
    for (const xcb_atom_t atom : atoms)
        if (atom == XCB_ATOM_NONE) return;
    // winId() creates the native window if the widget has none yet.
    const auto id = static_cast<xcb_window_t>(window.winId());

    std::size_t next = 3;
    if (windowType) {
        const xcb_atom_t type = atoms[next++];
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[0], XCB_ATOM_ATOM, 32, 1, &type);
    }
    // 0xFFFFFFFF: every workspace.
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[1], XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    const std::vector<xcb_atom_t> stateAtoms(atoms.begin() + std::ptrdiff_t(next), atoms.end());
    // The list of states replaces whatever was there. Given no states, it writes an empty list.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[2], XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(stateAtoms.size()), stateAtoms.data());
    xcb_flush(connection);
}

void setX11TakesFocus(QWidget& window, bool takes) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const std::vector<xcb_atom_t> atoms = internAtoms(connection, {"WM_PROTOCOLS", "WM_TAKE_FOCUS"});
    if (atoms[0] == XCB_ATOM_NONE || atoms[1] == XCB_ATOM_NONE) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, atoms[0], XCB_ATOM_ATOM, 0, 32), nullptr);
    std::vector<xcb_atom_t> protocols;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        // The value length is in bytes, so it is divided by 4 to get atoms.
        protocols.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    const bool listed = std::find(protocols.begin(), protocols.end(), atoms[1]) != protocols.end();
    // When the protocol is already listed as wanted, nothing is written.
    if (listed == takes) return;
    if (takes)
        protocols.push_back(atoms[1]);
    else
        std::erase(protocols, atoms[1]);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atoms[0], XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(protocols.size()), protocols.data());
    xcb_flush(connection);
}

std::optional<QPoint> x11ScreenPosition(const QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // internalWinId() is used so that asking never creates a native window.
    if (!x11 || !x11->connection() || !window.internalWinId()) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    // This uses the first screen's root, and translating the origin (0, 0) there gives the corner
    // in root coordinates through any frame windows.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
    if (!reply) return std::nullopt;
    const QPoint position(reply->dst_x, reply->dst_y);
    std::free(reply);
    return position;
}

namespace {

void configure(const QWidget& window, std::uint16_t mask, std::initializer_list<std::int32_t> values) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window.internalWinId()) return;
    // The values go out as 32-bit words, in the same order as the mask bits: x, y, width, height.
    const std::vector<std::uint32_t> items(values.begin(), values.end());
    xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window.internalWinId()), mask, items.data());
    xcb_flush(x11->connection());
}

}  // namespace

void requestX11Position(const QWidget& window, QPoint devicePixels) {
    configure(window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, {devicePixels.x(), devicePixels.y()});
}

void requestX11Geometry(const QWidget& window, const QRect& devicePixels) {
    configure(window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
              {devicePixels.x(), devicePixels.y(), std::max(1, devicePixels.width()), std::max(1, devicePixels.height())});
}

}  // namespace glimora
