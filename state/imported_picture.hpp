// Decoding a picture as every import of this editor does: files, photo
// library items and the photo inside a recipe document alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "state/notch_view_model.hpp"

namespace glimora {

// The picture with its longer side at most NotchViewModel::importMaxPixelSize;
// nothing when the bytes are no picture or the decoder gives an empty one.
std::optional<PixelImageBuffer> decodeImportedPicture(const NotchViewModel::ImageDecoder& decoder,
                                                      std::span<const std::uint8_t> bytes, DecodeNotes* notes);

}  // namespace glimora
