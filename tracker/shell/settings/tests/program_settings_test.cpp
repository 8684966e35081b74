/*
 * Checks how the settings globals are loaded from and saved to a registry-like store. A test
 * usually starts from reset globals, writes raw values through the registry calls, runs
 * LoadSettings and compares the globals, or changes the globals, saves and reads the store back.
 * LoadSettings has to come before a save, because saving with closed keys writes nothing. The
 * settings are plain globals shared by the tests, so the fixture resets them at the start and
 * closes the keys at the end. The icon text lookup is tested apart from this, without a store.
 */
#include "tracker/shell/settings/program_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "platform/registry/registry.h"
#include "platform/registry/tests/store_folder.h"
#include "tracker/song/wave_export_settings.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/settings/engine_setting_globals.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

using reg::Key;
using reg::Root;
using reg::Status;
using reg::testing::ReadText;
using reg::testing::TempStoreFolder;
using testing::ScopedEnv;

constexpr const char* kProgramKey = "Software\\Pelkwist\\Sorvinaxel";

// A fresh store, the globals at their defaults and a fixed home for the default plug-in folder.
class SettingsTest : public ::testing::Test {
 protected:
  // The members below are constructed before this body runs, so the store and the fixed HOME are
  // already in place when the defaults are set.
  SettingsTest() {
    ResetSettingsToDefaults();
    // SamplesPerTick is compared with this at 44100 Hz; at 22050 Hz the expected figure is half of
    // it, 441.
    ModuleSamplesPerTick = 882.0;
  }
  // The body of a destructor runs before the members go, so the keys are closed while the store
  // folder and the environment values still exist.
  ~SettingsTest() override { CloseSettingsKeys(); }

  // Opens the program key, or a subkey such as Colors when sub is given. EXPECT_EQ is used because
  // the ASSERT macros return without a value and do not compile in a function that returns a Key;
  // after a failure the caller goes on with the key as it is.
  static Key Program(const char* sub = nullptr) {
    Key key;
    const std::string path = sub ? std::string(kProgramKey) + "\\" + sub : kProgramKey;
    EXPECT_EQ(reg::CreateKey(Root::CurrentUser, path, key), Status::Ok);
    return key;
  }

  TempStoreFolder store_;
  ScopedEnv home_{"HOME", "/home/tester"};
  // Keeps a VST_PATH from the environment of whoever runs the tests out of the default plug-in
  // folders that CheckDefaults compares.
  ScopedEnv vst_path_{"VST_PATH", static_cast<const char*>(nullptr)};
};

// Builds a 24-byte WaveOutOptions record, little-endian. Bytes 2 and 3 are the low half of the
// rate (0xAC44 = 44100) and byte 21 starts its high half; byte 5 is the buffer count, bytes 6 to 9
// the block size (0x2274 = 8820), byte 11 the gain and byte 19 the filter half-length.
std::vector<std::uint8_t> AudioOutput(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
  // The defaults as stored, then the bytes of the case.
  std::vector<std::uint8_t> b = {2, 2, 0x44, 0xAC, 1, 4, 0x74, 0x22, 0, 0, 0, 4,
                                 0, 1, 1,    0,    0, 0, 1,    12,   0, 0, 0, 0};
  // The position is not checked, so a case must keep it within 0 to 23.
  for (auto [at, value] : bytes) b[at] = value;
  return b;
}

// Builds a 24-byte Display record: the switches come first, then the meter style at 16, the docked
// flag at 17, the mode at 18, the font row at 19 and the rate at 20. Only the docked flag starts
// as 1, and the rate stays 0 unless a case sets it, which loading turns into 75.
std::vector<std::uint8_t> Display(std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
  std::vector<std::uint8_t> b(24, 0);
  b[17] = 1;
  for (auto [at, value] : bytes) b[at] = value;
  return b;
}

