/*
 * Converts between a sample of the song and the bytes of a native sample file, and translates
 * between the pool and FT2 header layouts. Writing packs a staged header and the slot's data
 * behind a fixed prefix. Reading takes the prefix, then the header, then the data, and fills a
 * stage instead of the song. The header has to be in the stage before the data is read, because
 * the shape that sizes the data blocks is taken from there.
 */
#include "tracker/song/formats/vqs.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "tracker/song/byte_stream.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

constexpr std::string_view kMagic = "VQS2";
constexpr std::uint16_t kModuleSamplesPerBeat = 21168;

// Fields not assigned here, Flags among them, keep the values of the header passed in. Volume 64
// becomes 64 * 512 = 32768 and panning 128 becomes 0. FineTune is not carried over.
TSampleHeader PoolFromXM(const TXMSampleHeader& xm, TSampleHeader pool) {
  pool.Length = xm.Length;
  pool.LoopStart = xm.LoopStart;
  pool.LoopEnd = xm.LoopEnd;
  pool.LoopType = xm.LoopType;
  pool.Rate = xm.Rate;
  pool.BytesPerSample = xm.BytesPerSample;
  pool.Channels = xm.Channels;
  pool.BytesPerFrame = xm.BytesPerFrame;
  pool.Frames = xm.Frames;
  pool.Volume = static_cast<std::uint16_t>(xm.Volume * 512);
  pool.Panning = xm.Panning == 0 ? std::int8_t{-127} : static_cast<std::int8_t>(xm.Panning - 128);
  pool.BaseNote = static_cast<std::uint8_t>(kNoteC4 - xm.RelativeNote);
  pool.SamplesPerBeat = kModuleSamplesPerBeat;
  return pool;
}

// Undoes PoolFromXM except at the edges: volume is cut to whole steps of 512, so 33000 gives 64,
// and a panning of 0 that became -127 comes back as 1. Pool panning -128 turns into the centre,
// 128. FineTune is cleared so that the slot's former tuning does not bend the new sample.
TXMSampleHeader XMFromPool(const TSampleHeader& pool, TXMSampleHeader xm) {
  xm.Length = pool.Length;
  xm.LoopStart = pool.LoopStart;
  xm.LoopEnd = pool.LoopEnd;
  xm.LoopType = pool.LoopType;
  xm.Frames = pool.Frames;
  xm.BytesPerSample = pool.BytesPerSample;
  xm.Channels = pool.Channels;
  xm.BytesPerFrame = static_cast<std::uint8_t>(pool.BytesPerFrame);
  xm.Rate = static_cast<std::uint16_t>(pool.Rate);
  xm.Volume = static_cast<std::uint8_t>(pool.Volume / 512);
  xm.FineTune = 0;
  xm.Panning = pool.Panning == -128 ? std::uint8_t{128} : static_cast<std::uint8_t>(pool.Panning + 128);
  xm.RelativeNote = static_cast<std::int8_t>(kNoteC4 - pool.BaseNote);
  return xm;
}

// Sample data that the mixer could not play safely: an unknown width or channel count, or more frames than
// the length holds.
bool ShapeIsPlayable(const SampleShape& s) {
  // An empty sample passes whatever its other fields hold, so BytesPerFrame can still be 0 after
  // this check when Length is 0.
  if (s.Length == 0) return true;
  if (s.BytesPerSample < 1 || s.BytesPerSample > 2 || s.Channels < 1 || s.Channels > 2) return false;
  // This equality also keeps the divisor of the next step between 1 and 4.
  if (s.BytesPerFrame != s.BytesPerSample * s.Channels) return false;
  return s.Frames <= s.Length / s.BytesPerFrame;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> BuildVQSFile(int instrument, int sample, bool ft2) {
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!staged || !contents) return std::nullopt;
  // A header without a data block is stored empty, so that no reader takes the following bytes as its data.
  if (contents->Data.empty()) {
    staged->Pool.Length = staged->Pool.Frames = 0;
    staged->XM.Length = staged->XM.Frames = 0;
  }
  ByteWriter out;
  out.Bytes(kMagic);
  // The kind and the header size are both stored, and the reader wants both to match. Magic, kind,
  // name and size take 4 + 2 + 32 + 4 = 42 bytes, which is kVQSHeaderOffset.
  out.U16LE(ft2 ? kVQSFT2Kind : kVQSModuleKind);
  out.Name(contents->Name, 32);
  if (ft2) {
    out.U32LE(sizeof(TXMSampleHeader));
    out.Record(staged->XM);
  } else {
    out.U32LE(sizeof(TSampleHeader));
    out.Record(staged->Pool);
  }
  out.Bytes(PackSampleData(contents->Data, contents->Shape.BytesPerSample, contents->Shape.Channels));
  return out.Take();
}

