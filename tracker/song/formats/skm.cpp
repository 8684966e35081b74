/*
 * Loads an SKM module in two stages: the file image is parsed into a StagedSKM, and the song is
 * changed only after the parse has succeeded. The file is nested chunks; NextChunk cuts one out as
 * its own bounded reader, ReadSKM passes it on by type, and the pattern, instrument and sample
 * readers repeat the same loop one level down. A reader that returns false makes the whole file
 * Damaged. CommitSKM then resets the song and moves the staged buffers into its globals, and
 * ReadSKMModule takes the module facts from what the commit set.
 */
#include "tracker/song/formats/skm.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/module_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

constexpr std::string_view kMagic = "ALIM3";
constexpr std::uint16_t kEndType = 0xFFFF;
constexpr std::uint16_t kSongChunk = 1;
constexpr std::uint16_t kPatternChunk = 2;
constexpr std::uint16_t kInstrumentChunk = 3;
constexpr std::uint16_t kLastCountedChunk = 5;
// Pattern, instrument, sample and sample data sub-chunks all carry this type.
constexpr std::uint16_t kItemType = 1;
constexpr std::uint8_t kTrackBlock = 1;
constexpr std::uint8_t kPatternEndBlock = 255;
// Track, row bound and first row: the bytes ahead of the packed rows.
constexpr std::size_t kTrackBlockHeader = 3;
constexpr int kProgressSteps = 6;

constexpr std::size_t kTitleChars = 64;
constexpr std::size_t kInstrumentNameChars = 32;
constexpr std::size_t kSampleNameChars = 22;
constexpr std::size_t kMessageChars = kModuleMessageBytes - 1;  // room for the terminating zero
constexpr std::size_t kNoteMapBytes = 96;
constexpr std::uint8_t kDefaultTempo = 125;
constexpr std::uint8_t kDefaultTicks = 6;
constexpr std::uint16_t kMaxStoredVolume = 128;
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint8_t kMaxLoopType = 2;
constexpr std::size_t kDataFieldsBytes = 5;  // frame count and channels ahead of the data

// Data covers just this chunk's bytes, so a handler may leave a tail unread, or the chunk may be
// ignored altogether, without disturbing the parent's position.
struct Chunk {
  std::uint16_t Version = 0;
  std::uint16_t Type = 0;
  ByteReader Data;
};

// The next chunk or sub-chunk (u16 version, u16 type, u32 size); false when it does not fit.
bool NextChunk(ByteReader& in, Chunk& chunk) {
  chunk.Version = in.U16LE();
  chunk.Type = in.U16LE();
  const std::uint32_t size = in.U32LE();
  if (in.Failed()) return false;
  chunk.Data = in.Sub(size);
  return in.Ok();
}

// A zero-terminated text: a lone CR becomes CR LF, and a text longer than `capacity` is cut, the rest
// skipped. False when the data end before the zero.
bool ReadText(ByteReader& in, std::size_t capacity, std::string& text) {
  // With capacity 4, the text A, B, CR, C is stored as A, B, CR, LF and the C is dropped. Reading
  // still goes on to the zero, so that the next field starts in the right place.
  text.clear();
  for (;;) {
    const std::uint8_t c = in.U8();
    if (in.Failed()) return false;
    if (c == 0) return true;
    if (text.size() < capacity) text += static_cast<char>(c);
    if (c == '\r' && !in.PeekMagicIs("\n") && text.size() < capacity) text += '\n';
  }
}

bool SkipText(ByteReader& in) {
  std::string ignored;
  return ReadText(in, 0, ignored);
}

struct StagedSample : StagedXMSample {
  bool Present = false;
};

struct StagedInstrument {
  bool Present = false;
  std::string Name;
  std::array<std::uint8_t, kNoteMapBytes> NoteMap{};
  std::uint16_t Fadeout = 0;
  std::array<StagedSample, kXMSamplesPerInstrument> Samples;
};

struct StagedPattern {
  PatternBuffer Buffer;
  std::uint16_t Rows = kDefaultRows;
};

struct StagedSKM {
  std::string Title;
  std::string Message;
  std::uint8_t Tempo = kDefaultTempo;
  std::uint8_t Ticks = kDefaultTicks;
  // Stays false when no pattern chunk was read; the commit then keeps the order list and track
  // count that the reset left.
  bool HasPatterns = false;
  std::uint16_t Tracks = 0;
  std::array<std::uint8_t, kOrderSlots> Orders{};
  std::uint16_t SongLength = 1;
  std::uint16_t Restart = 0;
  std::array<StagedPattern, kPatternSlots> Patterns;
  std::array<StagedInstrument, kXMInstrumentSlots> Instruments;  // index n is instrument n + 1
};