// What a first start without any stored value gives.
void CheckDefaults() {
  EXPECT_EQ(BytesPerSample, 2);
  EXPECT_EQ(OutputChannels, 2);
  EXPECT_EQ(MixRate, 44100);
  EXPECT_EQ(BufferCount, 4);
  EXPECT_EQ(OutputGain, 4);
  EXPECT_EQ(InterpolationMode, 1);
  EXPECT_TRUE(PolyphonyOn);
  EXPECT_TRUE(TrackEffectsOn);
  EXPECT_TRUE(VolumeRampingOn);
  EXPECT_EQ(FilterHalfLength, 12);
  EXPECT_EQ(Language, 1);
  EXPECT_EQ(LastFilesCount, 8);
  EXPECT_EQ(PatternDocked, 1);
  EXPECT_EQ(DisplayMode, 0);
  EXPECT_EQ(DisplayRate, 0);
  // A value-initialized object of the same type is all zeros, so this holds for whatever number of
  // switches the array has.
  EXPECT_EQ(OptionSwitches, decltype(OptionSwitches){});
  EXPECT_EQ(DisplaySwitches, decltype(DisplaySwitches){});
  EXPECT_EQ(ColorScheme[0], 0x00FF00u);
  EXPECT_EQ(ColorScheme[4], 0xFF8000u);
  EXPECT_EQ(ColorScheme[28], 0x40FF40u);
  EXPECT_EQ(ColorScheme[31], 0x008000u);
  // A channel that is on is stored as -1, not 1; by default only the first two of these three are
  // on.
  EXPECT_EQ(ASIOOutputSwitches[0], -1);
  EXPECT_EQ(ASIOOutputSwitches[1], -1);
  EXPECT_EQ(ASIOOutputSwitches[2], 0);
  EXPECT_EQ(MidiRemoteKeys, (std::array<std::uint8_t, 8>{85, 25, 26, 27, 28, 29, 30, 24}));
  // The unary plus hands EXPECT_EQ a promoted copy, so no reference is bound to the field itself
  // and a byte field prints as a number.
  EXPECT_EQ(+BuildPreferences.SamplingRate, 44100u);
  EXPECT_EQ(+BuildPreferences.FilterHalfLength, 12);
  // Bytes 8 to 11 are the rate as a little-endian number, 0x0000AC44 = 44100, and byte 13 is the
  // filter half-length of 12.
  EXPECT_EQ(PackLastBuildParams(),
            (std::array<std::uint8_t, 15>{2, 2, 4, 4, 1, 1, 1, 1, 0x44, 0xAC, 0, 0, 0, 12, 0}));
  EXPECT_EQ(NetworkSettings.IRCNotifyLevel, 2u);
  EXPECT_EQ(NetworkSettings.SOCKSVersion, 4u);
  EXPECT_EQ(VSTPluginFolders,
            (std::array<std::string, 3>{"/home/tester/.vst", "/usr/local/lib/vst", "/usr/lib/vst"}));
  EXPECT_EQ(ShellIconSpecs, (std::array<std::string, 12>{"Shell32.dll,3", "Shell32.dll,4", "Explorer.exe,1",
                                                         "Shell32.dll,43", "", "", "", "", "MMSys.cpl,2",
                                                         "MMSys.cpl,21", "MMSys.cpl,2", "Shell32.dll,40"}));
  EXPECT_EQ(SamplesPerTick, 882.0);
  EXPECT_EQ(OutputFrames, 0);  // the device gives BlockBytes its size
}

// Stored values and what LoadSettings makes of them.
struct StoredCase {
  const char* name;
  // Runs after the globals are reset and before LoadSettings, so what it writes is what loading
  // finds.
  std::function<void()> store;
  // Runs last, although it is initialized before the optional step that precedes it at run time.
  std::function<void()> check;
  std::function<void()> then = [] {};  // runs between LoadSettings and the check
};

