// The desktop's surface on a Wayland compositor with a layer shell: in the
// bottom layer of the main output (above the compositor's own background,
// below every window and panel), anchored to its four edges, over other
// surfaces' exclusive zones, never taking the keyboard, letting every click
// through. Frames go out in two shared-memory buffers at the output's scale
// (fractional where the compositor offers it), one after each frame
// callback: the buffer taken up copies from the one sent last what it
// missed of the frames since, and the caller paints only what changed.
#pragma once

#include <QImage>
#include <QObject>
#include <QRegion>
#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct wl_buffer;
struct wl_callback;
struct wl_output;
struct wl_shm_pool;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct zwlr_layer_surface_v1;

namespace glimora {

class WaylandConnection;

class WaylandLayerSurface final : public QObject {
    Q_OBJECT

public:
    // The namespace compositors may match their rules against.
    static constexpr const char* nameSpace = "glimora-desktop";

    // Makes the surface on the connection's main output and commits it; the
    // compositor then configures it (configured()). The connection must
    // outlive the surface and offer a layer shell.
    explicit WaylandLayerSurface(WaylandConnection& connection);
    ~WaylandLayerSurface() override;
    WaylandLayerSurface(const WaylandLayerSurface&) = delete;
    WaylandLayerSurface& operator=(const WaylandLayerSurface&) = delete;

    // The size the compositor gave, in points (empty until configured).
    QSize size() const { return size_; }
    // Pixels per point.
    double scale() const;
    // The buffers' size: the size at the scale, rounded.
    QSize pixelSize() const;

    // Whether a frame may go out now: configured, the last frame's callback
    // come, a buffer free.
    bool readyForFrame() const;
    // The image of the buffer to draw the next frame in (its device pixel
    // ratio is the scale), showing the last frame sent, and, in `paint`, the
    // part of it (points) to draw: `changed`, or all of it in new buffers.
    // Null when not readyForFrame().
    QImage* beginFrame(const QRegion& changed, QRegion* paint);
    // Sends that frame, damaged at the buffer pixels it changed, and asks
    // for the compositor's callback for the next: at `changedPixels` where
    // the caller knows them (within `changed`), else at every pixel that
    // `changed` touches.
    void endFrame(std::span<const QRect> changedPixels = {});

    // Frames sent so far.
    int framesSent() const { return framesSent_; }

signals:
    // A first size, or a new size or scale: the next frame is drawn whole.
    void configured();
    // The compositor asks for the next frame (the last one's callback).
    void frameDone();
    // A buffer came back, so a frame that waited for one may go out.
    void bufferFreed();

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        QImage image;
        uchar* pixels = nullptr;
        QRegion stale;  // points this buffer shows older than the last frame sent
        bool busy = false;
    };

    void create();
    void destroySurface();
    void releaseBuffers();
    bool makeBuffers();
    void updateScale();
    // The buffer pixels a rectangle of points touches.
    QRect pixelsOf(const QRect& points) const;

    static void configure(void* data, zwlr_layer_surface_v1* surface, std::uint32_t serial, std::uint32_t width,
                          std::uint32_t height);
    static void closed(void* data, zwlr_layer_surface_v1* surface);
    static void preferredScale(void* data, wp_fractional_scale_v1* scale, std::uint32_t scale120);
    static void released(void* data, wl_buffer* buffer);
    static void frameCallbackDone(void* data, wl_callback* callback, std::uint32_t time);

    WaylandConnection& connection_;
    wl_output* output_ = nullptr;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    wl_callback* callback_ = nullptr;
    std::uint32_t scale120_ = 120;  // the compositor's preferred scale in 120ths, where it tells
    int integerScale_ = 1;
    QSize size_;
    QSize bufferPixels_;
    int bufferScale_ = 0;  // the scale last given to the surface for its buffers

    std::array<Buffer, 2> buffers_;
    Buffer* drawing_ = nullptr;  // between beginFrame and endFrame
    Buffer* sent_ = nullptr;     // the last frame sent, which shows every change
    QRegion changed_;
    bool newBuffers_ = false;  // the frame is drawn whole into them
    wl_shm_pool* pool_ = nullptr;
    void* memory_ = nullptr;
    std::size_t bytes_ = 0;
    int framesSent_ = 0;
};

}  // namespace glimora
