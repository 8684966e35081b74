/*
 * Turns the song held in the global tables into a "VQ20" module image and back. Saving recounts
 * what is in use, then writes a fixed header, a length-prefixed area of tagged chunks and an
 * untagged body; the finished image goes to disk in one step. Loading walks the same three parts
 * in the same order, and LoadState carries what the header and chunks decide (version, flags,
 * effect map, plug-in slot count, track list) into the body. The body has no section marks, so its
 * reader and writer must keep the same order of fields. Tempo values must be set before the chunks
 * and body, since older files are rescaled by them.
 */
#include "tracker/song/formats/vq2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/module_import.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_pictures.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/pattern_packing.h"
#include "tracker/song/sample_conversions.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "VQ20";
constexpr std::string_view kTrackerName = "Sorvinaxel 2.5";
// The reader only tests the stored number for zero and then reads fixed fields, so this value
// switches the drum block on but does not bound it.
constexpr std::uint16_t kDrumBlockBytes = 274;
// Pictures of this many bytes or more are left out when a module is saved; the reader does not
// apply the limit.
constexpr std::size_t kPictureLimit = 419468;
constexpr std::size_t kNameChunkLimit = 4096;
constexpr std::size_t kPackedPatternLimit = 65536;
constexpr std::size_t kSlotRecordBytes = 128;
constexpr std::size_t kLinkedPathLimit = 260;
constexpr std::size_t kInstrumentFixedBytes = 108;
constexpr std::size_t kOldInstrumentFixedBytes = 106;
// The two lengths differ by the synth block: 396 + 32 = 428. From version 514 on the reader only
// checks whether anything follows the fixed part, and takes the real layout from the envelope mask
// and KindFlags.
constexpr std::uint32_t kInstrumentLength = 396;
constexpr std::uint32_t kInstrumentWithSynthLength = 428;
constexpr std::size_t kSynthBlockBytes = sizeof(TInstrument) - kInstrumentSynthOffset;  // 32
constexpr std::uint32_t kTrackEffectChanged = 256;
// These two are used as slots in TrackEffectParams, not as effect ids. Their first parameter is
// the length that files below version 517 hold in samples.
constexpr std::uint32_t kDelayEffect = 1;
constexpr std::uint32_t kStereoDelayEffect = 2;
// Files without effect ids numbered the effect whose id is 258 as 7.
constexpr std::uint32_t kOldSevenEffectId = 0x102;

// Header flags.
constexpr std::uint32_t kFlagPacked = 1u << 0;
constexpr std::uint32_t kFlagAutomation = 1u << 1;
// The drum and master automation flags are looked at only when kFlagAutomation is set as well.
constexpr std::uint32_t kFlagDrumAutomation = 1u << 3;
constexpr std::uint32_t kFlagMasterAutomation = 1u << 4;
// The four "extra" flags are never set by the writer. When a file has one, a length-prefixed area
// follows each pattern, drum pattern, instrument or sample header, and the reader steps over it.
constexpr std::uint32_t kFlagPatternExtra = 1u << 5;
constexpr std::uint32_t kFlagDrumPatternExtra = 1u << 6;
constexpr std::uint32_t kFlagInstrumentExtra = 1u << 7;
constexpr std::uint32_t kFlagSampleExtra = 1u << 8;

// Sample flags that decide what the body stores of a sample's data.
constexpr std::uint8_t kSampleNoData = 1u << 0;

// Version steps of the reader.
constexpr std::uint16_t kV106ByteInstruments = 513;
// These steps name the first version with the newer layout and are tested with "<" or ">=". A file
// of version 513 has the two-envelope block; one of version 514 has the envelope mask.
constexpr std::uint16_t kVOldEnvelopes = 514;
constexpr std::uint16_t kVShortAutomation = 515;
constexpr std::uint16_t kVTickPositions = 516;
constexpr std::uint16_t kVDelayInSamples = 517;
constexpr std::uint16_t kVUntrustedInstruments = 519;
constexpr std::uint16_t kVOldDrumOutputs = 576;
constexpr std::uint16_t kVParameterMaps = 592;
constexpr std::uint16_t kVMidiChannelInBlock = 593;

// The tracks whose settings the file stores: 0..t-1, then the drum tracks while drums are on.
std::vector<int> TrackList(int tracks, bool drums) {
  // Both directions walk this list, so its order is the order in the file. Drum tracks keep their
  // own fixed numbers, which need not follow on from the song's last track.
  std::vector<int> list;
  for (int t = 0; t < tracks; ++t) list.push_back(t);
  if (drums)
    for (int t = kFirstDrumTrack; t < kFirstDrumTrack + kDrumTracks; ++t) list.push_back(t);
  return list;
}

// The lowest slot with the id wins; -1 means that this host has no such effect, and callers must
// handle it before using the result as an index.
int FindEffectIndex(std::uint32_t id) {
  TrackEffectHost& effects = GetTrackEffectHost();
  for (int i = 0; i < kTrackEffectSlots; ++i)
    if (effects.EffectId(i) == id) return i;
  return -1;
}

// A sample without length still counts when its data lives elsewhere or is absent by flag and it
// has a file name, so a link whose file was not found is kept when the song is saved again.
bool SamplePresent(int s) {
  const TSampleHeader& h = Samples[s];
  return h.Length > 0 || ((h.Flags & (kSampleNoData | kSampleOnDisk)) != 0 && !SampleFileNames[s].Empty());
}

// The two flags give three cases: neither set means the data is in the body, only kSampleOnDisk
// means a path is in the body, and with kSampleNoData set the body holds nothing for the sample.
bool IsLinked(const TSampleHeader& h) {
  return (h.Flags & (kSampleNoData | kSampleOnDisk)) == kSampleOnDisk;
}
bool HasInlineData(const TSampleHeader& h) {
  return (h.Flags & (kSampleNoData | kSampleOnDisk)) == 0;
}

// There is no bounds check. A caller that passes an offset must pass a count too, because the
// default count is the whole record and would run past its end.
template <typename T>
std::span<std::uint8_t> BytesOf(T& record, std::size_t offset = 0, std::size_t count = sizeof(T)) {
  return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&record) + offset, count);
}
// Records go to the file as they lie in memory, so moving or resizing a member of such a struct
// changes the file format.
template <typename T>
std::span<const std::uint8_t> ConstBytesOf(const T& record, std::size_t offset = 0,
                                           std::size_t count = sizeof(T)) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&record) + offset, count);
}

// Zero-terminated names, each cut to `width`; padded to an even total.
void WriteNameList(ByteWriter& out, const std::vector<std::string_view>& names) {
  std::size_t total = 0;
  for (std::string_view name : names) {
    out.Bytes(name);
    out.U8(0);
    total += name.size() + 1;
  }
  // The names "A" and "" take 2 + 1 = 3 bytes, so one zero is added. SplitNames returns that zero
  // as one more empty name, which its callers drop by counting.
  if (total % 2 != 0) out.U8(0);
}

// The zero-terminated texts of a chunk, in order; the last may end with the chunk.
std::vector<std::string_view> SplitNames(std::span<const std::uint8_t> data) {
  // The views point into `data` and are valid only as long as those bytes are.
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i == data.size() || data[i] == 0) {
      // A zero as the last byte closes the last name and does not start another: "ab\0" gives one
      // name, while "ab\0c" gives "ab" and "c".
      if (i < data.size() || start < data.size())
        names.emplace_back(reinterpret_cast<const char*>(data.data()) + start, i - start);
      start = i + 1;
    }
  }
  return names;
}

// The file holds backslashes and FromStoredPath turns them into forward slashes, which
// std::filesystem accepts on Windows and POSIX alike. A backslash inside a POSIX file name
// therefore comes back as a separator.
std::string ToStoredPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

fs::path FromStoredPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return fs::path(path);
}

