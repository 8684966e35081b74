/*
 * Builds a PNG in three layers: rows that each start with a filter byte, a zlib stream of stored
 * blocks around them, and chunks with checksums around that. EncodePng does this in memory and
 * WritePng puts the result on disk; ReadPng takes the same layers off in the opposite order. It
 * gathers the data of all IDAT chunks before expanding, because a stream may be split between
 * chunks at any byte. The functions share no state but the constant checksum table, and both file
 * functions report failure by returning false with a text in error.
 */
#include "platform/winui/png.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace winui {
namespace {

// Remainders for each byte value, so that crc takes one step per byte instead of eight. 0xEDB88320
// is the CRC-32 polynomial with its bits reversed, hence the shifts to the right. The static is
// filled on the first call and only read afterwards.
const std::array<std::uint32_t, 256>& crcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Returns the running value without the closing inversion, which chunk applies.
std::uint32_t crc(const std::uint8_t* data, std::size_t n, std::uint32_t c = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) c = crcTable()[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t get32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The length counts the data alone, while the checksum also covers the four type bytes, so start
// marks the place just after the length.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const std::uint32_t* pixels, int width, int height) {
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      raw.push_back(static_cast<std::uint8_t>(p >> 16));
      raw.push_back(static_cast<std::uint8_t>(p >> 8));
      raw.push_back(static_cast<std::uint8_t>(p));
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  // A stored block holds at most 65535 bytes, as its length has 16 bits. A 200 × 200 image gives
  // 601 * 200 = 120200 bytes: blocks of 65535 and 54665, only the second marked last. Testing at
  // the end still writes one final block when raw is empty.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // The Adler-32 sum runs over the unpacked bytes, not over z, and is stored high byte first,
  // unlike the block lengths.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, filter 0, no interlace
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height,
              std::string& error) {
  if (!pixels || width <= 0 || height <= 0) {
    error = "no image to write";
    return false;
  }
  const std::vector<std::uint8_t> bytes = EncodePng(pixels, width, height);
  // Written beside the target and renamed over it, so that a reader never sees half a file.
  const std::string temporary = path + ".part" + std::to_string(::getpid());
  {
    // The inner scope closes the file before the rename. A failed open is caught by the flush test
    // too, since the stream stays in its failed state.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::remove(temporary.c_str());
      error = "cannot write " + path;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<std::uint32_t>& pixels, int& width, int& height,
             std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::uint8_t magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() < 8 || std::memcmp(f.data(), magic, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  std::vector<std::uint8_t> z;
  int channels = 0;
  width = height = 0;
  // A chunk takes at least 12 bytes: length, type and checksum. With that many left, the
  // subtraction in the length test cannot wrap below zero.
  for (std::size_t pos = 8; pos + 12 <= f.size();) {
    const std::uint32_t n = get32(&f[pos]);
    if (n > f.size() - pos - 12) break;
    const char* type = reinterpret_cast<const char*>(&f[pos + 4]);
    const std::uint8_t* data = &f[pos + 8];
    if (std::memcmp(type, "IHDR", 4) == 0 && n >= 13) {
      width = static_cast<int>(get32(data));
      height = static_cast<int>(get32(data + 4));
      // Zero channels marks a layout that is not handled, and also a missing header; both are
      // refused after the loop.
      channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
      if (data[8] != 8 || data[12] != 0) channels = 0;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      z.insert(z.end(), data, data + n);
    }
    pos += 12 + n;
  }
  // A size of 2^31 or more has become negative in the cast and fails here as well.
  if (!channels || width <= 0 || height <= 0 || width > 16384 || height > 16384 || z.size() < 2) {
    error = path + ": not an image this reader knows";
    return false;
  }
  std::vector<std::uint8_t> raw;
  for (std::size_t pos = 2;;) {
    // Bits 1 and 2 hold the block type, zero for stored. Stored data ends on a byte boundary, so
    // the next block header again starts a whole byte.
    if (pos + 5 > z.size() || (z[pos] & 6) != 0) {
      error = path + ": compressed data this reader does not expand";
      return false;
    }
    const bool last = z[pos] & 1;
    const std::size_t n = z[pos + 1] | (z[pos + 2] << 8);
    pos += 5;
    if (pos + n > z.size()) {
      error = path + ": data cut short";
      return false;
    }
    raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(pos),
               z.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (last) break;
  }
  const std::size_t rowBytes = 1 + static_cast<std::size_t>(width) * channels;
  // Surplus bytes are ignored; the test keeps every row access below inside raw.
  if (raw.size() < rowBytes * height) {
    error = path + ": data cut short";
    return false;
  }
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = &raw[rowBytes * y];
    if (row[0] != 0) {
      error = path + ": filtered rows are not read";
      return false;
    }
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + 1 + static_cast<std::size_t>(x) * channels;
      pixels[static_cast<std::size_t>(y) * width + x] =
          (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  }
  return true;
}

}  // namespace winui
