// A small PNG writer (8-bit RGB, stored deflate blocks: no compression library needed) and a reader of the
// files it writes, for screenshots and test images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winui {

// pixels: 0x00RRGGBB words, rows top-down.
std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height);
bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string& error);
// Reads what WritePng wrote (8-bit RGB or RGBA, no interlace, stored blocks, filter 0); false otherwise.
bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height,
             std::string& error);

}  // namespace winui
