/*
 * Stands in for the hosts around the module files and builds, dumps and compares whole songs for
 * the tests. A ModuleFileFakes object installs itself as all three hosts for its lifetime, logs
 * many of the calls as text and keeps plug-ins in a vector whose index is the slot. BuildRichSong
 * fills the global song tables and gives the same fakes a matching set of plug-ins. A test can
 * take SongTables before and after a round trip and have FirstDifference name the first table that
 * changed. As the song and the hosts are global, only one such setup can be in use at a time.
 */
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "tracker/song/module_pictures.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"

namespace sorv::testing {

namespace fs = std::filesystem;

// The position in EffectIds is the effect index that tracks store. The hosts are single global
// pointers: a second object would take over from the first, and its destructor leaves them null
// instead of handing them back.
ModuleFileFakes::ModuleFileFakes() {
  EffectIds = {0x100, 0x200, 0x201, 0x300, 0x102, 0x400, 0x401, 0x402, 0x403};
  SetModuleFileHost(this);
  SetTrackEffectHost(this);
  SetPluginSlotHost(this);
}

ModuleFileFakes::~ModuleFileFakes() {
  SetModuleFileHost(nullptr);
  SetTrackEffectHost(nullptr);
  SetPluginSlotHost(nullptr);
}

// Matches the start of the logged text, so a name alone counts calls with any arguments. A cut-off
// number matches longer ones too: "SetPaused(1" also counts a call for plug-in 10.
int ModuleFileFakes::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& call : Calls)
    if (call.starts_with(prefix)) ++n;
  return n;
}

// The whole text has to be equal; the icon is not compared.
bool ModuleFileFakes::HasMessage(const std::string& text) const {
  for (const auto& [message, icon] : Messages)
    if (message == text) return true;
  return false;
}

// Kept twice: Messages has the icon for exact checks, Calls has the place of the message among the
// other calls.
void ModuleFileFakes::ShowMessage(std::string_view text, MessageIcon icon, bool owned) {
  Messages.emplace_back(std::string(text), icon);
  Record("ShowMessage(" + std::string(text) + (owned ? ",owned)" : ")"));
}
void ModuleFileFakes::SetStatusText(std::string_view text) {
  Record("SetStatusText(" + std::string(text) + ")");
}
void ModuleFileFakes::RestoreStatusText() {
  Record("RestoreStatusText");
}
void ModuleFileFakes::SetRestingStatusText(std::string_view text) {
  Record("SetRestingStatusText(" + std::string(text) + ")");
}
void ModuleFileFakes::ApplyModuleMode() {
  Record("ApplyModuleMode");
}
void ModuleFileFakes::RefreshAfterLoad() {
  Record("RefreshAfterLoad");
}
void ModuleFileFakes::MeasureOrderRange(int first, int last) {
  Record("MeasureOrderRange(" + std::to_string(first) + "," + std::to_string(last) + ")");
}
std::optional<fs::path> ModuleFileFakes::SearchLinkedSample(const fs::path& suggested,
                                                            std::string_view title) {
  // Only the file name is logged, because the folder differs from run to run.
  Record("SearchLinkedSample(" + suggested.filename().string() + "," + std::string(title) + ")");
  // Each search uses up one answer from the front. An empty list cancels, and so does an entry
  // without a value, which lets a test cancel one search and answer the next.
  if (SearchAnswers.empty()) return std::nullopt;
  std::optional<fs::path> answer = SearchAnswers.front();
  SearchAnswers.erase(SearchAnswers.begin());
  return answer;
}
void ModuleFileFakes::IndexModuleNow(const fs::path& file) {
  Record("IndexModuleNow(" + file.filename().string() + ")");
}
void ModuleFileFakes::ShowModulePictures() {
  Record("ShowModulePictures");
}
void ModuleFileFakes::ShowModuleProperties(bool general_page) {
  Record(std::string("ShowModuleProperties(") + (general_page ? "general" : "message") + ")");
}
// Always succeeds and never opens the file. It fills in the header but makes no data block, and
// leaves volume, panning, loop start and flags as they were. The sample index is used unchecked.
bool ModuleFileFakes::LoadLinkedSampleFile(const fs::path& file, int sample) {
  LoadedSampleFiles.push_back(file);
  // A sample file gives the data, its length, rate and format, and may bring a loop and base note of its own.
  TSampleHeader& h = Samples[sample];
  // No loop and base note 60 differ from the loop type 2 and note 1 that BuildRichSong gives
  // sample 5, so a comparison shows whether the stored settings were put back after the file was
  // read.
  h.LoopType = 0;
  h.LoopEnd = 0;
  h.Length = LinkedSampleLength;
  h.Rate = LinkedSampleRate;
  h.BytesPerSample = 1;
  h.Channels = 1;
  h.BytesPerFrame = 1;
  h.Frames = LinkedSampleLength;
  h.BaseNote = 60;
  return true;
}

