/*
 * Opens a second Wayland connection, keeps its globals and outputs, and dispatches its events from
 * Qt's event loop. open() connects and runs two roundtrips, so the registry's globals are bound
 * and the outputs have sent their scales. It then attaches a read notifier, a write notifier that
 * is on only while the socket is full, and an aboutToBlock hook that dispatches queued events and
 * flushes. Outputs are tracked by their registry name, and a scale takes effect on the output's
 * done event. Once a read, dispatch or flush fails, the connection is marked lost and every later
 * read and flush returns at once.
 */
#include "platform/wayland/wayland_connection.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace glimora {

std::unique_ptr<WaylandConnection> WaylandConnection::open() {
    // Only the compositor the session names: libwayland's own fallback
    // ("wayland-0") could be another user's or another session's.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return nullptr;
    // A null name makes libwayland take WAYLAND_SOCKET or WAYLAND_DISPLAY from the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // Globals first, then the outputs' scales (their events follow the bind).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
    // Returning here destroys the unique pointer, whose destructor frees whatever globals were
    // already bound.
    if (!connection->compositor_ || !connection->shm_) return nullptr;
    connection->reader_ = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, connection.get());
    connect(connection->reader_, &QSocketNotifier::activated, connection.get(), &WaylandConnection::readEvents);
    // Both notifiers watch the same descriptor; the writer starts off, and flush() turns it on
    // only when the socket refused part of the output.
    connection->writer_ = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Write, connection.get());
    connection->writer_->setEnabled(false);
    connect(connection->writer_, &QSocketNotifier::activated, connection.get(), &WaylandConnection::flush);
    // Events a roundtrip or a flush read along the way sit in the queue with
    // nothing left on the socket to wake the notifier: they are dispatched,
    // and everything asked is sent, before the loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
        // The connection is the context object, so the connection drops when it is destroyed and
        // the raw pointer is never used afterwards.
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, connection.get(), [raw = connection.get()] {
            if (raw->lost_) return;
            wl_display_dispatch_pending(raw->display_);
            raw->flush();
        });
    }
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
    // The listener is static because libwayland keeps only its address; this object goes along as
    // the callbacks' data.
    static const wl_registry_listener listener = {&WaylandConnection::global, &WaylandConnection::globalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection() {
    // Protocol objects go before the registry and the display. An output bound at a version with
    // release tells the compositor; an older one is only destroyed on our side.
    for (const auto& output : outputs_) {
        if (wl_output_get_version(output->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output->output);
        else
            wl_output_destroy(output->output);
    }
    if (fractionalScale_) wp_fractional_scale_manager_v1_destroy(fractionalScale_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (layerShell_) {
        // Before the layer-shell version that has a destroy request, only the local proxy can be
        // freed.
        if (zwlr_layer_shell_v1_get_version(layerShell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(layerShell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layerShell_));
    }
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    // The pending destroy requests are sent while the socket still takes them; after a loss
    // nothing is written.
    if (!lost_) wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandConnection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version) {
    auto& self = *static_cast<WaylandConnection*>(data);
    const auto is = [interface](const wl_interface& known) { return std::strcmp(interface, known.name) == 0; };
    // Only the first global of each kind is bound, at the lower of the offered version and the one
    // this code speaks. For example, a compositor offering wl_compositor version 6 is bound at 4.
    if (is(wl_compositor_interface) && !self.compositor_) {
        self.compositorVersion_ = std::min<std::uint32_t>(version, 4);
        self.compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, self.compositorVersion_));
    } else if (is(wl_shm_interface) && !self.shm_) {
        self.shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (is(zwlr_layer_shell_v1_interface) && !self.layerShell_) {
        self.layerShell_ = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<std::uint32_t>(version, 4)));
    } else if (is(wp_viewporter_interface) && !self.viewporter_) {
        self.viewporter_ = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (is(wp_fractional_scale_manager_v1_interface) && !self.fractionalScale_) {
        self.fractionalScale_ = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
    } else if (is(wl_output_interface)) {
        self.bindOutput(name, version);
    }
}

void WaylandConnection::bindOutput(std::uint32_t name, std::uint32_t version) {
    // Only done and scale matter; the geometry, mode, name and description events are taken and
    // dropped.
    static const wl_output_listener listener = {
        [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
           const char*, std::int32_t) {},
        [](void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {},
        &WaylandConnection::outputDone,
        &WaylandConnection::outputScaleEvent,
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
    };
    auto output = std::make_unique<Output>();
    output->name = name;
    // 2 brings the scale; 3 lets the output go politely.
    output->output =
        static_cast<wl_output*>(wl_registry_bind(registry_, name, &wl_output_interface, std::min<std::uint32_t>(version, 3)));
    wl_output_add_listener(output->output, &listener, this);
    outputs_.push_back(std::move(output));
    // A new output is announced at once, before its scale has arrived, so it still reports scale
    // 1.
    emit outputsChanged();
}

void WaylandConnection::globalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& self = *static_cast<WaylandConnection*>(data);
    // Only outputs are looked up, so a removed global of any other kind is ignored.
    const auto found = std::find_if(self.outputs_.begin(), self.outputs_.end(),
                                    [name](const auto& output) { return output->name == name; });
    if (found == self.outputs_.end()) return;
    wl_output* output = (*found)->output;
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output);
    else
        wl_output_destroy(output);
    self.outputs_.erase(found);
    emit self.outputsChanged();
}

void WaylandConnection::outputScaleEvent(void* data, wl_output* output, std::int32_t factor) {
    auto& self = *static_cast<WaylandConnection*>(data);
    for (const auto& each : self.outputs_)
        if (each->output == output) each->pendingScale = std::max(1, int(factor));
    // An output bound at version 1 sends no done: its scale stays 1.
}

void WaylandConnection::outputDone(void* data, wl_output* output) {
    auto& self = *static_cast<WaylandConnection*>(data);
    for (const auto& each : self.outputs_) {
        // Applies the waiting scale and signals only when it differs; a done that repeats scale 2,
        // for example, emits nothing.
        if (each->output != output || each->scale == each->pendingScale) continue;
        each->scale = each->pendingScale;
        emit self.outputsChanged();
    }
}

wl_output* WaylandConnection::mainOutput() const { return outputs_.empty() ? nullptr : outputs_.front()->output; }

int WaylandConnection::outputScale(const wl_output* output) const {
    // An output not known here counts as scale 1.
    for (const auto& each : outputs_)
        if (each->output == output) return each->scale;
    return 1;
}

void WaylandConnection::readEvents() {
    if (lost_) return;
    // libwayland's reading discipline: the queue is emptied before a read is
    // prepared, the read takes what the socket holds, and it is dispatched.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) return markLost();
    }
    if (wl_display_read_events(display_) < 0) return markLost();
    if (wl_display_dispatch_pending(display_) < 0) return markLost();
    // Requests that the handlers made while dispatching are sent at once.
    flush();
}

void WaylandConnection::flush() {
    if (lost_) return;
    const bool sent = wl_display_flush(display_) >= 0;
    // The socket takes no more for now: the rest goes when it does.
    if (sent || errno == EAGAIN) {
        if (writer_) writer_->setEnabled(!sent);
        return;
    }
    // A compositor gone shows here first (libwayland keeps EPIPE for the read).
    markLost();
}

void WaylandConnection::markLost() {
    // Runs once: the notifiers go quiet and lost is emitted a single time.
    if (lost_) return;
    lost_ = true;
    if (reader_) reader_->setEnabled(false);
    if (writer_) writer_->setEnabled(false);
    emit lost();
}

}  // namespace glimora