// Runs the table below, one store for each case. Expected values that differ from the stored ones
// show where loading clamps, replaces, cuts or ignores a value.
TEST_F(SettingsTest, StoredValuesFollowTheReadingRules) {
  // Without a subkey name the value goes into the program key itself.
  const auto set_binary = [](const char* name, std::vector<std::uint8_t> bytes, const char* sub = nullptr) {
    EXPECT_EQ(reg::SetBinary(Program(sub), name, bytes), Status::Ok);
  };
  const auto set_text = [](const char* name, const std::string& text, const char* sub = nullptr) {
    EXPECT_EQ(reg::SetString(Program(sub), name, text), Status::Ok);
  };
  // The switches are 4 bytes each, so bytes 8 to 11 are entry 8 / 4 = 2, and four 0xFF bytes read
  // as -1.
  std::vector<std::uint8_t> asio_outputs(256, 0);
  asio_outputs[8] = asio_outputs[9] = asio_outputs[10] = asio_outputs[11] = 0xFF;  // channel 2 on
  const auto set_dword = [](const char* name, std::uint32_t value) {
    EXPECT_EQ(reg::SetDWord(Program(), name, value), Status::Ok);
  };
  const StoredCase cases[] = {
      {"no program key", [] {}, CheckDefaults},
      {"rate halves 0x7700 and 0x0001",
       [&] {
         // Low half 0x7700 and high half 0x0001 join to 0x00017700 = 96000, a rate that does not
         // fit in 16 bits.
         set_binary("WaveOutOptions", AudioOutput({{2, 0x00}, {3, 0x77}, {21, 1}}));
       },
       [] { EXPECT_EQ(MixRate, 96000); }},
      {"rate 0xAC44", [&] { set_binary("WaveOutOptions", AudioOutput({})); },
       [] { EXPECT_EQ(MixRate, 44100); }},
      {"rate 4000",
       [&] {
         // 0x0FA0 is 4000, below the lowest rate, so loading raises it to 11025.
         set_binary("WaveOutOptions", AudioOutput({{2, 0xA0}, {3, 0x0F}}));
       },
       [] { EXPECT_EQ(MixRate, 11025); }},
      {"block 8822 with 3 buffers",
       [&] {
         // 0x2276 is 8822, which is not a whole number of 4-byte frames: 8822 / 4 leaves 2205
         // frames, or 8820 bytes, and three such blocks make the buffer.
         set_binary("WaveOutOptions", AudioOutput({{5, 3}, {6, 0x76}, {7, 0x22}}));
       },
       [] {
         EXPECT_EQ(BlockBytes, 8820);
         EXPECT_EQ(BufferBytes, 3 * 8820);
         EXPECT_EQ(OutputFrames, 2205);
       }},
      {"negative block",
       [&] {
         // Byte 9 is the top byte of the block size; 0x80 there sets the sign bit, and a negative
         // size loads as 0.
         set_binary("WaveOutOptions", AudioOutput({{9, 0x80}}));
       },
       [] { EXPECT_EQ(BlockBytes, 0); }},
      {"gain 15",
       [&] {
         set_binary("WaveOutOptions", AudioOutput({{11, 15}}));
       },
       [] { EXPECT_EQ(OutputGain, 12); }},
      {"mono 8-bit at 22050 with 0 bytes a sample",
       [&] {
         // 0x5622 is 22050. Zero bytes a sample is raised to 1, so a mono frame is 1 byte as well.
         set_binary("WaveOutOptions", AudioOutput({{0, 0}, {1, 1}, {2, 0x22}, {3, 0x56}}));
       },
       [] {
         EXPECT_EQ(BytesPerSample, 1);
         EXPECT_EQ(BytesPerFrame, 1);
         EXPECT_EQ(MixRate, 22050);
         EXPECT_EQ(SamplesPerTick, 441.0);
       }},
      {"every switch of the audio options",
       [&] {
         // Each byte set here differs from the one AudioOutput starts with, so a switch that was
         // not read would keep its default and fail the check.
         set_binary("WaveOutOptions", AudioOutput({{4, 3},
                                                   {10, 1},
                                                   {12, 1},
                                                   {13, 0},
                                                   {14, 0},
                                                   {15, 1},
                                                   {16, 1},
                                                   {17, 1},
                                                   {18, 0},
                                                   {19, 48},
                                                   {20, 1},
                                                   {23, 1}}));
       },
       [] {
         EXPECT_EQ(InterpolationMode, 3);
         EXPECT_TRUE(UseCallbackThread && AutoGainReduction && UseDirectSound && MinimumDelay &&
                     AccurateDevice && SoftClippingOn && ReWireTempoMaster);
         EXPECT_FALSE(PolyphonyOn || TrackEffectsOn || VolumeRampingOn);
         EXPECT_EQ(FilterHalfLength, 48);
       }},
      {"output device read with the audio options",
       [&] {
         set_binary("WaveOutOptions", AudioOutput({}));
         // The device name is taken only when WaveOutOptions is stored too; the next case stores
         // the name alone and the global stays empty.
         set_text("WaveOutDevice", "DX: Speakers");
       },
       [] { EXPECT_EQ(OutputDeviceName, "DX: Speakers"); }},
      {"output device without audio options", [&] { set_text("WaveOutDevice", "DX: Speakers"); },
       [] { EXPECT_EQ(OutputDeviceName, ""); }},
      {"device name that does not fit 32 bytes",
       [&] {
         // 32 characters and their terminator need 33 bytes, so the name is dropped whole rather
         // than cut; 31 characters just fit.
         set_text("MidiInDevice", std::string(32, 'm'));
         set_text("MidiOutDevice", std::string(31, 'o'));
       },
       [] {
         EXPECT_EQ(MidiInDeviceName, "");
         EXPECT_EQ(MidiOutDeviceName, std::string(31, 'o'));
       }},
      {"display rate 20",
       [&] {
         // A stored rate out of range becomes 75, as 20, 250 and 0 do, while 100 is kept. With no
         // Display record at all the rate stays 0.
         set_binary("Display", Display({{20, 20}}));
       },
       [] { EXPECT_EQ(DisplayRate, 75); }},
      {"display rate 250",
       [&] {
         set_binary("Display", Display({{20, 250}}));
       },
       [] { EXPECT_EQ(DisplayRate, 75); }},
      {"display rate 0",
       [&] {
         set_binary("Display", Display({{20, 0}}));
       },
       [] { EXPECT_EQ(DisplayRate, 75); }},
      {"display rate 100",
       [&] {
         set_binary("Display", Display({{20, 100}}));
       },
       [] { EXPECT_EQ(DisplayRate, 100); }},
      {"display missing", [] {}, [] { EXPECT_EQ(DisplayRate, 0); }},
      {"display mode 6, switch 14 and the rest",
       [&] {
         set_binary("Display",
                    Display({{0, 1}, {9, 1}, {14, 1}, {15, 1}, {16, 3}, {17, 0}, {18, 6}, {19, 2}}));
       },
       [] {
         // The stored mode 6 comes back as 2.
         EXPECT_EQ(DisplayMode, 2);
         EXPECT_TRUE(DisplaySwitchOn(0) && DisplaySwitchOn(9) && DisplaySwitchOn(15));
         // Switch 14 was stored as 1 and still reads as off.
         EXPECT_FALSE(DisplaySwitchOn(14));
         EXPECT_EQ(VUMeterStyle, 3);
         EXPECT_EQ(PatternDocked, 0);
         EXPECT_EQ(FontRow, 2);
       }},
      {"filter half-length 8",
       [&] {
         // Bytes 2 to 5 are the rate, 0x0000BB80 = 48000, byte 6 the interpolation mode and byte 7
         // the filter half-length, which is raised from 8 to 12. The next case lowers 200 to 128.
         set_binary("BuildingPreferences", {1, 1, 0x80, 0xBB, 0, 0, 2, 8});
       },
       [] {
         EXPECT_EQ(+BuildPreferences.FilterHalfLength, 12);
         EXPECT_EQ(+BuildPreferences.SamplingRate, 48000u);
         EXPECT_EQ(+BuildPreferences.InterpolationMode, 2);
       }},
      {"filter half-length 200",
       [&] {
         set_binary("BuildingPreferences", {2, 2, 0x44, 0xAC, 0, 0, 1, 200});
       },
       [] { EXPECT_EQ(+BuildPreferences.FilterHalfLength, 128); }},
      {"options longer than 32 bytes", [&] { set_binary("Options", std::vector<std::uint8_t>(40, 1)); },
       [] { EXPECT_TRUE(OptionSwitchOn(0) && OptionSwitchOn(31) && !OptionSwitchOn(32)); }},
      {"options of 4 bytes",
       [&] {
         // A short record fills only the entries it covers: switch 3 gets 7, which counts as on,
         // and switch 4 keeps its default. MidiOptions differs on long records: 9 bytes are
         // refused there, while Options takes the first 32 of 40.
         set_binary("Options", {0, 1, 0, 7});
       },
       [] {
         EXPECT_TRUE(OptionSwitchOn(1) && OptionSwitchOn(3));
         EXPECT_FALSE(OptionSwitchOn(0) || OptionSwitchOn(4));
       }},
      {"MIDI options too long are not taken",
       [&] { set_binary("MidiOptions", std::vector<std::uint8_t>(9, 1)); },
       [] { EXPECT_EQ(MidiOptions, (std::array<std::uint8_t, 8>{})); }},
      {"MIDI options and keys",
       [&] {
         set_binary("MidiOptions", {1, 0, 9, 8, 7, 6, 5, 4});
         set_binary("KeyboardFunctions", {60, 61, 62, 63, 64, 65, 66, 67});
       },
       [] {
         EXPECT_EQ(MidiOptions, (std::array<std::uint8_t, 8>{1, 0, 9, 8, 7, 6, 5, 4}));
         EXPECT_EQ(MidiRemoteKeys, (std::array<std::uint8_t, 8>{60, 61, 62, 63, 64, 65, 66, 67}));
       }},
      {"language and recent files take their low bits",
       [&] {
         // 0x10 has nothing in its low four bits and gives 0; 0x1205 loses its 0x1200 and gives 5.
         set_dword("Language", 0x10);
         set_dword("LastFiles", 0x1205);
       },
       [] {
         EXPECT_EQ(Language, 0);
         EXPECT_EQ(LastFilesCount, 5);
       }},
      {"last export",
       [&] {
         set_text("LastBuiltFile", "/home/tester/out.wav");
         // The rate in bytes 8 to 11 is 0xBB80 = 48000. Byte 7 is stored as 0 but packs as 1 after
         // loading, so the record does not come back byte for byte.
         set_binary("LastBuildParams", {1, 1, 1, 2, 3, 0, 0, 0, 0x80, 0xBB, 0, 0, 9, 48, 1});
       },
       [] {
         EXPECT_EQ(WaveExportSettings.FileName.View(), "/home/tester/out.wav");
         EXPECT_EQ(std::uint32_t{WaveExportSettings.Rate}, 48000u);
         EXPECT_EQ(PackLastBuildParams(),
                   (std::array<std::uint8_t, 15>{1, 1, 1, 2, 3, 0, 0, 1, 0x80, 0xBB, 0, 0, 9, 48, 1}));
       }},
      {"chat nick of 100 characters and a long perform list",
       [&] {
         // The nick is cut to 64 characters, unlike a device name that is too long, which is
         // dropped. The perform list is kept at its full 1000.
         set_text("IRCNick", std::string(100, 'n'));
         set_text("IRCPerform", std::string(1000, 'p'));
       },
       [] {
         EXPECT_EQ(NetworkSettings.IRCNick, std::string(64, 'n'));
         EXPECT_EQ(NetworkSettings.IRCPerform, std::string(1000, 'p'));
       }},
      {"scheme name of 40 characters",
       [&] { set_binary(std::string(40, 's').c_str(), std::vector<std::uint8_t>(128, 1), "Colors"); },
       [] {
         // The name is cut to 32 characters. The 128 bytes are 32 colors of 4 bytes, so entry 31
         // is the last one.
         EXPECT_EQ(ColorSchemes[0].Name, std::string(32, 's'));
         EXPECT_EQ(ColorSchemes[0].Colors[31], 0x01010101u);
       }},
      {"more than 32 values in Colors",
       [&] {
         // The value without a name is the current scheme. It is written first and so takes place
         // 0; c01 to c33 follow in stored order, which puts c31 in the last place, 31, and leaves
         // no room for c32 and c33.
         set_binary("", std::vector<std::uint8_t>(128, 7), "Colors");
         for (int i = 1; i < 34; ++i) {
           char name[8];
           std::snprintf(name, sizeof name, "c%02d", i);
           set_binary(name, std::vector<std::uint8_t>(128, static_cast<std::uint8_t>(i)), "Colors");
         }
         set_binary("c05", std::vector<std::uint8_t>(129, 5), "Colors");  // too large: its entry stays free
       },
       [] {
         EXPECT_EQ(ColorScheme[0], 0x07070707u);
         EXPECT_EQ(ColorSchemes[0].Name, "");  // the current scheme's own place
         EXPECT_EQ(ColorSchemes[1].Name, "c01");
         EXPECT_EQ(ColorSchemes[5].Name, "");
         EXPECT_EQ(ColorSchemes[31].Name, "c31");
         EXPECT_EQ(ColorSchemes[31].Colors[0], 0x1F1F1F1Fu);
       }},
      {"folders",
       [&] {
         set_text("Modules", "/home/tester/mods", "Folders");
         // The value names count from 1 and the array from 0, so VSTPlugins3 fills entry 2;
         // folders without a stored value keep their defaults.
         set_text("VSTPlugins3", "/opt/vst", "Folders");
       },
       [] {
         EXPECT_EQ(FolderSettings.Modules, "/home/tester/mods");
         EXPECT_EQ(VSTPluginFolders[2], "/opt/vst");
         EXPECT_EQ(VSTPluginFolders[0], "/home/tester/.vst");
       }},
      {"output ReWire at saving",
       [&] {
         set_binary("WaveOutOptions", AudioOutput({}));
         set_text("WaveOutDevice", "ASIO: JACK");
         set_binary("ASIOOutputs", asio_outputs);
       },
       [&] {
         // With ReWire as the output, saving must leave the stored device name and channel
         // switches as they were, though both globals were changed before the save.
         std::string device;
         EXPECT_EQ(reg::QueryString(Program(), "WaveOutDevice", 32, device), Status::Ok);
         EXPECT_EQ(device, "ASIO: JACK");
         std::vector<std::uint8_t> stored(256);
         EXPECT_EQ(reg::QueryValue(Program(), "ASIOOutputs", nullptr, stored, nullptr), Status::Ok);
         EXPECT_EQ(stored, asio_outputs);
         std::vector<std::uint8_t> options(24);
         EXPECT_EQ(reg::QueryValue(Program(), "WaveOutOptions", nullptr, options, nullptr), Status::Ok);
         EXPECT_EQ(options[11], 7);  // the rest is written as always
       },
       [] {
         // This step runs before the check above. It first confirms that the stored channel was
         // loaded, then changes both globals so that a save that wrote them would show.
         EXPECT_EQ(ASIOOutputSwitches[2], -1);
         OutputDeviceName = "ReWire";
         ASIOOutputSwitches.fill(0);
         OutputGain = 7;
         SaveSettings();
       }},
      {"a module picture in place of display mode 1 at saving", [] {}, [] { EXPECT_EQ(DisplayMode, 1); },
       [] {
         // ~1 is -2, the complement of mode 1, and has to be saved as plain 1. Setting 0 before
         // loading again makes sure that the 1 in the check came from the store.
         DisplayMode = ~1;
         SaveSettings();
         DisplayMode = 0;
         LoadSettings();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store and reset globals keep the cases apart; otherwise the case without a Display
    // record could find the rate of the one before it.
    TempStoreFolder store;
    ResetSettingsToDefaults();
    c.store();
    LoadSettings();
    c.then();
    c.check();
    // Closes the keys before this case's store goes at the end of the loop body.
    CloseSettingsKeys();
  }
}

// The values named 3 and 4 under the machine root replace icon entries 0 and 1; a text that is too
// long is ignored and its entry keeps the default.
TEST_F(SettingsTest, ShellIconKeyOfTheMachineRootReplacesTheFolderIcons) {
  Key icons;
  ASSERT_EQ(reg::CreateKey(Root::LocalMachine,
                           "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons", icons),
            Status::Ok);
  ASSERT_EQ(reg::SetString(icons, "3", "Shell32.dll,4"), Status::Ok);
  ASSERT_EQ(reg::SetString(icons, "4", std::string(300, 'x')), Status::Ok);  // too long for its room
  LoadSettings();
  EXPECT_EQ(ShellIconSpecs[0], "Shell32.dll,4");
  // This is the default of entry 1, which happens to be the same text that entry 0 got from the
  // store.
  EXPECT_EQ(ShellIconSpecs[1], "Shell32.dll,4");
}

TEST_F(SettingsTest, TheShellAnswersTheSwitchQuestionsFromTheSettings) {
  SettingsShellServices shell;
  InstallShellServices(&shell);
  OptionSwitches[kSwitchOldRouting] = 2;  // any value but 0 is on
  DisplaySwitches[9] = 1;
  EXPECT_TRUE(Shell().OptionSwitch(kSwitchOldRouting));
  EXPECT_FALSE(Shell().OptionSwitch(kSwitchStopOnCpuOverhead));
  EXPECT_TRUE(Shell().DisplaySwitch(9));
  EXPECT_FALSE(Shell().DisplaySwitch(8));
  // The valid option numbers are 0 to 31 and the display ones 0 to 15; a number outside must
  // answer off instead of reading past the array.
  for (int outside : {-1, 32, 1000}) EXPECT_FALSE(Shell().OptionSwitch(outside)) << outside;
  for (int outside : {-1, 16}) EXPECT_FALSE(Shell().DisplaySwitch(outside)) << outside;
  // The installed object is a local, so its pointer is withdrawn before it goes out of scope. The
  // checks above are all EXPECT, which do not return early, so this line is reached even when one
  // fails.
  InstallShellServices(nullptr);
}

// The file part is what follows the last slash, compared without regard to case, and a minus
// before the number is dropped: a full path ending in Shell32.dll,43 finds shell32.dll with 43 and
// gives emblem-favorite. A missing comma, an empty or non-numeric index and an unknown pair each
// give an empty text.
TEST(ExtractIconSpec, KnownTextsGiveThemeIconsAndTheRestNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"Shell32.dll,3", "folder"},
      {"shell32.DLL,4", "folder-open"},
      {"C:\\Windows\\System32\\Shell32.dll,43", "emblem-favorite"},
      {"Shell32.dll,-4", "folder-open"},
      {"MMSys.cpl,2", "audio-card"},
      {"MMSys.cpl,21", "audio-speakers"},
      {"Explorer.exe,1", "system-file-manager"},
      {"Shell32.dll,40", "audio-input-microphone"},
      {"Shell32.dll", ""},
      {"Shell32.dll,", ""},
      {"Shell32.dll,x", ""},
      {"Shell32.dll,999", ""},
      {"Other.dll,3", ""},
      {"", ""},
  };
  for (auto [text, icon] : cases) {
    // Both sizes must give the same name, as the size flag does not enter into the lookup.
    EXPECT_EQ(ExtractIconSpec(text, true), icon) << text;
    EXPECT_EQ(ExtractIconSpec(text, false), icon) << text;
  }
}

