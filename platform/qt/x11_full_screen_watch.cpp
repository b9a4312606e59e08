/*
 * Reads which top-level windows of other programs cover the screen of the given widget, and emits
 * changed when that set differs from the last reading. The constructor interns its atoms, asks for
 * the root's property changes and its children's notices, installs itself as a native event filter
 * and reads once. The filter only turns notices into requests on a coalesced call, so a burst of
 * them makes one read(). covering_ keeps the last result, which read() compares against and the
 * configure branch of the filter checks moves against.
 */
#include "platform/qt/x11_full_screen_watch.hpp"

#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "platform/qt/x11_requests.hpp"

namespace glimora {

FullScreenWatch::FullScreenWatch(QWidget& window) : QObject(&window), window_(window) {
    xcb_connection_t* connection = x11Connection();
    // Without a connection root_ stays 0, and the filter then lets every event pass without
    // reading.
    if (!connection) return;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    root_ = rootWindow(connection);
    // Every window this client creates has an id whose bits outside the mask equal the base;
    // read() uses this to drop our own windows.
    idBase_ = setup->resource_id_base;
    idMask_ = setup->resource_id_mask;
    wmStateAtom_ = internAtom(connection, "WM_STATE");
    activeAtom_ = internAtom(connection, "_NET_ACTIVE_WINDOW");
    currentDesktopAtom_ = internAtom(connection, "_NET_CURRENT_DESKTOP");
    stateAtom_ = internAtom(connection, "_NET_WM_STATE");
    fullScreenAtom_ = internAtom(connection, "_NET_WM_STATE_FULLSCREEN");
    typeAtom_ = internAtom(connection, "_NET_WM_WINDOW_TYPE");
    desktopTypeAtom_ = internAtom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP");
    // addEvents adds to the mask Qt already set on the root, so Qt keeps its own root events.
    addEvents(connection, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    addRootChildNotices(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // If nothing covers the screen now, covering is empty like covering_, so no changed is emitted
    // for the first reading.
    read();
}

FullScreenWatch::~FullScreenWatch() {
    // The application may already be gone when the window that owns this watch is destroyed at
    // exit.
    if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
}

// The screen in the X server's pixels: Qt keeps a screen's origin and
// scales its size.
QRect FullScreenWatch::screenPixels() const {
    // Without a screen the rect is empty, and neither the configure check nor read() finds it
    // covered.
    const QScreen* screen = window_.screen();
    if (!screen) return {};
    const QRect points = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // For example, a screen at (1920, 0) of 1280x720 points at ratio 1.5 gives (1920, 0,
    // 1920x1080).
    return {points.topLeft(), QSize(qRound(points.width() * ratio), qRound(points.height() * ratio))};
}

bool FullScreenWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !root_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event another client sent; masking it lets such copies count as well.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->window == root_ && (notice->atom == currentDesktopAtom_ || notice->atom == activeAtom_))
            queuedRead_.request();
        break;
    }
    case XCB_MAP_NOTIFY:
        // Only children of the root, told through the substructure notices the constructor asked
        // for.
        if (static_cast<const xcb_map_notify_event_t*>(message)->event == root_) queuedRead_.request();
        break;
    case XCB_UNMAP_NOTIFY:
        if (static_cast<const xcb_unmap_notify_event_t*>(message)->event == root_) queuedRead_.request();
        break;
    case XCB_CONFIGURE_NOTIFY: {
        // Most moves change nothing here: only those onto or off a whole screen.
        const auto* notice = static_cast<const xcb_configure_notify_event_t*>(message);
        // Skips notices about windows inside other windows, and the root's own size changes.
        if (notice->event != root_ || notice->window == root_) break;
        const QRect at(notice->x, notice->y, notice->width, notice->height);
        // On a 1920x1080 screen at (0, 0), a window moved to (0, 0, 1920x1080) contains it and
        // triggers a read; one already in covering_ triggers one wherever it moves, so it can drop
        // out of the set.
        if (at.contains(screenPixels()) ||
            std::find(covering_.begin(), covering_.end(), notice->window) != covering_.end())
            queuedRead_.request();
        break;
    }
    default:
        break;
    }
    return false;
}