// Any index outside the list gives 0, which ends the list for the caller. With the nine default
// ids, index 8 gives 0x403 and index 9 gives 0.
std::uint32_t ModuleFileFakes::EffectId(int index) {
  return index >= 0 && index < static_cast<int>(EffectIds.size()) ? EffectIds[index] : 0;
}
void ModuleFileFakes::SelectEffect(int index, int track) {
  Record("SelectEffect(" + std::to_string(index) + "," + std::to_string(track) + ")");
}
void ModuleFileFakes::UpdateTrackRouting() {
  Record("UpdateTrackRouting");
}

// A slot with unique id 0 counts as empty, just like a slot number out of range.
std::optional<PluginSlotRecord> ModuleFileFakes::SavePluginSlot(int slot) {
  if (slot < 0 || slot >= static_cast<int>(Plugins.size()) || Plugins[slot].State.UniqueId == 0)
    return std::nullopt;
  return Plugins[slot].State;
}

// Never fails: the plug-in is appended and its index returned as the slot. A name not in Installed
// gives a placeholder with the asked id and an entry in Missing. WrongIds is looked up only for
// installed names.
int ModuleFileFakes::LoadPlugin(std::string_view file_name, std::uint32_t version, std::uint32_t unique_id) {
  Record("LoadPlugin(" + std::string(file_name) + ")");
  FakePlugin plugin;
  plugin.State.FileName = std::string(file_name);
  plugin.State.Version = version;
  plugin.State.UniqueId = unique_id;
  if (Installed.count(std::string(file_name)) == 0) {
    // The placeholder keeps the place and the settings of a plug-in that is not installed.
    plugin.Dummy = true;
    Missing.emplace_back(file_name);
  } else if (auto wrong = WrongIds.find(std::string(file_name)); wrong != WrongIds.end()) {
    // The caller asked for one id and now finds another through UniqueId, which is how a test
    // plays a library that was replaced by a different one.
    plugin.State.UniqueId = wrong->second;
  }
  // Taken before push_back, when the size is still the index that the new entry will get.
  plugin.Slot = static_cast<int>(Plugins.size());
  Plugins.push_back(plugin);
  return plugin.Slot;
}

