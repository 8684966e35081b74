/*
 * Converts samples to and from AIFF images. Saving passes BuildAIFFFile to SaveSampleImage; it
 * puts a fixed 54-byte header before the sample data, with 16-bit values swapped to big-endian.
 * Loading passes ReadAIFFImage to LoadSampleImage; it walks the chunks, gathers the layout from
 * COMM and the data from SSND, and hands both to the staged sample only after the whole walk has
 * succeeded.
 */
#include "tracker/song/formats/aiff.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/pcm_layout.h"
#include "tracker/song/sample_conversions.h"

namespace sorv {

namespace {
constexpr int kExtendedBias = 16383;
}  // namespace

std::array<std::uint8_t, 10> EncodeExtended80(std::uint32_t value) {
  std::array<std::uint8_t, 10> out{};
  if (value == 0) return out;
  // The highest set bit gives the exponent, and the shift brings that bit to the top of the
  // mantissa, where this format stores it explicitly. 8000 has top 12, so the exponent is 16395
  // (40 0B) and the mantissa starts FA 00.
  const int top = std::bit_width(value) - 1;
  const std::uint16_t exponent = static_cast<std::uint16_t>(kExtendedBias + top);
  const std::uint64_t mantissa = std::uint64_t{value} << (63 - top);
  out[0] = static_cast<std::uint8_t>(exponent >> 8);
  out[1] = static_cast<std::uint8_t>(exponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
  return out;
}

std::optional<std::uint32_t> DecodeExtended80(std::span<const std::uint8_t, 10> bytes) {
  const int sign_exponent = (bytes[0] << 8) | bytes[1];
  std::uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa = (mantissa << 8) | bytes[2 + i];
  // Tested before sign and exponent, so a zero mantissa gives 0 whatever those two bytes hold.
  if (mantissa == 0) return 0u;
  if ((sign_exponent & 0x8000) != 0 || (sign_exponent & 0x7FFF) == 0x7FFF) return std::nullopt;
  // The mantissa is read as a whole number although 63 of its bits are fraction, hence the extra
  // 63. For 8000 the power is 16395 - 16383 - 63 = -51.
  const double value =
      std::ldexp(static_cast<double>(mantissa), (sign_exponent & 0x7FFF) - kExtendedBias - 63);
  const double rounded = std::round(value);
  // A large exponent can make the value infinite; the upper bound refuses that too, before a cast
  // that would be undefined.
  if (!(rounded >= 0.0) || rounded > 4294967295.0) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

std::array<std::uint8_t, kAIFFHeaderBytes> BuildAIFFHeader(int instrument, int sample, std::uint32_t length,
                                                           bool ft2) {
  std::array<std::uint8_t, kAIFFHeaderBytes> header{};
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  if (!staged) return header;
  const SampleShape s = staged->Shape();
  if (length == 0) length = s.Length;
  ByteWriter out;
  out.Bytes("FORM");
  // Everything after this size field: 4 bytes of form type, 26 of COMM and 16 of SSND before the
  // data.
  out.U32BE(length + 46);
  out.Bytes("AIFFCOMM");
  // Channels 2, frames 4, bits 2 and rate 10 bytes.
  out.U32BE(18);
  out.U16BE(s.Channels);
  out.U32BE(s.Frames);
  out.U16BE(static_cast<std::uint16_t>(s.BytesPerSample * 8));
  out.Bytes(EncodeExtended80(s.Rate));
  out.Bytes("SSND");
  out.U32BE(length + 8);
  out.U32BE(0);
  out.U32BE(0);
  // The fields add up to exactly 12 + 26 + 16 = 54 bytes; a field added above needs a larger
  // kAIFFHeaderBytes, or this copy runs past the array.
  std::copy(out.Data().begin(), out.Data().end(), header.begin());
  return header;
}

std::optional<std::vector<std::uint8_t>> BuildAIFFFile(int instrument, int sample, bool ft2) {
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!contents) return std::nullopt;
  // The swap below works in place, so it gets a copy and leaves contents->Data alone.
  std::vector<std::uint8_t> data(contents->Data.begin(), contents->Data.end());
  if (contents->Shape.BytesPerSample == 2) SwapSample16(data);
  const auto header = BuildAIFFHeader(instrument, sample, 0, ft2);
  ByteWriter out;
  out.Bytes(header);
  if (data.size() != contents->Shape.Length) {
    // A header without data: the file says so.
    out.PatchU32BE(4, 46);
    // Offset 22 is the COMM frame count (12 + 8 + 2) and offset 42 the SSND size (12 + 26 + 4).
    out.PatchU32BE(22, 0);
    out.PatchU32BE(42, 8);
  }
  out.Bytes(data);
  return out.Take();
}

std::optional<FileRefusal> ReadAIFFImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                         std::int32_t limit) {
  ByteReader in(image);
  const bool form = in.MagicIs("FORM");
  in.U32BE();  // the form size; the chunks are walked to the end of the file
  const std::string type = in.Name(4);
  const bool aifc = type == "AIFC";
  if (!form || in.Failed() || (type != "AIFF" && !aifc)) return kReadError;

  SampleShape shape = staged.Shape();
  bool have_common = false;
  bool have_sound = false;
  SampleBlock data;
  while (in.CanRead(8)) {
    const std::string id = in.Name(4);
    const std::uint32_t size = in.U32BE();
    // Each chunk gets its own reader, so fields left unread in it do not shift the walk. A size
    // beyond the end of the file is cut to what is there.
    ByteReader chunk = in.Sub(std::min<std::size_t>(size, in.Remaining()));
    // IFF chunks start at even offsets; the pad byte is not counted in the size.
    if (size % 2 != 0 && in.CanRead(1)) in.Skip(1);
    if (id == "COMM") {
      const std::uint16_t channels = chunk.U16BE();
      chunk.U32BE();  // the frame count follows from the sound data
      const std::uint16_t bits = chunk.U16BE();
      std::array<std::uint8_t, 10> rate_bytes{};
      chunk.Bytes(rate_bytes);
      if (chunk.Failed()) return kInvalidFormat;
      // Only AIFC has a compression type after the rate.
      if (aifc) {
        const std::string compression = chunk.Name(4);
        if (chunk.Failed()) return kInvalidFormat;
        if (compression != "NONE") return kCompressedFile;
      }
      const std::optional<std::uint32_t> rate = DecodeExtended80(rate_bytes);
      // Tested on the full 16-bit numbers, before the casts below could drop their high bits.
      if (!rate || !IsStoredLayout(bits, channels)) return kInvalidFormat;
      shape.Channels = static_cast<std::uint8_t>(channels);
      shape.BytesPerSample = static_cast<std::uint8_t>(bits / 8);
      shape.BytesPerFrame = static_cast<std::uint8_t>(shape.BytesPerSample * channels);
      shape.Rate = *rate;
      shape.LoopType = 0;
      shape.LoopStart = 0;
      shape.LoopEnd = 0;
      have_common = true;
    } else if (id == "SSND") {
      chunk.U32BE();  // offset and block size are not used
      chunk.U32BE();
      if (chunk.Failed()) return kInvalidFormat;
      std::size_t length = chunk.Remaining();
      // The limit counts bytes; 0 or less reads all of the data.
      if (limit > 0 && static_cast<std::size_t>(limit) < length) length = static_cast<std::size_t>(limit);
      data = SampleBlock::Allocate(length);
      // An empty SSND needs no memory, so an empty block is an error only when bytes were asked
      // for.
      if (!data && length != 0) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
      if (length != 0) chunk.Bytes({data.Frames(), length});
      shape.Length = static_cast<std::uint32_t>(length);
      have_sound = true;
    }
  }
  if (!have_common || !have_sound) return kInvalidFormat;

  // Worked out after the walk because COMM and SSND may come in either order. A trailing partial
  // frame does not count: 10 bytes at 4 per frame give 2 frames.
  shape.Frames = shape.Length / shape.BytesPerFrame;
  staged.SetShape(shape);
  staged.DefaultVolume();
  // Only the values of whole frames are swapped.
  if (shape.BytesPerSample == 2)
    SwapSample16({data.Frames(), std::size_t{shape.Frames} * shape.Channels * 2});
  staged.SetData(std::move(data));
  return std::nullopt;
}

std::int32_t LoadAIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                            std::int32_t xm_mode, std::int32_t /*reserved*/, std::int32_t limit) {
  return LoadSampleImage(&ReadAIFFImage, file_name, instrument, sample, xm_mode, limit);
}

std::int32_t SaveAIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                            std::int32_t xm_mode, std::int32_t /*reserved*/) {
  return SaveSampleImage(&BuildAIFFFile, file_name, instrument, sample, xm_mode);
}

}  // namespace sorv
