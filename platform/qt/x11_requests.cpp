/*
 * Small helpers that each send one or a few requests on Qt's xcb connection and wait for the
 * reply, plus one application-wide native event filter that can hide configure notices of other
 * clients' top-level windows from Qt. That filter is created and installed on the first call to
 * addRootChildNotices or keepRootChildMovesFromQt for an application, and only hides notices while
 * its count of keepers is above zero.
 */
#include "platform/qt/x11_requests.hpp"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include <cstdlib>
#include <cstring>

namespace glimora {

xcb_connection_t* x11Connection() {
    // Null when there is no GUI application or it runs on another platform.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    // Only the first screen's root is used.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

bool addEvents(xcb_connection_t* connection, xcb_window_t window, std::uint32_t events) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return false;
    // The change below replaces this client's whole mask, so the present one is read and extended,
    // keeping the events Qt asked for.
    const std::uint32_t mask = attributes->your_event_mask | events;
    std::free(attributes);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
    const bool added = !error;
    std::free(error);
    return added;
}

namespace {

// Those of other programs' windows; Qt still follows its own through them.
class RootChildMoves final : public QAbstractNativeEventFilter {
public:
    explicit RootChildMoves(xcb_connection_t* connection)
        : root_(rootWindow(connection)), idBase_(xcb_get_setup(connection)->resource_id_base),
          idMask_(xcb_get_setup(connection)->resource_id_mask) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // With no keeper, every event goes on to Qt.
        if (eventType != "xcb_generic_event_t" || keepers <= 0) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
        const auto* notice = static_cast<const xcb_configure_notify_event_t*>(message);
        // Returning true stops Qt from handling it; filters installed after this one are asked
        // before it and still see the notice.
        return notice->event == root_ && notice->window != root_ && (notice->window & ~idMask_) != idBase_;
    }
    int keepers = 0;

private:
    xcb_window_t root_;
    std::uint32_t idBase_;
    std::uint32_t idMask_;
};

// Installed before the first filter that follows the root's children, it
// is asked after every such filter (Qt asks the last installed first), so
// they all still see the moves. One for the life of the application.
RootChildMoves* rootChildMoves(xcb_connection_t* connection) {
    static QPointer<QCoreApplication> installedOn;
    static RootChildMoves* moves = nullptr;
    auto* application = QCoreApplication::instance();
    if (!application) return nullptr;
    // The QPointer turns null once the application it watched is destroyed, so a new application
    // gets its own filter, made with this call's connection.
    if (installedOn != application) {
        installedOn = application;
        moves = new RootChildMoves(connection);
        application->installNativeEventFilter(moves);
    }
    return moves;
}

}  // namespace

bool addRootChildNotices(xcb_connection_t* connection) {
    rootChildMoves(connection);
    // The filter goes in before the caller installs its own, so that one is asked first.
    return addEvents(connection, rootWindow(connection), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

void keepRootChildMovesFromQt(xcb_connection_t* connection, bool keep) {
    // The count rises and falls with each call, and the filter hides notices only while it is
    // above zero.
    if (RootChildMoves* moves = rootChildMoves(connection)) moves->keepers += keep ? 1 : -1;
}

std::vector<std::uint32_t> propertyItems(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, std::uint32_t limit) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, limit), nullptr);
    std::vector<std::uint32_t> items;
    // Only 32-bit items are taken; the limit is in 32-bit units, so a limit of 1 yields at most
    // one window.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

xcb_window_t topLevelOf(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root) {
    // Walks up the parents: for a client in a frame, the first step finds the frame's parent is
    // not the root yet, so it moves to the frame, whose parent is the root. The root's own parent
    // is None, so asking for the root ends the loop with none.
    while (window != XCB_NONE) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) return XCB_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root) return window;
        window = parent;
    }
    return XCB_NONE;
}

}  // namespace glimora