// A stored path that names a drive or starts at a root stays as it is; others count from the module folder.
bool IsAbsoluteStoredPath(std::string_view path) {
  // "C:kick.wav" counts as absolute because only the colon in second place is tested;
  // "kits\kick.wav" does not, and is joined to the module's folder.
  return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

// A plug-in is named by its library's file name; whatever folder a file puts in front is not used.
std::string BareFileName(std::string_view name) {
  // Both slash kinds are cut on whatever platform reads the file: "C:\fx\echo.dll" gives
  // "echo.dll". A name that ends in a slash, "." and ".." give an empty result, which makes
  // RestorePlugins pass the slot over.
  const std::size_t slash = name.find_last_of("/\\");
  std::string bare(slash == std::string_view::npos ? name : name.substr(slash + 1));
  if (bare == "." || bare == "..") bare.clear();
  return bare;
}

// ---- Writing ------------------------------------------------------------------------------------------

// Whether a pattern has something that saving it keeps: a cell of the song's tracks that is not empty, or
// an automation envelope.
bool PatternHoldsData(int p) {
  if (const std::uint8_t* data = PatternData[p]) {
    const int rows = std::clamp<int>(PatternRows[p], 0, kMaxRows);
    // Rows lie kRowBytes apart in the buffer, but only the first TrackCount cells of each are
    // looked at. Notes left in tracks beyond the song's count do not keep a pattern alive.
    const std::size_t row_bytes = std::size_t{TrackCount} * kCellBytes;
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = data + r * kRowBytes;
      if (std::any_of(row, row + row_bytes, [](std::uint8_t b) { return b != 0; })) return true;
    }
  }
  return std::any_of(
      std::begin(AutomationTable[p]), std::end(AutomationTable[p]),
      [](const TAutomationTarget& t) { return t.Envelopes != nullptr && (t.Mask & 0xFFFFu) != 0; });
}

void RecomputeCounts() {
  // The patterns that the order list names, and also those that hold data without being in it yet, which
  // would otherwise be lost.
  int highest = *std::max_element(OrderList.begin(), OrderList.end());
  // The scan stops at the first hit from the top, so gaps are kept: with 3 as the highest number
  // in the order list and data in pattern 9, the count becomes 10 and patterns 4 to 8 are written
  // too. The whole order list counts, including entries past SongLength.
  for (int p = kPatternSlots - 1; p > highest; --p)
    if (PatternHoldsData(p)) {
      highest = p;
      break;
    }
  PatternCount = static_cast<std::uint16_t>(highest + 1);
  // Here an allocated buffer is enough, whatever it contains; the count is the highest allocated
  // number plus one.
  DrumPatternCount = 0;
  for (int p = kPatternSlots - 1; p >= 0; --p)
    if (DrumPatternData[p] != nullptr) {
      DrumPatternCount = static_cast<std::uint16_t>(p + 1);
      break;
    }
  // Instruments are numbered from 1, so the highest used number is itself the count, without the
  // plus one that patterns and samples need.
  InstrumentCount = 0;
  for (int i = kInstrumentSlots; i >= 1; --i)
    if (InstrumentUsed[i]) {
      InstrumentCount = static_cast<std::uint16_t>(i);
      break;
    }
  SampleCount = 0;
  for (int s = kPoolSamples - 1; s >= 0; --s)
    if (SamplePresent(s)) {
      SampleCount = static_cast<std::uint16_t>(s + 1);
      break;
    }
}

// ReadTrackSettings must take the same fields in the same order. The chosen effect is stored by
// its id rather than its slot, so the file still fits a host that lists the effects in another
// order.
void WriteTrackSettings(ByteWriter& out, int track) {
  TrackEffectHost& effects = GetTrackEffectHost();
  const TTrackSettings& settings = Tracks[track];
  out.U16LE(settings.Volume);
  out.U8(TrackEffectOn[track] ? 1 : 0);
  out.U8(settings.Output);
  out.U16LE(static_cast<std::uint16_t>(effects.EffectId(settings.EffectIndex % kTrackEffectSlots)));
  // The parameters of all effect slots are stored, not just those of the chosen one. Which effect
  // a block belongs to follows from its position in the TFXM list.
  for (int e = 0; e < kTrackEffectSlots; ++e)
    for (int k = 0; k < kTrackEffectParamCount; ++k) out.U16LE(TrackEffectParams[track][e][k]);
}

// Starts a chunk; returns the position of its size field.
std::size_t BeginChunk(ByteWriter& out, std::string_view id) {
  // Ids shorter than four bytes are filled up with zeros. The returned position must go to
  // EndChunk, which fills in the size once the contents are known.
  std::array<std::uint8_t, 4> raw{};
  std::memcpy(raw.data(), id.data(), std::min<std::size_t>(id.size(), 4));
  out.Bytes(raw);
  const std::size_t at = out.Position();
  out.U32LE(0);
  return at;
}

void EndChunk(ByteWriter& out, std::size_t size_at, std::uint64_t& total) {
  // The size leaves out the 8-byte chunk head. With the size field at 100 and 16 bytes of
  // contents, the position is 120 and the size 120 - 100 - 4 = 16, while `total` grows by 24.
  const std::size_t size = out.Position() - size_at - 4;
  out.PatchU32LE(size_at, static_cast<std::uint32_t>(size));
  total += 8 + size;
}

// Returns how many plug-in slots the file describes, and WriteBody must write automation for just
// that many. When no slot has a record, the chunk is left out and the result is 0, so the body has
// no plug-in automation either.
int WritePlugins(ByteWriter& out, std::uint64_t& total) {
  PluginSlotHost& plugins = GetPluginSlotHost();
  const int count = std::clamp(plugins.PluginCount(), 0, kPluginSlots);
  std::vector<std::optional<PluginSlotRecord>> records;
  bool any = false;
  for (int slot = 0; slot < count; ++slot) {
    records.push_back(plugins.SavePluginSlot(slot));
    any = any || records.back().has_value();
  }
  if (!any) return 0;
  const std::size_t at = BeginChunk(out, "VST2");
  out.U32LE(static_cast<std::uint32_t>(count));
  for (int slot = 0; slot < count; ++slot) {
    const std::optional<PluginSlotRecord>& record = records[slot];
    if (!record) {
      // An empty slot still takes its 128 bytes and its parameter map, because the reader tells
      // slots apart only by their position.
      out.Zeros(kSlotRecordBytes);
    } else {
      out.Name(record->FileName, 64);
      out.Name(record->ProgramName, 28);
      out.U32LE(record->UniqueId);
      out.U32LE(record->Version);
      out.U32LE(record->ProgramNumber);
      out.U8(record->Chunk ? 0xFF : 0);
      out.U8(record->Output);
      out.I8(record->Pan);
      out.U8(record->SideChain);
      out.Zeros(16);
      // The unit depends on the kind: bytes for a chunk, a number of values for parameters. Ten
      // parameters are stored as 10 although 40 bytes follow, and RestorePlugins multiplies by 4
      // in that case. This field also completes the 128-byte record.
      out.U32LE(
          static_cast<std::uint32_t>(record->Chunk ? record->ChunkData.size() : record->Parameters.size()));
    }
    for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k) out.I32LE(AutomationParamMaps[slot][k]);
    if (!record) continue;
    if (record->Chunk)
      out.Bytes(record->ChunkData);
    else
      for (float v : record->Parameters) out.F32LE(v);
  }
  EndChunk(out, at, total);
  return count;
}

