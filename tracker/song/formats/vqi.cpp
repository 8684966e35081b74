/*
 * Packs an instrument with its envelopes, sample-list entries and samples into one image, and
 * unpacks such an image into a chosen instrument slot. The image runs from the general record
 * through the envelopes and entries to the sample headers, with the sample data last. Reading
 * decodes into local copies, then gives the entries pool samples, and finally replaces the song's
 * data under a single audio lock. Refusals come before that last stage, so they leave the song
 * unchanged.
 */
#include "tracker/song/formats/vqi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

constexpr std::string_view kMagic = "QI21";
constexpr std::string_view kOldMagic = "VQI2";
constexpr std::size_t kEnvelopeHeadBytes = offsetof(TEnvelope, Points);
// An envelope is split at Points because the file stores the heads of the envelopes together,
// followed by their point arrays.
constexpr std::size_t kEnvelopePointBytes = sizeof(TEnvelope) - kEnvelopeHeadBytes;
constexpr std::size_t kFT2RecordBytes = sizeof(TInstrument) - 2;

std::size_t RecordBytes(std::uint16_t mode) {
  // A mode other than kVQIModuleMode selects the record without its last two bytes, in reading as
  // in writing.
  return mode == kVQIModuleMode ? sizeof(TInstrument) : kFT2RecordBytes;
}

// Holds a decoded sample until the commit; Data owns the block until Release hands it to
// SampleData.
struct FileSample {
  std::string Name;
  TSampleHeader Header{};
  SampleBlock Data;
};

bool HeaderIsPlayable(const TSampleHeader& h) {
  // An empty sample passes whatever its layout fields hold.
  if (h.Length == 0) return true;
  if (h.BytesPerSample < 1 || h.BytesPerSample > 2 || h.Channels < 1 || h.Channels > 2) return false;
  if (h.BytesPerFrame != h.BytesPerSample * h.Channels) return false;
  // The checks above make BytesPerFrame at least 1, so the division is defined. For two channels
  // of 2 bytes a frame has 4 bytes, and a Length of 4000 allows up to 1000 frames.
  return h.Frames <= h.Length / h.BytesPerFrame;
}

}  // namespace

std::vector<std::uint8_t> BuildInstrumentFile(std::uint8_t instrument, std::uint16_t mode) {
  ByteWriter out;
  out.Bytes(kMagic);
  out.U16LE(mode);
  out.Name(InstrumentNames[instrument].View(), 32);
  out.U32LE(mode == kVQIModuleMode ? 428 : 426);
  const TInstrument& record = Instruments[instrument];
  out.Bytes({reinterpret_cast<const std::uint8_t*>(&record), RecordBytes(mode)});
  const auto& envelopes = InstrumentEnvelopes[instrument];
  for (const TEnvelope& e : envelopes)
    out.Bytes({reinterpret_cast<const std::uint8_t*>(&e), kEnvelopeHeadBytes});
  for (const TEnvelope& e : envelopes)
    out.Bytes({reinterpret_cast<const std::uint8_t*>(e.Points), kEnvelopePointBytes});

  const std::size_t count = std::min<std::size_t>(record.SampleCount, kInstrumentSampleEntries);
  const auto& entries = InstrumentSamples[instrument];
  for (std::size_t k = 0; k < count; ++k) out.Record(entries[k]);
  // Samples are written per entry, not per pool number: two entries naming sample 5 store it
  // twice, and loading gives them separate pool samples while free ones last.
  for (std::size_t k = 0; k < count; ++k) {
    const int s = entries[k].Sample;
    // A copy, so that zeroing the lengths below affects the file and not the song.
    TSampleHeader header = Samples[s];
    // A sample without data is stored as an empty one, so that the reader does not take the following
    // bytes for its data.
    if (SampleData[s] == nullptr) header.Length = header.Frames = 0;
    out.Name(SampleNames[s].View(), 32);
    out.U32LE(sizeof(TSampleHeader));
    out.Record(header);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const int s = entries[k].Sample;
    // No size precedes the data; the reader relies on Length in the header, in the same entry
    // order.
    if (SampleData[s] != nullptr) out.Bytes({SampleData[s], Samples[s].Length});
  }
  return out.Take();
}