TEST_F(SettingsTest, SavingTheDefaultsWritesTheGoldenFile) {
  // Loads from the empty store first, which keeps the defaults and makes the keys ready for the
  // save.
  LoadSettings();
  SaveSettings();
  const std::string written = ReadText(store_.file("user.reg"));
  // When this variable is set, the text just written is also put in that folder, from where it can
  // become the new golden file; the comparison below still runs.
  if (const char* out = std::getenv("SORV_GOLDEN_OUT")) {
    reg::testing::WriteText(std::filesystem::path(out) / "default_settings.reg", written);
  }
  EXPECT_EQ(written, ReadText(std::filesystem::path(SORV_SETTINGS_GOLDEN) / "default_settings.reg"));
}

TEST_F(SettingsTest, OwnRoutinesWriteOnlyTheirValues) {
  LoadSettings();
  OptionSwitches[kOptionSaveOnQuit] = 1;
  SaveOptionSwitches();
  Key program = Program();
  std::uint32_t size = 0;
  std::array<std::uint8_t, 32> options{};
  EXPECT_EQ(reg::QueryValue(program, "Options", nullptr, options, &size), Status::Ok);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(options[kOptionSaveOnQuit], 1);
  // The empty buffer asks only for the size. NotFound shows that saving the option switches did
  // not write the display record as well.
  EXPECT_EQ(reg::QueryValue(program, "Display", nullptr, {}, &size), Status::NotFound);

  // Without a target name only the parameters are written.
  SaveLastBuild();
  EXPECT_EQ(reg::QueryValue(program, "LastBuiltFile", nullptr, {}, &size), Status::NotFound);
  EXPECT_EQ(reg::QueryValue(program, "LastBuildParams", nullptr, {}, &size), Status::Ok);
  EXPECT_EQ(size, 15u);
  WaveExportSettings.FileName = std::string(300, 'f');  // cut to 255 characters
  SaveLastBuild();
  std::string name;
  // 256 is the room for 255 characters and the terminator.
  EXPECT_EQ(reg::QueryString(program, "LastBuiltFile", 256, name), Status::Ok);
  EXPECT_EQ(name, std::string(255, 'f'));
}

