/*
 * Imports Impulse Tracker modules in two stages. BuildITImport parses the file image into an
 * ITImport and leaves the song's own data alone, so a bad file is refused before anything is
 * replaced. It goes through header, orders, offset tables, instruments, samples and patterns, with
 * the Convert functions and UnpackITPattern translating the values. ApplyITImport then resets the
 * module, moves the result into the song under the audio lock, and afterwards rebuilds what
 * depends on it: tick length, envelope tables and filters. ImportITModule joins the stages through
 * ImportStagedModule.
 */
#include "tracker/song/formats/it.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/it_sample_decompression.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"

namespace sorv {
namespace {

constexpr std::size_t kHeaderBytes = 192;
constexpr std::size_t kInstrumentRecordBytes = 554;
constexpr std::size_t kSampleRecordBytes = 80;
constexpr std::size_t kEnvelopeRecordBytes = 82;
constexpr int kKeyboardKeys = 120;
constexpr int kFirstNativeKey = 11;  // B-0: the key before native note 1
// Leaves one byte for the zero that ends the message.
constexpr std::size_t kMaxMessage = kModuleMessageBytes - 1;

constexpr std::uint16_t kFlagInstrumentMode = 1u << 2;
constexpr std::uint16_t kSpecialMessage = 1u << 0;
// Instrument records of files compatible only with versions below this are not read.
constexpr std::uint16_t kFirstInstrumentVersion = 0x200;

constexpr std::uint8_t kSampleHasData = 1u << 0;
constexpr std::uint8_t kSample16Bit = 1u << 1;
constexpr std::uint8_t kSampleStereo = 1u << 2;
constexpr std::uint8_t kSampleCompressed = 1u << 3;
constexpr std::uint8_t kSampleLoop = 1u << 4;
constexpr std::uint8_t kSamplePingPong = 1u << 6;
constexpr std::uint8_t kConvertSigned = 1u << 0;
constexpr std::uint8_t kConvertDoubleDelta = 1u << 2;

constexpr std::uint8_t kITEnvelopeOn = 1u << 0;
constexpr std::uint8_t kITEnvelopeLoop = 1u << 1;
constexpr std::uint8_t kITEnvelopeSustain = 1u << 2;
constexpr std::uint8_t kITEnvelopeFilter = 1u << 7;

constexpr std::uint16_t kMinCutoff = 100;
constexpr std::uint16_t kMaxCutoff = 11000;

std::uint8_t ClampedITEnvelopeIndex(std::uint8_t index, std::uint8_t points) {
  // Without points, points - 1 would turn into 255, so the index becomes 0.
  return points == 0 ? 0 : std::min<std::uint8_t>(index, static_cast<std::uint8_t>(points - 1));
}

// Six bytes of flags and indexes are followed by points of three bytes each: a signed value and a
// 16-bit tick. The reader is a copy, so the caller's position in the record does not depend on how
// many points are read.
TEnvelope ConvertITEnvelope(ByteReader record, bool volume) {
  const std::uint8_t flags = record.U8();
  const std::uint8_t nodes = record.U8();
  const std::uint8_t loop_begin = record.U8();
  const std::uint8_t loop_end = record.U8();
  const std::uint8_t sustain_begin = record.U8();
  const std::uint8_t sustain_end = record.U8();

  TEnvelope e{};
  // On, loop and sustain are translated to the model's bits. The filter bit passes through
  // unchanged, because ReadITInstrument needs it to tell a filter envelope from a pitch envelope.
  e.Flags = static_cast<std::uint8_t>(
      (flags & kITEnvelopeOn ? kEnvelopeOn : 0) | (flags & kITEnvelopeLoop ? kEnvelopeLoop : 0) |
      (flags & kITEnvelopeSustain ? kEnvelopeSustain : 0) | (flags & kITEnvelopeFilter));
  e.PointCount = std::min<std::uint8_t>(nodes, kEnvelopePoints);
  e.SustainPoint = sustain_end;
  // IT has a sustain loop beside the normal one; the model has a single loop and a sustain point.
  // A real sustain range therefore takes the loop's place: sustain 2 to 5 with loop 0 to 7 becomes
  // sustain point 5 and loop 2 to 5.
  if ((flags & kITEnvelopeSustain) && sustain_begin != sustain_end) {
    e.Flags |= kEnvelopeLoop;
    e.LoopStart = sustain_begin;
    e.LoopEnd = sustain_end;
  } else {
    e.LoopStart = loop_begin;
    e.LoopEnd = loop_end;
  }
  // The player indexes the points with these, so none may point past the last point.
  e.SustainPoint = ClampedITEnvelopeIndex(e.SustainPoint, e.PointCount);
  e.LoopStart = ClampedITEnvelopeIndex(e.LoopStart, e.PointCount);
  e.LoopEnd = ClampedITEnvelopeIndex(e.LoopEnd, e.PointCount);
  for (int k = 0; k < e.PointCount; ++k) {
    const std::int8_t value = record.I8();
    e.Points[k].Position = record.U16LE();
    // Volume 0..64 as it is; panning and pitch -32..32 around 32. The envelope tables hold 256 x the value
    // in 16 bits, so nothing may lie above 64.
    const int v = volume ? static_cast<std::uint8_t>(value) : value + 32;
    // A volume byte of 255 was read as -1, is turned back into 255 above and held at 64. Panning
    // -32, 0 and 32 become 0, 32 and 64.
    e.Points[k].Value = static_cast<std::uint16_t>(std::clamp(v, 0, 64));
  }
  return e;
}

// Reads one 554-byte instrument record. base_notes is shared by all instruments of the file, so
// the first instrument that transposes a sample decides its base note.
ITImportInstrument ReadITInstrument(ByteReader record, std::array<std::uint8_t, kPoolSamples>& base_notes) {
  ITImportInstrument ins;
  ins.Read = true;
  record.Seek(17);
  const std::uint8_t nna = record.U8();
  const std::uint8_t dct = record.U8();
  const std::uint8_t dca = record.U8();
  // The new note action fills the low byte, the duplicate check type bits 8 to 11 and its action
  // bits 12 to 15: 1, 2 and 1 give 0x1201.
  ins.NewNoteActions = static_cast<std::uint16_t>(nna | (dct & 15) << 8 | (dca & 15) << 12);
  // The model's fadeout runs to 4096, IT's to 128.
  ins.Fadeout = static_cast<std::uint16_t>(std::min(record.U16LE() * 32, 4096));
  record.Seek(32);
  ins.Name = record.Name(26);
  const std::uint8_t cutoff = record.U8();
  const std::uint8_t resonance = record.U8();
  // A cutoff of 0 leaves all three fields at their defaults, which ApplyITImport takes as nothing
  // to set.
  if (cutoff != 0) {
    ins.Cutoff = ITFilterCutoff(cutoff);
    ins.Resonance = static_cast<std::uint8_t>(resonance / 2);
    ins.KindFlags = kInstrumentFilterOn;
  }

  record.Seek(64);
  // A note and sample pair for each of 120 keys; the 240 bytes end at offset 304, where the
  // envelopes begin.
  std::array<std::uint8_t, kKeyboardKeys * 2> keyboard{};
  record.Bytes(keyboard);
  const auto key_note = [&](int key) { return keyboard[key * 2]; };
  // IT samples count from 1 and 0 is no sample; the list holds pool samples, so "none" wraps to 255.
  const auto key_sample = [&](int key) { return static_cast<std::uint8_t>(keyboard[key * 2 + 1] - 1); };

  std::size_t count = 0;
  // The key below native note 1 is entered first, so entry 0, which also serves as the fallback,
  // is that key's sample even when it has none.
  ins.SampleList[count++] = key_sample(kFirstNativeKey);
  for (int n = 1; n <= kLastNote; ++n) {
    const std::uint8_t s = key_sample(kFirstNativeKey + n);
    // The search covers only the entries in use; an unused slot must not pass for a pool sample.
    const auto used = ins.SampleList.begin() + static_cast<std::ptrdiff_t>(count);
    // A list full at 64 entries plays its first entry for the keys of further samples.
    if (std::find(ins.SampleList.begin(), used, s) == used && count < ins.SampleList.size())
      ins.SampleList[count++] = s;
  }
  ins.SampleCount = static_cast<std::uint16_t>(count);

  for (int n = 1; n <= kLastNote; ++n) {
    const int key = kFirstNativeKey + n;
    const std::uint8_t s = key_sample(key);
    const auto used = ins.SampleList.begin() + static_cast<std::ptrdiff_t>(count);
    const auto found = std::find(ins.SampleList.begin(), used, s);
    // A sample that found no room in the list falls back to entry 0.
    const std::size_t entry = found == used ? 0 : static_cast<std::size_t>(found - ins.SampleList.begin());
    ins.NoteMap[n - 1] = static_cast<std::uint8_t>(entry);
    // A transposing key moves the sample's base note, once; keys without a sample or with a note past B-9
    // say nothing about it.
    const std::uint8_t pool = ins.SampleList[entry];
    if (keyboard[key * 2 + 1] != 0 && key_note(key) < kKeyboardKeys && base_notes[pool] == kNoteC4) {
      // Key 60 is n = 49. If it plays note 72, the base is 49 + 60 - 72 = 37, twelve below the 49
      // that a key playing its own note gives, so the sample sounds an octave higher.
      const int base = n + 60 - key_note(key);
      base_notes[pool] = static_cast<std::uint8_t>(std::clamp<int>(base, kNoteC0, kLastNote));
    }
  }

  record.Seek(304);
  // The three envelope records lie one behind the other, and each Sub moves on to the next, so the
  // order volume, panning, pitch must stay.
  ins.Envelopes[kVolumeEnvelope] = ConvertITEnvelope(record.Sub(kEnvelopeRecordBytes), true);
  ins.Envelopes[kPanningEnvelope] = ConvertITEnvelope(record.Sub(kEnvelopeRecordBytes), false);
  TEnvelope pitch = ConvertITEnvelope(record.Sub(kEnvelopeRecordBytes), false);
  // The third envelope drives either pitch or filter, and the filter bit decides. It is removed
  // here because it is IT's bit, not one of the model's flags.
  if (pitch.Flags & kITEnvelopeFilter) {
    pitch.Flags &= static_cast<std::uint8_t>(~kITEnvelopeFilter);
    ins.Envelopes[kFilterEnvelope] = pitch;
    ins.KindFlags = kInstrumentFilterOn;
  } else {
    ins.Envelopes[kPitchEnvelope] = pitch;
  }
  return ins;
}

// IT stores the channels of a stereo sample one after the other; the model interleaves them.
void InterleaveStereo(std::span<std::uint8_t> data, std::size_t bytes_per_sample) {
  const std::size_t half = data.size() / 2;
  // Writing in place would overwrite values not yet moved, so the source is a copy. L0 L1 R0 R1
  // becomes L0 R0 L1 R1.
  std::vector<std::uint8_t> planar(data.begin(), data.end());
  const std::size_t frames = half / bytes_per_sample;
  for (std::size_t f = 0; f < frames; ++f) {
    for (std::size_t b = 0; b < bytes_per_sample; ++b) {
      data[(2 * f) * bytes_per_sample + b] = planar[f * bytes_per_sample + b];
      data[(2 * f + 1) * bytes_per_sample + b] = planar[half + f * bytes_per_sample + b];
    }
  }
}

// The record describes the sample, while its data lies elsewhere in the file at the record's
// pointer. A sample without data still gets its name, header and volume.
ModuleImportError ReadITSample(std::span<const std::uint8_t> file, ByteReader record,
                               ITImportSample& sample) {
  sample.Read = true;
  record.Seek(18);
  const std::uint8_t flags = record.U8();
  const std::uint8_t volume = record.U8();
  sample.Name = record.Name(26);
  const std::uint8_t convert = record.U8();
  const std::uint8_t pan = record.U8();
  const std::uint32_t frames = record.U32LE();
  const std::uint32_t loop_begin = record.U32LE();
  const std::uint32_t loop_end = record.U32LE();
  const std::uint32_t rate = record.U32LE();
  record.Seek(72);
  const std::uint32_t pointer = record.U32LE();
  // One check stands for all the reads above.
  if (record.Failed()) return ModuleImportError::ReadError;

  TSampleHeader& h = sample.Header;
  h.BytesPerSample = flags & kSample16Bit ? 2 : 1;
  h.Channels = flags & kSampleStereo ? 2 : 1;
  h.BytesPerFrame = static_cast<std::uint16_t>(h.BytesPerSample * h.Channels);
  h.Rate = rate;
  // Full volume 64 becomes 32768.
  h.Volume = static_cast<std::uint16_t>(std::min<int>(volume, 64) * 512);
  // IT pans 0..64 with 32 in the middle; the model pans -127..127 with 0 in the middle.
  h.Panning = pan & 0x80
                  ? static_cast<std::int8_t>(std::clamp((std::min(pan & 0x7F, 64) - 32) * 4, -127, 127))
                  : std::int8_t{0};
  // The ping-pong bit counts only together with the loop bit: 0 is no loop, 1 forward, 2
  // ping-pong.
  h.LoopType = flags & kSampleLoop ? (flags & kSamplePingPong ? 2 : 1) : 0;

  // Computed in 64 bits: 0x40000000 frames of 4 bytes would wrap to 0 in 32 bits and pass the test
  // below.
  const std::uint64_t bytes = (flags & kSampleHasData) ? std::uint64_t{frames} * h.BytesPerFrame : 0;
  if (bytes > 0xFFFFFFFFu) return ModuleImportError::InvalidFormat;
  const std::uint32_t kept_frames = bytes > 0 ? frames : 0;
  h.Frames = kept_frames;
  h.Length = static_cast<std::uint32_t>(bytes);
  // The loop points come straight from the file and are fitted to the frames kept, which are 0 for
  // a sample without data.
  FitSampleLoop(h, loop_begin, loop_end, kept_frames);
  if (bytes == 0) return ModuleImportError::None;

  ByteReader in(file);
  if (!in.Seek(pointer)) return ModuleImportError::ReadError;
  const std::size_t bps = h.BytesPerSample;
  if (flags & kSampleCompressed) {
    // Every value costs at least one bit, so a count beyond that cannot come from the file.
    if (std::uint64_t{frames} * h.Channels > std::uint64_t{in.Remaining()} * 8)
      return ModuleImportError::ReadError;
  } else if (bytes > in.Remaining()) {
    return ModuleImportError::ReadError;
  }
  // The checks above come first, so the size asked for is bounded by the file: 1000 bytes left
  // allow at most 8000 compressed values.
  SampleBlock block = SampleBlock::Allocate(static_cast<std::size_t>(bytes));
  if (!block) return ModuleImportError::OutOfMemory;
  const std::span<std::uint8_t> data(block.Frames(), static_cast<std::size_t>(bytes));
  if (flags & kSampleCompressed) {
    const std::size_t channel_bytes = static_cast<std::size_t>(frames) * bps;
    const bool it215 = (convert & kConvertDoubleDelta) != 0;
    // The channels are packed one after the other. The shared reader runs on from the first to the
    // second, and each fills its own half of the block.
    for (std::size_t c = 0; c < h.Channels; ++c)
      if (!UnpackITSample(in, data.subspan(c * channel_bytes, channel_bytes), static_cast<int>(bps), it215))
        return ModuleImportError::ReadError;
  } else {
    in.Bytes(data);
  }
  if (h.Channels == 2) InterleaveStereo(data, bps);
  // A clear bit marks unsigned values, which are converted to signed ones.
  if (!(convert & kConvertSigned)) FlipSampleSign(data, bps);
  // Handed over last; on the error returns above the block still belongs to this function and is
  // released with it.
  sample.Data = std::move(block);
  return ModuleImportError::None;
}

}  // namespace

ITVolumeColumn ConvertITVolumeColumn(std::uint8_t v) {
  // 0 gives 16 and 64 gives 144, so volume 0 stays distinct from the 0 of an empty volume column.
  if (v <= 64) return {static_cast<std::uint8_t>(16 + 2 * v), 0};
  // This and the next three ranges are IT's fine volume up, fine volume down, volume up and volume
  // down, ten steps each; 70 gives 0xD5.
  if (v <= 74) return {static_cast<std::uint8_t>(0xD0 + (v - 65)), 0};
  if (v <= 84) return {static_cast<std::uint8_t>(0xC0 + (v - 75)), 0};
  if (v <= 94) return {static_cast<std::uint8_t>(0xB0 + (v - 85)), 0};
  if (v <= 104) return {static_cast<std::uint8_t>(0xA0 + (v - 95)), 0};
  // Panning 0 means none in the result, so hard left (128) is lifted to 1. The middle, 160, gives
  // 128, and 192 would give 256 and is held at 255.
  if (v >= 128 && v <= 192) return {0, static_cast<std::uint8_t>(std::clamp(4 * (v - 128), 1, 255))};
  // Codes outside these ranges leave both columns empty.
  return {};
}

void ConvertITEffect(std::uint8_t command, std::uint8_t parameter, TPatternCell& cell) {
  // An empty effect leaves the cell as it is, so a note cut that UnpackITPattern has just written
  // survives.
  if (command == 0) return;
  // The effect is not translated but kept as IT's own number and parameter under a common command.
  cell.Command = kCmdImpulseTracker;
  cell.Param1 = parameter;
  cell.Param2 = command;
}

std::uint8_t ConvertITNote(std::uint8_t note) {
  // Tested before the note-off range, which would take it in. It becomes no note at all;
  // UnpackITPattern adds the effect that cuts.
  if (note == kITNoteCut) return 0;
  if (note >= 120) return kNoteOff;
  // 108 would give 97, the note-off; it is above the range like the keys after it.
  if (note >= 108) return kLastNote;
  // IT's note 60 becomes 49; the twelve notes below 12 all become the lowest note.
  if (note >= 12) return static_cast<std::uint8_t>(note - 11);
  return kNoteC0;
}

std::uint16_t ITFilterCutoff(std::uint8_t value) {
  // A fourth-power curve: 255 gives 10000 Hz, 128 gives 635, and small values such as 20 round to
  // 0 and are lifted to 100.
  const double hz = std::round(std::pow(value / 255.0, 4.0) * 10000.0);
  return static_cast<std::uint16_t>(std::clamp<double>(hz, kMinCutoff, kMaxCutoff));
}

// Unpacks a pattern into a buffer of full size. track_count is only raised, so over several calls
// it ends as the highest channel used in the file. An empty buffer means that memory ran out.
PatternBuffer UnpackITPattern(std::span<const std::uint8_t> packed, int rows, std::uint16_t& track_count) {
  PatternBuffer buffer = PatternBuffer::Allocate(kPatternBytes);
  if (!buffer) return buffer;
  rows = std::clamp(rows, 0, kMaxRows);
  // What each channel sent last. The packing leaves out repeated values, and the upper four mask
  // bits ask for these instead.
  struct Memory {
    std::uint8_t Mask = 0, Note = 0, Instrument = 0, Volume = 0, Command = 0, Parameter = 0;
  };
  std::array<Memory, kMaxTracks> last{};
  ByteReader in(packed);
  int row = 0;
  while (row < rows) {
    std::uint8_t what = 0;
    // Data that ends early leaves the remaining rows empty and the pattern usable.
    if (!in.ReadU8(what)) break;
    if (what == 0) {
      ++row;
      continue;
    }
    // Channels count from 1 in the low bits, so 0x81 is channel 0 and 0xC0 is channel 63.
    const int channel = (what - 1) & 63;
    Memory& m = last[channel];
    // The high bit announces a new mask; without it the channel's last mask applies again. After
    // 0x83 with mask 0x03, a plain 0x03 again reads a note and an instrument for channel 2.
    if (what & 0x80) m.Mask = in.U8();
    const std::uint8_t mask = m.Mask;
    if (mask & 0x01) m.Note = in.U8();
    if (mask & 0x02) m.Instrument = in.U8();
    if (mask & 0x04) m.Volume = in.U8();
    if (mask & 0x08) {
      m.Command = in.U8();
      m.Parameter = in.U8();
    }
    // Tested before the cell is touched, so an entry cut short is dropped whole.
    if (in.Failed()) break;
    track_count = std::max<std::uint16_t>(track_count, static_cast<std::uint16_t>(channel + 1));

    TPatternCell& cell = *PatternCellAt(buffer.Get(), row, channel);
    // Bit 0 brought a new note and bit 4 repeats the remembered one. Instrument, volume and effect
    // below pair their bits in the same way.
    if (mask & 0x11) {
      cell.Note = ConvertITNote(m.Note);
      if (m.Note == kITNoteCut) {
        // The FastTracker note cut at tick 0; an effect of the same cell replaces it.
        cell.Command = kCmdFastTracker;
        cell.Param1 = 0xC0;
        cell.Param2 = kFTExtended;
      }
    }
    if (mask & 0x22) cell.Instrument = m.Instrument;
    if (mask & 0x44) {
      const ITVolumeColumn v = ConvertITVolumeColumn(m.Volume);
      cell.Volume = v.Volume;
      cell.Panning = v.Panning;
    }
    if (mask & 0x88) ConvertITEffect(m.Command, m.Parameter, cell);
  }
  return buffer;
}

ModuleImportError BuildITImport(std::span<const std::uint8_t> file, ITImport& result) {
  result = ITImport{};
  ByteReader in(file);
  // The magic is tested before the size, so a foreign file counts as an invalid format and a
  // truncated IT file as a read error.
  if (!in.MagicIs("IMPM")) return ModuleImportError::InvalidFormat;
  if (file.size() < kHeaderBytes) return ModuleImportError::ReadError;
  result.Title = in.Name(26);
  in.Seek(32);
  const std::uint16_t orders = in.U16LE();
  result.InstrumentCount = in.U16LE();
  result.SampleCount = in.U16LE();
  result.PatternCount = in.U16LE();
  in.Skip(2);
  const std::uint16_t compatible = in.U16LE();
  const std::uint16_t flags = in.U16LE();
  const std::uint16_t special = in.U16LE();
  const std::uint8_t global_volume = in.U8();
  in.Skip(1);
  const std::uint8_t speed = in.U8();
  const std::uint8_t tempo = in.U8();
  in.Seek(54);
  const std::uint16_t message_length = in.U16LE();
  const std::uint32_t message_offset = in.U32LE();
  in.Seek(128);
  for (std::uint16_t& volume : result.TrackVolumes)
    volume = static_cast<std::uint16_t>(std::min<int>(in.U8(), 64) * 512);
  if (in.Failed()) return ModuleImportError::ReadError;
  // The song model has room for 255 instruments, 256 pool samples and 256 patterns.
  if (result.InstrumentCount > kInstrumentSlots || result.SampleCount > kPoolSamples ||
      result.PatternCount > kPatternSlots)
    return ModuleImportError::InvalidFormat;

  result.InstrumentMode = (flags & kFlagInstrumentMode) != 0;
  result.ShowMessage = (special & kSpecialMessage) != 0;
  // Full volume 128 becomes 32768, the same full scale as the track volumes.
  result.GlobalVolume = static_cast<std::uint16_t>(std::min<int>(global_volume, 128) * 256);
  // A speed of 0 would stop the player's row clock.
  result.TicksPerLine = std::max<std::uint8_t>(speed, 1);
  // Must not be 0, because ApplyITImport divides by it.
  result.Tempo = tempo == 0 ? 125 : tempo;

  if (result.ShowMessage) {
    ByteReader message = in.Slice(message_offset, message_length);
    // The whole message has to lie within the file, even when only its first kMaxMessage bytes are
    // kept.
    if (message.Failed()) return ModuleImportError::ReadError;
    const std::span<const std::uint8_t> text =
        message.Rest().first(std::min<std::size_t>(message_length, kMaxMessage));
    result.Message.assign(text.begin(), text.end());
  }

  in.Seek(kHeaderBytes);
  // Takes all orders, also those beyond kOrderSlots, because the offset tables start right behind
  // them.
  const std::span<const std::uint8_t> order_bytes = in.View(orders);
  if (in.Failed()) return ModuleImportError::ReadError;
  result.SongLength = static_cast<std::uint16_t>(std::min<std::size_t>(orders, kOrderSlots));
  bool end_found = false;
  for (std::size_t i = 0; i < std::min<std::size_t>(orders, kOrderSlots); ++i) {
    result.Orders[i] = order_bytes[i];
    // The first 255 ends the song: orders 0, 1, 2, 255 give a length of 3. Entries after it are
    // still copied but lie outside the length.
    if (order_bytes[i] == 255 && !end_found) {
      end_found = true;
      result.Orders[i] = 0;
      result.SongLength = static_cast<std::uint16_t>(i);
    }
  }

  std::vector<std::uint32_t> instrument_offsets(result.InstrumentCount);
  std::vector<std::uint32_t> sample_offsets(result.SampleCount);
  std::vector<std::uint32_t> pattern_offsets(result.PatternCount);
  // The file stores the tables in this order without gaps.
  for (auto* list : {&instrument_offsets, &sample_offsets, &pattern_offsets})
    for (std::uint32_t& offset : *list) offset = in.U32LE();
  if (in.Failed()) return ModuleImportError::ReadError;

  ModuleFileHost& host = GetModuleFileHost();
  host.SetProgressRange(result.PatternCount + result.InstrumentCount + result.SampleCount, 1);

  // The containers report lack of memory by throwing; the handler turns that into the same result
  // as a failed block allocation.
  try {
    // Has to come before the instruments, since ReadITInstrument takes this value as the sign that
    // no key has moved the sample yet.
    result.BaseNotes.fill(kNoteC4);
    result.Instruments.resize(result.InstrumentCount);
    result.Samples.resize(result.SampleCount);
    // Room for all slots and not just PatternCount, because the orders may name patterns that the
    // file does not hold.
    result.Patterns.resize(kPatternSlots);
    result.PatternRows.assign(kPatternSlots, kDefaultRows);

    const bool read_instruments = compatible >= kFirstInstrumentVersion;
    for (std::size_t i = 0; i < instrument_offsets.size(); ++i) {
      if (read_instruments) {
        ByteReader record = in.Slice(instrument_offsets[i], kInstrumentRecordBytes);
        if (record.Failed()) {
          // A record too short for the instrument format is not an instrument; one cut short by the end of
          // the file is a read error.
          ByteReader magic = in.Slice(instrument_offsets[i], 4);
          if (!magic.Failed() && !magic.PeekMagicIs("IMPI")) {
            host.StepProgress();
            continue;
          }
          return ModuleImportError::ReadError;
        }
        // A record without the magic stays unread, and ApplyITImport leaves its slot alone.
        if (record.PeekMagicIs("IMPI")) result.Instruments[i] = ReadITInstrument(record, result.BaseNotes);
      }
      host.StepProgress();
    }

    for (std::size_t s = 0; s < sample_offsets.size(); ++s) {
      ByteReader record = in.Slice(sample_offsets[s], kSampleRecordBytes);
      if (record.Failed()) return ModuleImportError::ReadError;
      if (record.PeekMagicIs("IMPS")) {
        const ModuleImportError error = ReadITSample(file, record, result.Samples[s]);
        if (error != ModuleImportError::None) return error;
      }
      host.StepProgress();
    }

    for (std::size_t p = 0; p < pattern_offsets.size(); ++p) {
      // Offset 0 stands for an empty pattern, which keeps the default row count set above.
      if (pattern_offsets[p] == 0) {
        result.Patterns[p] = PatternBuffer::Allocate(kPatternBytes);
      } else {
        // Eight bytes come before the packed data; only length and row count are used.
        ByteReader pattern = in.Slice(pattern_offsets[p], 8);
        const std::uint16_t length = pattern.U16LE();
        const std::uint16_t rows = pattern.U16LE();
        if (pattern.Failed()) return ModuleImportError::ReadError;
        if (rows < 1 || rows > kMaxRows) return ModuleImportError::InvalidFormat;
        const ByteReader packed = in.Slice(std::size_t{pattern_offsets[p]} + 8, length);
        if (packed.Failed()) return ModuleImportError::ReadError;
        result.PatternRows[p] = rows;
        result.Patterns[p] = UnpackITPattern(packed.Data(), rows, result.TrackCount);
      }
      if (!result.Patterns[p]) return ModuleImportError::OutOfMemory;
      host.StepProgress();
    }

    // Every position the player can reach gets a buffer: order 200 in a file with 10 patterns
    // receives an empty pattern 200. No 255 turns up here, since the length stops before the first
    // one.
    for (int position = 0; position < result.SongLength; ++position) {
      const std::uint8_t p = result.Orders[position];
      // 254 marks a position the player skips, not a pattern.
      if (p == 254 || result.Patterns[p]) continue;
      result.Patterns[p] = PatternBuffer::Allocate(kPatternBytes);
      if (!result.Patterns[p]) return ModuleImportError::OutOfMemory;
    }
  } catch (const std::bad_alloc&) {
    return ModuleImportError::OutOfMemory;
  }
  return ModuleImportError::None;
}

// Expects an import that BuildITImport finished without error. Pattern and sample blocks change
// owner through Release, so the import cannot be applied a second time.
void ApplyITImport(ITImport& import) {
  // Module mode first, so that the reset gives pattern 0 a module-mode buffer.
  FT2Mode = false;
  ResetModule(kResetAll);
  SetTrackCount(import.TrackCount);
  std::vector<std::uint8_t> filtered;
  {
    // Held over the whole exchange, so that the mixer does not meet new counts with old data. The
    // scope ends before BuildEnvelopeTables, which takes the lock itself.
    AudioLockGuard lock;
    AuthorId = 0;
    ModuleTitle = import.Title;
    TicksPerLine = import.TicksPerLine;
    Tempo = import.Tempo;
    // Samples per tick at 44100 Hz; the engine gets the number converted to its own mix rate
    // further down.
    ModuleSamplesPerTick = kFTTempoSamples44100 / import.Tempo;
    Tracks[kMasterTrack].Volume = import.GlobalVolume;
    for (std::size_t t = 0; t < import.TrackVolumes.size(); ++t) Tracks[t].Volume = import.TrackVolumes[t];
    ShowMessage = import.ShowMessage;
    // Together with the kMaxMessage bound this leaves a zero behind the text.
    ModuleMessage.fill(0);
    std::memcpy(ModuleMessage.data(), import.Message.data(), std::min(import.Message.size(), kMaxMessage));

    OrderList = import.Orders;
    SongLength = import.SongLength;
    std::uint16_t patterns = std::max<std::uint16_t>(import.PatternCount, 1);
    for (int p = 0; p < kPatternSlots; ++p) {
      // Slots without an imported pattern keep what the reset left there.
      if (!import.Patterns[p]) continue;
      PatternBuffer::Free(PatternData[p]);
      PatternData[p] = import.Patterns[p].Release();
      PatternRows[p] = import.PatternRows[p];
      // Raised to the highest pattern present: a file with 10 patterns whose orders name pattern
      // 200 ends with a count of 201.
      patterns = std::max<std::uint16_t>(patterns, static_cast<std::uint16_t>(p + 1));
    }
    PatternCount = patterns;

    InstrumentCount = 0;
    for (std::size_t k = 0; k < import.Instruments.size(); ++k) {
      const ITImportInstrument& from = import.Instruments[k];
      if (!from.Read) continue;
      // Instrument slots count from 1, the import's list from 0.
      const int i = static_cast<int>(k + 1);
      TInstrument& to = Instruments[i];
      InstrumentNames[i] = from.Name;
      to.NewNoteActions = from.NewNoteActions;
      to.Fadeout = from.Fadeout;
      if (from.KindFlags != 0) {
        to.KindFlags = from.KindFlags;
        // Only noted here; the engine is told after the lock is released and the envelope tables
        // are built.
        filtered.push_back(static_cast<std::uint8_t>(i));
      }
      if (from.Cutoff != 0) {
        to.Cutoff = from.Cutoff;
        to.Resonance = from.Resonance;
      }
      to.SampleCount = from.SampleCount;
      std::copy(from.NoteMap.begin(), from.NoteMap.end(), std::begin(to.NoteMap));
      for (std::size_t e = 0; e < from.SampleCount; ++e) InstrumentSamples[i][e].Sample = from.SampleList[e];
      InstrumentEnvelopes[i] = from.Envelopes;
      if (from.SampleCount > 0) InstrumentUsed[i] = true;
      // The number of the last instrument read, not how many there were: reading only 1 and 3
      // gives 3.
      InstrumentCount = static_cast<std::uint16_t>(i);
    }

    SampleCount = import.SampleCount;
    for (std::size_t s = 0; s < import.Samples.size(); ++s) {
      ITImportSample& from = import.Samples[s];
      if (!from.Read) continue;
      const TSampleHeader& h = from.Header;
      TSampleHeader& to = Samples[s];
      // Copied field by field, so header fields not named here keep their values from the reset.
      to.Length = h.Length;
      to.Rate = h.Rate;
      to.BytesPerSample = h.BytesPerSample;
      to.Channels = h.Channels;
      to.LoopType = h.LoopType;
      to.LoopStart = h.LoopStart;
      to.LoopEnd = h.LoopEnd;
      to.Volume = h.Volume;
      to.Panning = h.Panning;
      to.Frames = h.Frames;
      to.BytesPerFrame = h.BytesPerFrame;
      SampleNames[s] = from.Name;
      SampleBlock::Free(SampleData[s]);
      // The old block was freed just above; from here on the song owns the new one.
      SampleData[s] = from.Data.Release();
      // Without instrument mode every sample with data is played by an instrument of its own.
      if (!import.InstrumentMode && from.Header.Length > 0 && s + 1 <= kInstrumentSlots) {
        // Pool sample s goes to instrument s + 1. The last of 256 samples would need instrument
        // 256 and gets none.
        const int i = static_cast<int>(s + 1);
        InstrumentNames[i] = from.Name;
        Instruments[i].SampleCount = 1;
        InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(s);
        InstrumentUsed[i] = true;
        InstrumentCount = std::max<std::uint16_t>(InstrumentCount, static_cast<std::uint16_t>(i));
      }
    }
    // Covers the whole pool, since a key may name a sample that the file does not contain.
    for (int s = 0; s < kPoolSamples; ++s) Samples[s].BaseNote = import.BaseNotes[s];
  }
  ConvertMessageLineBreaks();
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  // Instrument 0 rebuilds the tables of all slots, which also replaces tables left from the
  // previous song.
  BuildEnvelopeTables(0, kBuildBothEnvelopes);
  for (std::uint8_t i : filtered) Engine().UpdateInstrumentFilter(i);

  LoadedModuleFacts.Patterns = import.PatternCount;
  // Without instrument mode the facts report 0, although instruments were made for the samples
  // above.
  LoadedModuleFacts.Instruments = import.InstrumentMode ? import.InstrumentCount : 0;
  LoadedModuleFacts.Samples = import.SampleCount;
}

bool ImportITModule(const std::filesystem::path& file) {
  // The display is refreshed last, when the song is complete.
  return ImportStagedModule<ITImport>(file, BuildITImport, [](ITImport& import) {
    ApplyITImport(import);
    RefreshModuleDisplay();
  });
}

}  // namespace sorv
