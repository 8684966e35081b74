// Instruments that play a VST instrument through a plug-in slot: a module saved with the plug-in, rendered by
// `modtool render`, sounds from its note row and dies away after its note-off. Skipped without the plug-ins.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/vst2host/wav.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

// Leaks inside a third-party plug-in are its own; only its allocations are excused, here and in modtool.
constexpr const char* kPluginLeaks = "leak:ZynAddSubFX.so\nleak:libpulse.so\n";
// LeakSanitizer looks this function up by its exact name, hence the C linkage. It covers this
// process only; the renderer gets the same text through a file.
extern "C" const char* __lsan_default_suppressions() { return kPluginLeaks; }

namespace sorv::midi_tests {
namespace {

// Returns the exit code, or -1 when the command was ended by a signal or could not be started, so
// that a crash never looks like success.
int RunQuiet(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes all channels together over the frames from `from` up to but not including `to`. Frames
// past the end are left out, and an empty range gives 0 instead of a division by zero.
double Rms(const vst2host::Audio& audio, std::size_t from, std::size_t to) {
  double sum = 0.0;
  std::size_t n = 0;
  for (const auto& channel : audio.channels) {
    for (std::size_t i = from; i < to && i < channel.size(); ++i, ++n) sum += double(channel[i]) * channel[i];
  }
  return n == 0 ? 0.0 : std::sqrt(sum / double(n));
}

TEST(PluginInstruments, ASlotInstrumentSoundsAtItsNoteAndDecaysAfterTheNoteOff) {
  for (const char* library : {"/usr/lib/vst/ZynAddSubFX.so", "/usr/lib/vst/Kars-vst.so"}) {
    SCOPED_TRACE(library);
    // A missing plug-in moves on to the next one, so the test also passes on a machine that has
    // neither.
    if (!std::filesystem::exists(library)) {
      std::printf("skipped: %s is missing\n", library);
      continue;
    }
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "plugin_instruments";
    std::filesystem::create_directories(dir);
    CreateAudioLocks();
    InitModuleData();
    ResetModule(kResetAll);
    InitPluginSlots();
    InstallPluginHooks();
    SetTrackCount(4);
    SongLength = 1;
    OrderList[0] = 0;
    // One pattern of 32 rows at 120 ms makes 3.84 seconds, which leaves 20 rows after the note-off
    // for the sound to die away.
    PatternRows[0] = 32;
    // A note at row 4, its note-off at row 12; a row is 120 ms.
    TPatternCell* on = PatternCellAt(PatternData[0], 4, 0);
    on->Note = 49;
    on->Instrument = 1;
    PatternCellAt(PatternData[0], 12, 0)->Note = 97;
    InstrumentUsed[1] = true;
    Instruments[1].KindFlags = kInstrumentPlaysOutput;
    Instruments[1].Output = 0;
    Instruments[1].OutputVolume = 128;
    TVSTPlugin* plugin = LoadPlugin(library, nullptr, 0, 0);
    ASSERT_NE(plugin, nullptr);
    SetPluginOutput(0, kMasterTrack);
    const std::filesystem::path module = dir / "instrument.vq2";
    ASSERT_TRUE(SaveVQ2Module(module));
    // All song state is dropped once the file is saved, so the render depends on what the module
    // file holds.
    ClosePlugin(nullptr, true);
    ResetModule(kResetAll);
    FreeAudioLocks();

    const std::filesystem::path wav = dir / "instrument.wav";
    const std::filesystem::path leaks = dir / "leaks.txt";
    std::FILE* file = std::fopen(leaks.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(kPluginLeaks, file);
    std::fclose(file);
    // LeakSanitizer makes a process with unlisted leaks exit with an error, so this check fails on
    // leaks as well as on a failed render.
    ASSERT_EQ(RunQuiet("LSAN_OPTIONS=suppressions=" + leaks.string() + " " + MODTOOL_PATH + " render " + module.string() + " " + wav.string() +
                       " --vst /usr/lib/vst"),
              0);
    vst2host::Audio audio;
    std::string error;
    ASSERT_TRUE(vst2host::readWav(wav.string(), audio, error)) << error;
    // Frames per row: at 44100 Hz, 5292.
    const std::size_t row = audio.sampleRate * 120 / 1000;
    const double before = Rms(audio, 0, 4 * row);
    const double held = Rms(audio, 4 * row, 12 * row);
    // Starts 12 rows, or 1.44 seconds, after the note-off, to allow for the instrument's release.
    // The level must then be below a quarter of the held one, since a tail need not be fully
    // silent.
    const double late = Rms(audio, 24 * row, 32 * row);
    EXPECT_LT(before, 1e-3);
    EXPECT_GT(held, 1e-2);
    EXPECT_LT(late, held / 4);
  }
}

}  // namespace
}  // namespace sorv::midi_tests