TEST_F(SettingsTest, SavingTheSchemesReplacesTheNamedOnesAndKeepsTheCurrent) {
  Key colors = Program("Colors");
  // The current scheme gets its own byte value, 9, so a save that replaced it with one of the
  // named schemes would be noticed.
  const std::vector<std::uint8_t> current(128, 9);
  ASSERT_EQ(reg::SetBinary(colors, "Old", std::vector<std::uint8_t>(128, 1)), Status::Ok);
  ASSERT_EQ(reg::SetBinary(colors, "", current), Status::Ok);
  ASSERT_EQ(reg::SetBinary(colors, "Gone", std::vector<std::uint8_t>(128, 2)), Status::Ok);
  LoadSettings();
  // Places follow the stored order: Old, the unnamed current scheme, Gone. The current scheme
  // takes up place 1, so Gone is in 2.
  EXPECT_EQ(ColorSchemes[0].Name, "Old");
  EXPECT_EQ(ColorSchemes[2].Name, "Gone");
  ColorSchemes[2] = {};  // deleted in the options dialog
  ColorSchemes[7] = {"New", {}};
  ColorSchemes[7].Colors.fill(0x03030303);
  SaveColorSchemes();
  std::vector<std::string> names;
  std::string name;
  // Enumeration goes by index until the first status other than Ok, so the store must not be
  // changed inside this loop.
  for (std::uint32_t i = 0; reg::EnumValue(colors, i, &name, 256, nullptr, {}, nullptr) == Status::Ok; ++i) {
    names.push_back(name);
  }
  // Old was stored ahead of the unnamed value and now follows it: the named values are removed and
  // written again in the order of their places, while the unnamed one stays. The empty places
  // between 0 and 7 leave nothing in the store.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Old", "New"}));
  std::vector<std::uint8_t> stored(128);
  EXPECT_EQ(reg::QueryValue(colors, "", nullptr, stored, nullptr), Status::Ok);
  EXPECT_EQ(stored, current);
  EXPECT_EQ(reg::QueryValue(colors, "New", nullptr, stored, nullptr), Status::Ok);
  EXPECT_EQ(stored, std::vector<std::uint8_t>(128, 3));
}