enum class ReadResult { Ok, NotSKM, Declined, Damaged };

// Of the four leading texts, the title and the message are kept. Later chunk versions append a
// text and then 4 bytes, which are read past. A zero tempo or tick count takes its default, and
// CommitSKM relies on that when it divides by the tempo.
bool ReadSong(Chunk& chunk, StagedSKM& skm) {
  ByteReader& in = chunk.Data;
  if (!ReadText(in, kTitleChars, skm.Title) || !SkipText(in) || !ReadText(in, kMessageChars, skm.Message) ||
      !SkipText(in))
    return false;
  while (!skm.Title.empty() && skm.Title.back() == ' ') skm.Title.pop_back();
  in.Skip(8);
  const std::uint8_t tempo = in.U8();
  const std::uint8_t ticks = in.U8();
  in.Skip(1);
  if (chunk.Version > 1 && !SkipText(in)) return false;
  if (chunk.Version > 2) in.Skip(4);
  skm.Tempo = tempo == 0 ? kDefaultTempo : tempo;
  skm.Ticks = ticks == 0 ? kDefaultTicks : ticks;
  return in.Ok();
}

// Reads the pattern's number and row count, then blocks of packed track data until the end block
// or the end of the data. A pattern number met again replaces the earlier buffer.
bool ReadPattern(ByteReader& in, StagedSKM& skm) {
  const std::uint8_t number = in.U8();
  const std::uint16_t rows = in.U16LE();
  if (in.Failed() || rows == 0 || rows > kMaxRows) return false;
  StagedPattern& pattern = skm.Patterns[number];
  pattern.Buffer = PatternBuffer::Allocate(kXMPatternBytes);
  if (!pattern.Buffer) return false;
  pattern.Rows = rows;
  while (!in.AtEnd()) {
    in.Skip(1);  // block version
    const std::uint8_t type = in.U8();
    const std::uint16_t size = in.U16LE();
    ByteReader block = in.Sub(size);
    if (in.Failed()) return false;
    if (type == kPatternEndBlock) break;
    if (type != kTrackBlock || size <= kTrackBlockHeader) continue;
    const std::uint8_t track = block.U8();
    const std::uint8_t row_bound = block.U8();
    const std::uint8_t first_row = block.U8();
    if (row_bound < first_row || track >= kMaxTracks) continue;
    // The row limit reaches to the end of the buffer, not to `rows`: a block that starts at row 10
    // may write kMaxRows - 10 rows, even where the pattern itself is shorter.
    UnpackSKMTrack(reinterpret_cast<std::uint8_t*>(XMPatternCellAt(pattern.Buffer.Get(), first_row, track)),
                   block.Rest(), kMaxRows - first_row);
  }
  return true;
}

bool ReadPatterns(Chunk& chunk, StagedSKM& skm) {
  ByteReader& in = chunk.Data;
  const std::uint8_t tracks = in.U8();
  in.Bytes(skm.Orders);
  const std::uint8_t song_length = in.U8();
  const std::uint8_t restart = in.U8();
  if (in.Failed() || tracks == 0 || tracks > kMaxTracks) return false;
  skm.HasPatterns = true;
  skm.Tracks = tracks;
  // A song of no positions has nothing to play.
  skm.SongLength = std::max<std::uint16_t>(song_length, 1);
  // A restart at or past the end goes to the beginning: with length 4, restart 4 becomes 0.
  skm.Restart = restart < skm.SongLength ? restart : 0;
  while (!in.AtEnd()) {
    Chunk sub;
    if (!NextChunk(in, sub)) return false;
    if (sub.Type == kEndType) break;
    if (sub.Type == kItemType && !ReadPattern(sub.Data, skm)) return false;
  }
  // Played orders may name patterns that the file does not store. They get a buffer here, because
  // the commit replaces just the slots whose staged buffer is set.
  for (int position = 0; position < skm.SongLength; ++position) {
    StagedPattern& pattern = skm.Patterns[skm.Orders[position]];
    if (pattern.Buffer) continue;
    pattern.Buffer = PatternBuffer::Allocate(kXMPatternBytes);
    if (!pattern.Buffer) return false;
  }
  return true;
}

// Depends on the frame count, so it must run after the sample data are read. With 100 frames, a
// loop from 40 to 150 becomes 40 to 100, while one from 120 to 150 ends up empty and is switched
// off. A sample without data has 0 frames and so loses its loop.
void KeepLoopInside(TXMSampleHeader& h) {
  if (h.LoopType > kMaxLoopType) h.LoopType = 0;
  if (h.LoopEnd > h.Frames) h.LoopEnd = h.Frames;
  if (h.LoopStart >= h.LoopEnd) {
    h.LoopType = 0;
    h.LoopStart = 0;
    h.LoopEnd = 0;
  }
}