// The stage gets its new header before the shape and the data are checked, so after a refusal it
// can hold a new header beside its old data.
std::optional<FileRefusal> ReadVQSImage(std::span<const std::uint8_t> image, StagedSample& staged,
                                        std::int32_t limit) {
  ByteReader in(image);
  if (image.size() < 4) return kReadError;
  if (!in.MagicIs(kMagic)) return kInvalidFormat;
  const std::uint16_t kind = in.U16LE();
  const std::string name = in.Name(32);
  const std::uint32_t header_size = in.U32LE();
  if (in.Failed()) return kReadError;
  if (kind == kVQSModuleKind && header_size == sizeof(TSampleHeader)) {
    TSampleHeader pool{};
    if (!in.Record(pool)) return kReadError;
    if (staged.FT2) {
      staged.XM = XMFromPool(pool, staged.XM);
    } else {
      // The flags belong to the slot, not to the file, so they survive the load.
      pool.Flags = staged.Pool.Flags;
      staged.Pool = pool;
    }
  } else if (kind == kVQSFT2Kind && header_size == sizeof(TXMSampleHeader)) {
    TXMSampleHeader xm{};
    if (!in.Record(xm)) return kReadError;
    if (staged.FT2)
      staged.XM = xm;
    else
      staged.Pool = PoolFromXM(xm, staged.Pool);
  } else {
    return kInvalidFormat;
  }

  SampleShape shape = staged.Shape();
  if (!ShapeIsPlayable(shape)) return kInvalidFormat;
  // The full length is kept because the right channel's block starts at half of it, even when the
  // load is cut.
  const std::uint32_t stored = shape.Length;
  // An empty sample cannot enter this branch, which keeps a BytesPerFrame of 0 out of the
  // division.
  if (limit > 0 && static_cast<std::uint32_t>(limit) < stored) {
    shape.Length = static_cast<std::uint32_t>(limit);
    shape.Frames = shape.Length / shape.BytesPerFrame;
    staged.SetShape(shape);
  }

  const std::uint32_t length = shape.Length;
  const std::size_t data_at = in.Position();
  const std::size_t half = length / 2;
  // Each channel's block is read from its start, so a cut load keeps both channels in step.
  ByteReader left = in.Slice(data_at, shape.Channels == 2 ? half : length);
  // For a 16-bit stereo sample of 400 bytes cut to 100, the left block is bytes 0 to 49 and the
  // right block is bytes 200 to 249, 25 frames of both.
  ByteReader right = in.Slice(data_at + stored / 2, shape.Channels == 2 ? half : 0);
  if (left.Failed() || right.Failed()) return kReadError;
  // Allocated after both slices were found inside the image, so a wrong length field cannot ask
  // for more memory than the file's size.
  std::vector<std::uint8_t> coded(length, 0);
  left.Bytes(std::span(coded).first(left.Size()));
  right.Bytes(std::span(coded).subspan(left.Size(), right.Size()));
  SampleBlock block = UnpackSampleData(coded, shape.BytesPerSample, shape.Channels);
  if (!block && length != 0) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
  staged.SetData(std::move(block));
  if (limit == 0) staged.Name = name;
  return std::nullopt;
}

// Opening the file, staging and storing are left to LoadSampleImage; this adds just the reader for
// the format.
std::int32_t LoadVQSSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/, std::int32_t limit) {
  return LoadSampleImage(&ReadVQSImage, file_name, instrument, sample, xm_mode, limit);
}

std::int32_t SaveVQSSample(const char* file_name, std::int32_t instrument, std::int32_t sample,
                           std::int32_t xm_mode, std::int32_t /*reserved*/) {
  return SaveSampleImage(&BuildVQSFile, file_name, instrument, sample, xm_mode);
}

}  // namespace sorv
