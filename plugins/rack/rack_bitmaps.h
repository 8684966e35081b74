// The rack's pictures, loaded once per process with the shared services and deleted with them. Pixels are
// 0x00RRGGBB, rows top first.
#pragma once

#include <cstdint>

struct RackBitmap {
  int id;
  int width;
  int height;
  const std::uint32_t* pixels;
};

// `instance` is the library's module (unused: the pictures are drawn by the library itself).
void RackBitmaps_Load(void* instance);
void RackBitmaps_Free();
// The picture with that resource number (500, 501, 502, 505, 506, 520 to 523), or null when not loaded.
const RackBitmap* RackBitmaps_Get(int id);