// The stored count runs over both channels, and the sample width is derived from it: 400 data
// bytes with a count of 200 and 2 channels give 2 bytes per value, 4 per frame and 100 frames.
bool ReadSampleData(ByteReader& in, StagedSample& sample) {
  if (in.Size() < kDataFieldsBytes) return false;
  const std::size_t length = in.Size() - kDataFieldsBytes;
  const std::uint32_t frame_count = in.U32LE();
  const std::uint8_t channels = in.U8();
  TXMSampleHeader& h = sample.Header;
  // Cleared first, so that a second data sub-chunk replaces the first and an empty one leaves a
  // sample without data.
  sample.Data = SampleBlock{};
  h.Length = 0;
  h.Frames = 0;
  if (length == 0) return in.Ok();
  const std::size_t bytes = frame_count < 1 ? 1 : length / frame_count;
  // The mixer plays 8- and 16-bit mono and stereo data only.
  if ((bytes != 1 && bytes != 2) || channels > 2 || length > UINT32_MAX) return false;
  h.BytesPerSample = static_cast<std::uint8_t>(bytes);
  h.Channels = std::max<std::uint8_t>(channels, 1);
  h.BytesPerFrame = static_cast<std::uint8_t>(bytes * h.Channels);
  h.Length = static_cast<std::uint32_t>(length);
  h.Frames = channels != 0 ? frame_count / channels : frame_count;
  const std::span<const std::uint8_t> data = in.View(length);
  if (in.Failed()) return false;
  sample.Data = SampleBlock::Allocate(length);
  if (!sample.Data) return false;
  std::memcpy(sample.Data.Frames(), data.data(), length);
  RepeatSampleEnd(sample.Data.Frames(), length);
  return true;
}

bool ReadSample(ByteReader& in, StagedInstrument& instrument) {
  const std::uint8_t index = in.U8();
  std::string name;
  if (!ReadText(in, kSampleNameChars, name)) return false;
  TXMSampleHeader h{};
  h.Volume = std::min(in.U8(), kMaxVolume);
  h.Panning = in.U8();
  h.FineTune = in.I8();
  h.RelativeNote = in.I8();
  in.Skip(1);
  h.LoopStart = in.U32LE();
  h.LoopEnd = in.U32LE();
  h.LoopType = in.U8();
  if (in.Failed()) return false;
  // The header describes 8-bit mono until ReadSampleData derives the real layout, so a sample
  // without data still has a valid one.
  h.Rate = 8363;
  h.Channels = 1;
  h.BytesPerSample = 1;
  h.BytesPerFrame = 1;
  // An FT2-mode instrument has 16 samples; others are passed over.
  StagedSample ignored;
  StagedSample& sample = index < kXMSamplesPerInstrument ? instrument.Samples[index] : ignored;
  sample = StagedSample{};
  sample.Present = index < kXMSamplesPerInstrument;
  sample.Header = h;
  sample.Name = std::move(name);
  while (!in.AtEnd()) {
    Chunk sub;
    if (!NextChunk(in, sub)) return false;
    if (sub.Type == kEndType) break;
    if (sub.Type == kItemType && !ReadSampleData(sub.Data, sample)) return false;
  }
  KeepLoopInside(sample.Header);
  return true;
}

// The stored index counts from 0, so index 0 is instrument 1. The instrument is built in a local
// and moved into its slot last; damage inside one whose index is past the slots still fails the
// load.
bool ReadInstrument(Chunk& chunk, StagedSKM& skm) {
  ByteReader& in = chunk.Data;
  const std::uint8_t index = in.U8();
  StagedInstrument staged;
  if (!ReadText(in, kInstrumentNameChars, staged.Name)) return false;
  in.Bytes(staged.NoteMap);
  in.Skip(32);
  staged.Fadeout = in.U16LE();
  in.Skip(7 + 4 + 4);  // the 4 bytes in the middle are read by the tracker and not used
  const std::uint16_t version = chunk.Version;
  // The sample sub-chunks begin right behind these fields, so the skips must match the version
  // exactly: version 1 skips nothing here, version 2 skips 126 bytes, version 3 skips 126 + 262 =
  // 388, and version 4 and up 126 + 113 + 32 = 271.
  if (version > 1) in.Skip(72 + 1 + 36 + 17);
  if (version > 3) in.Skip(17 + 16 * 6);
  if (version == 3) in.Skip(16 * 13 + 54);
  if (version > 3) in.Skip(32);
  if (in.Failed()) return false;
  // A note naming a sample the instrument cannot hold would reach past its sample table.
  for (std::uint8_t& entry : staged.NoteMap)
    if (entry >= kXMSamplesPerInstrument) entry = 0;
  staged.Present = true;
  while (!in.AtEnd()) {
    Chunk sub;
    if (!NextChunk(in, sub)) return false;
    if (sub.Type == kEndType) break;
    if (sub.Type == kItemType && !ReadSample(sub.Data, staged)) return false;
  }
  // FT2 mode has 128 instruments; one numbered beyond them is passed over.
  if (index < kXMInstrumentSlots) skm.Instruments[index] = std::move(staged);
  return true;
}

