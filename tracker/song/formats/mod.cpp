/*
 * Reads a MOD module in two stages. ReadMOD parses the bytes in file order (title, sample records,
 * orders, patterns, sample data) into a StagedMOD and leaves the song alone; CommitMOD then resets
 * the song and moves the staged buffers into it. ReadMODModule joins the two, so a refused file
 * never reaches the reset. The sample count and track count come from the tag, which is looked up
 * before the records in front of it can be read.
 */
#include "tracker/song/formats/mod.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstring>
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

constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kSampleRecordBytes = 30;
constexpr std::size_t kSampleNameBytes = 22;
constexpr std::size_t kOrderBytes = 128;
constexpr std::size_t kCellBytesInFile = 4;
constexpr std::uint16_t kTempo = 125;
constexpr std::uint16_t kTicksPerLine = 6;
constexpr int kProgressPerSample = 16;

// Period rounding follows the floating-point environment; the import pins it to round-to-nearest and puts
// the caller's environment back afterwards.
class RoundToNearest {
 public:
  RoundToNearest() {
    // The whole environment is saved, not just the rounding mode, so the destructor also puts back
    // the exception flags that the period arithmetic may have raised.
    std::fegetenv(&saved_);
    std::fesetround(FE_TONEAREST);
  }
  ~RoundToNearest() { std::fesetenv(&saved_); }
  RoundToNearest(const RoundToNearest&) = delete;
  RoundToNearest& operator=(const RoundToNearest&) = delete;

 private:
  std::fenv_t saved_{};
};

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(std::uint8_t c, char upper) {
  return std::toupper(c) == upper;
}

// Ignores the case of the tag only: `text` must be in upper case, and `tag` must hold at least as
// many bytes as `text`.
bool TagIs(std::span<const std::uint8_t> tag, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::toupper(tag[i]) != static_cast<unsigned char>(text[i])) return false;
  return true;
}

using StagedSample = StagedXMSample;

struct StagedMOD {
  std::string Title;
  MODLayout Layout;
  std::uint16_t SongLength = 1;
  std::array<std::uint8_t, kOrderBytes> Orders{};
  int PatternCount = 1;
  std::vector<PatternBuffer> Patterns;
  std::vector<StagedSample> Samples;
};

// Takes exactly the 30 bytes of one record: 22 of name, 2 of length, 1 each of finetune and
// volume, 2 each of loop start and loop length. The file counts in big-endian 16-bit words, hence
// the doubling to bytes, which are also frames in 8-bit mono.
TXMSampleHeader SampleHeaderFromRecord(ByteReader& record, std::string& name) {
  name = record.Name(kSampleNameBytes);
  const std::uint32_t length = 2u * record.U16BE();
  const std::uint8_t finetune = record.U8() & 0x0F;
  const std::uint8_t volume = record.U8();
  const std::uint32_t loop_start = 2u * record.U16BE();
  const std::uint32_t loop_words = record.U16BE();

  // What the reset gives an FT2-mode sample: 8363 Hz, 8-bit mono, centred, relative note 0.
  TXMSampleHeader h{};
  h.Rate = 8363;
  h.Channels = 1;
  h.BytesPerSample = 1;
  h.BytesPerFrame = 1;
  h.Panning = 128;
  h.Length = length;
  h.Frames = length;
  // The nibble is a signed 4-bit value; moved to the top of the byte it keeps its sign: 7 becomes
  // 112, 8 becomes -128 and 15 becomes -16.
  h.FineTune = static_cast<std::int8_t>(finetune << 4);
  // The player's volume tables end at 64.
  h.Volume = std::min<std::uint8_t>(volume, 64);
  h.LoopStart = loop_start;
  // A loop length of one word is how MOD files say "no loop". With a start of 100 words and a
  // length of 50 the loop runs from byte 200 to 300; if the sample has only 260 bytes, the check
  // below ends it at 260.
  if (loop_words > 1) {
    h.LoopType = 1;
    h.LoopEnd = loop_start + 2u * loop_words;
  }
  // A loop reaching past the data would have the mixer read beyond the block: it ends with the data, and one
  // that starts there is no loop.
  if (h.LoopEnd > h.Frames) h.LoopEnd = h.Frames;
  if (h.LoopType != 0 && h.LoopStart >= h.LoopEnd) {
    h.LoopType = 0;
    h.LoopStart = 0;
    h.LoopEnd = 0;
  }
  return h;
}

