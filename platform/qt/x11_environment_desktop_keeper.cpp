#include "platform/qt/x11_environment_desktop_keeper.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/qt/x11_requests.hpp"

namespace glimora {

X11EnvironmentDesktopKeeper::X11EnvironmentDesktopKeeper(QWidget& window) : QObject(&window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    root_ = rootWindow(connection);
    stackingAtom_ = internAtom(connection, "_NET_CLIENT_LIST_STACKING");
    typeAtom_ = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    desktopTypeAtom_ = internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    userTimeAtom_ = internAtom(connection, "_NET_WM_USER_TIME");
    userTimeWindowAtom_ = internAtom(connection, "_NET_WM_USER_TIME_WINDOW");
    supportedAtom_ = internAtom(connection, "_NET_SUPPORTED");
    restackAtom_ = internAtom(connection, "_NET_RESTACK_WINDOW");
    if (!addEvents(connection, root_, XCB_EVENT_MASK_PROPERTY_CHANGE)) return;
    id_ = static_cast<std::uint32_t>(window.winId());
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11EnvironmentDesktopKeeper::~X11EnvironmentDesktopKeeper() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool X11EnvironmentDesktopKeeper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !id_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
    if (notice->window != root_ || notice->atom != stackingAtom_) return false;
    stackTime_ = notice->time;
    queuedKeep_.request();
    return false;
}

void X11EnvironmentDesktopKeeper::keep() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const std::vector<std::uint32_t> stack = propertyItems(connection, root_, stackingAtom_, XCB_ATOM_WINDOW);
    const auto own = std::find(stack.begin(), stack.end(), id_);
    if (own == stack.end()) return;
    std::erase_if(opaqueDesktop_, [&](const auto& entry) {
        return std::find(stack.begin(), stack.end(), entry.first) == stack.end();
    });

    // What the windows above ours are, asked all at once for those not known yet.
    struct Request {
        std::uint32_t window;
        xcb_get_property_cookie_t type;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t program;
    };
    std::vector<Request> requests;
    for (auto it = own + 1; it != stack.end(); ++it)
        if (!opaqueDesktop_.contains(*it))
            requests.push_back({*it, xcb_get_property(connection, 0, *it, typeAtom_, XCB_ATOM_ATOM, 0, 1),
                                xcb_get_geometry(connection, *it),
                                xcb_get_property(connection, 0, *it, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 16)});
    for (const Request& request : requests) {
        xcb_get_property_reply_t* type = xcb_get_property_reply(connection, request.type, nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, request.geometry, nullptr);
        xcb_get_property_reply_t* program = xcb_get_property_reply(connection, request.program, nullptr);
        const bool desktop = type && type->format == 32 && xcb_get_property_value_length(type) >= 4 &&
                             *static_cast<const std::uint32_t*>(xcb_get_property_value(type)) == desktopTypeAtom_;
        // WM_CLASS: the instance's name, then the program's, each ended by a zero.
        static constexpr char plasma[] = "plasmashell";
        const bool byPlasma = program && program->format == 8 &&
                              xcb_get_property_value_length(program) >= int(sizeof plasma) &&
                              std::memcmp(xcb_get_property_value(program), plasma, sizeof plasma) == 0;
        // A 32-bit window has an alpha channel: what lies below it shows
        // through. Plasma's desktop has one too where a compositor runs, and
        // covers it all with its wallpaper.
        opaqueDesktop_[request.window] = desktop && geometry && (geometry->depth < 32 || byPlasma);
        std::free(type);
        std::free(geometry);
        std::free(program);
    }

    std::uint32_t highest = 0;
    for (auto it = own + 1; it != stack.end(); ++it)
        if (opaqueDesktop_[*it]) highest = *it;
    if (!highest) return;

    const std::vector<std::uint32_t> supported = propertyItems(connection, root_, supportedAtom_, XCB_ATOM_ATOM);
    // Events go out as the protocol's 32 bytes, which xcb's own type of a
    // configure request falls short of.
    std::array<char, 32> event{};
    if (std::find(supported.begin(), supported.end(), restackAtom_) != supported.end()) {
        // As a pager asks: the window manager takes it as the user's wish.
        xcb_client_message_event_t restack{};
        restack.response_type = XCB_CLIENT_MESSAGE;
        restack.format = 32;
        restack.window = id_;
        restack.type = restackAtom_;
        restack.data.data32[0] = 2;
        restack.data.data32[1] = highest;
        restack.data.data32[2] = XCB_STACK_MODE_ABOVE;
        std::memcpy(event.data(), &restack, sizeof restack);
    } else {
        // The user time goes where the window says the toolkit keeps it.
        const std::vector<std::uint32_t> timeWindow =
            propertyItems(connection, id_, userTimeWindowAtom_, XCB_ATOM_WINDOW);
        const std::uint32_t timeHolder = timeWindow.empty() ? id_ : timeWindow.front();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, timeHolder, userTimeAtom_, XCB_ATOM_CARDINAL, 32,
                            1, &stackTime_);
        // A restack beside a window that may sit in a frame of its own is
        // asked of the window manager by a request sent to the root
        // (ICCCM 4.1.5): the server refuses a sibling that is not ours.
        xcb_configure_request_event_t request{};
        request.response_type = XCB_CONFIGURE_REQUEST;
        request.stack_mode = XCB_STACK_MODE_ABOVE;
        request.parent = root_;
        request.window = id_;
        request.sibling = highest;
        request.value_mask = XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE;
        std::memcpy(event.data(), &request, sizeof request);
    }
    xcb_send_event(connection, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   event.data());
    xcb_flush(connection);
}

}  // namespace glimora
