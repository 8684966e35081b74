/*
 * Turns a Scream Tracker 3 file image into a staged module, then swaps that module into the song.
 * BuildS3MImport checks the header, rewrites the order list and follows the instrument and pattern
 * pointers, filling an S3MImport; ReadS3MInstrument reads the sample records and UnpackS3MPattern
 * the packed rows, translated by the ConvertS3M functions. One S3MParameterMemory runs through the
 * patterns in file order, so a pattern's slides can depend on the one before. ApplyS3MImport moves
 * the buffers into the song's globals and needs a successfully built import, since it divides by
 * the tempo that the build keeps above 0.
 */
#include "tracker/song/formats/s3m.h"

#include <algorithm>
#include <new>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/formats/it_sample_decompression.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

constexpr std::size_t kHeaderBytes = 96;
constexpr std::size_t kInstrumentRecordBytes = 80;
constexpr std::uint16_t kSignedSamples = 1;
constexpr std::uint8_t kUnusedChannel = 255;

constexpr std::uint8_t kSampleLoop = 1u << 0;
// Keeps the byte count of the longest sample within 32 bits.
constexpr std::uint32_t kMaxS3MFrames = 0x7FFFFFFF;
constexpr std::uint8_t kSample16Bit = 1u << 2;

constexpr char S3MLetter(char letter) {
  return static_cast<char>(letter - 'A' + 1);
}

// Packs sub-command and value into one parameter byte: sub 0xA with value 3 gives 0xA3. The mask
// keeps a larger value from spilling into the sub-command.
FTEffect Extended(std::uint8_t sub, std::uint8_t value) {
  return {kFTExtended, static_cast<std::uint8_t>(sub << 4 | (value & 0x0F))};
}

// The fine volume slides are yF and Fy with y not 0; 0x0F and 0xF0 are plain slides.
bool FineUp(std::uint8_t x) {
  return (x & 0x0F) == 0x0F && (x >> 4) != 0;
}
// 0xFF passes both tests, so the order of asking decides: ConvertS3MEffect tries FineUp first and
// takes 0xFF as a slide up by 15.
bool FineDown(std::uint8_t x) {
  return (x >> 4) == 0x0F && (x & 0x0F) != 0;
}

// E and F slide the pitch once per tick by x below 0xE0; Fy slides it once by y on the row's first tick,
// Ey once by a quarter of that. A fine slide of 0 does nothing.
FTEffect PitchSlide(std::uint8_t x, std::uint8_t every_tick, std::uint8_t fine, std::uint8_t extra_fine_sub) {
  const std::uint8_t y = x & 0x0F;
  switch (x >> 4) {
    case 0xF:
      return y != 0 ? Extended(fine, y) : FTEffect{};
    // The direction digit goes above the amount: 0xE4 becomes 0x24 for a slide down (sub 2) and
    // 0x14 for one up (sub 1).
    case 0xE:
      return y != 0 ? FTEffect{kFTExtraFinePorta, static_cast<std::uint8_t>(extra_fine_sub << 4 | y)}
                    : FTEffect{};
    default:
      return {every_tick, x};
  }
}

// Ticks per line of FT2 mode end below the first tempo value.
constexpr std::uint8_t kLastSpeed = kFirstTempoValue - 1;

