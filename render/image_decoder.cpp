/*
 * Holds the helpers shared by the format decoders, a size-limit check and an sRGB-transform
 * lookup, each of which records its reason in the notes, and PixelImageBuffer's entry points.
 * These pick a decoder by sniffing the data. Every failure, including running out of memory, ends
 * as invalidImage.
 */
#include <algorithm>
#include <new>
#include <string>

#include "render/image_decoding.hpp"
#include "render/image_pixelizer.hpp"

namespace glimora {

namespace image_decoding {

bool declaredSizeFits(std::int64_t width, std::int64_t height, DecodeNotes* notes) {
    constexpr std::int64_t side = PixelImageBuffer::maxDeclaredSide;
    // The product is formed only after both sides are checked against maxDeclaredSide.
    if (width >= 1 && height >= 1 && width <= side && height <= side &&
        width * height <= PixelImageBuffer::maxDeclaredPixels)
        return true;
    // Zero or negative sizes are refused without a note.
    if (notes && width >= 1 && height >= 1) {
        notes->push_back("it declares " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels; a picture may have at most " + std::to_string(side) + " on a side and " +
                         std::to_string(PixelImageBuffer::maxDeclaredPixels) + " in all");
    }
    return false;
}

std::optional<SrgbTransform> srgbTransform(const SourceColors& colors, SourcePixels pixels, DecodeNotes* notes) {
    std::string problem;
    auto transform = SrgbTransform::make(colors, pixels, problem);
    // A transform that is missing without a problem text adds no note.
    if (!transform && !problem.empty() && notes) notes->push_back(std::move(problem));
    return transform;
}

}  // namespace image_decoding

bool PixelImageBuffer::canDecode(std::span<const std::uint8_t> data) {
    return image_decoding::isJpeg(data) || image_decoding::isPng(data) || image_decoding::isBitfieldBmp(data) ||
           image_decoding::isCoreTiff(data);
}

PixelImageBuffer PixelImageBuffer::load(std::span<const std::uint8_t> data, int maxPixelSize, DecodeNotes* notes) {
    // For example, 0 becomes 1, and anything above maxDeclaredSide becomes maxDeclaredSide.
    const std::int64_t limit = std::clamp<std::int64_t>(maxPixelSize, 1, maxDeclaredSide);
    try {
        // The first sniffer that matches decides the format, in the same order as canDecode.
        // Errors the decoders throw pass straight through.
        if (image_decoding::isJpeg(data)) return image_decoding::decodeJpeg(data, limit, notes);
        if (image_decoding::isPng(data)) return image_decoding::decodePng(data, limit, notes);
        if (image_decoding::isBitfieldBmp(data)) return image_decoding::decodeBitfieldBmp(data, limit, notes);
        if (image_decoding::isCoreTiff(data)) return image_decoding::decodeTiff(data, limit, notes);
    } catch (const std::bad_alloc&) {
        // Only a photo near the declared limits can need more than we get.
    }
    // Reached when no format matches or when an allocation failed.
    throw ImagePixelizer::PixelizerError::invalidImage;
}

}  // namespace glimora
