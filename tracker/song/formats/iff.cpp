/*
 * Converts samples to and from IFF images of one channel. Saving goes through BuildIFFFile, which
 * writes the 78-byte header and then the data, mixing stereo down on a private copy. Loading goes
 * through ReadIFFImage, which scans for the name and voice header until it meets the BODY, and
 * fills the staged sample after the data has been read.
 */
#include "tracker/song/formats/iff.h"

#include <algorithm>
#include <string>

#include "tracker/song/byte_stream.h"
#include "tracker/song/sample_conversions.h"

namespace sorv {

namespace {

// Packs an id the way U32BE reads it, so "BODY" is 0x424F4459. The array reference accepts only
// four letters and their terminator.
constexpr std::uint32_t kWord(const char (&id)[5]) {
  return (std::uint32_t{static_cast<std::uint8_t>(id[0])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(id[1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(id[2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(id[3])};
}
constexpr std::size_t kNameBytes = 22;
// A longer stored name is cut here when it is read.
constexpr std::size_t kNameBuffer = 64;
// Three 32-bit sample counts come before the rate in VHDR.
constexpr std::size_t kVoiceRateOffset = 12;
// 1.0 as a fixed-point number with 16 fraction bits.
constexpr std::uint32_t kUnityVolume = 65536;

// The length that the file holds: a stereo sample is stored as its mono mixdown.
std::uint32_t StoredLength(const SampleShape& s, std::uint32_t length) {
  // A stereo sample of 4000 bytes is announced as 2000, which must match what the mixdown in
  // BuildIFFFile appends.
  return s.Channels == 2 ? length / 2 : length;
}

}  // namespace

std::array<std::uint8_t, k8SVXHeaderBytes> Build8SVXHeader(int instrument, int sample, std::uint32_t length,
                                                           bool ft2) {
  std::array<std::uint8_t, k8SVXHeaderBytes> header{};
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!contents) return header;
  const SampleShape& s = contents->Shape;
  const std::uint32_t d = StoredLength(s, length == 0 ? s.Length : length);
  ByteWriter out;
  out.Bytes("FORM");
  // Form type 4, NAME 8 + 22, VHDR 8 + 20 and the BODY head 8 make 70; with the 8 bytes of the
  // FORM head that is the 78-byte header.
  out.U32BE(d + 70);
  out.Bytes(s.BytesPerSample == 2 ? "16SV" : "8SVX");
  out.Bytes("NAME");
  out.U32BE(kNameBytes);
  out.Name(contents->Name, kNameBytes);
  out.Bytes("VHDR");
  out.U32BE(20);
  out.U32BE(d);
  out.U32BE(0);
  out.U32BE(0);
  out.U16BE(static_cast<std::uint16_t>(s.Rate));
  out.U8(1);
  out.U8(0);
  out.U32BE(kUnityVolume);
  out.Bytes("BODY");
  out.U32BE(d);
  std::copy(out.Data().begin(), out.Data().end(), header.begin());
  return header;
}

std::optional<std::vector<std::uint8_t>> BuildIFFFile(int instrument, int sample, bool ft2) {
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!contents) return std::nullopt;
  const SampleShape& s = contents->Shape;
  // A sample whose data does not match its length is written like an empty one.
  const bool has_data = contents->Data.size() == s.Length && s.Length != 0;
  ByteWriter out;
  // A header without data describes an empty body.
  out.Bytes(Build8SVXHeader(instrument, sample, 0, ft2));
  if (!has_data) {
    out.PatchU32BE(4, 70);
    // Offset 50 is the sample count in VHDR (12 + 30 + 8) and offset 74 the BODY size (12 + 30 +
    // 28 + 4).
    out.PatchU32BE(50, 0);
    out.PatchU32BE(74, 0);
    return out.Take();
  }
  if (s.Channels == 2) {
    SampleBlock copy = SampleBlock::Allocate(s.Length);
    if (!copy) return std::nullopt;
    std::copy(contents->Data.begin(), contents->Data.end(), copy.Frames());
    // After Release the raw pointer owns the block, so Free has to run before the failure return
    // as well.
    std::uint8_t* frames = copy.Release();
    std::uint32_t length = s.Length;
    const bool mixed = ConvertSampleChannels(frames, length, s.BytesPerSample, 2);
    if (mixed) out.Bytes({frames, length});
    SampleBlock::Free(frames);
    if (!mixed) return std::nullopt;
  } else {
    out.Bytes(contents->Data);
  }
  return out.Take();
}

std::optional<FileRefusal> ReadIFFImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit) {
  ByteReader in(image);
  const bool form = in.MagicIs("FORM");
  in.U32BE();  // the form size; the scan runs to the BODY
  const std::string type = in.Name(4);
  if (!form || in.Failed() || (type != "8SVX" && type != "16SV")) return kInvalidFormat;
  const std::uint8_t bytes_per_sample = type == "16SV" ? 2 : 1;

  std::optional<std::uint16_t> rate;
  std::optional<std::string> name;
  // Chunks other than NAME, VHDR and BODY are passed over word by word, not by their size.
  for (;;) {
    // Each pass takes at least four bytes, so the scan ends at a BODY or at the end of the file.
    if (!in.CanRead(4)) return kInvalidFormat;
    const std::uint32_t word = in.U32BE();
    if (word == kWord("BODY")) break;
    if (word == kWord("NAME")) {
      const std::uint32_t size = in.U32BE();
      // The view covers the whole stored name and so moves the scan behind it, even though only
      // the first kNameBuffer bytes are used.
      std::span<const std::uint8_t> text = in.View(size);
      if (in.Failed()) return kInvalidFormat;
      ByteReader head(text.first(std::min(text.size(), kNameBuffer)));
      name = head.Name(head.Size());
    } else if (word == kWord("VHDR")) {
      // The voice header has its own reader: one too short to hold a rate fails here instead of
      // taking bytes from the next chunk.
      const std::uint32_t size = in.U32BE();
      ByteReader voice = in.Sub(size);
      if (in.Failed()) return kInvalidFormat;
      voice.Seek(kVoiceRateOffset);
      rate = voice.U16BE();
      if (voice.Failed()) return kInvalidFormat;
    }
  }
  const std::uint32_t size = in.U32BE();
  // Nothing is read after the BODY, so a voice header has to come before it.
  if (in.Failed() || !rate) return kInvalidFormat;
  // A BODY cut short by the end of the file loads what is there.
  std::size_t length = std::min<std::size_t>(size, in.Remaining());
  if (limit > 0 && static_cast<std::size_t>(limit) < length) length = static_cast<std::size_t>(limit);
  SampleBlock data = SampleBlock::Allocate(length);
  if (!data && length != 0) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
  if (length != 0) in.Bytes({data.Frames(), length});

  SampleShape shape = staged.Shape();
  shape.Length = static_cast<std::uint32_t>(length);
  shape.Frames = shape.Length / bytes_per_sample;
  shape.Rate = *rate;
  shape.BytesPerSample = bytes_per_sample;
  shape.Channels = 1;
  shape.BytesPerFrame = bytes_per_sample;
  shape.LoopType = 0;
  shape.LoopStart = 0;
  shape.LoopEnd = 0;
  staged.SetShape(shape);
  // Tested before DefaultVolume runs, so this sees the volume the staged sample came with.
  if (staged.FT2 && staged.XM.Volume == 0) staged.XM.FineTune = 0;
  staged.DefaultVolume();
  staged.SetData(std::move(data));
  // A load with a limit keeps the staged name, and so does a file without a NAME chunk.
  if (limit == 0 && name) staged.Name = *name;
  return std::nullopt;
}

std::int32_t LoadIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/, std::int32_t limit) {
  return LoadSampleImage(&ReadIFFImage, file_name, instrument, sample, xm_mode, limit);
}

std::int32_t SaveIFFSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/) {
  return SaveSampleImage(&BuildIFFFile, file_name, instrument, sample, xm_mode);
}

}  // namespace sorv
