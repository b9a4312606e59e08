/*
 * Works out how much of a screen the bars along its edges leave free, and reports when that
 * changes. The constructor finds the root window and atoms and asks the X server for the root's
 * child and property notices. availableGeometry keeps one answer per screen, geometry and pixel
 * ratio, and measure builds it. measure reads the published work area if there is one, and
 * otherwise subtracts the struts of the shown windows through freeScreenArea. The event filter
 * only queues a coalesced recheck, and recheck emits changed just when the new answer differs from
 * the kept one.
 */
#include "platform/qt/x11_strut_area.hpp"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/qt/x11_requests.hpp"

namespace glimora {

namespace {

// Whether a strut's span along its edge [start, end] meets [first, last].
bool meets(int start, int end, int first, int last) { return start <= last && end >= first; }

}  // namespace

QRect freeScreenArea(const QRect& screenPixels, const QSize& rootPixels, const std::vector<Strut>& struts) {
    // Edges in the root's pixels; right and bottom just past the screen.
    int left = screenPixels.left(), top = screenPixels.top();
    // Right and bottom are exclusive: a screen at x 1920 that is 1920 wide has right 3840.
    int right = screenPixels.left() + screenPixels.width(), bottom = screenPixels.top() + screenPixels.height();
    for (const Strut& s : struts) {
        // A strut on the left or right edge spans rows, so its span is tested against the screen's
        // rows. For example, a left strut spanning rows 0 to 1079 meets a screen whose rows are 0
        // to 1079.
        if (s.left > 0 && meets(s.leftStart, s.leftEnd, screenPixels.top(), screenPixels.bottom()))
            left = std::max(left, s.left);
        if (s.right > 0 && meets(s.rightStart, s.rightEnd, screenPixels.top(), screenPixels.bottom()))
            right = std::min(right, rootPixels.width() - s.right);
        if (s.top > 0 && meets(s.topStart, s.topEnd, screenPixels.left(), screenPixels.right()))
            top = std::max(top, s.top);
        if (s.bottom > 0 && meets(s.bottomStart, s.bottomEnd, screenPixels.left(), screenPixels.right()))
            bottom = std::min(bottom, rootPixels.height() - s.bottom);
    }
    // QRect corners are inclusive, so one is taken back off the exclusive right and bottom edges.
    const QRect free(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // Bars that leave nothing are no bars to keep clear of.
    return free.isValid() ? free : screenPixels;
}

X11StrutArea::X11StrutArea(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = x11Connection();
    // Off X11, root_ stays 0 and no filter is installed, so nativeEventFilter and measure both
    // return early.
    if (!connection) return;
    root_ = rootWindow(connection);
    workAreaAtom_ = internAtom(connection, "_NET_WORKAREA");
    strutAtom_ = internAtom(connection, "_NET_WM_STRUT");
    strutPartialAtom_ = internAtom(connection, "_NET_WM_STRUT_PARTIAL");
    // Substructure notices bring the maps and unmaps of the root's children, and property notices
    // bring changes to _NET_WORKAREA.
    addEvents(connection, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11StrutArea::~X11StrutArea() {
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

bool X11StrutArea::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // The mask drops the bit that marks a notice as sent by another client.
    if (eventType != "xcb_generic_event_t" || !root_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    // Bars coming and going count only while no work area is published.
    case XCB_MAP_NOTIFY:
        // With substructure notices, event is the root for any of its children. Only a map of a
        // child of the root can change the struts.
        if (answer_ && answer_->fromStruts && static_cast<const xcb_map_notify_event_t*>(message)->event == root_) queueCheck();
        break;
    case XCB_UNMAP_NOTIFY:
        if (answer_ && answer_->fromStruts && static_cast<const xcb_unmap_notify_event_t*>(message)->event == root_) queueCheck();
        break;
    case XCB_PROPERTY_NOTIFY: {
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == root_ && notice->atom == workAreaAtom_) queueCheck();
        break;
    }
    default:
        break;
    }
    return false;
}

void X11StrutArea::queueCheck() {
    // Nothing is checked until availableGeometry has named a screen.
    if (screen_) queuedCheck_.request();
}

void X11StrutArea::recheck() {
    if (!screen_) return;
    const Answer now = measure(*screen_);
    // A map that changes nothing emits nothing.
    if (now == answer_) return;
    answer_ = now;
    emit changed();
}

std::optional<QRectF> X11StrutArea::availableGeometry(QScreen& screen) {
    // The screen, its geometry and its ratio together key the kept answer. A change in any of them
    // measures again right away.
    if (screen_ != &screen || screenGeometry_ != screen.geometry() || screenRatio_ != screen.devicePixelRatio()) {
        screen_ = &screen;
        screenGeometry_ = screen.geometry();
        screenRatio_ = screen.devicePixelRatio();
        answer_ = measure(screen);
    }
    return answer_->free;
}

X11StrutArea::Answer X11StrutArea::measure(const QScreen& screen) const {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !root_) return {};
    // A ratio of zero or less is treated as 1, so the divisions in inPoints stay finite.
    const double ratio = screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1;
    const QRect points = screen.geometry();
    const QRect pixels(qRound(points.x() * ratio), qRound(points.y() * ratio), qRound(points.width() * ratio),
                       qRound(points.height() * ratio));
    // Takes inclusive pixel edges back to points, with the far edges one past the last pixel. At
    // ratio 2, a top bar of 27 pixels leaves top 27, which gives 13.5 points.
    const auto inPoints = [&](const QRect& free) {
        return QRectF(QPointF(free.left() / ratio, free.top() / ratio),
                      QPointF((free.right() + 1) / ratio, (free.bottom() + 1) / ratio));
    };
    // The first desktop's, over every screen, as Qt takes it.
    const std::vector<std::uint32_t> workArea = propertyItems(connection, root_, workAreaAtom_, XCB_ATOM_CARDINAL, 4);
    // Only a full four-value reply counts as a published work area, and such an answer does not
    // follow bar maps.
    if (workArea.size() == 4) {
        // If the work area misses this screen, the intersection is empty and the whole screen is
        // taken instead.
        const QRect free = pixels & QRect(int(workArea[0]), int(workArea[1]), int(workArea[2]), int(workArea[3]));
        return {inPoints(free.isValid() ? free : pixels), false};
    }
    xcb_get_geometry_reply_t* rootGeometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root_), nullptr);
    // Without the root's size, right and bottom struts can't be placed, so the answer has no
    // rectangle.
    if (!rootGeometry) return {};
    const QSize rootPixels(rootGeometry->width, rootGeometry->height);
    std::free(rootGeometry);

