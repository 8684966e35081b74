/*
 * Builds a playable song in the engine's globals before each test and takes it apart afterwards,
 * with helpers to write cells, run ticks and follow the player's path. SetUp resets the module,
 * then fills in sample, instrument, patterns and order list, and starts playback last, so a test
 * can call PlayerTick at once. Calls to the shell, the editors and the neighbouring modules end up
 * in lists that tests compare. Since everything is global, only one such fixture can be live at a
 * time.
 */
#pragma once
// A tiny song for the player and command tests, built in code: patterns of a few rows on 4 tracks, pool
// sample 0 of 1000 8-bit frames played by instrument 1, 6 ticks per row, and recording stand-ins for the
// main window, the editors and the player's neighbours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tracker/engine/command_support.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv::testing {

// One message as it was posted, with the receiving window as a short tag. The defaulted comparison
// lets tests match whole lists.
struct PostedMessage {
  std::string Window;
  std::uint32_t Message;
  std::uintptr_t WParam;
  std::intptr_t LParam;
  bool operator==(const PostedMessage&) const = default;
};

// Serves as both shell and editor services, so messages to different windows keep their common
// order in one list.
class RecordingShell : public ShellServices, public EditorServices {
 public:
  bool OptionSwitch(int index) override { return index >= 0 && index < 32 && switches[index]; }
  void PostMainWindowMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    posted.push_back({"main", m, w, l});
  }
  void PostTrackEffectsMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    posted.push_back({"effects", m, w, l});
  }
  void PostMixerMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    posted.push_back({"mixer", m, w, l});
  }
  bool ShiftDown() override { return shift; }
  void ShowPlayState(std::uint8_t state) override { shown_states.push_back(state); }
  // The text is copied into a string, because the view may not outlive the call.
  void ShowError(std::string_view text) override { errors.emplace_back(text); }

  bool switches[32] = {};
  bool shift = false;
  std::vector<PostedMessage> posted;
  std::vector<int> shown_states;
  std::vector<std::string> errors;
};

// Writes each call as one line of text in call order, with numbers in decimal, so a test can
// compare sequences directly.
class RecordingNeighbours : public PlayerNeighbours {
 public:
  void AutomateTrackEffects() override { calls.push_back("AutomateTrackEffects"); }
  void SendInstrumentMidi(std::uint8_t instrument, std::uint8_t status, std::uint8_t d1, std::uint8_t d2,
                          std::uint8_t d3) override {
    calls.push_back("Midi " + std::to_string(instrument) + " " + std::to_string(status) + " " +
                    std::to_string(d1) + " " + std::to_string(d2) + " " + std::to_string(d3));
  }
  // Knows two ids: 0, which succeeds with index 0 and no flags, and 77, which gives index 5 and
  // flags 0x100. Any other id fails and leaves the outputs unchanged.
  bool FindTrackEffect(std::uint16_t id, std::uint8_t& index, std::uint32_t& flags) override {
    if (id == 0) {
      index = 0;
      flags = 0;
      return true;
    }
    if (id != 77) return false;
    index = 5;
    flags = 0x100;
    return true;
  }
  void TrackEffectDeselected(std::uint8_t effect, int track) override {
    calls.push_back("Deselect " + std::to_string(effect) + " " + std::to_string(track));
  }
  void TrackEffectSelected(std::uint8_t effect, int track) override {
    calls.push_back("Select " + std::to_string(effect) + " " + std::to_string(track));
  }
  void UpdateTrackEffect(int track, std::uint32_t changed) override {
    calls.push_back("Update " + std::to_string(track) + " " + std::to_string(changed));
  }
  std::vector<std::string> calls;
};

class PlayerTest : public ::testing::Test {
 public:
  static constexpr std::uint32_t kSampleFrames = 1000;
  static constexpr int kRows = 8;

  static void SetUpTestSuite() { InitModuleData(); }