// Saving with closed keys writes nothing, and loading from a store that cannot be opened changes
// nothing; neither reports an error.
TEST_F(SettingsTest, ClosedOrUnreachableKeysFailInSilence) {
  LoadSettings();
  CloseSettingsKeys();
  OutputGain = 9;
  SaveSettings();
  SaveOptionSwitches();
  SaveColorSchemes();
  std::uint32_t size = 0;
  // Program() makes its key if needed, so NotFound here is about the value: none of the saves
  // above wrote the audio options.
  EXPECT_EQ(reg::QueryValue(Program(), "WaveOutOptions", nullptr, {}, &size), Status::NotFound);

  // A store folder that is a file: no key can be made; the values keep what they hold.
  const auto blocked = store_.folder().parent_path() / "blocked";
  reg::testing::WriteText(blocked, "not a folder");
  ScopedEnv folder("SORVINAXEL_REGISTRY_DIR", blocked.c_str());
  LoadSettings();
  // Still the 9 set above: a failed load does not put the defaults back.
  EXPECT_EQ(OutputGain, 9);
  EXPECT_EQ(ShellIconSpecs[0], "Shell32.dll,3");
  SaveSettings();
  EXPECT_EQ(ReadText(blocked), "not a folder");
}

// Every stored global as text, to compare a whole state with another.
std::map<std::string, std::string> Describe() {
  std::map<std::string, std::string> d;
  // Gives the raw memory as hex, which suits only objects that hold their values directly. A
  // std::string would show its pointer, so the texts are added one by one further down.
  const auto bytes = [](const void* p, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      char h[4];
      std::snprintf(h, sizeof h, "%02x", static_cast<const std::uint8_t*>(p)[i]);
      s += h;
    }
    return s;
  };
