/*
 * Loads and saves whole songs in the Extended Module format and provides the envelope, loop and
 * pitch conversions that single instrument files use too. A load fills a StagedXM from the image,
 * header first, then patterns, then instruments, and replaces the song with playback suspended
 * once the last part was read. A save first makes the song fit the format, which changes samples
 * and the pattern count for good, then builds the complete image in memory and writes the file
 * from it. The order matters both ways: the writers count on converted mono samples, and the
 * commit counts on values that the reader has checked.
 */
#include "tracker/song/formats/xm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/module_import.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/pattern_packing.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {

namespace {

constexpr std::string_view kXMId = "Extended Module: ";
constexpr std::string_view kTrackerName = "Sorvinaxel 2.0";
constexpr std::string_view kSkaleTrackerName = "Sk@le Tracker";
constexpr std::uint16_t kXMVersion = 0x0104;
// The size field itself takes 4 bytes, eight 16-bit fields take 16 and the order table 256.
constexpr std::uint32_t kXMHeaderSize = 276;  // counted from the size field, orders included
constexpr std::size_t kXMHeaderFieldsBytes = kXMHeaderSize - 4;
constexpr std::uint32_t kPatternHeaderBytes = 9;
// The 243 bytes of instrument fields and 20 zero bytes after them.
constexpr std::uint32_t kInstrumentHeaderWithSamples = 263;
// The 29 bytes of name fields and the 4-byte sample header size.
constexpr std::uint32_t kInstrumentHeaderEmpty = 33;
constexpr std::size_t kInstrumentNameFieldsBytes = 29;  // size, name, type, sample count
constexpr std::size_t kInstrumentFieldsBytes = 243;     // up to the two reserved bytes
constexpr std::size_t kMaxPackedPatternBytes = 0xFFFF;

#pragma pack(push, 1)
// Instrument header from its sample-header size field to the two reserved bytes.
struct XMInstrumentFields {
  std::uint32_t SampleHeaderSize;
  XMInstrumentRecord Instrument;
  std::uint16_t Reserved;
};
#pragma pack(pop)
static_assert(sizeof(XMInstrumentFields) == kInstrumentFieldsBytes - kInstrumentNameFieldsBytes);

// What a file holds, read completely before the song is touched, so that a file that fails leaves the
// song as it was.
using StagedSample = StagedXMSample;

// Present is set for instruments with a usable sample count. The others still deliver their name,
// and CommitXM stores it.
struct StagedInstrument {
  std::string Name;
  bool Present = false;
  std::uint16_t SampleCount = 0;
  XMInstrumentRecord Fields{};
  std::vector<StagedSample> Samples;
};

struct StagedPattern {
  std::uint16_t Rows = 0;
  PatternBuffer Buffer;
};

// The pattern buffers and sample blocks belong to this object until CommitXM releases them, so an
// abandoned load frees them by itself.
struct StagedXM {
  std::string Title;
  std::uint32_t AuthorId = 0;
  std::uint16_t SongLength = 0;
  std::uint16_t RestartPosition = 0;
  std::uint16_t Tracks = 0;
  std::uint16_t PatternCount = 0;
  std::uint16_t InstrumentCount = 0;
  std::uint16_t TicksPerLine = 0;
  std::uint16_t Bpm = 0;
  std::array<std::uint8_t, kOrderSlots> Orders{};
  std::vector<StagedPattern> Patterns;
  std::vector<StagedInstrument> Instruments;
  int SampleHeaders = 0;
};

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Ignores case for ASCII letters; the lengths have to be equal.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// A zero-padded name field up to its first zero, trailing blanks removed.
std::string FieldName(std::span<const std::uint8_t> field) {
  const auto* chars = reinterpret_cast<const char*>(field.data());
  std::string name(chars, strnlen(chars, field.size()));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The fields of a record whose stored size may be smaller than the record (the rest reads as zero) or
// larger (the rest is skipped by the caller).
template <typename T>
T PaddedRecord(std::span<const std::uint8_t> stored) {
  T record{};
  std::memcpy(&record, stored.data(), std::min(stored.size(), sizeof(T)));
  return record;
}

// Also reports through skale whether the file's sample header size has to be ignored later on.
ModuleImportError ReadHeader(ByteReader& in, StagedXM& xm, bool& skale) {
  if (!in.MagicIs(kXMId)) return ModuleImportError::InvalidFormat;
  std::span<const std::uint8_t> title = in.View(20);
  in.Skip(1);
  std::span<const std::uint8_t> tracker = in.View(20);
  in.Skip(2);
  const std::uint32_t header_size = in.U32LE();
  if (in.Failed()) return ModuleImportError::ReadError;
  xm.Title = FieldName(title);
  const std::string tracker_name = FieldName(tracker);
  if (tracker_name.starts_with("Sorvinaxel")) {
    // BuildXMImage writes the 14 letters of its name and a zero into bytes 0 to 14 of this field,
    // the author id into bytes 15 to 18 and a last zero. The zero after the name keeps the id out
    // of tracker_name.
    xm.AuthorId = std::uint32_t{tracker[15]} | std::uint32_t{tracker[16]} << 8 |
                  std::uint32_t{tracker[17]} << 16 | std::uint32_t{tracker[18]} << 24;
  }
  skale = SameLetters(tracker_name, kSkaleTrackerName);

  // The size counts its own 4 bytes; a smaller value would wrap in the subtraction below.
  if (header_size < 4) return ModuleImportError::ReadError;
  ByteReader fields_in = in.Sub(header_size - 4);
  if (in.Failed()) return ModuleImportError::ReadError;
  ByteReader header(fields_in.Data());
  std::array<std::uint8_t, kXMHeaderFieldsBytes> fields{};
  // A header shorter than 272 bytes leaves the rest zero, and the part of a longer one beyond that
  // is ignored.
  std::memcpy(fields.data(), header.Data().data(), std::min(fields.size(), header.Size()));
  ByteReader f(fields);
  xm.SongLength = f.U16LE();
  xm.RestartPosition = f.U16LE();
  xm.Tracks = f.U16LE() & 0xFF;
  xm.PatternCount = f.U16LE();
  xm.InstrumentCount = f.U16LE() & 0xFF;
  f.Skip(2);  // flags: the program always plays with the linear table
  xm.TicksPerLine = f.U16LE() & 0xFF;
  xm.Bpm = f.U16LE() & 0xFF;
  f.Bytes(xm.Orders);
  // Zero would stop the song's clock, so the customary defaults, speed 6 and tempo 125, step in.
  if (xm.TicksPerLine == 0) xm.TicksPerLine = 6;
  if (xm.Bpm == 0) xm.Bpm = 125;
  // These limits protect the tables that CommitXM fills by index, so they are checked before
  // anything is allocated.
  if (xm.Tracks < 1 || xm.Tracks > kMaxTracks || xm.PatternCount > kPatternSlots ||
      xm.InstrumentCount > kXMInstrumentSlots)
    return ModuleImportError::ReadError;
  // The order table has 256 places; a longer song cannot be played past them.
  xm.SongLength = std::min<std::uint16_t>(xm.SongLength, kOrderSlots);
  return ModuleImportError::None;
}

// Unpacks the patterns one after another; one that is short, has a bad row count or cannot be
// unpacked ends the load.
bool ReadPatterns(ByteReader& in, StagedXM& xm) {
  ModuleFileHost& host = GetModuleFileHost();
  xm.Patterns.resize(xm.PatternCount);
  for (StagedPattern& pattern : xm.Patterns) {
    in.Skip(4);  // header length: 9 in every file that FastTracker 2 reads
    in.Skip(1);
    pattern.Rows = in.U16LE();
    const std::uint16_t packed_size = in.U16LE();
    std::span<const std::uint8_t> packed = in.View(packed_size);
    if (in.Failed() || pattern.Rows < 1 || pattern.Rows > kMaxRows) return false;
    // The buffer has the same full size whatever the row count.
    pattern.Buffer = PatternBuffer::Allocate(kXMPatternBytes);
    if (!pattern.Buffer ||
        !UnpackXMPatternCells(packed, xm.Tracks,
                              std::span<std::uint8_t>(pattern.Buffer.Get(), kXMPatternBytes)))
      return false;
    host.StepProgress();
  }
  return true;
}

// Reads the run of headers that comes before the instrument's sample data. The file's byte counts
// are turned into frames on the way.
bool ReadSampleHeaders(ByteReader& in, std::size_t header_size, StagedInstrument& instrument) {
  for (StagedSample& sample : instrument.Samples) {
    // The step is the size that the file declares, so longer headers are skipped over correctly
    // and shorter ones are padded with zeros.
    std::span<const std::uint8_t> stored = in.View(header_size);
    if (in.Failed()) return false;
    const auto record = PaddedRecord<XMFileSampleHeader>(stored);
    TXMSampleHeader& h = sample.Header;
    const XMSampleShape shape = XMSampleShapeOf(record);
    h.Length = record.Length;
    h.Volume = record.Volume;
    h.FineTune = record.FineTune;
    h.LoopType = shape.LoopType;
    h.Panning = record.Panning;
    h.RelativeNote = record.RelativeNote;
    h.Reserved = record.Reserved;
    h.Rate = kXMSampleRate;
    h.Channels = 1;
    h.BytesPerSample = shape.Bytes;
    h.BytesPerFrame = shape.Bytes;
    h.Frames = shape.Frames;
    h.LoopStart = shape.LoopStart;
    h.LoopEnd = shape.LoopEnd;
    sample.Name = FieldName(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(record.Name),
                                                          sizeof(record.Name)));
  }
  return true;
}

// Relies on ReadSampleHeaders having run, since lengths and widths come from the staged headers.
// Samples of length 0 have no bytes in the file.
bool ReadSampleData(ByteReader& in, StagedInstrument& instrument) {
  for (StagedSample& sample : instrument.Samples) {
    const std::uint32_t length = sample.Header.Length;
    if (length == 0) continue;
    std::span<const std::uint8_t> coded = in.View(length);
    if (in.Failed()) return false;
    sample.Data = UnpackSampleData(coded, sample.Header.BytesPerSample, 1);
    if (!sample.Data) return false;
    RepeatSampleEnd(sample.Data.Frames(), length);
  }
  return true;
}

bool ReadInstrument(ByteReader& in, bool skale, StagedInstrument& instrument, int& sample_headers) {
  // The header size counts from its own size field, so the start is needed to find the end.
  const std::size_t start = in.Position();
  const std::uint32_t header_size = in.U32LE();
  if (in.Failed() || header_size < kInstrumentNameFieldsBytes) return false;
  // A separate reader bounded by the declared size, so a short header cannot be filled up with
  // bytes of whatever follows.
  ByteReader header = in.Slice(start, header_size);
  if (header.Failed()) return false;
  header.Skip(4);
  instrument.Name = FieldName(header.View(22));
  header.Skip(1);
  const std::uint16_t sample_count = header.U16LE();
  if (header.Failed()) return false;
  // Moves past the whole header, whatever part of it is understood below.
  in.Seek(start + header_size);
  if (sample_count == 0 || sample_count > kXMSamplesPerInstrument) return !in.Failed();

  // What is left starts at byte 29 with the sample header size. A short header gives zeros for the
  // missing fields.
  const auto fields = PaddedRecord<XMInstrumentFields>(header.Rest());
  instrument.Present = true;
  instrument.SampleCount = sample_count;
  instrument.Fields = fields.Instrument;
  // The note map names the instrument's own samples; anything beyond its 16 would play nothing valid.
  for (std::uint8_t& entry : instrument.Fields.NoteMap)
    if (entry >= kXMSamplesPerInstrument) entry = 0;

  // For this tracker the declared size is not used; the standard record size takes its place.
  const std::size_t sample_header_size = skale ? sizeof(XMFileSampleHeader) : fields.SampleHeaderSize;
  instrument.Samples.resize(sample_count);
  sample_headers += sample_count;
  // The order of the two calls is the order in the file, and the second does not run when the
  // first fails.
  return !in.Failed() && ReadSampleHeaders(in, sample_header_size, instrument) &&
         ReadSampleData(in, instrument);
}

// Reads a module that begins at offset start of the image. The stage may be partly filled after an
// error, and the caller then drops it.
ModuleImportError ReadXM(std::span<const std::uint8_t> image, std::size_t start, StagedXM& xm) {
  ModuleFileHost& host = GetModuleFileHost();
  if (start > image.size()) return ModuleImportError::InvalidFormat;
  ByteReader in(image.subspan(start));
  bool skale = false;
  const ModuleImportError header = ReadHeader(in, xm, skale);
  if (header != ModuleImportError::None) return header;
  // One step for each pattern and instrument, matched by the StepProgress calls of the loops.
  host.SetProgressRange(xm.PatternCount + xm.InstrumentCount, 1);
  if (!ReadPatterns(in, xm)) return ModuleImportError::ReadError;
  xm.Instruments.resize(xm.InstrumentCount);
  for (StagedInstrument& instrument : xm.Instruments) {
    if (!ReadInstrument(in, skale, instrument, xm.SampleHeaders)) return ModuleImportError::ReadError;
    host.StepProgress();
  }
  return ModuleImportError::None;
}

// Has no way to fail, so it runs after ReadXM has accepted the whole file, and with playback
// suspended by the caller.
void CommitXM(StagedXM& xm) {
  // Set on both sides of the reset: the reset runs in FT2 mode, and the song is in that mode
  // afterwards whatever the reset leaves behind.
  FT2Mode = true;
  ResetModule(kResetAll);
  FT2Mode = true;
  ModuleTitle = xm.Title;
  AuthorId = xm.AuthorId;
  SongLength = xm.SongLength;
  RestartPosition = xm.RestartPosition;
  TrackCount = xm.Tracks;
  PatternCount = xm.PatternCount;
  InstrumentCount = xm.InstrumentCount;
  TicksPerLine = xm.TicksPerLine;
  Tempo = static_cast<float>(xm.Bpm);
  // Follows the assignments above because it uses the new speed. The result is then scaled to the
  // engine's mix rate.
  ModuleSamplesPerTick = SamplesPerTickForTempo(xm.Bpm, xm.TicksPerLine, LinesPerBeat, true);
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  OrderList = xm.Orders;

  for (std::size_t p = 0; p < xm.Patterns.size(); ++p) {
    PatternBuffer::Free(PatternData[p]);
    // The song takes over the buffer; the former one was freed just before.
    PatternData[p] = xm.Patterns[p].Buffer.Release();
    PatternRows[p] = xm.Patterns[p].Rows;
  }
  // An order entry can name a pattern that the file does not hold. With 3 patterns and an entry 7,
  // slot 7 gets a blank pattern, so playing the order list has something to read there. Repeated
  // entries find the slot filled and move on.
  for (int position = 0; position < SongLength; ++position) {
    const std::uint8_t p = OrderList[position];
    if (PatternData[p] != nullptr) continue;
    PatternBuffer empty = PatternBuffer::Allocate(kXMPatternBytes);
    PatternData[p] = empty.Release();
    PatternRows[p] = kMaxRows;
  }

  for (int i = 1; i <= static_cast<int>(xm.Instruments.size()); ++i) {
    // Instruments are numbered from 1 in the song and from 0 in the stage.
    StagedInstrument& staged = xm.Instruments[i - 1];
    InstrumentNames[i] = staged.Name;
    if (!staged.Present) continue;
    InstrumentUsed[i] = true;
    TInstrument& instrument = Instruments[i];
    instrument.SampleCount = staged.SampleCount;
    ApplyXMInstrumentRecord(staged.Fields, i);
    for (std::size_t k = 0; k < staged.Samples.size(); ++k) {
      CommitXMSample(staged.Samples[k], i, static_cast<int>(k));
    }
  }
}

// A name is enough to count, because songs keep text in instruments without samples. 0 means that
// none is used.
std::size_t HighestXMInstrument() {
  for (int i = kXMInstrumentSlots; i >= 1; --i)
    if (Instruments[i].SampleCount > 0 || !InstrumentNames[i].Empty()) return static_cast<std::size_t>(i);
  return 0;
}

int StoredSampleCount(int instrument) {
  return std::min<int>(Instruments[instrument].SampleCount, kXMSamplesPerInstrument);
}

// Decides only whether the user is asked. An odd track count or more than 32 tracks raises the
// question too, but the tracks are stored unchanged.
bool NeedsXMConversion(std::size_t instrument_count) {
  if (TrackCount % 2 != 0 || TrackCount > 32) return true;
  for (int i = 1; i <= static_cast<int>(instrument_count); ++i) {
    for (int k = 0; k < StoredSampleCount(i); ++k) {
      const TXMSampleHeader& h = XMSamples[i][k];
      if (h.Channels == 2 || h.Rate != kXMSampleRate || h.Volume > 64) return true;
    }
  }
  return false;
}

// Every pattern that the song plays or that holds a buffer. Order entries past the song length are not
// counted: files fill them with 255, which would store 256 patterns.
std::uint16_t XMPatternCount() {
  int highest = 0;
  for (int position = 0; position < std::min<int>(SongLength, kOrderSlots); ++position)
    highest = std::max<int>(highest, OrderList[position]);
  // Looks downwards from the last slot for a buffer above the highest played pattern. With orders
  // 0, 2, 1 and a buffer in slot 5 the result is 6, and slots 3 and 4 are stored too so that the
  // numbers stay the same. The smallest result is 1.
  for (int p = kPatternSlots - 1; p > highest; --p) {
    if (PatternData[p] != nullptr) {
      highest = p;
      break;
    }
  }
  return static_cast<std::uint16_t>(highest + 1);
}

// Makes the song's samples fit the format; the changes stay in the song.
bool ConvertSamplesForXM(std::size_t instrument_count) {
  // Samples converted before a failure stay converted; there is no way back.
  for (int i = 1; i <= static_cast<int>(instrument_count); ++i) {
    for (int k = 0; k < StoredSampleCount(i); ++k) {
      TXMSampleHeader& h = XMSamples[i][k];
      if (h.Channels == 2) {
        // The engine has to give up the block before it is rewritten, since it may be playing it.
        std::uint8_t* block =
            Engine().DetachSample(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(k), true);
        std::uint32_t length = h.Length;
        const bool converted = ConvertSampleChannels(block, length, h.BytesPerSample, 2);
        AudioLockGuard lock;
        // Put back before the result is tested, otherwise a failed conversion would lose the
        // block. The header still has its old length then, because the conversion worked on a
        // local copy.
        XMSampleData[i][k] = block;
        if (!converted) return false;
        h.Length = length;
        h.Channels = 1;
        // Length and bytes per frame are halved together, so Frames and the loop points, which
        // count frames, stay valid.
        h.BytesPerFrame = static_cast<std::uint8_t>(h.BytesPerFrame / 2);
      }
      if (h.Rate != kXMSampleRate) {
        const XMPitchShift shift = XMPitchShiftForRate(h.Rate, h.FineTune);
        AudioLockGuard lock;
        // The shift was chosen for this fine tune so that the sum fits a signed byte. Rate is
        // changed last because the shift is derived from it.
        h.RelativeNote = static_cast<std::int8_t>(h.RelativeNote + shift.Notes);
        h.FineTune = static_cast<std::int8_t>(h.FineTune + shift.FineTune);
        h.Rate = kXMSampleRate;
      }
      if (h.Volume > 64) h.Volume = 64;
    }
  }
  return true;
}

// Expects samples that ConvertSamplesForXM has made mono, as the byte counts below use
// BytesPerFrame and the data is packed as one channel.
void WriteInstrument(ByteWriter& out, int i) {
  const int samples = StoredSampleCount(i);
  out.U32LE(samples > 0 ? kInstrumentHeaderWithSamples : kInstrumentHeaderEmpty);
  out.Name(InstrumentNames[i].View(), 22);
  out.U8(0);
  out.U16LE(static_cast<std::uint16_t>(samples));
  // Written for empty instruments too: 29 + 4 = 33 bytes is the size announced for them.
  out.U32LE(sizeof(XMFileSampleHeader));
  if (samples == 0) return;

  WriteXMInstrumentRecord(out, i);
  // The 2 reserved bytes and 20 more bring the header to 243 + 20 = 263.
  out.Zeros(2 + 20);

  for (int k = 0; k < samples; ++k) {
    const TXMSampleHeader& h = XMSamples[i][k];
    // A header without a block is announced as empty, in step with the data loop below, which
    // skips it. If the two disagreed, a reader would take the next sample's bytes for this one.
    const std::uint32_t length = XMSampleData[i][k] != nullptr ? h.Length : 0;
    const std::uint32_t loop_length = h.LoopEnd > h.LoopStart ? h.LoopEnd - h.LoopStart : 0;
    out.U32LE(length);
    // From frames to bytes: a 16-bit loop from 100 to 300 is stored as start 200 and length 400.
    out.U32LE(h.LoopStart * h.BytesPerFrame);
    out.U32LE(loop_length * h.BytesPerFrame);
    out.U8(h.Volume);
    out.I8(h.FineTune);
    out.U8(static_cast<std::uint8_t>(h.LoopType | (h.BytesPerSample == 2 ? 0x10 : 0)));
    out.U8(h.Panning);
    out.I8(h.RelativeNote);
    out.U8(h.Reserved);
    out.Name(XMSampleNames[i][k].View(), 22);
  }
  for (int k = 0; k < samples; ++k) {
    const TXMSampleHeader& h = XMSamples[i][k];
    if (XMSampleData[i][k] == nullptr || h.Length == 0) continue;
    out.Bytes(
        PackSampleData(std::span<const std::uint8_t>(XMSampleData[i][k], h.Length), h.BytesPerSample, 1));
  }
}

// Copies the file's 12 points over a cleared point table.
void CopyXMEnvelope(TEnvelope& envelope, const TEnvelopePoint (&points)[kXMFileEnvelopePoints],
                    std::uint8_t count, std::uint8_t sustain, std::uint8_t loop_start, std::uint8_t loop_end,
                    std::uint8_t flags) {
  // The table may hold points of an earlier instrument beyond the 12 that the file has.
  std::fill(std::begin(envelope.Points), std::end(envelope.Points), TEnvelopePoint{});
  std::copy(std::begin(points), std::end(points), envelope.Points);
  // The count comes straight from the file and is limited to the size of the table.
  envelope.PointCount = std::min<std::uint8_t>(count, kEnvelopePoints);
  envelope.SustainPoint = sustain;
  envelope.LoopStart = loop_start;
  envelope.LoopEnd = loop_end;
  envelope.Flags = flags;
}

}  // namespace

