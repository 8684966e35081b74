// The pictures and icons: found by number among the compiled-in resources and decoded from BMP.

#include "plugins/controls/pictures.h"

#include <cstdint>
#include <cstring>

using namespace winui;

namespace {

// Finds BMP files in a compiled-in table and turns them into 32-bit bitmaps. A lookup gives the
// bytes and their length, and the decoder checks header, palette and rows against that length
// before it reads any pixel. Numbers are put together byte by byte from the highest down, so
// neither alignment nor the machine's byte order matters: the bytes 2C 01 give 300.
std::uint32_t le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// A linear search in which the first match wins. The size is set to 0 up front, so a failed search
// leaves it defined; a null type finds nothing.
const unsigned char* WelkorResource_Find(const char* type, int number, std::size_t* size) {
  if (size) *size = 0;
  for (int i = 0; type && i < kWelkorResourceCount; ++i)
    if (kWelkorResources[i].number == number && std::strcmp(kWelkorResources[i].type, type) == 0) {
      if (size) *size = kWelkorResources[i].size;
      return kWelkorResources[i].data;
    }
  return nullptr;
}

WelkorPictureSize WelkorPictures_Size(int number) {
  std::size_t size = 0;
  const unsigned char* d = WelkorResource_Find(number >= 1600 ? "ICON" : "BITMAP", number, &size);
  // 26 bytes reach just past the height field, which is all this needs.
  if (!d || size < 26) return {0, 0};
  return {static_cast<int>(le(d + 18, 4)), static_cast<int>(le(d + 22, 4))};
}

HBITMAP WelkorPictures_Decode(const unsigned char* d, std::size_t size) {
  if (!d || size < 54 || d[0] != 'B' || d[1] != 'M') return nullptr;
  const std::uint32_t offset = le(d + 10, 4), header = le(d + 14, 4);
  const std::int32_t width = static_cast<std::int32_t>(le(d + 18, 4)), rawHeight = static_cast<std::int32_t>(le(d + 22, 4));
  const unsigned bits = le(d + 28, 2), compression = le(d + 30, 4);
  std::uint32_t colours = le(d + 46, 4);
  if (header < 40 || compression != 0 || width <= 0 || rawHeight == 0 || width > 4096 || rawHeight > 4096 ||
      rawHeight < -4096)
    return nullptr;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  // A count of 0 stands for the full palette, 256 entries at 8 bits; a count too large for the
  // depth is treated alike.
  if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
  // Computed in 64 bits so that a huge header size cannot wrap round and pass the checks below.
  const std::uint64_t palette = 14ull + header, paletteEnd = palette + (bits <= 8 ? colours * 4ull : 0);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes and take 16.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
  if (paletteEnd > size || paletteEnd > offset || offset + stride * static_cast<std::uint64_t>(height) > size)
    return nullptr;
  BITMAPINFO info{};
  // The negative height makes the new bitmap top-down, so output row 0 is the top one whichever
  // way the file is stored.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* pixels = nullptr;
  HBITMAP bm = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (!bm || !pixels) return bm;
  auto* out = static_cast<std::uint32_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = d + offset + stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t bgr = 0;
      if (bits == 24 || bits == 32) {
        const unsigned char* p = row + static_cast<std::ptrdiff_t>(x) * (bits / 8);
        bgr = p[0] | (p[1] << 8) | (p[2] << 16);
      } else {
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with a shift
        // of 0, its low half.
        const unsigned index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
        // An index past the palette takes entry 0 instead of reading beyond the table.
        const unsigned char* q = d + palette + 4ull * (index < colours ? index : 0);
        bgr = q[0] | (q[1] << 8) | (q[2] << 16);
      }
      out[static_cast<std::size_t>(y) * width + x] = bgr;  // 0x00RRGGBB, as a 32-bit DIB holds it
    }
  }
  return bm;
}

HBITMAP WelkorPictures_Bitmap(int number) {
  std::size_t size = 0;
  const unsigned char* d = WelkorResource_Find("BITMAP", number, &size);
  return d ? WelkorPictures_Decode(d, size) : nullptr;
}

// The handle is that of a decoded bitmap, merely passed under the icon type.
HICON WelkorPictures_Icon(int number) {
  std::size_t size = 0;
  const unsigned char* d = WelkorResource_Find("ICON", number, &size);
  return d ? static_cast<HICON>(WelkorPictures_Decode(d, size)) : nullptr;
}