bool ReadInstruments(Chunk& chunk, StagedSKM& skm) {
  ByteReader& in = chunk.Data;
  while (!in.AtEnd()) {
    Chunk sub;
    if (!NextChunk(in, sub)) return false;
    if (sub.Type == kEndType) break;
    if (sub.Type == kItemType && !ReadInstrument(sub, skm)) return false;
  }
  return true;
}

// Signature and magic are checked before the question about a newer version, so a foreign file
// raises none. Chunks are accepted in any order; one of an unknown type passes as ok, since
// NextChunk has already stepped over its data.
ReadResult ReadSKM(std::span<const std::uint8_t> image, StagedSKM& skm) {
  ModuleFileHost& host = GetModuleFileHost();
  ByteReader in(image);
  const std::uint32_t signature = in.U32LE();
  in.Skip(4);
  const std::span<const std::uint8_t> magic = in.View(kMagic.size());
  // The failure test must stay first: after a short read, `magic` need not hold the bytes that
  // memcmp compares.
  if (in.Failed() || signature != kSKMSignature ||
      std::memcmp(magic.data(), kMagic.data(), kMagic.size()) != 0)
    return ReadResult::NotSKM;
  const std::uint32_t version = in.U32LE();
  if (in.Failed()) return ReadResult::Damaged;
  if (version > kSKMVersion && !Shell().AskYesNo(Text(TextKey::InvalidVersionQuestion)))
    return ReadResult::Declined;

  host.SetProgressRange(kProgressSteps, 1);
  while (!in.AtEnd()) {
    Chunk chunk;
    if (!NextChunk(in, chunk)) return ReadResult::Damaged;
    if (chunk.Type == kEndType) break;
    bool ok = true;
    if (chunk.Type == kSongChunk) ok = ReadSong(chunk, skm);
    if (chunk.Type == kPatternChunk) ok = ReadPatterns(chunk, skm);
    if (chunk.Type == kInstrumentChunk) ok = ReadInstruments(chunk, skm);
    if (!ok) return ReadResult::Damaged;
    if (chunk.Type >= 1 && chunk.Type <= kLastCountedChunk) host.StepProgress();
  }
  return ReadResult::Ok;
}

// Returns the number of samples the module holds.
int CommitSKM(StagedSKM& skm) {
  // FT2 mode first, so that the reset gives pattern 0 an FT2-mode buffer.
  FT2Mode = true;
  ResetModule(kResetAll);
  FT2Mode = true;
  AuthorId = 0;
  ModuleTitle = skm.Title;
  // ReadText cut the message to kMessageChars, one less than the buffer, so the zero still fits.
  std::memcpy(ModuleMessage.data(), skm.Message.data(), skm.Message.size());
  ModuleMessage[skm.Message.size()] = 0;
  ShowMessage = !skm.Message.empty();
  TicksPerLine = skm.Ticks;
  Tempo = skm.Tempo;
  ModuleSamplesPerTick = kFTTempoSamples44100 / skm.Tempo;
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  if (skm.HasPatterns) SetTrackCount(skm.Tracks);

  // Held until the function returns, so patterns, orders and instruments are replaced under one
  // lock.
  AudioLockGuard lock;
  if (skm.HasPatterns) {
    OrderList = skm.Orders;
    SongLength = skm.SongLength;
    RestartPosition = skm.Restart;
  }
  int highest_pattern = 0;
  for (int p = 0; p < kPatternSlots; ++p) {
    StagedPattern& staged = skm.Patterns[p];
    if (!staged.Buffer) continue;
    PatternBuffer::Free(PatternData[p]);
    PatternData[p] = staged.Buffer.Release();
    PatternRows[p] = staged.Rows;
    highest_pattern = p;
  }
  // Counts up to the highest staged number: patterns 0 and 7 give 8, and none at all gives 1.
  PatternCount = static_cast<std::uint16_t>(highest_pattern + 1);

  int samples = 0;
  InstrumentCount = 0;
  for (int k = 0; k < kXMInstrumentSlots; ++k) {
    StagedInstrument& staged = skm.Instruments[k];
    if (!staged.Present) continue;
    const int i = k + 1;
    InstrumentCount = static_cast<std::uint16_t>(i);
    InstrumentUsed[i] = true;
    InstrumentNames[i] = staged.Name;
    TInstrument& instrument = Instruments[i];
    std::copy(staged.NoteMap.begin(), staged.NoteMap.end(), instrument.NoteMap);
    instrument.Fadeout = staged.Fadeout;
    instrument.SampleCount = 1;
    for (int s = 0; s < kXMSamplesPerInstrument; ++s) {
      StagedSample& sample = staged.Samples[s];
      if (!sample.Present) continue;
      ++samples;
      // SampleCount includes gaps and the returned total does not: samples 0 and 3 give a count of
      // 4 but add 2 to `samples`.
      if (instrument.SampleCount < s + 1) instrument.SampleCount = static_cast<std::uint16_t>(s + 1);
      CommitXMSample(sample, i, s);
    }
  }
  return samples;
}

}  // namespace