// Turns the file's byte positions into frames. A 16-bit sample with length 1000, loop start 200
// and loop length 900 has 500 frames and a loop from 100 to 1100 / 2 = 550, which is then cut to
// 500.
XMSampleShape XMSampleShapeOf(const XMFileSampleHeader& header) {
  XMSampleShape shape;
  shape.Bytes = (header.Type & kXMSample16Bit) != 0 ? 2 : 1;
  shape.Frames = header.Length / shape.Bytes;
  shape.LoopStart = header.LoopStart / shape.Bytes;
  // Added in 64 bits, since start plus length of a damaged file can exceed 32 bits and would wrap
  // to a small end.
  const std::uint64_t loop_end = (std::uint64_t{header.LoopStart} + header.LoopLength) / shape.Bytes;
  shape.LoopEnd = static_cast<std::uint32_t>(std::min<std::uint64_t>(loop_end, UINT32_MAX));
  shape.LoopType = header.Type & 7;
  // Loop points the player can follow: inside the sample, and no loop without length.
  shape.LoopEnd = std::min(shape.LoopEnd, shape.Frames);
  // Comes after the end was limited: the start is held against the final end, which keeps start <=
  // end <= frames.
  shape.LoopStart = std::min(shape.LoopStart, shape.LoopEnd);
  // Clears the two low bits, which select the loop, and leaves the bit of value 4 alone.
  if ((shape.LoopType & 3) != 0 && shape.LoopStart == shape.LoopEnd) shape.LoopType &= ~std::uint8_t{3};
  return shape;
}

