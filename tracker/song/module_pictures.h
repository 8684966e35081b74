#pragma once
// Module pictures as the module files store them: JPEG file images, decoded and encoded in memory.
#include <cstdint>
#include <span>

#include "tracker/song/song_model.h"

namespace sorv {

// Pictures with more pixels on a side are refused; no module picture comes near.
inline constexpr int kMaxPictureSide = 4096;

// Decodes a stored image to check it and learn its size; on success `picture` holds the image and its size,
// otherwise it is left as it was.
bool DecodeModulePicture(std::span<const std::uint8_t> jpeg, TModulePicture& picture);

// Encodes width x height RGB pixels (3 bytes each, rows top down) as a JPEG file image.
bool EncodeModulePicture(std::span<const std::uint8_t> rgb, int width, int height, int quality,
                         TModulePicture& picture);

}  // namespace sorv
