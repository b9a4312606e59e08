// Our own client connection to the Wayland compositor that WAYLAND_DISPLAY
// names, beside Qt's, which draws through XWayland: the globals the
// desktop's layer surface needs, and the connection's events dispatched
// from Qt's event loop (a socket notifier reads them; everything asked is
// sent before the loop sleeps).
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_shm;
struct wp_fractional_scale_manager_v1;
struct wp_viewporter;
struct zwlr_layer_shell_v1;

namespace glimora {

class WaylandConnection final : public QObject {
    Q_OBJECT

public:
    // Connects and reads the compositor's globals and outputs. Null where
    // WAYLAND_DISPLAY is not set, nothing answers there, or the compositor
    // lacks wl_compositor or wl_shm.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    // Its version: damage in buffer pixels needs 4.
    std::uint32_t compositorVersion() const { return compositorVersion_; }
    wl_shm* shm() const { return shm_; }
    // Each null where the compositor offers none.
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScale() const { return fractionalScale_; }

    // The first output the compositor announced that is still there (the
    // main one), or null.
    wl_output* mainOutput() const;
    // The output's integer scale (1 until it says otherwise).
    int outputScale(const wl_output* output) const;

    // Sends what was asked so far.
    void flush();

signals:
    // The compositor went away, or ended the connection for an error of
    // ours: nothing on it works any more.
    void lost();
    // An output came or went, or its scale changed.
    void outputsChanged();

private:
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;
        int scale = 1;
        int pendingScale = 1;
    };

    explicit WaylandConnection(wl_display* display);
    void readEvents();
    void markLost();
    void bindOutput(std::uint32_t name, std::uint32_t version);

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, std::uint32_t name);
    static void outputScaleEvent(void* data, wl_output* output, std::int32_t factor);
    static void outputDone(void* data, wl_output* output);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    std::uint32_t compositorVersion_ = 0;
    wl_shm* shm_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;  // on while the socket takes no more
    bool lost_ = false;
};

}  // namespace glimora