// Takes no lock, so the caller has to hold the audio lock or have playback suspended. Sample
// count, name and the used mark are left to the caller as well.
void ApplyXMInstrumentRecord(const XMInstrumentRecord& record, int i) {
  TInstrument& instrument = Instruments[i];
  std::copy(std::begin(record.NoteMap), std::end(record.NoteMap), instrument.NoteMap);
  instrument.VibratoType = record.VibratoType;
  instrument.VibratoSweep = record.VibratoSweep;
  instrument.VibratoDepth = record.VibratoDepth;
  instrument.VibratoRate = record.VibratoRate;
  instrument.Fadeout = record.Fadeout;
  CopyXMEnvelope(InstrumentEnvelopes[i][kVolumeEnvelope], record.VolumePoints, record.VolumeCount,
                 record.VolumeSustain, record.VolumeLoopStart, record.VolumeLoopEnd, record.VolumeType);
  CopyXMEnvelope(InstrumentEnvelopes[i][kPanningEnvelope], record.PanningPoints, record.PanningCount,
                 record.PanningSustain, record.PanningLoopStart, record.PanningLoopEnd, record.PanningType);
}

// Writes the 208 bytes of XMInstrumentRecord field by field, so the sequence here has to follow
// that struct; the readers load it as one block.
void WriteXMInstrumentRecord(ByteWriter& out, int i) {
  const TInstrument& instrument = Instruments[i];
  const TEnvelope& volume = InstrumentEnvelopes[i][kVolumeEnvelope];
  const TEnvelope& panning = InstrumentEnvelopes[i][kPanningEnvelope];
  out.Bytes(std::span<const std::uint8_t>(instrument.NoteMap));
  for (int p = 0; p < kXMFileEnvelopePoints; ++p) out.Record(volume.Points[p]);
  for (int p = 0; p < kXMFileEnvelopePoints; ++p) out.Record(panning.Points[p]);
  // The counts of both envelopes come first, then sustain and loop points of one and the other,
  // then both flags.
  for (std::uint8_t v :
       {volume.PointCount, panning.PointCount, volume.SustainPoint, volume.LoopStart, volume.LoopEnd,
        panning.SustainPoint, panning.LoopStart, panning.LoopEnd, volume.Flags, panning.Flags,
        instrument.VibratoType, instrument.VibratoSweep, instrument.VibratoDepth, instrument.VibratoRate})
    out.U8(v);
  out.U16LE(instrument.Fadeout);
}