// Reads the fields from `record`, the 80-byte slice, and the sample from `in`, a reader over the
// whole file. `error` is written on failure only, so the caller must set it to None first.
S3MImportInstrument ReadS3MInstrument(ByteReader in, ByteReader record, bool signed_samples,
                                      ModuleImportError& error) {
  S3MImportInstrument ins;
  ins.Read = true;
  record.Seek(13);
  // The data's parapointer has 24 bits: its high byte comes first.
  const std::uint32_t data_pointer = std::uint32_t{record.U8()} << 16 | record.U16LE();
  const std::uint32_t length = record.U32LE();
  const std::uint32_t loop_begin = record.U32LE();
  const std::uint32_t loop_end = record.U32LE();
  const std::uint8_t volume = record.U8();
  record.Skip(1);
  const std::uint8_t pack = record.U8();
  const std::uint8_t flags = record.U8();
  const std::uint16_t rate = record.U16LE();
  record.Seek(48);
  ins.Name = record.Name(28);

  TXMSampleHeader& h = ins.Header;
  h.Volume = std::min<std::uint8_t>(volume, 64);
  h.Panning = 128;
  h.Rate = rate;
  h.BytesPerSample = flags & kSample16Bit ? 2 : 1;
  // The length and the loop points count frames. Of a stereo sample, stored as its left channel followed by
  // its right one, the model keeps the left channel.
  h.Channels = 1;
  h.BytesPerFrame = h.BytesPerSample;
  const std::uint32_t frames = data_pointer != 0 ? std::min<std::uint32_t>(length, kMaxS3MFrames) : 0;
  h.Frames = frames;
  h.Length = frames * h.BytesPerSample;
  h.LoopType = flags & kSampleLoop ? 1 : 0;
  FitSampleLoop(h, loop_begin, loop_end, frames);
  if (data_pointer == 0) return ins;
  // Set before the empty-length return: a record that points at data counts as a used instrument
  // in ApplyS3MImport even with no frames.
  ins.HasData = true;
  if (h.Length == 0) return ins;

  // The pointer counts 16-byte paragraphs: 0x000120 is byte 0x1200 of the file.
  if (!in.Seek(std::size_t{data_pointer} * 16)) {
    error = ModuleImportError::ReadError;
    return ins;
  }
  // A packed value costs at least one bit.
  if ((pack != 0 && frames > std::uint64_t{in.Remaining()} * 8) || (pack == 0 && h.Length > in.Remaining())) {
    // With 100 bytes left, a packed sample may claim at most 800 frames and a plain 16-bit one 50.
    // The test precedes the allocation, so a broken length does not ask for a huge block.
    error = ModuleImportError::ReadError;
    return ins;
  }
  SampleBlock block = SampleBlock::Allocate(h.Length);
  if (!block) {
    error = ModuleImportError::OutOfMemory;
    return ins;
  }
  const std::span<std::uint8_t> data(block.Frames(), h.Length);
  if (pack != 0) {
    if (!UnpackITSample(in, data, h.BytesPerSample, false)) {
      error = ModuleImportError::ReadError;
      return ins;
    }
  } else {
    in.Bytes(data);
    if (!signed_samples) FlipSampleSign(data, h.BytesPerSample);
  }
  ins.Data = std::move(block);
  return ins;
}

}  // namespace

// Each channel holds a single entry, command and parameter together, so a nonzero slide of another
// letter replaces it: after D03 and then E05, D00 finds nothing and stays 0. Other commands and
// channels outside the array neither read nor change the memory.
std::uint8_t S3MParameterMemory::RememberS3MParameter(int channel, std::uint8_t command,
                                                      std::uint8_t parameter) {
  const bool slide = command == S3MLetter('D') || command == S3MLetter('E') || command == S3MLetter('F');
  if (!slide || channel < 0 || channel >= kS3MChannels) return parameter;
  Entry& last = last_[channel];
  if (parameter != 0) {
    last = {command, parameter};
    return parameter;
  }
  return last.Command == command ? last.Parameter : parameter;
}

