#include "platform/wayland/wayland_layer_surface.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "fractional-scale-v1-client-protocol.h"
#include "platform/qt/device_pixels.hpp"
#include "platform/wayland/wayland_connection.hpp"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace glimora {

WaylandLayerSurface::WaylandLayerSurface(WaylandConnection& connection) : connection_(connection) {
    connect(&connection_, &WaylandConnection::outputsChanged, this, [this] {
        // A surface the compositor closed for want of an output comes back
        // with the next one.
        if (!layer_ && connection_.mainOutput()) create();
        updateScale();
    });
    create();
}

WaylandLayerSurface::~WaylandLayerSurface() {
    destroySurface();
    releaseBuffers();
    connection_.flush();
}

void WaylandLayerSurface::create() {
    static const zwlr_layer_surface_v1_listener layerListener = {&WaylandLayerSurface::configure,
                                                                 &WaylandLayerSurface::closed};
    static const wp_fractional_scale_v1_listener scaleListener = {&WaylandLayerSurface::preferredScale};
    output_ = connection_.mainOutput();
    if (!output_) return;
    surface_ = wl_compositor_create_surface(connection_.compositor());
    // Clicks go to whatever is below: the input region is empty.
    wl_region* nowhere = wl_compositor_create_region(connection_.compositor());
    wl_surface_set_input_region(surface_, nowhere);
    wl_region_destroy(nowhere);
    // A fractional scale reaches the screen only through a viewport: the
    // buffer is drawn at the scale, the viewport shows it at the size.
    if (connection_.fractionalScale() && connection_.viewporter()) {
        viewport_ = wp_viewporter_get_viewport(connection_.viewporter(), surface_);
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(connection_.fractionalScale(), surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &scaleListener, this);
    }
    layer_ = zwlr_layer_shell_v1_get_layer_surface(connection_.layerShell(), surface_, output_,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM, nameSpace);
    zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    // The whole output, whatever panels keep for themselves.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    integerScale_ = connection_.outputScale(output_);
    // No buffer yet: the compositor answers with the size.
    wl_surface_commit(surface_);
    connection_.flush();
}

void WaylandLayerSurface::destroySurface() {
    if (callback_) wl_callback_destroy(callback_);
    if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
    if (surface_) wl_surface_destroy(surface_);
    callback_ = nullptr;
    fractional_ = nullptr;
    viewport_ = nullptr;
    layer_ = nullptr;
    surface_ = nullptr;
    output_ = nullptr;
    size_ = QSize();
    bufferScale_ = 0;
    scale120_ = 120;
    // A new surface shows nothing yet: its first frame goes out in new
    // buffers, drawn whole.
    releaseBuffers();
}

void WaylandLayerSurface::configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                                    std::uint32_t width, std::uint32_t height) {
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // Anchored to every edge, the size is the compositor's; it never leaves it to us.
    const QSize size(int(std::min<std::uint32_t>(width, 1 << 15)), int(std::min<std::uint32_t>(height, 1 << 15)));
    if (size.isEmpty() || size == self.size_) return;
    self.size_ = size;
    emit self.configured();
}

void WaylandLayerSurface::closed(void* data, zwlr_layer_surface_v1*) {
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    self.destroySurface();
    self.create();
}

void WaylandLayerSurface::preferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale120) {
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    if (scale120 == 0 || scale120 == self.scale120_) return;
    self.scale120_ = scale120;
    if (!self.size_.isEmpty()) emit self.configured();
}

void WaylandLayerSurface::updateScale() {
    if (!output_) return;
    // A surface takes a buffer scale from version 3 of wl_compositor on.
    const int scale = connection_.compositorVersion() >= 3 ? connection_.outputScale(output_) : 1;
    if (scale == integerScale_) return;
    integerScale_ = scale;
    if (!fractional_ && !size_.isEmpty()) emit configured();
}

double WaylandLayerSurface::scale() const { return fractional_ ? scale120_ / 120.0 : double(integerScale_); }

QSize WaylandLayerSurface::pixelSize() const {
    // Rounded as the views round their frames, so that buffer and frame agree.
    const double ratio = scale();
    return {std::max(1, int(std::lround(size_.width() * ratio))), std::max(1, int(std::lround(size_.height() * ratio)))};
}

bool WaylandLayerSurface::readyForFrame() const {
    if (!layer_ || size_.isEmpty() || callback_ || drawing_) return false;
    if (bufferPixels_ != pixelSize()) return true;  // new buffers are free
    return std::any_of(buffers_.begin(), buffers_.end(), [](const Buffer& buffer) { return !buffer.busy; });
}

bool WaylandLayerSurface::makeBuffers() {
    releaseBuffers();
    const QSize pixels = pixelSize();
    const std::size_t stride = std::size_t(pixels.width()) * 4;
    const std::size_t one = stride * std::size_t(pixels.height());
    const std::size_t bytes = one * buffers_.size();
    if (bytes > std::size_t(INT32_MAX)) return false;  // beyond what a pool can hold
    const int fd = memfd_create("glimora-desktop", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0) memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    // The compositor reads this memory: it must never shrink under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    memory_ = memory;
    bytes_ = bytes;
    pool_ = wl_shm_create_pool(connection_.shm(), fd, std::int32_t(bytes));
    close(fd);
    static const wl_buffer_listener listener = {&WaylandLayerSurface::released};
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& buffer = buffers_[i];
        buffer.buffer = wl_shm_pool_create_buffer(pool_, std::int32_t(i * one), pixels.width(), pixels.height(),
                                                  std::int32_t(stride), WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &listener, this);
        // XRGB8888 is 0xXXRRGGBB words in little-endian order: Qt's RGB32
        // on the processors Glimora runs on, as the views draw their frames.
        buffer.pixels = static_cast<uchar*>(memory_) + i * one;
        buffer.image = QImage(buffer.pixels, pixels.width(), pixels.height(), qsizetype(stride), QImage::Format_RGB32);
        buffer.busy = false;
    }
    bufferPixels_ = pixels;
    return true;
}