// Expresses a rate as whole notes and 1/128 notes relative to kXMSampleRate. The result is to be
// added to the sample's own values.
XMPitchShift XMPitchShiftForRate(std::uint32_t rate, int finetune) {
  XMPitchShift shift;
  // Rate 0 has no logarithm and is treated as no shift.
  if (rate == 0 || rate == kXMSampleRate) return shift;
  const double semitones = 12.0 * std::log2(static_cast<double>(rate) / kXMSampleRate);
  const double notes = std::nearbyint(semitones);
  shift.Notes = static_cast<int>(notes);
  shift.FineTune = static_cast<int>(std::nearbyint((semitones - notes) * 128.0));
  // Keeps the sum with the given fine tune inside a signed byte. At 1.25 times the base rate the
  // shift is 3.863 notes, that is 4 and -18; with a fine tune of -120 the sum would be -138, so
  // the shift becomes 3 and 110, which is the same pitch with a sum of -10. Rounding leaves at
  // most 64 either way, so one correction is enough.
  if (finetune + shift.FineTune < -128) {
    shift.FineTune += 128;
    shift.Notes -= 1;
  } else if (finetune + shift.FineTune > 127) {
    shift.FineTune -= 128;
    shift.Notes += 1;
  }
  return shift;
}

// Takes an offset so that a module can begin inside a larger image.
bool ReadXMModule(std::span<const std::uint8_t> image, std::size_t start) {
  ModuleFileHost& host = GetModuleFileHost();
  StagedXM xm;
  const ModuleImportError result = ReadXM(image, start, xm);
  // Done before the result is looked at, so a failed load clears the progress display too.
  host.ResetProgress();
  if (!ShowFT2ImportError(result)) return false;
  {
    // The block ends the suspension before the display is refreshed.
    PlaybackSuspension suspension;
    CommitXM(xm);
  }
  LoadedModuleFacts.Patterns = xm.PatternCount;
  LoadedModuleFacts.Instruments = xm.InstrumentCount;
  LoadedModuleFacts.Samples = xm.SampleHeaders;
  RefreshModuleDisplayFT2();
  return true;
}