// The parameter goes through the memory before it is translated, so a D, E or F with 0 is judged
// by its remembered value: after D3F, D00 is again a fine slide up by 3. Calls must follow row
// order for this to work. Commands and S sub-commands without a case give an empty effect.
FTEffect ConvertS3MEffect(std::uint8_t command, std::uint8_t parameter, int channel,
                          S3MParameterMemory& memory) {
  const std::uint8_t x = memory.RememberS3MParameter(channel, command, parameter);
  const std::uint8_t hi = static_cast<std::uint8_t>(x >> 4);
  const std::uint8_t lo = static_cast<std::uint8_t>(x & 0x0F);
  switch (command) {
    // F carries both speed and tempo, told apart by the value: a speed of 0x20 or more would play as a
    // tempo and a tempo below 0x20 as a speed. Speed 0 and tempos below 0x20 change nothing.
    case S3MLetter('A'):
      // Speeds are held at kLastSpeed: A40 becomes speed 31, not tempo 64.
      return x != 0 ? FTEffect{kFTSpeedTempo, std::min(x, kLastSpeed)} : FTEffect{};
    case S3MLetter('T'):
      return x >= kFirstTempoValue ? FTEffect{kFTSpeedTempo, x} : FTEffect{};
    case S3MLetter('B'):
      return {kFTPositionJump, x};
    case S3MLetter('C'):
      return {kFTPatternBreak, x};
    case S3MLetter('D'):
      if (FineUp(x)) return Extended(kFTEFineVolumeUp, hi);
      if (FineDown(x)) return Extended(kFTEFineVolumeDown, lo);
      return {kFTVolumeSlide, x};
    case S3MLetter('E'):
      return PitchSlide(x, kFTPortamentoDown, kFTEFinePortaDown, 2);
    case S3MLetter('F'):
      return PitchSlide(x, kFTPortamentoUp, kFTEFinePortaUp, 1);
    case S3MLetter('G'):
      return {kFTTonePortamento, x};
    case S3MLetter('H'):
      return {kFTVibrato, x};
    case S3MLetter('I'):
      return {kFTTremor, x};
    case S3MLetter('J'):
      return {kFTArpeggio, x};
    case S3MLetter('K'):
      return {kFTVibratoVolumeSlide, x};
    case S3MLetter('L'):
      return {kFTTonePortaVolumeSlide, x};
    case S3MLetter('O'):
      return {kFTSampleOffset, x};
    case S3MLetter('P'):
      return {kFTPanningSlide, x};
    case S3MLetter('Q'):
      return Extended(kFTERetrigger, lo);
    case S3MLetter('R'):
      return {kFTTremolo, x};
    case S3MLetter('S'):
      switch (hi) {
        case 0x2:
          return Extended(kFTEFineTune, lo);
        case 0x3:
          return Extended(kFTEVibratoWave, lo);
        case 0x4:
          return Extended(kFTETremoloWave, lo);
        case 0x8:
          // Four bits are spread over the byte range: S88 gives 128 and S8F gives 240.
          return {kFTPanning, static_cast<std::uint8_t>(lo * 16)};
        case 0xB:
          return Extended(kFTEPatternLoop, lo);
        case 0xC:
          return Extended(kFTENoteCut, lo);
        case 0xD:
          return Extended(kFTENoteDelay, lo);
        case 0xE:
          return Extended(kFTEPatternDelay, lo);
        default:
          return {};
      }
    case S3MLetter('V'):
      return {kFTGlobalVolume, x};
    default:
      return {};
  }
}

// The octave is in the high nibble and the semitone in the low one: 0x43 gives 4 x 12 + 3 + 1 =
// 52, and the highest accepted byte, 0x7B, gives 96.
std::uint8_t ConvertS3MNote(std::uint8_t note) {
  if (note == 255) return 0;
  if (note == 254) return kNoteOff;
  const int n = (note >> 4) * 12 + (note & 0x0F) + 1;
  // Octaves past 7 and semitones past 11 name no note of the 96; they would read as note-off codes.
  return n <= kLastNote && (note & 0x0F) < 12 ? static_cast<std::uint8_t>(n) : 0;
}

// Volumes 0 to 64 become 0x10 to 0x50, the set-volume range of the XM column. Higher bytes are
// raised by 64 in int arithmetic and capped, so 192 gives 255 instead of wrapping to 0.
std::uint8_t ConvertS3MVolume(std::uint8_t volume) {
  if (volume <= 64) return static_cast<std::uint8_t>(16 + volume);
  return static_cast<std::uint8_t>(std::min(volume + 64, 255));
}