  void SetUp() override {
    CreateAudioLocks();
    InstallShellServices(&shell);
    InstallEditorServices(&shell);
    InstallPlayerNeighbours(&neighbours);
    // Has to be settled before the patterns are made, because MakePattern picks their size by it.
    FT2Mode = false;
    ResetModule(kResetAll);
    TrackCount = 4;
    DrumsOn = false;
    BuildSampleHeaderPointers(false);
    BuildInstrumentPointers();
    ClearEffectCommands();
    RegisterEffectCommands();
    ClearAllVoices();
    for (auto& e : PreviewNotes) e = TPreviewNote{};
    TrackAudible.fill(true);
    InstrumentOn.fill(true);
    SampleOn.fill(true);
    PolyphonyOn = false;
    LoadingInstrument = 0;
    TicksPerLine = 6;
    LinesPerBeat = 4;
    Tempo = 125.0f;
    // 125 BPM means 50 ticks a second, and 44100 / 50 = 882.
    ModuleSamplesPerTick = 882.0;
    MixRate = 44100;
    SamplesPerTick = 882.0;
    TempoFactor = 1.0;
    NextTickPosition = 0.0;
    TicksInSpan = 0;
    for (auto& t : Tracks) t = TTrackSettings{true, false, 32768, 0, 0, 0, 0, 0, {}};

    // A margin lies on each side of the 1000 frames, and SampleData points past the first one, so
    // reads slightly outside the sample stay within the vector.
    sample_.assign(2 * kSampleMargin + kSampleFrames, 1);
    Samples[0] = TSampleHeader{kSampleFrames, 44100, 1, 1, 0, 0, 0, 0, 128 * 256, 0, 49, 0, kSampleFrames, 1};
    SampleData[0] = sample_.data() + kSampleMargin;
    InstrumentSamples[1][0] = TInstrumentSample{0, 128, 0, {}};
    Instruments[1].NoteMap[0] = 0;

    SongLength = 2;
    RestartPosition = 0;
    // The third pattern is not in the order list; tests that lengthen the song can use it without
    // building one.
    for (int p = 0; p < 3; ++p) MakePattern(p, kRows);
    OrderList[0] = 0;
    OrderList[1] = 1;
    StartAt(kPlaySong, 0, 0);
  }

  void TearDown() override {
    PlayState = kPlayStopped;
    // The data belongs to sample_, so the global pointer is dropped before the module is reset and
    // the song buffers are freed.
    SampleData[0] = nullptr;
    ClearAllVoices();
    ResetModule(kResetAll);
    FreeSongBuffers();
    ClearEffectCommands();
    InstallPlayerNeighbours(nullptr);
    InstallShellServices(nullptr);
    InstallEditorServices(nullptr);
    FreeAudioLocks();
  }

  // Replaces a pattern and frees the old one, so references from Cell or XMCell to it become
  // invalid. PatternData owns the new buffer after Release. A test that switches FT2Mode must call
  // this again to get the matching size.
  void MakePattern(int pattern, int rows) {
    PatternBuffer::Free(PatternData[pattern]);
    PatternData[pattern] = PatternBuffer::Allocate(FT2Mode ? kXMPatternBytes : kPatternBytes).Release();
    PatternRows[pattern] = static_cast<std::uint16_t>(rows);
  }

  void StartAt(std::uint8_t state, std::uint16_t order, std::uint16_t row) {
    // The position is set before the state, so playback never begins from an old row.
    ResetPlayerPosition(order, row, 0);
    PlayState = state;
  }

  TPatternCell& Cell(int pattern, int row, int track) {
    return *PatternCellAt(PatternData[pattern], row, track);
  }
  TXMPatternCell& XMCell(int pattern, int row, int track) {
    return *XMPatternCellAt(PatternData[pattern], row, track);
  }
  // Module-mode command with the two parameter bytes.
  void Put(int pattern, int row, int track, std::uint8_t command, std::uint8_t hi, std::uint8_t lo) {
    // The high byte goes to Param2 and the low byte to Param1, the reverse of their numbering.
    TPatternCell& c = Cell(pattern, row, track);
    c.Command = command;
    c.Param2 = hi;
    c.Param1 = lo;
  }
  void PutNote(int pattern, int row, int track, std::uint8_t note = 49, std::uint8_t instrument = 1) {
    Cell(pattern, row, track).Note = note;
    Cell(pattern, row, track).Instrument = instrument;
  }

  TVoice& Voice(int track = 0) { return TrackVoices[track].Voices[0]; }

  // Voice 0 of track 0 playing pool sample 0 at its own pitch and full volume, for the command tests.
  TVoice& PlayingVoice() {
    TVoice& v = Voice();
    // The restart pointer is set along with the current one, so a command that restarts the sample
    // finds its beginning.
    v.Data = v.RestartData = SampleData[0];
    SetStepAndFixed(v, 1.0);
    // Current and target step are equal, so no pitch slide is under way at the start.
    v.NoteStep = v.TargetStep = 1.0;
    v.Volume = v.BaseVolume = 16384;
    return v;
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) PlayerTick();
  }

  // The (order, row) of every row start for `rows` row starts.
  std::vector<std::pair<int, int>> Visit(int rows) {
    std::vector<std::pair<int, int>> seen;
    // The guard bounds the loop at 100000 ticks in case the player stops reaching new rows.
    for (int guard = 0; guard < 100000 && static_cast<int>(seen.size()) < rows && PlayState != kPlayStopped;
         ++guard) {
      // Offline playback ends by passing the last order, so that position must not be noted as
      // visited.
      if (PlayState == kPlayOffline && PlayOrder > RenderEndOrder) break;
      if (PlayTick == 0) seen.emplace_back(PlayOrder, PlayRow);
      if (!PlayerTick()) break;
    }
    return seen;
  }

  RecordingShell shell;
  RecordingNeighbours neighbours;
  std::vector<std::uint8_t> sample_;
};

}  // namespace sorv::testing