// Each EndChunk adds to `total`, which is patched into the leading length at the end. TFXM has to
// come before TRKS, because the reader sorts the track parameters through the map it builds from
// TFXM. `slot_count` is handed back for the body.
void WriteChunkArea(ByteWriter& out, const std::vector<int>& tracks, int& slot_count) {
  TrackEffectHost& effects = GetTrackEffectHost();
  const std::size_t length_at = out.Position();
  out.U32LE(0);
  std::uint64_t total = 0;

  std::size_t at = BeginChunk(out, "BPM+");
  // The header has room only for a whole number, so the exact value goes here. At 918.75 samples
  // per tick the header says 919, and this chunk restores 918.75.
  out.F64LE(ModuleSamplesPerTick);
  EndChunk(out, at, total);

  // Slot 0 is listed whatever its id; after it, the first id of 0 ends the list.
  int listed = 1;
  while (listed < kTrackEffectSlots && effects.EffectId(listed) != 0) ++listed;
  at = BeginChunk(out, "TFXM");
  out.U32LE(static_cast<std::uint32_t>(listed));
  for (int i = 0; i < listed; ++i) out.U32LE(effects.EffectId(i));
  EndChunk(out, at, total);

  at = BeginChunk(out, "TRKS");
  out.U16LE(effects.GlobalVolume());
  for (int t : tracks) WriteTrackSettings(out, t);
  EndChunk(out, at, total);

  at = BeginChunk(out, "TRKO");
  for (int t : tracks) out.U8(Tracks[t].SecondOutput);
  EndChunk(out, at, total);

  std::vector<std::string_view> names;
  for (int t : tracks) names.push_back(TrackNames[t].View());
  at = BeginChunk(out, "TRKL");
  WriteNameList(out, names);
  EndChunk(out, at, total);

  names.clear();
  for (int p = 0; p < PatternCount; ++p) names.push_back(PatternNames[p].View());
  at = BeginChunk(out, "PATN");
  WriteNameList(out, names);
  EndChunk(out, at, total);

  const std::size_t message_length = strnlen(ModuleMessage.data(), ModuleMessage.size() - 1);
  if (message_length > 0) {
    at = BeginChunk(out, std::string_view("MSG\0", 4));
    out.U8(ShowMessage ? 1 : 0);
    out.Bytes(std::string_view(ModuleMessage.data(), message_length));
    out.U8(0);
    // The contents are the flag byte, the text and its closing zero, hence the length plus 2. A
    // 5-character message takes 7 bytes and gets one more zero.
    if ((message_length + 2) % 2 != 0) out.U8(0);
    EndChunk(out, at, total);
  }

  const bool any_picture = std::any_of(ModulePictures.begin(), ModulePictures.end(),
                                       [](const TModulePicture& p) { return p.Width > 0; });
  if (any_picture) {
    at = BeginChunk(out, "PICT");
    // The mask is patched in last because a slot can still be skipped in the loop. A set bit i
    // promises a size and data for slot i, and the reader relies on the ascending order of the
    // bits.
    const std::size_t mask_at = out.Position();
    out.U32LE(0);
    std::uint32_t mask = 0;
    for (int i = 0; i < kModulePictureSlots; ++i) {
      const TModulePicture& picture = ModulePictures[i];
      if (picture.Width <= 0 || picture.Jpeg.empty() || picture.Jpeg.size() >= kPictureLimit) continue;
      out.U32LE(static_cast<std::uint32_t>(picture.Jpeg.size()));
      out.Bytes(picture.Jpeg);
      mask |= 1u << i;
    }
    out.PatchU32LE(mask_at, mask);
    EndChunk(out, at, total);
  }

  at = BeginChunk(out, std::string_view("SUM\0", 4));
  out.Bytes(std::span<const std::uint8_t>(ModuleSummary.Include));
  std::size_t summary_total = sizeof(ModuleSummary.Include);
  for (const ShortString<255>* text :
       {&ModuleSummary.Artist, &ModuleSummary.Copyright, &ModuleSummary.Comments, &ModuleSummary.Genre}) {
    out.Bytes(text->View());
    out.U8(0);
    summary_total += text->View().size() + 1;
  }
  if (summary_total % 2 != 0) out.U8(0);
  EndChunk(out, at, total);

  at = BeginChunk(out, "TMAP");
  out.Bytes(GrooveTable);
  EndChunk(out, at, total);

  at = BeginChunk(out, "MIDI");
  // The leading zero fills the place of instrument 0, so that instrument i's channel lies at byte
  // i. The second table is led the same way, and the reader looks for the program at 256 + i.
  out.U8(0);
  for (int i = 1; i <= kInstrumentSlots; ++i) out.U8(Instruments[i].MidiChannel);
  out.U8(0);
  for (int i = 1; i <= kInstrumentSlots; ++i) out.U8(Instruments[i].MidiProgram);
  EndChunk(out, at, total);

  at = BeginChunk(out, "TREQ");
  for (int t : tracks) out.Record(TrackEQ[t]);
  EndChunk(out, at, total);

  slot_count = WritePlugins(out, total);
  out.PatchU32LE(length_at, static_cast<std::uint32_t>(total));
}

// The mask and id are written even when there is no envelope, since the reader expects both for
// each target. Envelopes follow in ascending bit order: a mask of 5 is followed by envelopes 0 and
// 2. Plug-in targets have no track effect and store an id of 0.
void WriteAutomationTarget(ByteWriter& out, int pattern, int target) {
  const TAutomationTarget& entry = AutomationTable[pattern][target];
  const std::uint32_t mask = entry.Envelopes != nullptr ? entry.Mask & 0xFFFFu : 0;
  out.U32LE(mask);
  out.U32LE(target <= kMasterTrack
                ? GetTrackEffectHost().EffectId(AutomationEffectIndex[pattern][target] % kTrackEffectSlots)
                : 0);
  for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k)
    if (mask & (1u << k)) out.Record((*entry.Envelopes)[k]);
}

std::string LinkedPath(int s, const fs::path& module_folder) {
  const fs::path file = fs::path(std::string(SampleFileNames[s].View()));
  // An empty result means that no relative path can be formed, for instance with another drive,
  // and the sample's own folder is then stored as it is.
  fs::path relative = file.parent_path().lexically_relative(module_folder);
  if (file.parent_path().empty() || relative.empty()) relative = file.parent_path();
  std::string path = ToStoredPath(relative.string());
  // A sample next to the module gives "." and is stored as its bare file name. For a module in
  // /songs, /songs/kit/kick.wav becomes "kit\kick.wav".
  if (path == ".") path.clear();
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + file.filename().string();
}

// The order of the sections and the length of each loop must match ReadBody, which steers only by
// the header's counts and flags and by `slot_count`. A section added or moved here makes
// everything after it unreadable unless the reader changes with it.
void WriteBody(ByteWriter& out, const std::vector<int>& tracks, int slot_count,
               const fs::path& module_folder) {
  const int t = TrackCount;
  for (int p = 0; p < PatternCount; ++p) {
    out.U16LE(PatternRows[p]);
    const int rows = std::clamp<int>(PatternRows[p], 0, kMaxRows);
    if (PatternData[p] == nullptr) {
      out.U32LE(0);
    } else if (PackedPatterns) {
      const std::vector<std::uint8_t> packed = PackPattern(static_cast<std::uint8_t>(p));
      out.U32LE(static_cast<std::uint32_t>(packed.size()));
      out.Bytes(packed);
      // The pad byte is not part of the stored size; the reader works out from an odd size that it
      // has to skip one more.
      if (packed.size() % 2 != 0) out.U8(0);
    } else {
      // Unused tracks are dropped from each row, so the file is denser than the buffer. With
      // 7-byte cells, 64 rows of 4 tracks take 64 * 4 * 7 = 1792 bytes.
      out.U32LE(static_cast<std::uint32_t>(rows * t * kCellBytes));
      for (int r = 0; r < rows; ++r)
        out.Bytes(std::span<const std::uint8_t>(PatternData[p] + r * kRowBytes, t * kCellBytes));
    }
  }
  if (DrumsOn)
    for (int p = 0; p < DrumPatternCount; ++p) {
      out.U16LE(DrumPatternRows[p]);
      const std::size_t bytes = std::min<std::size_t>(DrumPatternRows[p], kMaxRows) * kDrumRowBytes;
      if (DrumPatternData[p] != nullptr)
        out.Bytes(std::span<const std::uint8_t>(DrumPatternData[p], bytes));
      else
        out.Zeros(bytes);
    }

  // For each pattern the targets go tracks, drum tracks, master, plug-in slots. The drum part is
  // present exactly when DrumsOn is set, which is also when BuildVQ2Module sets its flag.
  for (int p = 0; p < PatternCount; ++p) {
    for (int g : tracks) WriteAutomationTarget(out, p, g);
    WriteAutomationTarget(out, p, kMasterTrack);
    for (int g = 0; g < slot_count; ++g) WriteAutomationTarget(out, p, kFirstPluginTarget + g);
  }

  // Unused slots are written too, as a name and a length of 0, because the reader runs over the
  // full slot range and not over InstrumentCount.
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    out.Name(InstrumentNames[i].View(), 32);
    if (!InstrumentUsed[i]) {
      out.U32LE(0);
      continue;
    }
    const TInstrument& instrument = Instruments[i];
    const bool synth = instrument.KindFlags != 0;
    out.U32LE(synth ? kInstrumentWithSynthLength : kInstrumentLength);
    out.Bytes(ConstBytesOf(instrument, 0, kInstrumentFixedBytes));
    out.U32LE(0xF);
    for (const TEnvelope& envelope : InstrumentEnvelopes[i]) out.Record(envelope);
    if (synth) out.Bytes(ConstBytesOf(instrument, kInstrumentSynthOffset, kSynthBlockBytes));
  }

  for (int s = 0; s < kPoolSamples; ++s) {
    out.Name(SampleNames[s].View(), 32);
    if (!SamplePresent(s)) {
      out.U32LE(0);
      continue;
    }
    // The stored length lets the header grow: a reader that knows fewer bytes skips the rest, and
    // one that knows more leaves its extra fields at zero.
    out.U32LE(kStoredSampleHeaderBytes);
    out.Bytes(ConstBytesOf(Samples[s], 0, kStoredSampleHeaderBytes));
  }

  for (int i = 1; i <= InstrumentCount; ++i) {
    // No count precedes these entries. The reader takes the number from the instrument's
    // SampleCount, which it has already read in the fixed part.
    if (!InstrumentUsed[i]) continue;
    const int count = std::min<int>(Instruments[i].SampleCount, kInstrumentSampleEntries);
    for (int k = 0; k < count; ++k) out.Record(InstrumentSamples[i][k]);
  }

  for (int s = 0; s < SampleCount; ++s) {
    const TSampleHeader& h = Samples[s];
    if (HasInlineData(h) && h.Length > 0) {
      if (SampleData[s] == nullptr) {
        // Length bytes are expected in the body for this sample, so zeros stand in for missing
        // data and keep the following samples in place.
        out.Zeros(h.Length);
        continue;
      }
      out.Bytes(PackSampleData(std::span<const std::uint8_t>(SampleData[s], h.Length), h.BytesPerSample,
                               h.Channels));
    } else if (IsLinked(h)) {
      std::string path = LinkedPath(s, module_folder);
      path += '\0';
      // The stored size covers the closing zero and the pad: "kick.wav" has 8 characters, 9 with
      // its zero, and is stored as 10 bytes.
      if (path.size() % 2 != 0) path += '\0';
      out.U32LE(static_cast<std::uint32_t>(path.size()));
      out.Zeros(12);
      out.Bytes(path);
    }
  }
}