// Walks the packed stream by lead bytes: the low five bits are the channel, the bits 0x20, 0x40
// and 0x80 announce note and instrument, volume, and effect, and a zero byte ends the row. Cells
// are addressed without further tests because the row stays below the 64 kept rows and five bits
// cannot exceed channel 31. When the data run out, what was unpacked so far is kept.
PatternBuffer UnpackS3MPattern(std::span<const std::uint8_t> packed, int rows, std::uint16_t& track_count,
                               S3MParameterMemory& memory) {
  PatternBuffer buffer = PatternBuffer::Allocate(kXMPatternBytes);
  if (!buffer) return buffer;
  rows = std::clamp(rows, 0, kS3MRows);
  ByteReader in(packed);
  int row = 0;
  while (row < rows) {
    std::uint8_t what = 0;
    if (!in.ReadU8(what)) break;
    if (what == 0) {
      ++row;
      continue;
    }
    const int channel = what & 0x1F;
    std::uint8_t note = 0, instrument = 0, volume = 0, command = 0, parameter = 0;
    if (what & 0x20) {
      note = in.U8();
      instrument = in.U8();
    }
    if (what & 0x40) volume = in.U8();
    if (what & 0x80) {
      command = in.U8();
      parameter = in.U8();
    }
    // Tested before the cell is touched, so an entry cut off by the end of the data writes
    // nothing.
    if (in.Failed()) break;
    track_count = std::max<std::uint16_t>(track_count, static_cast<std::uint16_t>(channel + 1));
    // Only what the entry carries is written: a channel named twice in a row keeps both parts.
    TXMPatternCell& cell = *XMPatternCellAt(buffer.Get(), row, channel);
    if (what & 0x20) {
      cell.Note = ConvertS3MNote(note);
      cell.Instrument = instrument;
    }
    if (what & 0x40) cell.Volume = ConvertS3MVolume(volume);
    if (what & 0x80) {
      const FTEffect effect = ConvertS3MEffect(command, parameter, channel, memory);
      cell.Effect = effect.Effect;
      cell.Param = effect.Param;
    }
  }
  return buffer;
}

