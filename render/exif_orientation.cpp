/*
 * Reads the EXIF orientation (1 to 8) from a TIFF-structured payload, and finds a WebP file's EXIF
 * chunk to read it from. Every unreadable, truncated or out-of-range case yields 1, the upright
 * orientation.
 */
#include <cstring>

#include "render/image_decoding.hpp"

namespace glimora::image_decoding {

int exifOrientation(std::span<const std::uint8_t> payload) {
    static constexpr std::uint8_t exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (payload.size() >= 6 && std::memcmp(payload.data(), exifHeader, 6) == 0) payload = payload.subspan(6);
    const std::size_t size = payload.size();
    // Eight bytes hold the byte-order mark, the magic 42 and the offset of the first IFD.
    if (size < 8) return 1;
    bool little;
    if (payload[0] == 'I' && payload[1] == 'I') {
        little = true;
    } else if (payload[0] == 'M' && payload[1] == 'M') {
        little = false;
    } else {
        return 1;
    }
    auto read16 = [&](std::size_t at) -> std::uint32_t {
        return little ? payload[at] | (payload[at + 1] << 8) : (payload[at] << 8) | payload[at + 1];
    };
    auto read32 = [&](std::size_t at) -> std::uint32_t {
        return little ? read16(at) | (read16(at + 2) << 16) : (read16(at) << 16) | read16(at + 2);
    };
    if (read16(2) != 42) return 1;
    const std::size_t ifd = read32(4);
    // This leaves room for the two-byte entry count; each 12-byte entry is bounds-checked on its
    // own.
    if (ifd > size - 2) return 1;
    const std::size_t count = read16(ifd);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        // A truncated entry ends the scan.
        if (entry + 12 > size) break;
        if (read16(entry) != 0x0112) continue;
        const std::uint32_t type = read16(entry + 2);
        if (read32(entry + 4) < 1) return 1;
        // SHORT is the standard type; some writers store a LONG.
        std::uint32_t value = 0;
        if (type == 3) {
            value = read16(entry + 8);
        } else if (type == 4) {
            value = read32(entry + 8);
        }
        // Only the first orientation entry of the first IFD counts. Types other than SHORT and
        // LONG leave value 0, which gives 1.
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

int webpOrientation(std::span<const std::uint8_t> data) {
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WEBP", 4) != 0)
        return 1;
    for (std::size_t at = 12; at + 8 <= data.size();) {
        // A RIFF chunk is a 4-byte id followed by a little-endian 4-byte size.
        const std::size_t size = std::size_t(data[at + 4]) | std::size_t(data[at + 5]) << 8 |
                                 std::size_t(data[at + 6]) << 16 | std::size_t(data[at + 7]) << 24;
        // A chunk claiming more bytes than remain gives 1.
        if (size > data.size() - at - 8) return 1;
        if (std::memcmp(data.data() + at, "EXIF", 4) == 0) return exifOrientation(data.subspan(at + 8, size));
        // For example, a chunk of size 5 advances 8 + 5 + 1 = 14 bytes.
        at += 8 + size + size % 2;  // chunks are padded to even lengths
    }
    return 1;
}

}  // namespace glimora::image_decoding