    // The bars: the root's children (awesome's own bar is one no window
    // manager manages) and the window manager's clients (docks it frames).
    std::set<std::uint32_t> windows;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root_), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.insert(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    for (const std::uint32_t client :
         propertyItems(connection, root_, internAtom(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW))
        windows.insert(client);

    struct Request {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t plain;
    };
    // Every request is sent before any reply is read, so the windows cost one round trip.
    std::vector<Request> requests;
    for (const std::uint32_t window : windows)
        requests.push_back({xcb_get_window_attributes(connection, window),
                            xcb_get_property(connection, 0, window, strutPartialAtom_, XCB_ATOM_CARDINAL, 0, 12),
                            xcb_get_property(connection, 0, window, strutAtom_, XCB_ATOM_CARDINAL, 0, 4)});
    // Yields count values only if the reply is 32-bit and holds at least that many. The length is
    // in bytes, hence count * 4.
    const auto values = [&](xcb_get_property_cookie_t cookie, std::size_t count) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        std::vector<int> items;
        if (reply && reply->format == 32 && std::size_t(xcb_get_property_value_length(reply)) >= count * 4) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            items.assign(data, data + count);
        }
        std::free(reply);
        return items;
    };
    std::vector<Strut> struts;
    for (const Request& request : requests) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, request.attributes, nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        // Both property replies are collected even for hidden windows, so no reply is left waiting
        // on the connection.
        const std::vector<int> partial = values(request.partial, 12);
        const std::vector<int> plain = values(request.plain, 4);
        if (!shown) continue;
        // The partial strut wins over the plain one when a window sets both.
        if (partial.size() == 12) {
            struts.push_back({partial[0], partial[1], partial[2], partial[3], partial[4], partial[5], partial[6],
                              partial[7], partial[8], partial[9], partial[10], partial[11]});
        } else if (plain.size() == 4) {
            // Along the whole edge.
            const int wide = rootPixels.width() - 1, tall = rootPixels.height() - 1;
            // A plain strut covers its whole edge: left and right span rows 0 to tall, and top and
            // bottom span columns 0 to wide.
            struts.push_back({plain[0], plain[1], plain[2], plain[3], 0, tall, 0, tall, 0, wide, 0, wide});
        }
    }
    // Marked as from struts, so maps and unmaps of the root's children trigger a recheck.
    return {inPoints(freeScreenArea(pixels, rootPixels, struts)), true};
}

}  // namespace glimora