void WaylandLayerSurface::releaseBuffers() {
    for (Buffer& buffer : buffers_) {
        // The compositor keeps what it was shown of a buffer destroyed while it holds it.
        if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
        buffer = Buffer{};
    }
    sent_ = nullptr;
    if (pool_) wl_shm_pool_destroy(pool_);
    if (memory_) munmap(memory_, bytes_);
    pool_ = nullptr;
    memory_ = nullptr;
    bytes_ = 0;
    bufferPixels_ = QSize();
}

QRect WaylandLayerSurface::pixelsOf(const QRect& points) const {
    return devicePixelsTouched(points, scale()) & QRect(QPoint(), bufferPixels_);
}

QImage* WaylandLayerSurface::beginFrame(const QRegion& changed, QRegion* paint) {
    if (!readyForFrame()) return nullptr;
    const QRect whole(QPoint(), size_);
    changed_ = changed & whole;
    newBuffers_ = bufferPixels_ != pixelSize();
    if (newBuffers_) {
        if (!makeBuffers()) return nullptr;
        for (Buffer& buffer : buffers_) buffer.stale = whole;
        changed_ = whole;
    }
    const auto free = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer& buffer) { return !buffer.busy; });
    drawing_ = &*free;
    drawing_->image.setDevicePixelRatio(scale());
    // The buffer sent last shows every frame so far: what this one missed of
    // them is copied from it, row by row, but where this frame paints anew.
    // Repainting it would cost the content's paint over again.
    if (sent_ && sent_ != drawing_) {
        const std::size_t stride = std::size_t(bufferPixels_.width()) * 4;
        for (const QRect& points : drawing_->stale - changed_) {
            const QRect pixels = pixelsOf(points);
            const std::size_t offset = std::size_t(pixels.top()) * stride + std::size_t(pixels.left()) * 4;
            for (int row = 0; row < pixels.height(); ++row)
                std::memcpy(drawing_->pixels + offset + row * stride, sent_->pixels + offset + row * stride,
                            std::size_t(pixels.width()) * 4);
        }
        drawing_->stale = QRegion();
    }
    *paint = changed_;
    return &drawing_->image;
}

void WaylandLayerSurface::endFrame(std::span<const QRect> changedPixels) {
    if (!drawing_ || !surface_) return;
    Buffer& sent = *std::exchange(drawing_, nullptr);
    for (Buffer& buffer : buffers_) buffer.stale = &buffer == &sent ? QRegion() : buffer.stale | changed_;
    sent.busy = true;
    sent_ = &sent;
    if (viewport_) {
        wp_viewport_set_destination(viewport_, size_.width(), size_.height());
    } else if (bufferScale_ != integerScale_) {
        wl_surface_set_buffer_scale(surface_, integerScale_);
        bufferScale_ = integerScale_;
    }
    // Every pixel is opaque: the compositor need not draw what is below.
    wl_region* opaque = wl_compositor_create_region(connection_.compositor());
    wl_region_add(opaque, 0, 0, size_.width(), size_.height());
    wl_surface_set_opaque_region(surface_, opaque);
    wl_region_destroy(opaque);
    wl_surface_attach(surface_, sent.buffer, 0, 0);
    // Each rectangle is a request of its own: a frame's own rectangles are
    // fewer than the banded region's, and hold only pixels that changed.
    if (!changedPixels.empty() && !newBuffers_ && connection_.compositorVersion() >= 4) {
        for (const QRect& rect : changedPixels) {
            const QRect pixels = rect & QRect(QPoint(), bufferPixels_);
            if (!pixels.isEmpty())
                wl_surface_damage_buffer(surface_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
        }
    } else {
        for (const QRect& rect : changed_) {
            if (connection_.compositorVersion() >= 4) {
                const QRect pixels = pixelsOf(rect);
                wl_surface_damage_buffer(surface_, pixels.x(), pixels.y(), pixels.width(), pixels.height());
            } else {
                wl_surface_damage(surface_, rect.x(), rect.y(), rect.width(), rect.height());
            }
        }
    }
    static const wl_callback_listener listener = {&WaylandLayerSurface::frameCallbackDone};
    callback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(callback_, &listener, this);
    wl_surface_commit(surface_);
    connection_.flush();
    ++framesSent_;
}

void WaylandLayerSurface::released(void* data, wl_buffer* released) {
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    for (Buffer& buffer : self.buffers_)
        if (buffer.buffer == released) buffer.busy = false;
    emit self.bufferFreed();
}

void WaylandLayerSurface::frameCallbackDone(void* data, wl_callback* callback, std::uint32_t) {
    auto& self = *static_cast<WaylandLayerSurface*>(data);
    wl_callback_destroy(callback);
    if (callback == self.callback_) self.callback_ = nullptr;
    emit self.frameDone();
}

}  // namespace glimora
