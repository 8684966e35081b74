/*
 * Translates between a sample and a RIFF WAVE file with PCM data. Writing puts a 44-byte header in
 * front of a copy of the data. Reading walks the chunks once, gathers format, loop and data in
 * local variables, and moves them to the stage when the walk is over, since frame count and loop
 * limits need both the format and the data. Both directions flip the sign of 8-bit data, which is
 * unsigned in the file and signed in memory.
 */
#include "tracker/song/formats/wav.h"

#include <algorithm>
#include <string>

#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/pcm_layout.h"
#include "tracker/song/sample_conversions.h"

namespace sorv {

namespace {

constexpr std::uint16_t kPCMFormat = 1;
constexpr std::size_t kSmplFirstLoopEnd = 52;  // the chunk must reach past the first loop's end

}  // namespace

// Writes 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header, which fill the
// 44-byte array exactly. A field added here would make the copy at the end overrun it.
std::array<std::uint8_t, kWAVHeaderBytes> BuildWAVHeader(int instrument, int sample, std::uint32_t length,
                                                         bool ft2) {
  std::array<std::uint8_t, kWAVHeaderBytes> header{};
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  if (!staged) return header;
  const SampleShape s = staged->Shape();
  if (length == 0) length = s.Length;
  ByteWriter out;
  out.Bytes("RIFF");
  // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36 plus the data, so 1000 bytes of data
  // give 1036.
  out.U32LE(length + 36);
  out.Bytes("WAVEfmt ");
  out.U32LE(16);
  out.U16LE(kPCMFormat);
  out.U16LE(s.Channels);
  out.U32LE(s.Rate);
  // Bytes per second; 44100 Hz in 16-bit stereo gives 44100 * 4 = 176400.
  out.U32LE(s.Rate * s.BytesPerFrame);
  out.U16LE(s.BytesPerFrame);
  out.U16LE(static_cast<std::uint16_t>(s.BytesPerSample * 8));
  out.Bytes("data");
  out.U32LE(length);
  std::copy(out.Data().begin(), out.Data().end(), header.begin());
  return header;
}

std::optional<std::vector<std::uint8_t>> BuildWAVFile(int instrument, int sample, bool ft2) {
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!contents) return std::nullopt;
  // A copy, because the sign flip works in place and would otherwise change the sample in the
  // song.
  std::vector<std::uint8_t> data(contents->Data.begin(), contents->Data.end());
  // WAV keeps 8-bit data unsigned.
  if (contents->Shape.BytesPerSample == 1) FlipSign8(data);
  const auto header = BuildWAVHeader(instrument, sample, 0, ft2);
  std::vector<std::uint8_t> file(header.begin(), header.end());
  if (data.size() != contents->Shape.Length) {
    // A header without data: the file says so.
    ByteWriter fix;
    fix.Bytes(file);
    // Offset 4 holds the RIFF size and offset 40 the data size; 36 and 0 describe a bare header.
    fix.PatchU32LE(4, 36);
    fix.PatchU32LE(40, 0);
    file = fix.Take();
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Shape and data reach the stage at the very end, so a refusal leaves them as they were. The name
// is the exception: it is stored as soon as it is found.
std::optional<FileRefusal> ReadWAVImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit) {
  ByteReader in(image);
  const bool riff = in.MagicIs("RIFF");
  in.U32LE();  // the RIFF size; the chunks are walked to the end of the file
  if (!riff || !in.MagicIs("WAVE") || in.Failed()) return kReadError;

  SampleShape shape = staged.Shape();
  bool have_format = false;
  bool have_data = false;
  SampleBlock data;
  while (in.CanRead(8)) {
    const std::string id = in.Name(4);
    const std::uint32_t size = in.U32LE();
    // Clamping to what is left lets a cut-off file load as far as it goes.
    const std::size_t available = std::min<std::size_t>(size, in.Remaining());
    // The chunk gets a reader of its own, so a bad field inside it cannot disturb the walk, and
    // the continue statements below can leave a chunk half read.
    ByteReader chunk = in.Sub(available);
    // RIFF chunks start at even offsets: a chunk of 5 bytes is followed by one pad byte that its
    // size does not count.
    if (size % 2 != 0 && in.CanRead(1)) in.Skip(1);
    if (id == "fmt ") {
      const std::uint16_t tag = chunk.U16LE();
      const std::uint16_t channels = chunk.U16LE();
      const std::uint32_t rate = chunk.U32LE();
      chunk.U32LE();  // bytes per second
      const std::uint16_t block_align = chunk.U16LE();
      const std::uint16_t bits = chunk.U16LE();
      if (chunk.Failed()) return kInvalidFormat;
      // The tag is tested before the layout so that a compressed file gets its own message and not
      // the one for a bad format.
      if (tag != kPCMFormat) return kCompressedFile;
      // Has to come before the casts below, which would cut large values down to a byte.
      if (!IsStoredLayout(bits, channels)) return kInvalidFormat;
      shape.Channels = static_cast<std::uint8_t>(channels);
      shape.Rate = rate;
      shape.BytesPerSample = static_cast<std::uint8_t>(bits / 8);
      shape.BytesPerFrame = block_align != 0 ? static_cast<std::uint8_t>(block_align)
                                             : static_cast<std::uint8_t>(shape.BytesPerSample * channels);
      if (shape.BytesPerFrame != shape.BytesPerSample * channels) return kInvalidFormat;
      // Without this, a file that has no loop would take over the loop of the slot's former
      // sample.
      shape.LoopType = 0;
      shape.LoopStart = 0;
      shape.LoopEnd = 0;
      have_format = true;
    } else if (id == "LIST") {
      // A limited load leaves the name alone.
      if (limit != 0 || !chunk.MagicIs("INFO")) continue;
      while (chunk.CanRead(8)) {
        const std::string sub = chunk.Name(4);
        const std::uint32_t sub_size = chunk.U32LE();
        ByteReader text = chunk.Sub(std::min<std::size_t>(sub_size, chunk.Remaining()));
        if (sub_size % 2 != 0 && chunk.CanRead(1)) chunk.Skip(1);
        if (sub == "INAM") staged.Name = text.Name(text.Size());
      }
    } else if (id == "smpl") {
      if (chunk.Size() < kSmplFirstLoopEnd) continue;
      // The chunk has 36 bytes of fixed fields, then the first loop with 4 bytes each of id and
      // type, so its start lies at 44.
      chunk.Seek(44);
      const std::uint32_t start = chunk.U32LE();
      const std::uint32_t end = chunk.U32LE();
      shape.LoopStart = start;
      shape.LoopEnd = end;
      if (start != end) {
        // The file's loop end is the last frame played, ours is the one after it: 100 to 199
        // becomes 100 to 200. The loop type in the file is not read; a loop gets type 1.
        shape.LoopEnd = end + 1;
        shape.LoopType = 1;
      }
    } else if (id == "data") {
      std::size_t length = chunk.Size();
      if (limit > 0 && static_cast<std::size_t>(limit) < length) length = static_cast<std::size_t>(limit);
      data = SampleBlock::Allocate(length);
      if (!data && length != 0) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
      if (length != 0) chunk.Bytes({data.Frames(), length});
      shape.Length = static_cast<std::uint32_t>(length);
      have_data = true;
    }
  }
  if (!have_format || !have_data) return kInvalidFormat;

  // Worked out here because the order of the chunks is not relied on. BytesPerFrame is not 0 once
  // a format was accepted. A partial last frame is dropped: 1001 bytes of 4-byte frames give 250.
  shape.Frames = shape.Length / shape.BytesPerFrame;
  // Needs Frames, so it follows the division.
  KeepLoopInside(shape);
  staged.SetShape(shape);
  staged.DefaultVolume();
  // Has to happen before the block is moved into the stage.
  if (shape.BytesPerSample == 1 && shape.Length != 0) FlipSign8({data.Frames(), shape.Length});
  staged.SetData(std::move(data));
  return std::nullopt;
}

// The chunk reader is passed to the shared loader, which applies limit through it.
std::int32_t LoadWAVSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/, std::int32_t limit) {
  return LoadSampleImage(&ReadWAVImage, file_name, instrument, sample, xm_mode, limit);
}

std::int32_t SaveWAVSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/) {
  return SaveSampleImage(&BuildWAVFile, file_name, instrument, sample, xm_mode);
}

}  // namespace sorv
