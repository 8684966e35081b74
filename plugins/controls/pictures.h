// The library's pictures (bitmaps 1500 to 1518) and menu icons (1600 to 1619): BMP resources made at build
// time by artwork/welkor_artwork.cpp, compiled into the library and found by type and number. Null for a
// number that is not there.
#pragma once

#include <cstddef>

#include "platform/winui/winui.h"

struct WelkorResource {
  const char* type;  // "BITMAP" or "ICON"
  int number;
  const unsigned char* data;
  std::size_t size;
};
extern const WelkorResource kWelkorResources[];
extern const int kWelkorResourceCount;
// The bytes of a resource, or null (size 0).
const unsigned char* WelkorResource_Find(const char* type, int number, std::size_t* size);

struct WelkorPictureSize {
  int width, height;
};
WelkorPictureSize WelkorPictures_Size(int number);
// A 32-bit bitmap made from the resource's BMP; null when it is missing or not a BMP this reads (1, 4, 8, 24
// or 32 bits, uncompressed), or when its rows or palette do not lie inside it.
winui::HBITMAP WelkorPictures_Decode(const unsigned char* data, std::size_t size);
winui::HBITMAP WelkorPictures_Bitmap(int number);
winui::HICON WelkorPictures_Icon(int number);
