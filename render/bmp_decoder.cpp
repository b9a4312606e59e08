// BMPs of 16 and 32 bits a pixel whose colours are bit fields. Qt's reader
// scales a field by a power of two, so five bits of white give 248, and a
// field of more than eight bits gives black; here each field, of any width
// and even with gaps, is scaled to the full range.
#include <array>
#include <bit>

#include "render/image_decoding.hpp"
#include "render/image_pixelizer.hpp"

namespace glimora::image_decoding {

namespace {

std::uint32_t read16(std::span<const std::uint8_t> data, std::size_t at) {
    return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8;
}

std::uint32_t read32(std::span<const std::uint8_t> data, std::size_t at) {
    return read16(data, at) | read16(data, at + 2) << 16;
}

constexpr std::size_t fileHeaderBytes = 14;
constexpr std::uint32_t bitfields = 3, alphaBitfields = 6;

// One colour's field: its value is the mask's bits of the pixel, taken in
// order from the lowest, and reaches `max` when every bit is set.
struct Field {
    std::uint32_t mask = 0;
    std::uint64_t max = 0;

    explicit Field(std::uint32_t bits) : mask(bits), max((std::uint64_t(1) << std::popcount(bits)) - 1) {}

    std::uint8_t operator()(std::uint32_t pixel) const {
        if (max == 0) return 0;
        std::uint64_t value = 0;
        int out = 0;
        for (std::uint32_t bits = mask; bits; bits &= bits - 1) {
            if (pixel & (bits & (~bits + 1))) value |= std::uint64_t(1) << out;
            ++out;
        }
        return std::uint8_t((value * 255 + max / 2) / max);
    }
};

}  // namespace

bool isBitfieldBmp(std::span<const std::uint8_t> data) {
    if (data.size() < fileHeaderBytes + 40 || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t header = read32(data, fileHeaderBytes);
    // The Windows headers; OS/2's 64-byte one gives compression 3 another meaning.
    if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) return false;
    const std::uint32_t bits = read16(data, 28), compression = read32(data, 30);
    if (bits == 16) return compression == 0 || compression == bitfields || compression == alphaBitfields;
    return bits == 32 && (compression == bitfields || compression == alphaBitfields);
}

PixelImageBuffer decodeBitfieldBmp(std::span<const std::uint8_t> data, std::int64_t maxPixelSize, DecodeNotes* notes) {
    if (!isBitfieldBmp(data)) throw ImagePixelizer::PixelizerError::invalidImage;
    const std::uint32_t header = read32(data, fileHeaderBytes);
    const auto width = std::int64_t(std::int32_t(read32(data, 18)));
    const auto storedHeight = std::int64_t(std::int32_t(read32(data, 22)));
    const std::int64_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    const std::uint32_t bits = read16(data, 28), compression = read32(data, 30);
    if (!declaredSizeFits(width, height, notes)) throw ImagePixelizer::PixelizerError::invalidImage;

    // The masks stand right after the first 40 bytes of the header, inside
    // the longer headers and after the short one; 5-5-5 without them.
    std::array<std::uint32_t, 4> masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression != 0) {
        const bool alpha = compression == alphaBitfields || header >= 56;
        const std::size_t end = fileHeaderBytes + 40 + (alpha ? 16 : 12);
        if (data.size() < end) throw ImagePixelizer::PixelizerError::invalidImage;
        for (std::size_t k = 0; k < (alpha ? 4u : 3u); ++k) masks[k] = read32(data, fileHeaderBytes + 40 + 4 * k);
    }
    const Field red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);

    // A file cut short is refused, as a cut JPEG is: its missing rows hold nothing.
    const std::uint64_t offset = read32(data, 10);
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    if (offset > data.size() || (data.size() - offset) / stride < std::uint64_t(height))
        throw ImagePixelizer::PixelizerError::invalidImage;

    ImageResampler resampler({width, height}, fittedSize({width, height}, maxPixelSize), 1);
    std::vector<std::uint8_t> rgba(std::size_t(width) * 4), rgb(std::size_t(width) * 3);
    const std::size_t bytesPerPixel = bits / 8;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::int64_t stored = storedHeight < 0 ? y : height - 1 - y;
        const std::size_t row = std::size_t(offset + std::uint64_t(stored) * stride);
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = row + std::size_t(x) * bytesPerPixel;
            const std::uint32_t pixel = bits == 16 ? read16(data, at) : read32(data, at);
            std::uint8_t* out = rgba.data() + x * 4;
            out[0] = red(pixel);
            out[1] = green(pixel);
            out[2] = blue(pixel);
            out[3] = masks[3] ? alpha(pixel) : 255;
        }
        flattenRow(rgba.data(), rgb.data(), std::size_t(width));
        resampler.pushRow(rgb.data());
    }
    return resampler.finish();
}

}  // namespace glimora::image_decoding