std::uint32_t ModuleFileFakes::UniqueId(int plugin) {
  return Plugins.at(plugin).State.UniqueId;
}
void ModuleFileFakes::ClosePlugin(int plugin) {
  Record("ClosePlugin(" + std::to_string(plugin) + ")");
  // Only the last entry is removed. Erasing one in the middle would move the later ones down, and
  // their slots would no longer equal their indexes; such a close is only logged.
  if (plugin == static_cast<int>(Plugins.size()) - 1) Plugins.pop_back();
}
// This and the setters below change the stored state, and at() throws for a slot that was never
// loaded. Apart from SetPaused they leave no entry in Calls, so tests check them through Plugins.
void ModuleFileFakes::SetPluginOutput(int slot, std::uint8_t output) {
  Plugins.at(slot).State.Output = output;
}
void ModuleFileFakes::SetSideChain(int slot, std::uint8_t source) {
  Plugins.at(slot).State.SideChain = source;
}
void ModuleFileFakes::SetPan(int slot, std::int8_t pan) {
  Plugins.at(slot).State.Pan = pan;
}
void ModuleFileFakes::SetPaused(int plugin, bool paused) {
  Record("SetPaused(" + std::to_string(plugin) + "," + (paused ? "1" : "0") + ")");
  Plugins.at(plugin).Paused = paused;
}
void ModuleFileFakes::SetProgramNr(int plugin, std::uint32_t program) {
  Plugins.at(plugin).State.ProgramNumber = program;
}
void ModuleFileFakes::SetProgramName(int plugin, std::string_view name) {
  Plugins.at(plugin).State.ProgramName = std::string(name);
}
void ModuleFileFakes::SetChunk(int plugin, std::span<const std::uint8_t> data) {
  Plugins.at(plugin).State.Chunk = true;
  // The span does not own its bytes, so they are copied for use after the call.
  Plugins.at(plugin).State.ChunkData.assign(data.begin(), data.end());
}
void ModuleFileFakes::SetParameter(int plugin, int index, float value) {
  std::vector<float>& params = Plugins.at(plugin).State.Parameters;
  // The list grows to the highest index seen, so parameters may arrive in any order; skipped ones
  // are 0 until they are set.
  if (static_cast<int>(params.size()) <= index) params.resize(static_cast<std::size_t>(index) + 1);
  params[static_cast<std::size_t>(index)] = value;
}
void ModuleFileFakes::PluginsRestored() {
  Record("PluginsRestored");
}
void ModuleFileFakes::ClearMissingPlugins() {
  Record("ClearMissingPlugins");
  Missing.clear();
  // The plug-ins go as well, so the next LoadPlugin starts again at slot 0.
  Plugins.clear();
}
void ModuleFileFakes::ShowMissingPluginsIfAny() {
  // Logged only when something is missing, so a test can take the absence of this call as proof
  // that every plug-in was found.
  if (!Missing.empty()) Record("ShowMissingPlugins(" + std::to_string(Missing.size()) + ")");
}

namespace {

// Copies the bytes of the object itself, which needs a trivially copyable type. Padding is
// included, and a pointer inside would be compared as an address, so blocks behind pointers go
// through RawBlock instead.
template <typename T>
std::vector<std::uint8_t> Raw(const T& value) {
  std::vector<std::uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &value, sizeof(T));
  return out;
}

std::vector<std::uint8_t> RawBlock(const std::uint8_t* data, std::size_t size) {
  // The marker keeps a missing block apart from a present one of size 0, which gives an empty
  // vector. The size is not looked at for null.
  if (data == nullptr) return {'n', 'i', 'l'};
  return std::vector<std::uint8_t>(data, data + size);
}

// Fills a pool sample with a repeatable header and data, both depending on the seed. The slot
// should hold no data yet, because its pointer is overwritten. The loop runs from 3 to the last
// frame, so more than four frames are needed.
void FillSample(int s, std::uint8_t bytes, std::uint8_t channels, std::uint32_t frames, std::uint32_t seed) {
  TSampleHeader& h = Samples[s];
  h.BytesPerSample = bytes;
  h.Channels = channels;
  h.BytesPerFrame = static_cast<std::uint16_t>(bytes * channels);
  h.Frames = frames;
  // Length is in bytes, Frames is not: 257 stereo frames of 16 bits have 4 bytes each and give
  // 1028.
  h.Length = frames * h.BytesPerFrame;
  h.Rate = 8000 + seed;
  h.LoopType = 1;
  h.LoopStart = 3;
  h.LoopEnd = frames - 1;
  h.Volume = 100 * 256;
  h.Panning = -20;
  h.BaseNote = 50;
  h.SamplesPerBeat = 1234;
  SampleBlock block = SampleBlock::Allocate(h.Length);
  std::mt19937 rng(seed);
  for (std::uint32_t k = 0; k < h.Length; ++k) block.Frames()[k] = static_cast<std::uint8_t>(rng());
  // Release hands the block over to the global table; otherwise it would be freed at the end of
  // this function.
  SampleData[s] = block.Release();
}

}  // namespace

