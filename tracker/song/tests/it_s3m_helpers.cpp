/*
 * Writes IT sample streams and little-endian file fields into byte vectors, and fetches a second
 * opinion on decoded samples from an external program. CompressITSample cuts a channel into
 * blocks, CompressITBlock turns each into delta codes, and BitWriter packs those into bytes.
 * ReferenceSamples runs the program on a module, reads back the file it wrote, and gives nullopt
 * when any step it checks fails.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tracker/song/tests/it_s3m_test_support.h"
#include "tracker/song/tests/midi_test_support.h"

namespace sorv::test {

// A new byte starts only when used_ has come round to 0, so calls join without padding: Put(5, 9)
// gives 0x05 and a second byte with one bit used, and the next call goes on at bit 1.
void BitWriter::Put(std::uint32_t value, int bits) {
  for (int i = 0; i < bits; ++i) {
    if (used_ == 0) bytes_.push_back(0);
    if ((value >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | 1u << used_);
    used_ = (used_ + 1) % 8;
  }
}

std::vector<std::uint8_t> CompressITBlock(std::span<const int> values, bool sixteen, bool it215) {
  const int width = sixteen ? 17 : 9;
  const std::uint32_t mask = sixteen ? 0xFFFF : 0xFF;
  BitWriter bits;
  int previous = 0;
  int previous_delta = 0;
  for (int v : values) {
    const int delta = v - previous;
    previous = v;
    // With it215 the delta of the deltas is stored: values 3, 5, 9 have deltas 3, 2, 4 and codes
    // 3, -1, 2. The mask below wraps large steps, so 127 to -128 (-255) becomes 1 in 8 bits.
    const int code = it215 ? delta - previous_delta : delta;
    previous_delta = delta;
    // The top bit of the widest code stays clear: that marks a delta.
    bits.Put(static_cast<std::uint32_t>(code) & mask, width);
  }
  return bits.Bytes();
}

std::vector<std::uint8_t> CompressITSample(std::span<const int> values, bool sixteen, bool it215) {
  // Counts values, not bytes: 0x4000 16-bit values are 0x8000 bytes. At 17 or 9 bits a full block
  // packs to 34816 or 36864 bytes, which still fits the 16-bit count.
  const std::size_t per_block = sixteen ? 0x4000 : 0x8000;
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < values.size(); at += per_block) {
    const std::vector<std::uint8_t> block =
        CompressITBlock(values.subspan(at, std::min(per_block, values.size() - at)), sixteen, it215);
    PutU16(out, static_cast<unsigned>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

void PutU8(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
}
void PutU16(std::vector<std::uint8_t>& out, unsigned v) {
  PutU8(out, v & 0xFF);
  PutU8(out, (v >> 8) & 0xFF);
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
// Text longer than width is cut and shorter text is padded with zeros, so exactly width bytes are
// added.
void PutName(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
// Overwrites bytes that are already there; at() throws when the position lies outside the vector.
void PatchU16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
  out.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  out.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void PatchU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  PatchU16(out, at, v & 0xFFFF);
  PatchU16(out, at + 2, v >> 16);
}

bool ReferenceDecoderBuilt() {
#ifdef SORV_XMP_SAMPLE_DUMP
  return std::filesystem::exists(SORV_XMP_SAMPLE_DUMP);
#else
  return false;
#endif
}

std::optional<std::vector<ReferenceSample>> ReferenceSamples(const std::filesystem::path& module) {
#ifdef SORV_XMP_SAMPLE_DUMP
  if (!ReferenceDecoderBuilt()) return std::nullopt;
  TempFolder folder;
  const std::filesystem::path out = folder.Path() / "samples.bin";
  // Paths go in single quotes; the corpus and temporary folders hold no quote characters.
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + SORV_XMP_SAMPLE_DUMP + "' '" +
                              module.string() + "' '" + out.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream in(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<ReferenceSample> samples;
  std::size_t at = 0;
  const auto u32 = [&](std::size_t p) {
    return std::uint32_t{bytes[p]} | std::uint32_t{bytes[p + 1]} << 8 | std::uint32_t{bytes[p + 2]} << 16 |
           std::uint32_t{bytes[p + 3]} << 24;
  };
  // Each record is a frame count, a bit width and the data. The condition covers both u32 reads
  // and keeps at within the size, so the subtraction below cannot wrap.
  while (at + 8 <= bytes.size()) {
    ReferenceSample s;
    s.Frames = u32(at);
    s.Bits = static_cast<int>(u32(at + 4));
    at += 8;
    const std::size_t n = std::size_t{s.Frames} * static_cast<std::size_t>(s.Bits / 8);
    if (n > bytes.size() - at) return std::nullopt;
    s.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    samples.push_back(std::move(s));
  }
  return samples;
#else
  static_cast<void>(module);
  return std::nullopt;
#endif
}

}  // namespace sorv::test