// ---- Reading ------------------------------------------------------------------------------------------

struct LoadState {
  std::uint16_t version = 0;
  std::uint32_t flags = 0;
  // Maps the position of an effect in the file to its slot in this host. The value at position 5,
  // for example, tells where the sixth parameter block of each track belongs.
  std::array<std::uint8_t, kTrackEffectSlots> effect_map{};
  // Set by TFXM. If TRKS arrives while it is still false, the file has no effect ids and the map
  // is made from the old numbering.
  bool map_built = false;
  // Stays 0 when there is no VST2 chunk, and the body is then read without plug-in automation.
  int slot_count = 0;
  fs::path folder;
  std::vector<int> tracks;
};

void IdentityMap(LoadState& state) {
  for (int i = 0; i < kTrackEffectSlots; ++i) state.effect_map[i] = static_cast<std::uint8_t>(i);
}

bool SkipExtraChunkArea(ByteReader& in) {
  const std::uint32_t length = in.U32LE();
  return in.Skip(length) && in.Ok();
}

bool ReadTrackSettings(ByteReader& in, int track, const LoadState& state) {
  TrackEffectHost& effects = GetTrackEffectHost();
  TTrackSettings& settings = Tracks[track];
  settings.Volume = in.U16LE();
  TrackEffectOn[track] = in.U8() != 0;
  std::uint8_t output = in.U8();
  // Older files number the outputs from 32 on 32 places lower, so a stored 33 becomes 65; outputs
  // below 32 keep their number.
  if (state.version < kVOldDrumOutputs && output >= 32) output = static_cast<std::uint8_t>(output + 32);
  settings.Output = output;
  const std::uint16_t id = in.U16LE();
  const int found = FindEffectIndex(id);
  // An effect that this host does not have is replaced by the one in slot 0.
  settings.EffectIndex = static_cast<std::uint8_t>(found < 0 ? 0 : found);
  for (int e = 0; e < kTrackEffectSlots; ++e) {
    std::uint16_t params[kTrackEffectParamCount];
    for (std::uint16_t& v : params) v = in.U16LE();
    // Several unknown effects can share the last slot, in which case the last block read stays
    // there.
    std::memcpy(TrackEffectParams[track][state.effect_map[e]], params, sizeof params);
  }
  if (in.Failed()) return false;
  settings.EffectFlags = effects.EffectFlags(settings.EffectIndex);
  // The lengths change from samples to ticks: 8820 samples at 882 per tick become 10.
  // ModuleSamplesPerTick must already be set, and the result is clamped so that it fits its 16-bit
  // field.
  if (state.version < kVDelayInSamples) {
    for (std::uint32_t effect : {kDelayEffect, kStereoDelayEffect}) {
      std::uint16_t& length = TrackEffectParams[track][effect][0];
      length = static_cast<std::uint16_t>(std::clamp(std::lround(length / ModuleSamplesPerTick), 0L, 65535L));
    }
  }
  effects.SelectEffect(settings.EffectIndex, track);
  effects.RecallTrackEffectParams(track);
  effects.UpdateTrackEffect(track, kTrackEffectChanged);
  return true;
}

void ApplyTempo() {
  // With 6 ticks per line, 4 lines per beat and 882 samples per tick this gives 2646000 / 6 / 4 /
  // 882 = 125. None of the divisors may be 0: the header reader puts defaults in place of zeros,
  // and BPM+ is used only when positive.
  Tempo = static_cast<float>(2646000.0 / TicksPerLine / LinesPerBeat / ModuleSamplesPerTick);
}

bool ReadNames(ByteReader& chunk, std::size_t size, int first_count, const std::vector<int>& targets,
               bool tracks) {
  // From a chunk over the limit only the first 4095 bytes are read. The rest does no harm to later
  // chunks, because the caller has already cut this one out of the area.
  const std::size_t take = size > kNameChunkLimit ? kNameChunkLimit - 1 : size;
  const std::span<const std::uint8_t> data = chunk.View(take);
  if (chunk.Failed()) return false;
  const std::vector<std::string_view> names = SplitNames(data);
  const std::size_t count = tracks ? targets.size() : static_cast<std::size_t>(first_count);
  // Surplus names, such as the one made by a pad byte, are dropped; when there are too few, the
  // remaining tracks or patterns keep the names they had.
  for (std::size_t k = 0; k < count && k < names.size(); ++k) {
    if (tracks)
      TrackNames[targets[k]] = names[k];
    else
      PatternNames[k] = names[k];
  }
  return true;
}