void ConvertPattern(std::span<const std::uint8_t> cells, int tracks, std::uint8_t* buffer) {
  for (int row = 0; row < kMODRows; ++row) {
    for (int track = 0; track < tracks; ++track) {
      const std::uint8_t* c =
          cells.data() + (static_cast<std::size_t>(row) * tracks + track) * kCellBytesInFile;
      TXMPatternCell* cell = XMPatternCellAt(buffer, row, track);
      // The 4 bytes interleave their fields. 11 AC 2C 20 (hex) gives period 1AC = 428, so note 49;
      // instrument 10 | 2 = 12 hex = 18; effect C with parameter 20 hex.
      const auto period = static_cast<std::uint16_t>((c[0] & 0x0F) << 8 | c[1]);
      cell->Note = MODNoteForPeriod(period);
      cell->Instrument = static_cast<std::uint8_t>((c[0] & 0xF0) | (c[2] >> 4));
      cell->Volume = 0;
      cell->Effect = c[2] & 0x0F;
      cell->Param = c[3];
    }
  }
}

ModuleImportError ReadMOD(std::span<const std::uint8_t> image, StagedMOD& mod) {
  ModuleFileHost& host = GetModuleFileHost();
  ByteReader in(image);
  mod.Title = in.Name(kTitleBytes);
  // Looked at without moving the reader, which still stands behind the title. With 31 samples the
  // header before the tag is 20 + 31 * 30 + 1 + 1 + 128 = 1080 bytes, which is the tag's offset.
  const std::span<const std::uint8_t> tag =
      image.size() >= kMODTagOffset + 4 ? image.subspan(kMODTagOffset, 4) : std::span<const std::uint8_t>{};
  mod.Layout = MODLayoutForTag(tag);
  // The tag can spell counts outside the range, such as 1 from "1CHN" or 99 from "99CH"; they are
  // refused here, before a pattern size is computed from them.
  if (mod.Layout.Tracks < kMODMinTracks || mod.Layout.Tracks > kMODMaxTracks)
    return ModuleImportError::InvalidFormat;
  const int n = mod.Layout.Samples;
  const int tracks = mod.Layout.Tracks;

  mod.Samples.resize(static_cast<std::size_t>(n));
  for (StagedSample& sample : mod.Samples) {
    ByteReader record = in.Sub(kSampleRecordBytes);
    sample.Header = SampleHeaderFromRecord(record, sample.Name);
  }
  const std::uint8_t song_length = in.U8();
  in.Skip(1);  // restart position: ProTracker's own use of it differs from player to player
  in.Bytes(mod.Orders);
  // Only a tagged file has these 4 bytes; without a tag the patterns follow the order list
  // directly.
  if (mod.Layout.Tagged) in.Skip(4);
  // One check for the header reads above; nothing read so far has been used to size or index
  // anything.
  if (in.Failed()) return ModuleImportError::ReadError;
  // A song of no positions has nothing to play; the order list holds at most 128.
  mod.SongLength = std::clamp<std::uint16_t>(song_length, 1, kOrderBytes);

  // The highest pattern of the whole list counts, also past the song length, as ProTracker stores them.
  mod.PatternCount = 1 + *std::max_element(mod.Orders.begin(), mod.Orders.end());
  const std::size_t pattern_bytes = std::size_t{kMODRows} * tracks * kCellBytesInFile;
  // One step per pattern and 16 per sample: 10 patterns and 31 samples make 506. Empty samples
  // advance the bar too, so that a full read reaches the end of the range.
  host.SetProgressRange(mod.PatternCount + kProgressPerSample * n, 1);

  mod.Patterns.reserve(static_cast<std::size_t>(mod.PatternCount));
  for (int p = 0; p < mod.PatternCount; ++p) {
    const std::span<const std::uint8_t> cells = in.View(pattern_bytes);
    if (in.Failed()) return ModuleImportError::ReadError;
    PatternBuffer buffer = PatternBuffer::Allocate(kXMPatternBytes);
    if (!buffer) return ModuleImportError::ReadError;
    // Only the file's tracks are written, although the buffer has the full FT2-mode pattern size.
    ConvertPattern(cells, tracks, buffer.Get());
    mod.Patterns.push_back(std::move(buffer));
    host.StepProgress();
  }

  // The sample data lies back to back in record order, so the lengths from the records are the
  // only guide to where each sample starts. A single sample cut short refuses the file.
  for (StagedSample& sample : mod.Samples) {
    const std::uint32_t length = sample.Header.Length;
    if (length > 0) {
      const std::span<const std::uint8_t> data = in.View(length);
      if (in.Failed()) return ModuleImportError::ReadError;
      sample.Data = SampleBlock::Allocate(length);
      if (!sample.Data) return ModuleImportError::ReadError;
      std::memcpy(sample.Data.Frames(), data.data(), length);
      // Must follow the copy, since it takes the sample's last bytes as its source.
      RepeatSampleEnd(sample.Data.Frames(), length);
    }
    host.AdvanceProgress(kProgressPerSample);
  }
  return ModuleImportError::None;
}