// The expression itself becomes the map key, so a failed comparison names the global. A new stored
// global has to be added here, or the round trip does not cover it.
#define SORV_DESCRIBE(x) d[#x] = bytes(&(x), sizeof(x))
  SORV_DESCRIBE(MidiOutDelays);
  SORV_DESCRIBE(ASIOOutputSwitches);
  SORV_DESCRIBE(MidiRemoteKeys);
  SORV_DESCRIBE(BytesPerSample);
  SORV_DESCRIBE(OutputChannels);
  SORV_DESCRIBE(BytesPerFrame);
  SORV_DESCRIBE(MixRate);
  SORV_DESCRIBE(InterpolationMode);
  SORV_DESCRIBE(BufferCount);
  SORV_DESCRIBE(BlockBytes);
  SORV_DESCRIBE(BufferBytes);
  SORV_DESCRIBE(UseCallbackThread);
  SORV_DESCRIBE(OutputGain);
  SORV_DESCRIBE(AutoGainReduction);
  SORV_DESCRIBE(PolyphonyOn);
  SORV_DESCRIBE(TrackEffectsOn);
  SORV_DESCRIBE(UseDirectSound);
  SORV_DESCRIBE(MinimumDelay);
  SORV_DESCRIBE(AccurateDevice);
  SORV_DESCRIBE(VolumeRampingOn);
  SORV_DESCRIBE(FilterHalfLength);
  SORV_DESCRIBE(SoftClippingOn);
  SORV_DESCRIBE(ReWireTempoMaster);
  SORV_DESCRIBE(MidiOptions);
  SORV_DESCRIBE(OptionSwitches);
  SORV_DESCRIBE(BuildPreferences);
  SORV_DESCRIBE(LastFilesCount);
  SORV_DESCRIBE(DisplaySwitches);
  SORV_DESCRIBE(VUMeterStyle);
  SORV_DESCRIBE(PatternDocked);
  SORV_DESCRIBE(DisplayMode);
  SORV_DESCRIBE(FontRow);
  SORV_DESCRIBE(DisplayRate);
  SORV_DESCRIBE(Language);
  const auto last_build = PackLastBuildParams();
  d["LastBuildParams"] = bytes(last_build.data(), last_build.size());
  SORV_DESCRIBE(VSTMonitor);
  SORV_DESCRIBE(WindowLayout);
  SORV_DESCRIBE(TopWindows);
  SORV_DESCRIBE(MainMaximized);
  SORV_DESCRIBE(NetworkSettings.IRCNotifyLevel);
  SORV_DESCRIBE(NetworkSettings.UseProxy);
  SORV_DESCRIBE(NetworkSettings.SOCKSVersion);
  SORV_DESCRIBE(ColorScheme);
#undef SORV_DESCRIBE
  d["OutputDeviceName"] = OutputDeviceName;
  d["MidiInDeviceName"] = MidiInDeviceName;
  d["MidiOutDeviceName"] = MidiOutDeviceName;
  d["LastBuiltFile"] = WaveExportSettings.FileName.Str();
  d["IRCNick"] = NetworkSettings.IRCNick;
  d["IRCPerform"] = NetworkSettings.IRCPerform;
  d["IRCPort"] = NetworkSettings.IRCPort;
  d["HTTPHost"] = NetworkSettings.HTTPHost;
  d["HTTPPort"] = NetworkSettings.HTTPPort;
  d["SOCKSHost"] = NetworkSettings.SOCKSHost;
  d["SOCKSPort"] = NetworkSettings.SOCKSPort;
  d["Modules"] = FolderSettings.Modules;
  d["Samples"] = FolderSettings.Samples;
  d["Instruments"] = FolderSettings.Instruments;
  for (std::size_t i = 0; i < VSTPluginFolders.size(); ++i) d["VSTPlugins" + std::to_string(i)] = VSTPluginFolders[i];
  for (int i = 0; i < kColorSchemeSlots; ++i) {
    // 128 bytes are the 32 colors of 4 bytes each.
    d["ColorSchemes" + std::to_string(i)] = ColorSchemes[i].Name + "=" + bytes(&ColorSchemes[i].Colors, 128);
  }
  return d;
}