bool RestorePlugins(ByteReader& chunk, LoadState& state) {
  ModuleFileHost& host = GetModuleFileHost();
  PluginSlotHost& plugins = GetPluginSlotHost();
  const std::uint32_t count = chunk.U32LE();
  // The slot number indexes AutomationParamMaps, so a larger count is refused before the loop
  // starts.
  if (chunk.Failed() || count > static_cast<std::uint32_t>(kPluginSlots)) return false;
  state.slot_count = static_cast<int>(count);
  host.RaiseProgressMaximum(20 * static_cast<int>(count));
  for (std::uint32_t slot = 0; slot < count; ++slot) {
    ByteReader record = chunk.Sub(kSlotRecordBytes);
    const std::string file_name = record.Name(64);
    const std::string program_name = record.Name(28);
    const std::uint32_t unique_id = record.U32LE();
    const std::uint32_t version = record.U32LE();
    const std::uint32_t program = record.U32LE();
    const bool has_chunk = record.U8() == 0xFF;
    const std::uint8_t output = record.U8();
    const std::int8_t pan = record.I8();
    const std::uint8_t side_chain = record.U8();
    record.Skip(16);
    const std::uint32_t data_size = record.U32LE();
    // The map follows the record of an empty slot as well, so it has to be read before such a slot
    // is passed over.
    if (state.version >= kVParameterMaps)
      for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k) AutomationParamMaps[slot][k] = chunk.I32LE();
    // The product is formed in 64 bits. A count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the size test below.
    const std::uint64_t data_bytes = has_chunk ? std::uint64_t{data_size} : std::uint64_t{data_size} * 4;
    if (record.Failed() || chunk.Failed() || data_bytes > chunk.Remaining()) return false;
    // The data is cut out before the slot can be skipped, so that the next record is found even if
    // this plug-in is not loaded.
    ByteReader data = chunk.Sub(static_cast<std::size_t>(data_bytes));
    if (BareFileName(file_name).empty() || unique_id == 0) continue;

    const int plugin = plugins.LoadPlugin(BareFileName(file_name), version, unique_id);
    // `plugin` is the host's number for the loaded plug-in and `slot` its place in the file; the
    // two must not be mixed up in the calls below. A library that loads but reports another id is
    // closed again and gets none of the stored settings.
    if (plugin >= 0 && plugins.UniqueId(plugin) == unique_id) {
      const bool log = host.DebugLogOn();
      const std::string trace = plugins.Identity(plugin) + " " + file_name;
      if (log) host.DebugLogLine(trace);
      plugins.SetPluginOutput(static_cast<int>(slot), output);
      plugins.SetSideChain(static_cast<int>(slot), side_chain);
      plugins.SetPan(static_cast<int>(slot), pan);
      if (log) host.DebugLogLine(trace);
      // The plug-in stays paused while its program and data are put in, and is released only after
      // the last of them.
      plugins.SetPaused(plugin, true);
      if (log) host.DebugLogLine(trace);
      plugins.SetProgramNr(plugin, program);
      plugins.SetProgramName(plugin, program_name);
      if (has_chunk) {
        plugins.SetChunk(plugin, data.Rest());
      } else {
        for (std::uint32_t k = 0; k < data_size; ++k)
          plugins.SetParameter(plugin, static_cast<int>(k), data.F32LE());
      }
      plugins.SetPaused(plugin, false);
    } else if (plugin >= 0) {
      plugins.ClosePlugin(plugin);
    }
    host.AdvanceProgress(20);
  }
  return true;
}

bool ReadChunkArea(ByteReader& in, LoadState& state) {
  const std::uint32_t length = in.U32LE();
  const std::size_t start = in.Position();
  // From here on the area has a reader of its own, so a bad chunk size cannot reach into the body.
  if (in.Failed() || length > in.Remaining()) return false;
  ByteReader area = in.Sub(length);
  TrackEffectHost& effects = GetTrackEffectHost();
  std::uint64_t total = 0;
  while (total < length) {
    // The fifth byte stays zero and ends the text, so an id stored as "MSG" and a zero compares
    // equal to "MSG".
    std::array<char, 5> raw{};
    for (int k = 0; k < 4; ++k) raw[k] = static_cast<char>(area.U8());
    const std::uint32_t size = area.U32LE();
    // Kept in 64 bits so that a huge size cannot wrap the sum and keep the loop going.
    total += 8 + std::uint64_t{size};
    if (area.Failed() || size > area.Remaining()) return false;
    ByteReader chunk = area.Sub(size);
    const std::string_view id(raw.data());
    if (id == "BPM+") {
      const double spt = chunk.F64LE();
      // An unusable value is ignored and the one from the header stays.
      if (std::isfinite(spt) && spt > 0) ModuleSamplesPerTick = spt;
      ApplyTempo();
    } else if (id == "TFXM") {
      const std::uint32_t n = chunk.U32LE();
      // Effects unknown to this host go to the last slot, so that their parameters do not
      // overwrite those of an effect that was found.
      state.effect_map.fill(kTrackEffectSlots - 1);
      state.effect_map[0] = 0;
      for (std::uint32_t i = 0; i < n && i < kTrackEffectSlots; ++i) {
        const int found = FindEffectIndex(chunk.U32LE());
        if (found >= 0) state.effect_map[i] = static_cast<std::uint8_t>(found);
      }
      state.map_built = true;
    } else if (id == "TRKS") {
      if (!state.map_built) {
        // Without ids the old positions are the slots, except for the effect with id 258, which
        // the file has at position 7. If this host has it in slot 9, block 7 goes to slot 9 and
        // block 9 to the last slot.
        IdentityMap(state);
        for (int v = 1; v < kTrackEffectSlots; ++v)
          if (effects.EffectId(v) == kOldSevenEffectId) {
            state.effect_map[v] = kTrackEffectSlots - 1;
            state.effect_map[7] = static_cast<std::uint8_t>(v);
            break;
          }
      }
      effects.SetGlobalVolume(chunk.U16LE());
      for (int t : state.tracks)
        if (!ReadTrackSettings(chunk, t, state)) return false;
      effects.UpdateTrackRouting();
    } else if (id == "TRKO") {
      for (int t : state.tracks) Tracks[t].SecondOutput = chunk.U8();
    } else if (id == "TRKL") {
      if (!ReadNames(chunk, size, 0, state.tracks, true)) return false;
    } else if (id == "PATN") {
      if (!ReadNames(chunk, size, PatternCount, state.tracks, false)) return false;
    } else if (id == "MSG") {
      ShowMessage = chunk.U8() != 0;
      const std::span<const std::uint8_t> text = chunk.Rest();
      // The last byte of the buffer is not written. ReadVQ2Image has cleared the message before,
      // so the text is closed by a zero even when it is cut.
      const std::size_t kept = std::min(text.size(), kModuleMessageBytes - 1);
      std::memcpy(ModuleMessage.data(), text.data(), kept);
    } else if (id == "PICT") {
      const std::uint32_t mask = chunk.U32LE();
      for (int i = 0; i < kModulePictureSlots && chunk.Ok(); ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const std::uint32_t bytes = chunk.U32LE();
        const std::span<const std::uint8_t> image = chunk.View(bytes);
        if (chunk.Ok()) DecodeModulePicture(image, ModulePictures[i]);
      }
    } else if (id == "SUM") {
      chunk.Bytes(std::span<std::uint8_t>(ModuleSummary.Include));
      const std::vector<std::string_view> texts = SplitNames(chunk.Rest());
      ShortString<255>* fields[] = {&ModuleSummary.Artist, &ModuleSummary.Copyright, &ModuleSummary.Comments,
                                    &ModuleSummary.Genre};
      for (std::size_t k = 0; k < 4 && k < texts.size(); ++k) *fields[k] = texts[k];
    } else if (id == "TMAP") {
      chunk.Bytes(GrooveTable);
    } else if (id == "MIDI") {
      const std::span<const std::uint8_t> table = chunk.View(512);
      if (chunk.Ok())
        for (int i = 1; i <= kInstrumentSlots; ++i) {
          // These values arrive before the instruments do. For files below version 593
          // ReadInstrument keeps the channel set here.
          Instruments[i].MidiChannel = table[i];
          Instruments[i].MidiProgram = table[256 + i];
        }
    } else if (id == "TREQ") {
      for (int t : state.tracks) chunk.Record(TrackEQ[t]);
    } else if (id == "VST2") {
      if (!RestorePlugins(chunk, state)) return false;
    }
    // A chunk with an unknown id is simply left unread: cutting it out has already moved `area` to
    // the next one.
    if (chunk.Failed()) return false;
  }
  GetPluginSlotHost().PluginsRestored();
  return in.Seek(start + length);
}