bool LoadXMModule(const std::filesystem::path& file) {
  ModuleImportFrame frame(file);
  return frame.Read() && ReadXMModule(frame.Data(), 0);
}

bool BuildXMImage(ByteWriter& out) {
  if (!FT2Mode) return false;
  ModuleFileHost& host = GetModuleFileHost();
  const std::size_t instrument_count = HighestXMInstrument();
  // Has to run before anything is written, because the instrument writers read the converted
  // headers.
  if (!ConvertSamplesForXM(instrument_count)) return false;

  PatternCount = XMPatternCount();
  const std::uint16_t song_length = std::min<std::uint16_t>(SongLength, kOrderSlots);
  out.Bytes(kXMId);
  out.Name(ModuleTitle.View(), 20);
  out.U8(0x1A);
  // The name and its closing zero take 15 bytes, the author id 4 and the zero below 1, which fills
  // the 20-byte tracker field. ReadHeader finds the id by these positions.
  out.Name(kTrackerName, kTrackerName.size() + 1);
  out.U32LE(AuthorId);
  out.U8(0);
  out.U16LE(kXMVersion);
  out.U32LE(kXMHeaderSize);
  out.U16LE(song_length);
  out.U16LE(RestartPosition);
  out.U16LE(TrackCount);
  out.U16LE(PatternCount);
  out.U16LE(static_cast<std::uint16_t>(instrument_count));
  out.U16LE(1);  // linear frequency table
  out.U16LE(TicksPerLine);
  // The format keeps whole tempos, so a fraction is rounded away.
  out.U16LE(static_cast<std::uint16_t>(std::nearbyint(Tempo)));
  // The full table of 256 entries goes out whatever the song length, as the header size promises.
  out.Bytes(std::span<const std::uint8_t>(OrderList));

  const bool quiet = QuietFileWork;
  if (!quiet) host.SetProgressRange(PatternCount + static_cast<int>(instrument_count), 1);
  for (int p = 0; p < PatternCount; ++p) {
    const std::vector<std::uint8_t> packed = PackXMPattern(static_cast<std::uint8_t>(p), TrackCount);
    // The size field has 16 bits; a pattern that packs larger cannot be stored.
    if (packed.size() > kMaxPackedPatternBytes) return false;
    out.U32LE(kPatternHeaderBytes);
    out.U8(0);
    // ReadPatterns refuses row counts outside 1 to kMaxRows, so a slot with 0 rows is stored with
    // 1.
    out.U16LE(std::clamp<std::uint16_t>(PatternRows[p], 1, kMaxRows));
    out.U16LE(static_cast<std::uint16_t>(packed.size()));
    out.Bytes(packed);
    if (!quiet) host.StepProgress();
  }
  for (int i = 1; i <= static_cast<int>(instrument_count); ++i) {
    WriteInstrument(out, i);
    if (!quiet) host.StepProgress();
  }
  return true;
}