std::optional<FileRefusal> ReadInstrumentFile(std::span<const std::uint8_t> image, std::uint8_t instrument) {
  if (image.size() < 4) return kReadError;
  ByteReader in(image);
  int envelope_count = 0;
  if (in.PeekMagicIs(kMagic))
    envelope_count = 4;
  else if (in.PeekMagicIs(kOldMagic))
    envelope_count = 2;
  else
    return kInvalidFormat;
  in.Skip(4);
  const std::uint16_t mode = in.U16LE();
  const std::string name = in.Name(32);
  in.U32LE();  // the block size, implied by the mode
  // Starting from the slot's present record lets the shorter FT2 form keep the last two bytes.
  // Likewise, a file with the old magic replaces two envelopes and leaves the other two as they
  // are.
  TInstrument record = Instruments[instrument];
  in.Bytes({reinterpret_cast<std::uint8_t*>(&record), RecordBytes(mode)});
  std::array<TEnvelope, kEnvelopeKinds> envelopes = InstrumentEnvelopes[instrument];
  for (int e = 0; e < envelope_count; ++e)
    in.Bytes({reinterpret_cast<std::uint8_t*>(&envelopes[e]), kEnvelopeHeadBytes});
  for (int e = 0; e < envelope_count; ++e)
    in.Bytes({reinterpret_cast<std::uint8_t*>(envelopes[e].Points), kEnvelopePointBytes});
  // One test covers the reads since the magic, before any count from the file is used.
  if (in.Failed()) return kReadError;
  for (const TEnvelope& e : envelopes)
    if (e.PointCount > kEnvelopePoints) return kInvalidFormat;
  if (record.SampleCount > kInstrumentSampleEntries) return kInvalidFormat;

  const std::size_t count = record.SampleCount;
  std::array<TInstrumentSample, kInstrumentSampleEntries> entries = InstrumentSamples[instrument];
  for (std::size_t k = 0; k < count; ++k) in.Record(entries[k]);
  std::vector<FileSample> samples(count);
  for (FileSample& s : samples) {
    s.Name = in.Name(32);
    // The Ok test keeps a cut-off file from being reported as a wrong format; it reaches the read
    // error below instead.
    if (in.U32LE() != sizeof(TSampleHeader) && in.Ok()) return kInvalidFormat;
    in.Record(s.Header);
    if (in.Failed()) return kReadError;
    if (!HeaderIsPlayable(s.Header)) return kInvalidFormat;
    // The file holds the data, not the link to a file on disk.
    s.Header.Flags &= static_cast<std::uint8_t>(~kSampleOnDisk);
  }
  for (FileSample& s : samples) {
    // The view is checked against the bytes left before allocating, so an oversized Length ends as
    // a read error and not as a huge allocation.
    std::span<const std::uint8_t> data = in.View(s.Header.Length);
    if (in.Failed()) return kReadError;
    s.Data = SampleBlock::Allocate(data.size());
    if (!s.Data) return FileRefusal{TextKey::OutOfMemoryText, MessageIcon::Error};
    std::copy(data.begin(), data.end(), s.Data.Frames());
  }

  // Free pool samples in order; when none is left an entry keeps the number the file gave it, and that
  // sample is replaced.
  std::array<bool, kPoolSamples> taken{};
  // The pool itself does not change during this loop, so taken keeps two entries from getting the
  // same free sample. With samples 0 and 2 in use, three entries get 1, 3 and 4.
  for (std::size_t k = 0; k < count; ++k) {
    for (int s = 0; s < kPoolSamples; ++s) {
      if (!taken[s] && Samples[s].Length == 0 && SampleData[s] == nullptr) {
        entries[k].Sample = static_cast<std::uint8_t>(s);
        break;
      }
    }
    taken[entries[k].Sample] = true;
  }

  std::vector<std::uint8_t*> old;
  {
    AudioLockGuard lock;
    for (std::size_t k = 0; k < count; ++k) {
      const int s = entries[k].Sample;
      // The old block is detached before its table entry is overwritten, and kept in old so that
      // it can be freed after the lock is released.
      old.push_back(Engine().DetachSample(0, static_cast<std::uint16_t>(s), false));
      Samples[s] = samples[k].Header;
      SampleNames[s] = samples[k].Name;
      SampleFileNames[s].Clear();
      SampleData[s] = samples[k].Data.Release();
    }
    InstrumentNames[instrument] = name;
    Instruments[instrument] = record;
    InstrumentUsed[instrument] = true;
    InstrumentEnvelopes[instrument] = envelopes;
    InstrumentSamples[instrument] = entries;
  }
  for (std::uint8_t*& block : old) SampleBlock::Free(block);
  return std::nullopt;
}

bool SaveInstrumentFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t mode) {
  if (!Instruments.Contains(instrument)) return false;
  FileWorkStatus status(TextKey::SavingAsFormat, file);
  return WriteFileImage(file, BuildInstrumentFile(instrument, mode));
}

bool LoadInstrumentFile(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t mode) {
  // FT2 mode and unknown instruments end here, before the file is opened or a message shown.
  if (mode != kVQIModuleMode || !Instruments.Contains(instrument)) return false;
  FileWorkStatus status(TextKey::ReadingFormat, file);
  std::vector<std::uint8_t> image;
  std::string error;
  std::optional<FileRefusal> refusal = kReadError;
  if (ReadWholeFile(file, image, error)) refusal = ReadInstrumentFile(image, instrument);
  if (refusal) ShowRefusal(*refusal);
  // Runs after a refusal too, and then rebuilds the tables from the unchanged envelopes.
  BuildEnvelopeTables(instrument, kBuildBothEnvelopes);
  FileViews().inbrtChange();
  return !refusal;
}

}  // namespace sorv