// Resets the song first, then writes the tables directly instead of going through a loader. All
// random values come from fixed seeds, so two calls build the same song. The folder receives the
// linked sample file and has to last as long as the song is loaded from it.
void BuildRichSong(ModuleFileFakes& fakes, const fs::path& folder) {
  ResetModule(kResetAll);
  SetTrackCount(3);
  DrumsOn = true;
  ModuleTitle = "Rich song";
  AuthorId = 0xA1B2C3D4;
  TicksPerLine = 5;
  LinesPerBeat = 3;
  ModuleSamplesPerTick = 900.25;
  // Worked out from the other values so that all four agree: 2646000 / 5 / 3 / 900.25 is about
  // 195.95.
  Tempo = static_cast<float>(2646000.0 / TicksPerLine / LinesPerBeat / ModuleSamplesPerTick);
  SongLength = 3;
  RestartPosition = 1;
  OrderList[0] = 0;
  OrderList[1] = 2;
  OrderList[2] = 1;
  DrumOrderList[0] = 1;
  DrumOrderList[1] = 0;

  // Raw draws from a fixed seed give the same cells with every standard library. Each draw moves
  // the sequence on, so an extra one changes all cells after it.
  std::mt19937 rng(7);
  // Pattern 1 is short and uneven at 17 rows, so data beyond the end of a pattern matters too.
  const int rows[] = {64, 17, 256};
  for (int p = 0; p < 3; ++p) {
    // A pattern still present after the reset is reused, as overwriting its pointer would lose the
    // block.
    if (PatternData[p] == nullptr) PatternData[p] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[p] = static_cast<std::uint16_t>(rows[p]);
    for (int r = 0; r < rows[p]; ++r)
      for (int t = 0; t < 3; ++t) {
        // About a third of the cells stay untouched, which leaves gaps between the filled ones.
        if (rng() % 3 == 0) continue;
        TPatternCell* cell = PatternCellAt(PatternData[p], r, t);
        cell->Note = static_cast<std::uint8_t>(1 + rng() % 97);
        // Only instruments 1 and 3 appear, the two that are marked as used below.
        cell->Instrument = static_cast<std::uint8_t>(rng() % 2 == 0 ? 1 : 3);
        // Gives even values from 16 to 16 + 2 * 64 = 144; the other cells keep the volume they
        // had.
        if (rng() % 2) cell->Volume = static_cast<std::uint8_t>(16 + 2 * (rng() % 65));
        if (rng() % 4 == 0) cell->Command = static_cast<std::uint8_t>(rng());
        if (rng() % 4 == 0) cell->Param1 = static_cast<std::uint8_t>(rng());
        if (rng() % 5 == 0) cell->Param2 = static_cast<std::uint8_t>(rng());
      }
  }
  // A run of equal cells, so that the packing's repeats are exercised.
  for (int r = 0; r < 40; ++r) *PatternCellAt(PatternData[1], r % 17, 2) = TPatternCell{49, 1, 0, 0, 0, 0, 0};
  // This name has exactly 40 characters.
  PatternNames[1] = "Chorus with a rather long name of forty!";
  TrackNames[0] = "Bass";
  TrackNames[2] = "Lead";
  TrackNames[65] = "Snare";

  for (int p = 0; p < 2; ++p) {
    DrumPatternData[p] = PatternBuffer::Allocate(kDrumPatternBytes).Release();
    DrumPatternRows[p] = static_cast<std::uint16_t>(p == 0 ? 32 : 256);
    for (int r = 0; r < DrumPatternRows[p]; r += 3) {
      TDrumRow* row = DrumRowAt(DrumPatternData[p], r);
      // Rows go up in threes, so the column r % 8 visits all eight cells in turn (0, 3, 6, 1, 4,
      // 7, 2, 5), while r % 6 is 0 or 3 and the first value 0x80 or 0x83.
      row->Cells[r % 8] = TDrumCell{static_cast<std::uint8_t>(0x80 | (r % 6)), 99, -3, 7};
    }
  }
  DrumSampleMap[3] = 4;

  // Three song tracks and two drum tracks. Nearly every value depends on the track number, so
  // settings that end up on the wrong track show in a comparison. The effect index t % 9 stays
  // within the nine default ids: 71 gives 8.
  for (int t : {0, 1, 2, 64, 71}) {
    Tracks[t].Volume = static_cast<std::uint16_t>(0x4000 + t);
    Tracks[t].Output = static_cast<std::uint8_t>(t == 1 ? 2 : (t == 0 ? 65 : 0));
    Tracks[t].SecondOutput = static_cast<std::uint8_t>(t % 3);
    Tracks[t].EffectIndex = static_cast<std::uint8_t>(t % 9);
    Tracks[t].EffectFlags = fakes.EffectFlags(Tracks[t].EffectIndex);
    TrackEffectOn[t] = t % 2 == 0;
    TrackEQ[t] = TTrackEQ{1.5f, -2.0f, 3.25f, 0.5f, 0.125f + static_cast<float>(t)};
    // The entries include gaps and the last one, 63, which has no effect id of its own. The cast
    // wraps for track 71: 71000 + 630 is stored as 6094.
    for (int e : {0, 1, 2, 4, 8, 63})
      for (int k = 0; k < kTrackEffectParamCount; ++k)
        TrackEffectParams[t][e][k] = static_cast<std::uint16_t>(t * 1000 + e * 10 + k);
  }
  fakes.Volume = 0x6543;
  // Loading takes each stored track's effect flags from its effect.
  for (int t = 0; t < kMasterTrack; ++t)
    if (t < 3 || t >= kFirstDrumTrack) Tracks[t].EffectFlags = fakes.EffectFlags(Tracks[t].EffectIndex);

  // Gives target g of pattern p three points for each envelope whose bit is set in the mask.
  // automate(0, 1, 0b101) fills envelopes 0 and 2; envelope 2 gets the positions 2, 10, 18 and the
  // values 100, 101, 102.
  auto automate = [](int p, int g, std::uint32_t mask) {
    AutomationBlock block = AutomationBlock::Allocate();
    for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k) {
      if ((mask & (1u << k)) == 0) continue;
      TAutomationEnvelope& e = (*block.Get())[k];
      e.PointCount = 3;
      for (int n = 0; n < 3; ++n)
        e.Points[n] = {static_cast<std::uint16_t>(n * 8 + k), static_cast<std::uint16_t>(g * 100 + n)};
    }
    AutomationTable[p][g].Mask = mask;
    // The table now owns the block. Mask and pointer are set together, as the mask tells which
    // envelopes in the block count.
    AutomationTable[p][g].Envelopes = block.Release();
  };
  automate(0, 1, 0b101);
  automate(1, 65, 0x8000);
  automate(2, kMasterTrack, 0x0003);
  automate(0, kFirstPluginTarget + 1, 0x0010);
  AutomationEffectIndex[0][1] = 4;
  AutomationEffectIndex[2][65] = 8;
  // One map rises and the other falls, so swapping them would be noticed.
  for (int k = 0; k < kAutomationEnvelopesPerTarget; ++k) {
    AutomationParamMaps[0][k] = k * 2;
    AutomationParamMaps[1][k] = 100 - k;
  }

  // Instrument 1 plays samples, instrument 3 a plug-in (its synth block is stored).
  InstrumentUsed[1] = true;
  InstrumentNames[1] = "Piano";
  Instruments[1].SampleCount = 3;
  // The entries cycle through 0, 1 and 2, all below the SampleCount of 3.
  for (int n = 0; n < 96; ++n) Instruments[1].NoteMap[n] = static_cast<std::uint8_t>(n % 3);
  Instruments[1].Fadeout = 300;
  Instruments[1].VibratoDepth = 4;
  InstrumentSamples[1][0] = TInstrumentSample{0, 200, -5, {1, 2, 3, 4, 5}};
  InstrumentSamples[1][1] = TInstrumentSample{1, 100, 3, {}};
  InstrumentSamples[1][2] = TInstrumentSample{2, 128, 0, {}};
  for (int k = 0; k < kEnvelopeKinds; ++k) {
    TEnvelope& e = InstrumentEnvelopes[1][k];
    e.Flags = kEnvelopeOn | kEnvelopeSustain;
    // At least two points, so that sustain point 1 exists in every kind. The values fall by k for
    // each point: kind 0 stays at 64, kind 1 goes 64, 63, 62.
    e.PointCount = static_cast<std::uint8_t>(2 + k);
    e.SustainPoint = 1;
    for (int n = 0; n < e.PointCount; ++n)
      e.Points[n] = {static_cast<std::uint16_t>(n * 10), static_cast<std::uint16_t>(64 - n * k)};
  }
  InstrumentUsed[3] = true;
  InstrumentNames[3] = "Synth pad";
  Instruments[3].SampleCount = 1;
  Instruments[3].KindFlags = kInstrumentPlaysOutput | kInstrumentFilterOn;
  Instruments[3].Cutoff = 5000;
  Instruments[3].Output = 1;
  Instruments[3].MidiChannel = 9;
  Instruments[3].MidiProgram = 33;
  Instruments[3].SynthSpare[5] = 0x5A;
  // Slot 9 gets just a name and slot 200 just a MIDI channel. Neither is marked as used, so a
  // writer that looks at that mark alone would lose them.
  InstrumentNames[9] = "named but empty";
  Instruments[200].MidiChannel = 4;

  // Covers 8 and 16 bits, each mono and stereo, with 300, 1028, 198 and 102 bytes. Slot 3 is left
  // out, so the used slots are not in one run.
  FillSample(0, 1, 1, 300, 1);
  FillSample(1, 2, 2, 257, 2);
  FillSample(2, 2, 1, 99, 3);
  FillSample(4, 1, 2, 51, 4);
  SampleNames[0] = "kick";
  SampleNames[1] = "stereo strings";
  SampleNames[7] = "a name only";
  // Sample 5 is kept on disk beside the module; sample 6 stores its header only.
  const fs::path linked = folder / "Samples" / "hat.wav";
  fs::create_directories(linked.parent_path());
  // Four bytes are enough: the file has to exist to be found, but LoadLinkedSampleFile does not
  // read it.
  std::ofstream(linked) << "RIFF";
  SampleFileNames[5] = linked.string();
  Samples[5].Flags = kSampleOnDisk;
  // Length, rate and format repeat what LoadLinkedSampleFile reports, so that a reload gives an
  // equal header. The rate is the default of LinkedSampleRate; a test that changes that value
  // should expect a difference here.
  Samples[5].Length = fakes.LinkedSampleLength;
  Samples[5].Rate = 22050;
  Samples[5].BytesPerSample = 1;
  Samples[5].Channels = 1;
  Samples[5].BytesPerFrame = 1;
  Samples[5].Frames = fakes.LinkedSampleLength;
  Samples[5].BaseNote = 1;
  Samples[5].LoopType = 2;
  Samples[5].LoopStart = 10;
  Samples[5].LoopEnd = 20;
  Samples[5].Panning = -128;
  Samples[6].Flags = 1;
  // 22 frames of 2 bytes. No data block is made, so the dump shows this sample's data as missing
  // in spite of its length.
  Samples[6].Length = 44;
  Samples[6].BytesPerSample = 2;
  Samples[6].Channels = 1;
  Samples[6].BytesPerFrame = 2;
  Samples[6].Frames = 22;

  const char message[] = "Hello\r\nworld";
  // sizeof counts the terminator, so 13 bytes are copied and the text ends properly in the buffer.
  std::memcpy(ModuleMessage.data(), message, sizeof message);
  ShowMessage = true;
  // Both pictures have 128 pixels, so the same 384 bytes serve as 16 x 8 and as 8 x 16.
  std::vector<std::uint8_t> rgb(16 * 8 * 3);
  for (std::size_t k = 0; k < rgb.size(); ++k) rgb[k] = static_cast<std::uint8_t>(k * 7);
  EncodeModulePicture(rgb, 16, 8, 90, ModulePictures[2]);
  EncodeModulePicture(rgb, 8, 16, 60, ModulePictures[15]);
  ModuleSummary.Include[0] = 1;
  ModuleSummary.Include[4] = 1;
  ModuleSummary.Artist = "An artist";
  ModuleSummary.Genre = "Ambient";
  for (std::size_t k = 0; k < GrooveTable.size(); ++k) GrooveTable[k] = static_cast<std::uint8_t>(k * 3);

  // One plug-in keeps its state as a chunk, the other as single parameters, so both ways of
  // storing it are used. Both ids are non-zero, as SavePluginSlot takes 0 for an empty slot.
  FakePlugin chunked;
  chunked.State = {"reverb.so", "Hall", 0x52455642, 3, 7, true, 72, -10, 2, {1, 2, 3, 4, 5}, {}};
  chunked.Slot = 0;
  FakePlugin params;
  params.State = {"filter.so", "Sweep", 0x46494C54, 1, 0, false, 1, 30, 0, {}, {0.25f, 0.5f, 1.0f}};
  params.Slot = 1;
  // Set directly, without LoadPlugin, so nothing is logged. The order has to match the Slot
  // values.
  fakes.Plugins = {chunked, params};
  // With both names installed, a later load finds the plug-ins and makes no placeholders.
  fakes.Installed = {"reverb.so", "filter.so"};
}