// In module mode this shows an error and writes nothing.
bool SaveXMModule(const std::filesystem::path& file) {
  ModuleFileHost& host = GetModuleFileHost();
  if (!FT2Mode) {
    host.ShowMessage(Text(TextKey::SaveErrorText), MessageIcon::Error, true);
    return false;
  }
  // Asked before the image is built, because building converts the samples in the song. A No ends
  // the save without a message and with the song unchanged.
  if (NeedsXMConversion(HighestXMInstrument()) && !Shell().AskYesNo(Text(TextKey::XMConversionQuestion)))
    return false;
  const bool quiet = QuietFileWork;
  if (!quiet) host.SetStatusText(FormatText(TextKey::SavingAsFormat, file.filename().string()));
  ByteWriter out;
  bool ok = BuildXMImage(out);
  std::string error;
  if (!ok) {
    host.ShowMessage(Text(TextKey::SaveErrorText), MessageIcon::Error, true);
  } else if (!CreateWithBackup(file, out.Data(), error)) {
    host.ShowMessage(error, MessageIcon::Error, true);
    ok = false;
  }
  // Runs after failures too, so progress and status text do not stay behind.
  if (!quiet) {
    host.ResetProgress();
    host.RestoreStatusText();
  }
  return ok;
}

}  // namespace sorv