// `first` is the track's cell in the first row, and the buffer must have room for `rows` rows from
// there. A byte with its top bit set is a mask whose low five bits tell which fields follow;
// without that bit the row holds all five fields and the byte is already the effect. So 0x82 0x30
// writes just note 49, and 0x80 leaves the cell as it is.
void UnpackSKMTrack(std::uint8_t* first, std::span<const std::uint8_t> packed, int rows) {
  ByteReader in(packed);
  for (int row = 0; row < rows && !in.AtEnd(); ++row) {
    auto* cell = reinterpret_cast<TXMPatternCell*>(first + static_cast<std::size_t>(row) * kXMRowBytes);
    std::uint8_t fields = 0x1F;
    if ((in.Rest()[0] & 0x80) != 0) fields = in.U8() & 0x1F;
    // The data may end inside a row: the fields it holds are written and the track ends there.
    if ((fields & 0x01) != 0) {
      if (!in.CanRead(1)) return;
      cell->Effect = in.U8();
    }
    if ((fields & 0x02) != 0) {
      if (!in.CanRead(1)) return;
      const std::uint8_t note = in.U8();
      // Stored notes count from 0; at and above the note-off code they all stop the note.
      cell->Note = note == 0xFF ? 0 : note + 1 >= kNoteOff ? kNoteOff : static_cast<std::uint8_t>(note + 1);
    }
    if ((fields & 0x04) != 0) {
      if (!in.CanRead(1)) return;
      cell->Instrument = in.U8();
    }
    if ((fields & 0x08) != 0) {
      if (!in.CanRead(2)) return;
      // 128 gives 64 + 0x10 = 0x50 and 100 gives 0x42; larger values are held at 128, so the
      // result stays in the set-volume range.
      const std::uint16_t volume = std::min(in.U16LE(), kMaxStoredVolume);
      cell->Volume = static_cast<std::uint8_t>(volume / 2 + 0x10);
    }
    if ((fields & 0x10) != 0) {
      if (!in.CanRead(1)) return;
      cell->Param = in.U8();
    }
  }
}

bool ReadSKMModule(std::span<const std::uint8_t> image) {
  ModuleFileHost& host = GetModuleFileHost();
  auto skm = std::make_unique<StagedSKM>();
  const ReadResult result = ReadSKM(image, *skm);
  // Done before the result is looked at, so that progress is reset on failure too.
  host.ResetProgress();
  switch (result) {
    case ReadResult::Ok:
      break;
    case ReadResult::NotSKM:
      return ShowFT2ImportError(ModuleImportError::InvalidFormat);
    case ReadResult::Declined:
      return false;
    case ReadResult::Damaged:
      return ShowFT2ImportError(ModuleImportError::ReadError);
  }
  // The commit comes first: it sets PatternCount and InstrumentCount, which the next two lines
  // copy.
  LoadedModuleFacts.Samples = CommitSKM(*skm);
  LoadedModuleFacts.Patterns = PatternCount;
  LoadedModuleFacts.Instruments = InstrumentCount;
  RefreshModuleDisplayFT2();
  return true;
}

// `frame` outlives the call, so the image stays available while it is parsed; a failed Read skips
// the parse.
bool ImportSKMModule(const std::filesystem::path& file) {
  ModuleImportFrame frame(file);
  return frame.Read() && ReadSKMModule(frame.Data());
}

}  // namespace sorv