void CommitMOD(StagedMOD& mod) {
  // FT2 mode first, so that the reset gives pattern 0 an FT2-mode buffer.
  FT2Mode = true;
  ResetModule(kResetAll);
  // Set again so that the steps below run in FT2 mode whatever the reset leaves behind.
  FT2Mode = true;
  AuthorId = 0;
  TicksPerLine = kTicksPerLine;
  Tempo = kTempo;
  ModuleSamplesPerTick = kFTTempoSamples44100 / kTempo;
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  ModuleTitle = mod.Title;
  SetTrackCount(static_cast<std::uint16_t>(mod.Layout.Tracks));

  // Held to the end of the function, so that code taking the same lock does not see orders,
  // patterns and instruments of different songs.
  AudioLockGuard lock;
  SongLength = mod.SongLength;
  std::copy(mod.Orders.begin(), mod.Orders.end(), OrderList.begin());
  PatternCount = static_cast<std::uint16_t>(mod.PatternCount);
  for (std::size_t p = 0; p < mod.Patterns.size(); ++p) {
    // The buffer in the slot is freed before its pointer is overwritten, or it would leak. Release
    // hands the new buffer to the song, and the staged object no longer owns it.
    PatternBuffer::Free(PatternData[p]);
    PatternData[p] = mod.Patterns[p].Release();
    PatternRows[p] = kMODRows;
  }
  InstrumentCount = static_cast<std::uint16_t>(mod.Samples.size());
  for (std::size_t k = 0; k < mod.Samples.size(); ++k) {
    // Instruments count from 1, the staged samples from 0.
    const int i = static_cast<int>(k) + 1;
    StagedSample& sample = mod.Samples[k];
    InstrumentNames[i] = sample.Name;
    CommitXMSample(sample, i, 0);
    // An empty sample still passes on its name and header, as MOD files often carry text in unused
    // sample names, but its instrument is not marked as used.
    if (sample.Header.Length == 0) continue;
    Instruments[i].SampleCount = 1;
    InstrumentUsed[i] = true;
  }
}

}  // namespace

MODLayout MODLayoutForTag(std::span<const std::uint8_t> tag) {
  MODLayout layout;
  if (tag.size() < 4) return layout;
  if (TagIs(tag, "M.K.") || TagIs(tag, "M!K!") || TagIs(tag, "FLT4")) return {31, 4, true};
  if (TagIs(tag, "FLT8")) return {31, 8, true};
  // One digit allows up to 9 tracks ("6CHN"), two digits the larger counts ("16CH"). The fourth
  // character of the one-digit form is not looked at.
  if (IsDigit(tag[0]) && IsLetter(tag[1], 'C') && IsLetter(tag[2], 'H')) return {31, tag[0] - '0', true};
  if (IsDigit(tag[0]) && IsDigit(tag[1]) && IsLetter(tag[2], 'C') && IsLetter(tag[3], 'H'))
    return {31, (tag[0] - '0') * 10 + (tag[1] - '0'), true};
  return layout;
}

std::uint8_t MODNoteForPeriod(std::uint16_t period) {
  if (period == 0) return 0;
  // Each halving of the period adds 12: 428 gives 49, 214 gives 61, 856 gives 37. A slightly
  // detuned 425 gives 49.12 and rounds back to 49. Period 0 is handled above because the division
  // has no finite result for it, and the clamp comes before the cast so that the value fits the
  // byte.
  const double note = std::nearbyint(kNoteC4 + 12.0 * std::log2(428.0 / period));
  return static_cast<std::uint8_t>(std::clamp(note, double{kNoteC0}, double{kLastNote}));
}

bool ReadMODModule(std::span<const std::uint8_t> image, std::size_t start) {
  ModuleFileHost& host = GetModuleFileHost();
  const RoundToNearest rounding;
  StagedMOD mod;
  const ModuleImportError result =
      ReadMOD(start <= image.size() ? image.subspan(start) : std::span<const std::uint8_t>{}, mod);
  // Done before the result is looked at, because ReadMOD can return from the middle of its
  // progress range.
  host.ResetProgress();
  if (!ShowFT2ImportError(result)) return false;
  CommitMOD(mod);
  LoadedModuleFacts.Patterns = mod.PatternCount;
  LoadedModuleFacts.Instruments = 0;
  LoadedModuleFacts.Samples = mod.Layout.Samples;
  RefreshModuleDisplayFT2();
  return true;
}

bool ImportMODModule(const std::filesystem::path& file) {
  // The frame lives until the return, so playback stays suspended while the song is replaced. Its
  // data already starts at ModuleStartOffset, which is why no `start` is passed on.
  ModuleImportFrame frame(file);
  return frame.Read() && ReadMODModule(frame.Data());
}

}  // namespace sorv