// The tables always come in the same order, because FirstDifference compares by position. Blocks
// behind pointers are added by content, so two songs with equal data at different addresses match.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SongTables() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> t;
  auto add = [&](std::string name, std::vector<std::uint8_t> bytes) {
    t.emplace_back(std::move(name), std::move(bytes));
  };
  add("FT2Mode", Raw(FT2Mode));
  add("TrackCount", Raw(TrackCount));
  add("PackedPatterns", Raw(PackedPatterns));
  add("DrumsOn", Raw(DrumsOn));
  add("TicksPerLine", Raw(TicksPerLine));
  add("Tempo", Raw(Tempo));
  add("ModuleSamplesPerTick", Raw(ModuleSamplesPerTick));
  add("LinesPerBeat", Raw(LinesPerBeat));
  add("ModuleTitle", Raw(ModuleTitle));
  add("AuthorId", Raw(AuthorId));
  add("ShowMessage", Raw(ShowMessage));
  add("SongLength", Raw(SongLength));
  add("RestartPosition", Raw(RestartPosition));
  add("PatternCount", Raw(PatternCount));
  add("DrumPatternCount", Raw(DrumPatternCount));
  add("InstrumentCount", Raw(InstrumentCount));
  add("SampleCount", Raw(SampleCount));
  add("OrderList", Raw(OrderList));
  add("DrumOrderList", Raw(DrumOrderList));
  add("PatternRows", Raw(PatternRows));
  add("PatternNames", Raw(PatternNames));
  // Each pattern is taken at full size, so cells beyond its row count are compared as well.
  for (int p = 0; p < kPatternSlots; ++p) {
    add("PatternData " + std::to_string(p), RawBlock(PatternData[p], kPatternBytes));
    add("DrumPatternData " + std::to_string(p), RawBlock(DrumPatternData[p], kDrumPatternBytes));
  }
  add("DrumPatternRows", Raw(DrumPatternRows));
  add("DrumSampleMap", Raw(DrumSampleMap));
  add("GrooveTable", Raw(GrooveTable));
  add("InstrumentNames", Raw(InstrumentNames));
  add("InstrumentUsed", Raw(InstrumentUsed));
  // Instrument slots start at 1 and include the last number, unlike patterns and samples, which
  // start at 0.
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    add("Instruments " + std::to_string(i), Raw(Instruments[i]));
    add("InstrumentSamples " + std::to_string(i), Raw(InstrumentSamples[i]));
    add("InstrumentEnvelopes " + std::to_string(i), Raw(InstrumentEnvelopes[i]));
  }
  for (int s = 0; s < kPoolSamples; ++s) {
    add("Samples " + std::to_string(s), Raw(Samples[s]));
    // A block has to hold at least Length bytes, since that many are read from it.
    add("SampleData " + std::to_string(s), RawBlock(SampleData[s], Samples[s].Length));
  }
  add("SampleNames", Raw(SampleNames));
  add("SampleFileNames", Raw(SampleFileNames));
  add("ModuleMessage", Raw(ModuleMessage));
  for (int i = 0; i < kModulePictureSlots; ++i) {
    // The image is a vector, so its contents are copied and the sizes added behind; the raw bytes
    // of the record would hold the vector's pointers.
    std::vector<std::uint8_t> picture = ModulePictures[i].Jpeg;
    for (std::uint8_t b : Raw(ModulePictures[i].Width)) picture.push_back(b);
    for (std::uint8_t b : Raw(ModulePictures[i].Height)) picture.push_back(b);
    add("ModulePictures " + std::to_string(i), picture);
  }
  add("ModuleSummary", Raw(ModuleSummary));
  add("TrackNames", Raw(TrackNames));
  add("Tracks", Raw(Tracks));
  add("TrackEQ", Raw(TrackEQ));
  add("TrackEffectOn", Raw(TrackEffectOn));
  add("TrackEffectParams",
      RawBlock(reinterpret_cast<const std::uint8_t*>(TrackEffectParams), sizeof TrackEffectParams));
  for (int p = 0; p < kPatternSlots; ++p)
    for (int g = 0; g < kAutomationTargets; ++g) {
      const TAutomationTarget& a = AutomationTable[p][g];
      // Unused targets are left out to keep the list short. Two songs can therefore have different
      // numbers of entries here.
      if (a.Mask == 0 && a.Envelopes == nullptr) continue;
      std::vector<std::uint8_t> bytes = Raw(a.Mask);
      const std::vector<std::uint8_t> block =
          RawBlock(reinterpret_cast<const std::uint8_t*>(a.Envelopes), sizeof(TAutomationBlock));
      bytes.insert(bytes.end(), block.begin(), block.end());
      add("Automation " + std::to_string(p) + "/" + std::to_string(g), bytes);
    }
  add("AutomationEffectIndex", RawBlock(&AutomationEffectIndex[0][0], sizeof AutomationEffectIndex));
  add("AutomationParamMaps",
      RawBlock(reinterpret_cast<const std::uint8_t*>(AutomationParamMaps), sizeof AutomationParamMaps));
  return t;
}

// Gives an empty string when both lists are equal. Where the names differ at one position, as when
// one song has an extra automation target, it gives both as "a / b".
std::string FirstDifference(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& a,
                            const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& b) {
  std::size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return a[i].first == b[i].first ? a[i].first : a[i].first + " / " + b[i].first;
  // Reached when the shorter list matches the start of the longer one; the first extra entry of
  // the longer list is named.
  if (a.size() != b.size()) return "table count " + (i < a.size() ? a[i].first : b[i].first);
  return {};
}

// The process id keeps test programs running side by side apart, the counter keeps folders within
// one program apart. An earlier process may have had the same id, so leftovers are removed first.
ScratchFolder::ScratchFolder() {
  static int counter = 0;
  path_ = fs::temp_directory_path() /
          ("sorv_module_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(path_);
  fs::create_directories(path_);
}
ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // A test may have taken away write access to the folder, which would stop its files from being
  // removed. The error codes are ignored because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier contents but does not create the parent folder. The stream closes on
// return, so the file can be read right after the call.
void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorv::testing