bool ReadAutomationTarget(ByteReader& in, int pattern, int target, const LoadState& state) {
  TAutomationTarget& entry = AutomationTable[pattern][target];
  std::uint32_t mask;
  std::uint32_t id;
  if (state.version >= kVShortAutomation) {
    mask = in.U32LE();
    id = in.U32LE();
  } else {
    mask = in.U16LE();
    id = in.U16LE();
  }
  // Only 16 envelopes exist; a file with more cannot be placed.
  if (in.Failed() || (mask >> kAutomationEnvelopesPerTarget) != 0) return false;
  entry.Mask = mask;
  // The master's id is read to keep the place in the file but is not used. An unknown id leaves
  // the track's effect index as it was.
  if (target < kMasterTrack) {
    const int found = FindEffectIndex(id);
    if (found >= 0) AutomationEffectIndex[pattern][target] = static_cast<std::uint8_t>(found);
  }
  if (mask == 0) return true;
  AutomationBlock block = AutomationBlock::Allocate();
  if (!block) return false;
  for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k) {
    if ((mask & (1u << k)) == 0) continue;
    TAutomationEnvelope& envelope = (*block.Get())[k];
    if (!in.Record(envelope)) return false;
    // The count is cut to the number of points the record can hold, so code that walks the points
    // by this count stays inside the array.
    envelope.PointCount = std::min<std::uint32_t>(envelope.PointCount, kAutomationPoints);
    if (state.version < kVTickPositions)
      for (TAutomationPoint& point : envelope.Points)
        point.Position =
            static_cast<std::uint16_t>(std::lround(static_cast<double>(point.Position) / TicksPerLine));
  }
  // The table's old block is freed only once the new one has been read completely. Release hands
  // ownership to the table; on an earlier return the table still holds its old block.
  AutomationBlock::Free(entry.Envelopes);
  entry.Envelopes = block.Release();
  return true;
}

void ClampEnvelope(TEnvelope& envelope) {
  envelope.PointCount = std::min<std::uint8_t>(envelope.PointCount, kEnvelopePoints);
}

bool ReadInstrument(ByteReader& in, int i, const LoadState& state) {
  InstrumentNames[i] = in.Name(32);
  std::uint32_t length = in.U32LE();
  InstrumentUsed[i] = false;
  TInstrument& instrument = Instruments[i];
  instrument.SampleCount = 0;
  // A stored length of 32 is taken to mean an instrument with the full set of blocks.
  if (length == 32) length = kInstrumentWithSynthLength;
  if (in.Failed()) return false;
  if (length > 0) {
    InstrumentUsed[i] = true;
    // The fixed bytes read next overwrite the channel, so the one from the MIDI chunk is set aside
    // and put back below for files whose block has no valid channel.
    const std::uint8_t midi_channel = instrument.MidiChannel;
    const std::size_t fixed =
        state.version < kV106ByteInstruments ? kOldInstrumentFixedBytes : kInstrumentFixedBytes;
    if (!in.Bytes(BytesOf(instrument, 0, fixed))) return false;
    // ReadBody later reads this many entries straight into a fixed array, so the limit has to be
    // checked here.
    if (instrument.SampleCount > kInstrumentSampleEntries) return false;
    // For a 396-byte instrument with a 108-byte fixed part 288 remain. In the newer layout only
    // "more than 0" matters; in the old one the number bounds the envelope reader.
    length = length > fixed ? static_cast<std::uint32_t>(length - fixed) : 0;
    if (length > 0) {
      std::array<TEnvelope, kEnvelopeKinds>& envelopes = InstrumentEnvelopes[i];
      if (state.version >= kVOldEnvelopes) {
        const std::uint32_t mask = in.U32LE();
        if (in.Failed() || (mask >> kEnvelopeKinds) != 0) return false;
        for (int k = 0; k < kEnvelopeKinds; ++k)
          if ((mask & (1u << k)) != 0 && !in.Record(envelopes[k])) return false;
        if (instrument.KindFlags != 0) {
          if (!in.Bytes(BytesOf(instrument, kInstrumentSynthOffset, kSynthBlockBytes))) return false;
          Engine().UpdateInstrumentFilter(static_cast<std::uint8_t>(i));
        }
      } else {
        // Two envelopes: both 8-byte headers, then both sets of 16 points.
        ByteReader old = in.Sub(length);
        constexpr std::size_t kHeader = offsetof(TEnvelope, Points);
        constexpr std::size_t kPoints = sizeof(TEnvelope) - kHeader;
        // The old order is header 0, header 1, points 0, points 1, so each record is filled in two
        // pieces, split at the offset of Points.
        old.Bytes(BytesOf(envelopes[0], 0, kHeader));
        old.Bytes(BytesOf(envelopes[1], 0, kHeader));
        old.Bytes(BytesOf(envelopes[0], kHeader, kPoints));
        old.Bytes(BytesOf(envelopes[1], kHeader, kPoints));
        if (instrument.KindFlags != 0) {
          old.Bytes(BytesOf(instrument, kInstrumentSynthOffset, kSynthBlockBytes));
          Engine().UpdateInstrumentFilter(static_cast<std::uint8_t>(i));
        }
        if (old.Failed()) return false;
      }
      for (TEnvelope& envelope : envelopes) ClampEnvelope(envelope);
    }
    if (state.version < kVMidiChannelInBlock) instrument.MidiChannel = midi_channel;
  }
  // The extra area follows unused instruments as well, hence its place outside the length test.
  if ((state.flags & kFlagInstrumentExtra) != 0 && !SkipExtraChunkArea(in)) return false;
  return in.Ok();
}

bool ReadSampleHeader(ByteReader& in, int s, const LoadState& state) {
  SampleNames[s] = in.Name(32);
  const std::uint32_t length = in.U32LE();
  TSampleHeader header{};
  // Bytes beyond the struct are skipped, and fields that a shorter header lacks keep the zeros
  // they were given.
  const std::size_t kept = std::min<std::size_t>(length, sizeof(TSampleHeader));
  in.Bytes(BytesOf(header, 0, kept));
  in.Skip(length - kept);
  if (in.Failed()) return false;
  // Both fields are worked out anew instead of taken from the file. Two channels of 2 bytes make 4
  // bytes per frame, so a Length of 1000 gives 250 frames; a frame size of 0 gives no frames
  // rather than a division by zero.
  header.BytesPerFrame = static_cast<std::uint16_t>(header.Channels * header.BytesPerSample);
  header.Frames = header.BytesPerFrame != 0 ? header.Length / header.BytesPerFrame : 0;
  // Data is only ever 8 or 16 bits, mono or stereo; other sizes cannot be decoded or played.
  if (HasInlineData(header) && header.Length > 0 &&
      (header.BytesPerSample < 1 || header.BytesPerSample > 2 || header.Channels < 1 || header.Channels > 2))
    return false;
  Samples[s] = header;
  if ((state.flags & kFlagSampleExtra) != 0 && !SkipExtraChunkArea(in)) return false;
  return true;
}

void FindLinkedSample(int s, const fs::path& module_folder) {
  ModuleFileHost& host = GetModuleFileHost();
  fs::path path = fs::path(std::string(SampleFileNames[s].View()));
  std::error_code ec;
  // Each round tries the path, then the same file name in the dialog's folder, and only then asks
  // the user. It ends when a file is found or the user gives up.
  while (!fs::is_regular_file(path, ec)) {
    const fs::path beside = host.OpenDialogFolder() / path.filename();
    if (!host.OpenDialogFolder().empty() && fs::is_regular_file(beside, ec)) {
      path = beside;
      break;
    }
    fs::path suggested = path;
    if (host.OpenDialogFolder().empty()) host.SetOpenDialogFolder(path.parent_path());
    // If the remembered folder is gone, the search starts in the module's folder and suggests just
    // the file name.
    if (!fs::is_directory(host.OpenDialogFolder(), ec)) {
      host.SetOpenDialogFolder(module_folder);
      suggested = path.filename();
    }
    const std::optional<fs::path> chosen =
        host.SearchLinkedSample(suggested, FormatText(TextKey::SearchingFormat, path.filename().string()));
    if (!chosen) break;
    path = *chosen;
    // Remembering the folder lets further missing samples from the same place be found without
    // another question.
    host.SetOpenDialogFolder(path.parent_path());
  }
  TSampleHeader& header = Samples[s];
  if (!fs::is_regular_file(path, ec)) {
    // The sample becomes empty, but its flags and file name stay, so it is still present for
    // SamplePresent and its link survives the next save.
    header.Length = 0;
    header.Frames = 0;
    return;
  }
  SampleFileNames[s] = path.string();
  // Loading the file can change the header in place. The module's own loop, volume, panning, base
  // note and flags are kept and win over what the file brings.
  const TSampleHeader kept = header;
  if (host.LoadLinkedSampleFile(path, s)) {
    header.LoopType = kept.LoopType;
    header.LoopStart = kept.LoopStart;
    header.LoopEnd = kept.LoopEnd;
    header.Flags = kept.Flags;
    header.BaseNote = kept.BaseNote;
    header.Volume = kept.Volume;
    header.Panning = kept.Panning;
  } else {
    header.Length = 0;
    header.Frames = 0;
  }
}