// Parses the header, the order list and the pointer tables, then the data that the pointers name.
// `result` is cleared first and may be partly filled when an error is returned, so it is usable
// only after None.
ModuleImportError BuildS3MImport(std::span<const std::uint8_t> file, S3MImport& result) {
  result = S3MImport{};
  ByteReader in(file);
  if (!in.Seek(44) || !in.MagicIs("SCRM")) return ModuleImportError::InvalidFormat;
  if (file.size() < kHeaderBytes) return ModuleImportError::ReadError;
  in.Seek(0);
  result.Title = in.Name(28);
  in.Seek(32);
  const std::uint16_t orders = in.U16LE();
  result.InstrumentCount = in.U16LE();
  result.PatternCount = in.U16LE();
  in.Seek(42);
  const bool signed_samples = in.U16LE() == kSignedSamples;
  in.Seek(49);
  const std::uint8_t speed = in.U8();
  const std::uint8_t tempo = in.U8();
  in.Seek(64);
  // Every channel the file sets up is a track of the song, also one that no pattern uses yet.
  for (int c = 0; c < kS3MChannels; ++c)
    if (in.U8() != kUnusedChannel)
      result.TrackCount = std::max<std::uint16_t>(result.TrackCount, static_cast<std::uint16_t>(c + 1));
  if (in.Failed()) return ModuleImportError::ReadError;
  // FT2 mode has 128 instruments and the song 256 patterns.
  if (result.InstrumentCount > kXMInstrumentSlots || result.PatternCount > kPatternSlots)
    return ModuleImportError::InvalidFormat;
  // A speed of 0 would stop the player's row clock.
  result.TicksPerLine = std::max<std::uint8_t>(speed, 1);
  // ApplyS3MImport divides by the tempo, so 0 is replaced here.
  result.Tempo = tempo == 0 ? 125 : tempo;

  in.Seek(kHeaderBytes);
  // The view takes the whole list, even orders beyond kOrderSlots, so that the pointer tables are
  // read from the right place; the cut comes later with `kept`.
  const std::span<const std::uint8_t> order_bytes = in.View(orders);
  std::vector<std::uint16_t> instrument_pointers(result.InstrumentCount);
  std::vector<std::uint16_t> pattern_pointers(result.PatternCount);
  for (std::uint16_t& p : instrument_pointers) p = in.U16LE();
  for (std::uint16_t& p : pattern_pointers) p = in.U16LE();
  if (in.Failed()) return ModuleImportError::ReadError;

  const std::size_t kept = std::min<std::size_t>(orders, kOrderSlots);
  std::vector<std::uint8_t> list(order_bytes.begin(),
                                 order_bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  std::size_t length = kept;
  const auto end = std::find(list.begin(), list.end(), 255);
  if (end != list.end()) {
    *end = 0;
    length = static_cast<std::size_t>(end - list.begin());
  }
  // B names a position of the file's list; taking the skip markers out moves the later positions forward.
  std::array<std::uint8_t, 256> jump_target{};
  for (std::size_t x = 0, markers = 0; x < jump_target.size(); ++x) {
    // For the list 5, 254, 7 the targets of 0, 1 and 2 are 0, 1 and 1: position 2 moves to 1, and
    // a jump to the marker itself lands on the entry after it.
    jump_target[x] = static_cast<std::uint8_t>(x - markers);
    if (x < length && list[x] == 254) ++markers;
  }
  const auto played_end = std::remove(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(length), 254);
  const std::size_t skipped =
      static_cast<std::size_t>(list.begin() + static_cast<std::ptrdiff_t>(length) - played_end);
  list.erase(played_end, list.begin() + static_cast<std::ptrdiff_t>(length));
  length -= skipped;
  std::copy(list.begin(), list.end(), result.Orders.begin());
  result.SongLength = static_cast<std::uint16_t>(length);

  ModuleFileHost& host = GetModuleFileHost();
  host.SetProgressRange(result.PatternCount + result.InstrumentCount, 1);
  try {
    result.Instruments.resize(result.InstrumentCount);
    for (std::size_t i = 0; i < instrument_pointers.size(); ++i) {
      ByteReader record = in.Slice(std::size_t{instrument_pointers[i]} * 16, kInstrumentRecordBytes);
      if (record.Failed()) return ModuleImportError::ReadError;
      ByteReader magic = record.Slice(76, 4);
      // Without the sample magic the entry stays at Read = false; it keeps its number and
      // ApplyS3MImport passes over it.
      if (magic.PeekMagicIs("SCRS")) {
        ModuleImportError error = ModuleImportError::None;
        result.Instruments[i] = ReadS3MInstrument(in, record, signed_samples, error);
        if (error != ModuleImportError::None) return error;
      }
      host.StepProgress();
    }

    S3MParameterMemory memory;
    result.Patterns.resize(result.PatternCount);
    for (std::size_t p = 0; p < pattern_pointers.size(); ++p) {
      const std::size_t offset = std::size_t{pattern_pointers[p]} * 16;
      if (offset == 0) {
        result.Patterns[p] = PatternBuffer::Allocate(kXMPatternBytes);
      } else {
        ByteReader head = in.Slice(offset, 2);
        // A length of 10 leaves 8 packed bytes; 2 or less leaves none instead of wrapping below
        // zero.
        const std::uint16_t packed_length = head.U16LE();
        if (head.Failed()) return ModuleImportError::ReadError;
        // The length counts its own two bytes.
        const ByteReader packed = in.Slice(offset + 2, packed_length > 2 ? packed_length - 2u : 0u);
        if (packed.Failed()) return ModuleImportError::ReadError;
        result.Patterns[p] = UnpackS3MPattern(packed.Data(), kS3MRows, result.TrackCount, memory);
      }
      if (!result.Patterns[p]) return ModuleImportError::OutOfMemory;
      for (int row = 0; row < kS3MRows; ++row)
        for (int channel = 0; channel < kS3MChannels; ++channel) {
          // Done after unpacking, since UnpackS3MPattern knows nothing of the order list.
          TXMPatternCell& cell = *XMPatternCellAt(result.Patterns[p].Get(), row, channel);
          if (cell.Effect == kFTPositionJump) cell.Param = jump_target[cell.Param];
        }
      host.StepProgress();
    }
  } catch (const std::bad_alloc&) {
    return ModuleImportError::OutOfMemory;
  }
  // Five tracks become 6; the highest possible count, 32, is even already, so this cannot pass
  // kS3MChannels.
  if (result.TrackCount % 2 != 0) ++result.TrackCount;
  return ModuleImportError::None;
}

// Moves the staged buffers out of `import`, which therefore cannot be applied twice. The reset and
// the track count come before the audio lock is taken, the song data are replaced as one step
// under it, and the engine's tick length is set after its release from the value stored inside.
void ApplyS3MImport(S3MImport& import) {
  // FT2 mode first, so that the reset gives pattern 0 an FT2-mode buffer.
  FT2Mode = true;
  ResetModule(kResetAll);
  SetTrackCount(import.TrackCount);
  {
    AudioLockGuard lock;
    AuthorId = 0;
    ModuleTitle = import.Title;
    TicksPerLine = import.TicksPerLine;
    Tempo = import.Tempo;
    ModuleSamplesPerTick = kFTTempoSamples44100 / import.Tempo;
    OrderList = import.Orders;
    SongLength = import.SongLength;
    PatternCount = std::max<std::uint16_t>(import.PatternCount, 1);
    for (std::size_t p = 0; p < import.Patterns.size(); ++p) {
      // The old buffer is freed before its pointer is overwritten; Release hands the new one to
      // the song.
      PatternBuffer::Free(PatternData[p]);
      PatternData[p] = import.Patterns[p].Release();
      PatternRows[p] = kS3MRows;
    }
    // Orders past the file's patterns play empty ones.
    for (int position = 0; position < import.SongLength; ++position) {
      const std::uint8_t p = import.Orders[position];
      if (p == 254 || PatternData[p] != nullptr) continue;
      PatternData[p] = PatternBuffer::Allocate(kXMPatternBytes).Release();
      PatternRows[p] = kS3MRows;
    }
    InstrumentCount = import.InstrumentCount;
    for (std::size_t k = 0; k < import.Instruments.size(); ++k) {
      S3MImportInstrument& from = import.Instruments[k];
      if (!from.Read) continue;
      const int i = static_cast<int>(k + 1);
      // Name and header are taken even without data, so text kept in empty instruments survives;
      // SampleCount and InstrumentUsed are set just for those with data.
      InstrumentNames[i] = from.Name;
      XMSampleNames[i][0] = from.Name;
      XMSamples[i][0] = from.Header;
      SampleBlock::Free(XMSampleData[i][0]);
      XMSampleData[i][0] = from.Data.Release();
      if (from.HasData) {
        Instruments[i].SampleCount = 1;
        InstrumentUsed[i] = true;
      }
    }
  }
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  LoadedModuleFacts.Patterns = import.PatternCount;
  LoadedModuleFacts.Instruments = 0;
  LoadedModuleFacts.Samples = import.InstrumentCount;
}

// The build step works on staged data alone, so the song changes no earlier than in the lambda,
// where the display is refreshed once the new data are in place.
bool ImportS3MModule(const std::filesystem::path& file) {
  return ImportStagedModule<S3MImport>(file, BuildS3MImport, [](S3MImport& import) {
    ApplyS3MImport(import);
    RefreshModuleDisplayFT2();
  });
}

}  // namespace sorv