void FullScreenWatch::read() {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const QRect screen = screenPixels();
    const auto ours = [this](xcb_window_t window) { return (window & ~idMask_) == idBase_; };
    // Each request of a step before any reply: four round trips in all.
    // The root's children that are shown and reach the screen's centre,
    // not ours: the frames (or the windows) a full-screen program is in.
    std::vector<xcb_window_t> children;
    // If the tree cannot be read, children stays empty, nothing counts, and a set that was not
    // empty becomes empty with changed emitted.
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root_), nullptr)) {
        const xcb_window_t* first = xcb_query_tree_children(tree);
        children.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
    }
    // Our own windows are never the full-screen program.
    std::erase_if(children, ours);
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> shapes;
    // Both requests for every child go out before the first reply is waited for.
    for (const xcb_window_t child : children)
        shapes.emplace_back(xcb_get_window_attributes(connection, child), xcb_get_geometry(connection, child));
    std::vector<xcb_window_t> candidates;
    for (std::size_t i = 0; i < children.size(); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, shapes[i].first, nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, shapes[i].second, nullptr);
        // Viewable means mapped with all ancestors mapped; the centre test drops frames on another
        // monitor.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            QRect(geometry->x, geometry->y, geometry->width, geometry->height).contains(screen.center()))
            candidates.push_back(children[i]);
        std::free(attributes), std::free(geometry);
    }

    // The program's window in each: the one with WM_STATE, itself or a
    // window in it.
    std::vector<std::pair<xcb_window_t, std::vector<xcb_window_t>>> held;
    for (const xcb_window_t candidate : candidates) {
        // The candidate itself comes first, so a window without a frame that holds WM_STATE itself
        // is taken before any of its children.
        std::vector<xcb_window_t> windows{candidate};
        if (xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, candidate), nullptr)) {
            const xcb_window_t* first = xcb_query_tree_children(tree);
            windows.insert(windows.end(), first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        held.emplace_back(candidate, std::move(windows));
    }
    std::vector<std::vector<xcb_get_property_cookie_t>> stateCookies;
    for (const auto& [candidate, windows] : held) {
        stateCookies.emplace_back();
        for (const xcb_window_t window : windows)
            stateCookies.back().push_back(xcb_get_property(connection, 0, window, wmStateAtom_, XCB_ATOM_ANY, 0, 0));
    }
    std::vector<std::pair<xcb_window_t, xcb_window_t>> programs;  // the root's child, the program's window
    for (std::size_t i = 0; i < held.size(); ++i) {
        xcb_window_t program = XCB_NONE;
        for (std::size_t j = 0; j < stateCookies[i].size(); ++j) {
            xcb_get_property_reply_t* state = xcb_get_property_reply(connection, stateCookies[i][j], nullptr);
            // The first window in the list with WM_STATE is taken, and later matches are ignored.
            if (state && state->type != XCB_NONE && program == XCB_NONE) program = held[i].second[j];
            std::free(state);
        }
        // A frame the window manager made is not ours by id, but the window it holds can be ours;
        // this drops our own reparented windows.
        if (program != XCB_NONE && !ours(program)) programs.emplace_back(held[i].first, program);
    }

    // Full screen by its state, or covering the whole screen while it has
    // the focus (as a program made full screen the old way does; another
    // one in the background, a backdrop, leaves the panel above it).
    const std::vector<std::uint32_t> active = propertyItems(connection, root_, activeAtom_, XCB_ATOM_WINDOW, 1);
    struct Requests {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t state;
        xcb_get_property_cookie_t type;
    };
    std::vector<Requests> requests;
    for (const auto& [frame, program] : programs)
        requests.push_back({xcb_get_geometry(connection, program),
                            xcb_translate_coordinates(connection, program, root_, 0, 0),
                            xcb_get_property(connection, 0, program, stateAtom_, XCB_ATOM_ATOM, 0, 64),
                            xcb_get_property(connection, 0, program, typeAtom_, XCB_ATOM_ATOM, 0, 16)});
    const auto hasAtom = [](xcb_get_property_reply_t* property, xcb_atom_t atom) {
        if (!property || property->format != 32) return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
        // The value length is counted in bytes, so four bytes make one atom.
        const auto* end = atoms + xcb_get_property_value_length(property) / 4;
        return std::find(atoms, end, atom) != end;
    };
    std::vector<std::uint32_t> covering;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, requests[i].geometry, nullptr);
        xcb_translate_coordinates_reply_t* origin =
            xcb_translate_coordinates_reply(connection, requests[i].origin, nullptr);
        xcb_get_property_reply_t* state = xcb_get_property_reply(connection, requests[i].state, nullptr);
        xcb_get_property_reply_t* type = xcb_get_property_reply(connection, requests[i].type, nullptr);
        // A desktop-typed window such as a file manager's desktop covers the screen but is never
        // counted.
        if (geometry && origin && !hasAtom(type, desktopTypeAtom_)) {
            const QRect at(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            const bool focused = !active.empty() && active.front() == programs[i].second;
            // A window with the full-screen state needs only to cover the screen's centre; without
            // it, a window must be the active one and contain the whole screen, so an unfocused
            // 1920x1080 backdrop on a 1920x1080 screen does not count.
            if ((focused && at.contains(screen)) || (hasAtom(state, fullScreenAtom_) && at.contains(screen.center())))
                covering.push_back(programs[i].first);
        }
        std::free(geometry), std::free(origin), std::free(state), std::free(type);
    }
    // Sorted so that a change in stacking alone does not make the set differ and emit changed.
    std::sort(covering.begin(), covering.end());
    if (covering == covering_) return;
    covering_ = std::move(covering);
    emit changed();
}

}  // namespace glimora