// Follows WriteBody step by step and stops at the first thing that does not fit. By then part of
// the song is already replaced, so a caller that gets false has to reset it.
bool ReadBody(ByteReader& in, LoadState& state) {
  ModuleFileHost& host = GetModuleFileHost();
  const int t = TrackCount;
  for (int p = 0; p < PatternCount; ++p) {
    const std::uint16_t rows = in.U16LE();
    const std::uint32_t size = in.U32LE();
    if (in.Failed() || rows < 1 || rows > kMaxRows) return false;
    PatternRows[p] = rows;
    // The buffer has the full pattern size whatever the row count, since rows sit at fixed
    // distances in it.
    PatternBuffer buffer = PatternBuffer::Allocate(kPatternBytes);
    if (!buffer) return false;
    const std::span<std::uint8_t> cells(buffer.Get(), kPatternBytes);
    if ((state.flags & kFlagPacked) != 0) {
      if (size > kPackedPatternLimit) return false;
      const std::span<const std::uint8_t> packed = in.View(size);
      if (size % 2 != 0) in.Skip(1);
      if (in.Failed() || !UnpackPatternCells(packed, rows, cells)) return false;
    } else if (size != 0) {
      for (int r = 0; r < rows; ++r)
        if (!in.Bytes(cells.subspan(static_cast<std::size_t>(r) * kRowBytes,
                                    static_cast<std::size_t>(t) * kCellBytes)))
          return false;
    }
    // The old buffer is freed only after the new cells have been read, so a failure above leaves
    // the table with a valid pointer.
    PatternBuffer::Free(PatternData[p]);
    PatternData[p] = buffer.Release();
    if ((state.flags & kFlagPatternExtra) != 0 && !SkipExtraChunkArea(in)) return false;
    host.StepProgress();
  }

  if (DrumsOn)
    for (int p = 0; p < DrumPatternCount; ++p) {
      std::uint16_t rows = in.U16LE();
      if (in.Failed() || rows > kMaxRows) return false;
      DrumPatternRows[p] = rows == 0 ? kDefaultRows : rows;
      if (rows == 0) rows = kMaxRows;
      PatternBuffer drum = PatternBuffer::Allocate(kDrumPatternBytes);
      if (!drum || !in.Bytes(std::span<std::uint8_t>(drum.Get(), std::size_t{rows} * kDrumRowBytes)))
        return false;
      PatternBuffer::Free(DrumPatternData[p]);
      DrumPatternData[p] = drum.Release();
      if ((state.flags & kFlagDrumPatternExtra) != 0 && !SkipExtraChunkArea(in)) return false;
      host.StepProgress();
    }

  if ((state.flags & kFlagAutomation) != 0)
    for (int p = 0; p < PatternCount; ++p) {
      for (int g = 0; g < t; ++g)
        if (!ReadAutomationTarget(in, p, g, state)) return false;
      if ((state.flags & kFlagDrumAutomation) != 0)
        for (int g = kFirstDrumTrack; g < kFirstDrumTrack + kDrumTracks; ++g)
          if (!ReadAutomationTarget(in, p, g, state)) return false;
      if ((state.flags & kFlagMasterAutomation) != 0 && !ReadAutomationTarget(in, p, kMasterTrack, state))
        return false;
      // Plug-in automation is in the body only from version 592 on, even if an older file has
      // plug-in slots.
      if (state.version >= kVParameterMaps)
        for (int g = 0; g < state.slot_count; ++g)
          if (!ReadAutomationTarget(in, p, kFirstPluginTarget + g, state)) return false;
    }

  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (!ReadInstrument(in, i, state)) return false;
    host.StepProgress();
  }
  for (int s = 0; s < kPoolSamples; ++s) {
    if (!ReadSampleHeader(in, s, state)) return false;
    host.StepProgress();
  }
  // Depends on the instrument loop above, which has set InstrumentUsed and SampleCount and checked
  // the latter against the array.
  for (int i = 1; i <= InstrumentCount; ++i) {
    if (!InstrumentUsed[i]) continue;
    const std::size_t count = Instruments[i].SampleCount;
    if (!in.Bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(InstrumentSamples[i].data()),
                                          count * sizeof(TInstrumentSample))))
      return false;
    host.StepProgress();
  }

  // Samples move the bar by 16 steps each, matching the 16 * SampleCount in the range set by
  // ReadVQ2Image.
  host.SetProgressStep(16);
  for (int s = 0; s < SampleCount; ++s) {
    TSampleHeader& h = Samples[s];
    if (HasInlineData(h) && h.Length > 0) {
      const std::span<const std::uint8_t> coded = in.View(h.Length);
      if (in.Failed()) return false;
      SampleBlock data = UnpackSampleData(coded, h.BytesPerSample, h.Channels);
      if (!data) return false;
      SampleBlock::Free(SampleData[s]);
      SampleData[s] = data.Release();
    } else if (IsLinked(h)) {
      const std::uint32_t path_size = in.U32LE();
      in.Skip(12);
      const std::span<const std::uint8_t> raw = in.View(path_size);
      if (in.Failed()) return false;
      // Paths longer than 260 bytes are cut for use, but `in` has already passed the whole stored
      // field, so the next sample is found. strnlen covers a path without a closing zero.
      const std::span<const std::uint8_t> kept =
          raw.first(std::min<std::size_t>(raw.size(), kLinkedPathLimit));
      const auto* chars = reinterpret_cast<const char*>(kept.data());
      const std::string stored(chars, strnlen(chars, kept.size()));
      fs::path full = FromStoredPath(stored);
      if (!IsAbsoluteStoredPath(stored)) full = state.folder / full;
      SampleFileNames[s] = full.lexically_normal().string();
      FindLinkedSample(s, state.folder);
    }
    host.StepProgress();
  }
  return true;
}

}  // namespace

// The result tells the caller what state the song is in. NotVQ2, Unreadable and DeclinedVersion
// are returned before ResetModule and leave it untouched; Damaged is returned only after the
// reset, with the song partly filled.
VQ2ReadResult ReadVQ2Image(std::span<const std::uint8_t> image, std::size_t start,
                           const fs::path& module_folder) {
  ModuleFileHost& host = GetModuleFileHost();
  ByteReader in(image);
  if (!in.Seek(start) || !in.MagicIs(kMagic) || in.Failed()) return VQ2ReadResult::NotVQ2;
  const std::uint32_t author = in.U32LE();
  LoadState state;
  state.version = in.U16LE();
  state.folder = module_folder;
  if (in.Failed()) return VQ2ReadResult::Unreadable;
  if (state.version > kVQ2Version && !Shell().AskYesNo(Text(TextKey::InvalidVersionQuestion)))
    return VQ2ReadResult::DeclinedVersion;

  ResetModule(kResetAll);
  AuthorId = author;
  FT2Mode = false;
  IdentityMap(state);

  // The tracker name that the writer puts here is not used.
  in.Skip(32);
  ModuleTitle = in.Name(64);
  SongLength = in.U16LE();
  RestartPosition = in.U16LE();
  PatternCount = in.U16LE();
  const std::uint16_t tracks = in.U16LE();
  const std::uint16_t samples_per_tick = in.U16LE();
  const std::uint8_t ticks = in.U8();
  const std::uint8_t lines = in.U8();
  state.flags = in.U32LE();
  InstrumentCount = in.U16LE();
  SampleCount = in.U16LE();
  in.Bytes(OrderList);
  const std::uint16_t drum_block = in.U16LE();
  if (drum_block != 0) {
    DrumsOn = true;
    DrumPatternCount = in.U16LE();
    for (std::uint16_t& sample : DrumSampleMap) sample = in.U16LE();
    in.Bytes(DrumOrderList);
  }
  // One test covers all the header reads above, and the limits guard the fixed tables that the
  // counts index from here on.
  if (in.Failed() || tracks < 1 || tracks > kMaxTracks || SongLength > kOrderSlots ||
      PatternCount > kPatternSlots || DrumPatternCount > kPatternSlots ||
      InstrumentCount > kInstrumentSlots || SampleCount > kPoolSamples)
    return VQ2ReadResult::Damaged;
  SetTrackCount(tracks);
  // Zeros in the header stand for defaults, which together give tempo 125. They must be in place
  // before ReadChunkArea, which divides by them.
  ModuleSamplesPerTick = samples_per_tick == 0 ? 882.0 : samples_per_tick;
  TicksPerLine = ticks == 0 ? 6 : ticks;
  LinesPerBeat = lines == 0 ? 4 : lines;
  ApplyTempo();
  PackedPatterns = (state.flags & kFlagPacked) != 0;
  state.tracks = TrackList(tracks, DrumsOn);

  ModuleMessage.fill(0);
  host.SetProgressRange(PatternCount + DrumPatternCount + InstrumentCount + 16 * SampleCount + 512, 1);
  if (!ReadChunkArea(in, state)) return VQ2ReadResult::Damaged;
  host.StepProgress();
  if (!ReadBody(in, state)) return VQ2ReadResult::Damaged;
  // The used marks of files below version 519 are not relied on and are worked out again, which
  // needs the patterns and names read by ReadBody.
  if (state.version < kVUntrustedInstruments) MarkUsedInstruments();
  LoadedModuleFacts.Patterns = PatternCount;
  LoadedModuleFacts.Instruments = InstrumentCount;
  LoadedModuleFacts.Samples = SampleCount;
  return VQ2ReadResult::Ok;
}