// Sets the globals away from their defaults, saves, resets, loads and compares the two
// descriptions. The values must be ones that loading leaves alone, so they respect the clamping
// rules tested above.
TEST_F(SettingsTest, LoadAfterSaveGivesBackEveryGlobal) {
  LoadSettings();
  // A state far from the defaults, in every global, within what reading keeps as it is.
  for (int i = 0; i < kMidiPortSlots; ++i) MidiOutDelays[i] = i * 3 - 5;
  ASIOOutputSwitches.fill(0);
  ASIOOutputSwitches[5] = -1;
  MidiRemoteKeys = {1, 2, 3, 4, 5, 6, 7, 8};
  OutputDeviceName = "hw:CARD=PCH,DEV=0";
  MidiInDeviceName = "MIDI In";
  MidiOutDeviceName = "MIDI Out \xE9";
  BytesPerSample = 4;
  OutputChannels = 1;
  BytesPerFrame = 4;
  // 192000 is 0x2EE00 and needs both halves of the stored rate.
  MixRate = 192000;
  InterpolationMode = 2;
  BufferCount = 7;
  // 4096 is a multiple of the 4-byte frame, so loading does not round it, and the buffer size must
  // be the block count times this.
  BlockBytes = 4096;
  BufferBytes = 7 * 4096;
  UseCallbackThread = UseDirectSound = MinimumDelay = AccurateDevice = true;
  AutoGainReduction = SoftClippingOn = ReWireTempoMaster = true;
  PolyphonyOn = TrackEffectsOn = VolumeRampingOn = false;
  OutputGain = 11;
  FilterHalfLength = 48;
  MidiOptions = {1, 1, 2, 3, 4, 5, 6, 7};
  // The values run through 0, 1 and 2, so a switch byte reduced to 0 or 1 on the way would show.
  for (int i = 0; i < kOptionSwitchCount; ++i) OptionSwitches[i] = static_cast<std::uint8_t>(i % 3);
  BuildPreferences = {4, 1, 96000, 3, 64};
  LastFilesCount = 16;
  // The always-off switch has to be 0 here, because loading would clear it and the comparison
  // would fail.
  for (int i = 0; i < kDisplaySwitchCount; ++i) DisplaySwitches[i] = i != kDisplaySwitchAlwaysOff && i % 2;
  VUMeterStyle = 2;
  PatternDocked = 0;
  DisplayMode = 3;
  FontRow = 1;
  DisplayRate = 60;
  // The quotes and the blank test that the store brings such characters back unchanged; the line
  // break in the perform list below does the same.
  WaveExportSettings.FileName = "/home/tester/export \"1\".wav";
  // The rate bytes 0x00, 0xEE, 0x02, 0 are 192000. Byte 7 is 1 because a 0 there does not survive
  // loading.
  UnpackLastBuildParams(std::array<std::uint8_t, 15>{4, 1, 4, 9, 2, 0, 0, 1, 0x00, 0xEE, 0x02, 0, 5, 64, 1});
  VSTMonitor = 2;
  for (int i = 0; i < kLayoutWindows; ++i) {
    WindowLayout.Bounds[i] = {static_cast<std::int16_t>(-i), static_cast<std::int16_t>(i * 10), 640, 480};
  }
  WindowLayout.Visible[3] = -1;
  TopWindows[6] = -1;
  MainMaximized = 1;
  NetworkSettings = {"nick", "/join #a\r\n/join #b", 3, "6697", true, "proxy", "3128", "socks", "1080", 5};
  FolderSettings = {"/m", "/s", "/i"};
  // The empty second folder must come back empty and not as its default.
  VSTPluginFolders = {"/v1", "", "/v3 with blanks"};
  ColorScheme.fill(0x123456);
  ColorSchemes[0] = {"Dark", {}};
  ColorSchemes[0].Colors.fill(0x010203);
  ColorSchemes[2] = {"Light \xC3\xA9", {}};
  ColorSchemes[2].Colors.fill(0xFFEEDD);
  // Three calls are needed: the last export and the named color schemes have save routines of
  // their own.
  SaveSettings();
  SaveLastBuild();
  SaveColorSchemes();
  // The shutdown sequence writes these itself.
  Key program = Program();
  EXPECT_EQ(reg::SetDWord(program, "Language", 0), Status::Ok);
  EXPECT_EQ(reg::SetString(program, "IRCNick", NetworkSettings.IRCNick), Status::Ok);
  EXPECT_EQ(reg::SetString(program, "IRCPerform", NetworkSettings.IRCPerform), Status::Ok);
  EXPECT_EQ(reg::SetDWord(program, "IRCNotifyLevel", NetworkSettings.IRCNotifyLevel), Status::Ok);
  // The global follows the 0 just stored; the default is 1, so a load that skipped the value would
  // be noticed.
  Language = 0;
  // The named schemes are read back into the entries of their stored order.
  ColorSchemes[1] = ColorSchemes[2];
  ColorSchemes[2] = {};
  // The current scheme is stored before the named ones and takes up entry 0: the names move up by one.
  std::rotate(ColorSchemes.rbegin(), ColorSchemes.rbegin() + 1, ColorSchemes.rend());
  ColorSchemes[0].Colors = ColorScheme;
  // Taken only after the corrections above, so it describes what loading should give and not the
  // exact state that was saved.
  const auto saved = Describe();
  CloseSettingsKeys();

  // Wipes the globals, so values far from the defaults can only return through the store.
  ResetSettingsToDefaults();
  LoadSettings();
  const auto loaded = Describe();
  for (const auto& [name, value] : saved) EXPECT_EQ(loaded.at(name), value) << name;
}

}  // namespace
}  // namespace sorv