bool LoadVQ2Module(const fs::path& file) {
  ModuleFileHost& host = GetModuleFileHost();
  PlaybackSuspension suspension;
  GetPluginSlotHost().ClearMissingPlugins();
  host.SetStatusText(FormatText(TextKey::ReadingFormat, file.filename().string()));

  std::vector<std::uint8_t> image;
  if (!ReadModuleFile(file, image)) {
    host.RestoreStatusText();
    return false;
  }
  const VQ2ReadResult result =
      ReadVQ2Image(image, static_cast<std::size_t>(ModuleStartOffset), file.parent_path());
  if (result == VQ2ReadResult::NotVQ2 || result == VQ2ReadResult::DeclinedVersion) {
    if (result == VQ2ReadResult::NotVQ2) ShowFT2ImportError(ModuleImportError::InvalidFormat);
    host.RestoreStatusText();
    return false;
  }
  if (result == VQ2ReadResult::Unreadable) {
    ShowFT2ImportError(ModuleImportError::ReadError);
    host.RestoreStatusText();
    return false;
  }
  // The half-read song is cleared, but the code goes on instead of returning, so that the display,
  // progress bar and status text are brought up to date for the empty song.
  if (result == VQ2ReadResult::Damaged) {
    ShowFT2ImportError(ModuleImportError::ReadError);
    ResetModule(kResetAll);
  }
  RefreshModuleDisplay();
  host.SetOpenDialogFileName(file.string());
  host.ResetProgress();
  host.RestoreStatusText();
  GetPluginSlotHost().ShowMissingPluginsIfAny();
  return result == VQ2ReadResult::Ok;
}

std::vector<std::uint8_t> BuildVQ2Module(const fs::path& module_folder) {
  // Must come first: the header, the name lists and the body loops all use these counts. The
  // song's global counts change with it, so a save also updates them in memory.
  RecomputeCounts();
  const std::vector<int> tracks = TrackList(TrackCount, DrumsOn);
  ByteWriter out;
  out.Bytes(kMagic);
  out.U32LE(AuthorId);
  out.U16LE(kVQ2Version);
  out.Name(kTrackerName, 32);
  out.Name(ModuleTitle.View(), 64);
  out.U16LE(SongLength);
  out.U16LE(RestartPosition);
  out.U16LE(PatternCount);
  out.U16LE(TrackCount);
  out.U16LE(static_cast<std::uint16_t>(std::clamp(std::lround(ModuleSamplesPerTick), 0L, 65535L)));
  out.U8(static_cast<std::uint8_t>(TicksPerLine));
  out.U8(static_cast<std::uint8_t>(LinesPerBeat));
  std::uint32_t flags = kFlagAutomation | kFlagMasterAutomation;
  if (PackedPatterns) flags |= kFlagPacked;
  if (DrumsOn) flags |= kFlagDrumAutomation;
  out.U32LE(flags);
  out.U16LE(InstrumentCount);
  out.U16LE(SampleCount);
  out.Bytes(OrderList);
  out.U16LE(DrumsOn ? kDrumBlockBytes : 0);
  if (DrumsOn) {
    out.U16LE(DrumPatternCount);
    for (std::uint16_t sample : DrumSampleMap) out.U16LE(sample);
    out.Bytes(DrumOrderList);
  }
  int slot_count = 0;
  WriteChunkArea(out, tracks, slot_count);
  WriteBody(out, tracks, slot_count, module_folder);
  return out.Take();
}

bool SaveVQ2Module(const fs::path& file) {
  ModuleFileHost& host = GetModuleFileHost();
  // The native file holds the tables of module mode only; an FT2-mode song written here would come back as
  // garbage (5-byte cells read as 7-byte ones, its samples missing), so it is refused and nothing is written.
  if (FT2Mode) {
    host.ShowMessage(Text(TextKey::SaveErrorText), MessageIcon::Error, true);
    return false;
  }
  if (!QuietFileWork) host.SetStatusText(FormatText(TextKey::SavingAsFormat, file.filename().string()));
  const bool plugins = GetPluginSlotHost().PluginCount() > 0;
  // The plug-in test is made once and kept in `plugins`, so the suspend count is lowered exactly
  // when it was raised.
  if (plugins) IncSuspendCount();
  // A bare file name has no parent path; making it absolute first gives LinkedPath a real folder
  // to count from.
  const fs::path folder = fs::absolute(file).parent_path();
  const std::vector<std::uint8_t> image = BuildVQ2Module(folder);
  if (!QuietFileWork)
    host.SetProgressRange(PatternCount + DrumPatternCount + InstrumentCount + 16 * SampleCount + 511, 1);
  std::string error;
  const bool ok = CreateWithBackup(file, image, error);
  if (!ok) host.ShowMessage(error, MessageIcon::Error, true);
  if (plugins) DecSuspendCount();
  if (!QuietFileWork) {
    host.ResetProgress();
    host.RestoreStatusText();
  }
  return ok;
}

bool CreateWithBackup(const fs::path& file, std::span<const std::uint8_t> data, std::string& error) {
  std::error_code ec;
  // "song.vq2" is copied to "song.vq2.bak", replacing an earlier backup. If the copy fails, the
  // save stops here with the old file unchanged.
  if (Shell().OptionSwitch(kOptionCreateBackups) && fs::exists(file, ec)) {
    fs::path backup = file;
    backup += ".bak";
    // A copy, not a rename: the old file stays in place until the new one has been written whole.
    if (!fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec)) {
      error = ec.message();
      return false;
    }
  }
  return WriteFileReplacing(file, data, error);
}

void MarkUsedInstruments() {
  std::array<bool, 256> found{};
  for (int p = 0; p < std::min<int>(PatternCount, kPatternSlots); ++p) {
    if (PatternData[p] == nullptr) continue;
    // Empty cells mark entry 0, which the loop below leaves out because instruments start at 1.
    for (int r = 0; r < std::min<int>(PatternRows[p], kMaxRows); ++r)
      for (int t = 0; t < TrackCount; ++t) found[PatternCellAt(PatternData[p], r, t)->Instrument] = true;
  }
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (found[i]) {
      // An instrument that is played but not marked gets one sample entry; one that was marked
      // already keeps its own count. Without any note, only a name or the output flag keeps an
      // instrument in use.
      if (!InstrumentUsed[i]) {
        InstrumentUsed[i] = true;
        Instruments[i].SampleCount = 1;
      }
    } else {
      InstrumentUsed[i] =
          !InstrumentNames[i].Empty() || (Instruments[i].KindFlags & kInstrumentPlaysOutput) != 0;
    }
  }
}

}  // namespace sorv
