/*
 * Drives the extension loader and the VQ2 call interface against real test libraries and checks
 * the global tables they change. Loader tests copy libraries into temporary folders with Place,
 * call LoadExtensions, then compare the slot table, the calls the host received and the log the
 * libraries write. The variable tests go through VQ2GetVariable and VQ2SetVariable with good,
 * short and out-of-range buffers and look at the engine globals behind them. These globals outlive
 * a test, so several tests put values back by hand at their end, and null pointers that would
 * otherwise refer to dead stack arrays.
 */
#include "tracker/shell/extension_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/tests/extension_test_fixture.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;

const std::string kDefault = SORV_DEFAULT_EXTENSION;
// Builds a full library path from the build's directory macro, so Ext(2) ends in
// "/TestExtension2.vqx".
std::string Ext(int variant) {
  return std::string(SORV_TEST_EXTENSIONS_DIR) + "/TestExtension" + std::to_string(variant) + ".vqx";
}
const std::string kPlain = Ext(1);
const std::string kOne = Ext(2);
const std::string kMany = Ext(3);
const std::string kNoInit = Ext(4);

// Does nothing when called. Its address serves as a marker: a track effect whose OnEdit equals
// &NoEdit got it from the host's TrackEffectEditor.
void NoEdit(std::int32_t) {}

// Records what the loader asks of the windows and the commands.
class RecordingCalls : public ExtensionHostCalls {
 public:
  // One line of text per recorded call, in call order, so a test can compare content and order
  // with a single EXPECT_EQ.
  std::vector<std::string> Events;
  void AddExtensionItem(int slot, std::string_view name) override {
    Events.push_back("ext " + std::to_string(slot) + " " + std::string(name));
  }
  void AddPatternSeparator() override { Events.push_back("pattern -"); }
  void AddPatternItem(std::string_view caption, TVQ2MenuRoutine routine) override {
    // A routine's address differs between runs, so just its presence is kept: " +" for a routine,
    // " 0" for null.
    Events.push_back("pattern " + std::string(caption) + (routine ? " +" : " 0"));
  }
  void AddExportItem(std::string_view caption, TVQ2MenuRoutine routine) override {
    Events.push_back("export " + std::string(caption) + (routine ? " +" : " 0"));
  }
  void AddSampleProcessItem(std::string_view caption, std::int32_t process) override {
    Events.push_back("process " + std::string(caption) + " " + std::to_string(process));
  }
  // Leaves no event, so the expected lists need no entry for it.
  TVQ2TrackEffectNotify TrackEffectEditor() override { return NoEdit; }
  void StartPlayback(std::uint8_t mode) override { Events.push_back("start " + std::to_string(mode)); }
  void StopPlayback() override { Events.push_back("stop"); }
  void SetProgressRange(std::int32_t maximum, std::int32_t step) override {
    Events.push_back("range " + std::to_string(maximum) + " " + std::to_string(step));
  }
  void ResizePluginBuffers() override { Events.push_back("resize"); }
};

// Puts a fresh recorder behind the host's calls for each test, so Events starts empty.
class ExtensionHostTest : public ExtensionTestFixture {
 protected:
  void SetUp() override {
    ExtensionTestFixture::SetUp();
    InstallExtensionHostCalls(&calls_);
  }
  void TearDown() override {
    // The base class cleans up while the recorder is still installed. The pointer is cleared
    // afterwards because calls_ dies with the fixture and the host must not keep its address.
    ExtensionTestFixture::TearDown();
    InstallExtensionHostCalls(nullptr);
  }
  RecordingCalls calls_;
};

// Gives the first slot that holds a library and has this name, or -1. Empty slots are passed over
// by their null Handle, so a leftover name cannot match.
int SlotWithName(std::string_view name) {
  for (int i = 0; i < kExtensionSlots; ++i) {
    if (ExtensionSlots[i].Handle != nullptr && ExtensionSlots[i].Name == name) return i;
  }
  return -1;
}

// Searches from entry 1, so a result above 0 means found and -1 means absent; entry 0 is never
// reported.
int TrackEffectWithId(std::int32_t id) {
  for (int i = 1; i < kTrackEffectSlots; ++i) {
    if (TrackEffects[i].Id == id) return i;
  }
  return -1;
}

// One folder layout and what loading it must produce. Files are placed in the order listed, which
// need not be the order in which the loader finds them.
struct LoaderCase {
  const char* Name;
  // (folder index, path inside it, library copied there)
  std::vector<std::tuple<int, std::string, std::string>> Files;
  // The expected result of LoadExtensions: true when a default extension was among the files it
  // found.
  bool Found;
  // Runs after loading and before unloading, while the slots and tables are still filled. It gets
  // the host's recorded calls and the lines logged by the libraries.
  std::function<void(const std::vector<std::string>& events, const std::vector<std::string>& log)> Check;
};

// The list is built on the first call and kept, since the static is local to the function.
const std::vector<LoaderCase>& LoaderCases() {
  static const std::vector<LoaderCase> cases = {
      {"DefaultOnlyInSubFolder",
       {{0, "inner/DEFAULT.vqx", kDefault}},
       true,
       [](const auto& events, const auto&) {
         EXPECT_EQ(ExtensionSlotCount, 1);
         EXPECT_EQ(ExtensionSlots[0].Name, "Default");
         EXPECT_TRUE(events.empty()) << "DEFAULT.vqx has no Extensions menu item";
       }},
      {"DefaultLoadedThirdMovesToSlotZero",
       {{0, "a.vqx", kPlain}, {0, "b.vqx", kOne}, {0, "c/default.VQX", kDefault}},
       true,
       [](const auto& events, const auto& log) {
         // The files first fill slots 0, 1 and 2 as Plain, One and Default. The default then
         // changes places with slot 0, giving Default, One, Plain. Its file is called
         // "default.VQX", so the name is matched without regard to case.
         EXPECT_EQ(ExtensionSlots[0].Name, "Default");
         EXPECT_EQ(ExtensionSlots[1].Name, "One");
         EXPECT_EQ(ExtensionSlots[2].Name, "Plain") << "the former slot 0 takes the default's place";
         EXPECT_EQ(events, (std::vector<std::string>{"ext 1 One", "ext 2 Plain"}));
         // One comes before Plain although a.vqx was found first: initialising starts after the
         // exchange and follows the final slot order.
         EXPECT_EQ(log, (std::vector<std::string>{"One:init2", "Plain:init"}));
       }},
      {"NoDefaultInitialisesNothing",
       {{0, "a.vqx", kPlain}, {0, "sub/deeper/DEFAULT.vqx", kDefault}},
       false,
       [](const auto& events, const auto& log) {
         EXPECT_EQ(ExtensionSlotCount, 1) << "folders below the first sub-folder level are not searched";
         // The plain library holds its slot but was never initialised, because without a default
         // extension the loader stops before that step.
         EXPECT_TRUE(events.empty());
         EXPECT_TRUE(log.empty());
       }},
      {"LastIndexZeroRegistersOneAndMinusOneNone",
       {{0, "DEFAULT.vqx", kDefault}, {0, "one.vqx", kOne}, {0, "plain.vqx", kPlain}},
       true,
       [](const auto&, const auto&) {
         EXPECT_EQ(EffectCommandNames[200].Name, "First");
         EXPECT_EQ(EffectCommandNames[200].Value, 77);
         // Counts the handlers in the whole table rather than looking at entry 200 alone, so a
         // stray registration by the plain library would show up as 2.
         int registered = 0;
         for (const auto& handler : EffectCommandHandlers) registered += handler != nullptr;
         EXPECT_EQ(registered, 1);
         const ExtensionSlot& one = ExtensionSlots[SlotWithName("One")];
         EXPECT_EQ(one.Word1, 16u) << "the extension read the track count through VQ2GetVariable";
         EXPECT_EQ(one.Word2, 9u);
         EXPECT_EQ(ExtensionSlots[SlotWithName("Plain")].Word2, 0u);
       }},
      {"LaterCommandWinsAndBuiltInCommandsWinOverExtensions",
       {{0, "DEFAULT.vqx", kDefault}, {0, "a_one.vqx", kOne}, {0, "b_many.vqx", kMany}},
       true,
       [](const auto&, const auto&) {
         // Both libraries name command 200. The one in the later slot overwrites "First" from
         // a_one.vqx.
         EXPECT_EQ(EffectCommandNames[200].Name, "Second");
         EXPECT_EQ(EffectCommandNames[12].Name, "Mine");
         // Registering the built-in commands after loading takes entry 12 back from the extension,
         // but leaves 200 as the extension set it.
         RegisterEffectCommands();
         EXPECT_EQ(EffectCommandNames[12].Name, "Set volume");
         EXPECT_EQ(EffectCommandNames[200].Name, "Second");
       }},
      {"EveryFeatureTypeIsFiled",
       {{0, "DEFAULT.vqx", kDefault}, {0, "many.vqx", kMany}},
       true,
       [](const auto& events, const auto&) {
         // An extension's format is appended behind those already in the table, so it is the last
         // entry.
         const auto& format = SampleFormatTable.Entries[SampleFormatTable.Count - 1];
         EXPECT_EQ(format.Extension.View(), ".TST");
         EXPECT_EQ(format.Description.View(), std::string(32, 'D'));
         EXPECT_NE(format.LoadRoutine, nullptr);
         EXPECT_EQ(format.SaveRoutine, nullptr);
         // DEFAULT.vqx (slot 0) files its WAV format first.
         ASSERT_EQ(ExportFormatTable.Count, 2);
         EXPECT_EQ(ExportFormatTable.Entries[0].Extension.View(), ".WAV");
         EXPECT_EQ(ExportFormatTable.Entries[1].Extension.View(), ".TXP");
         EXPECT_EQ(ExportFormatFlags(ExportFormatTable.Entries[1]), kExportCarriesSummary);
         EXPECT_NE(ExportFormatTable.Entries[1].SaveRoutine, nullptr);
         // Track effect 3 exists already and is replaced in its own entry: the extension's
         // procedure is set and the internal one cleared, so one of the two is in force.
         const int three = TrackEffectWithId(3);
         ASSERT_GT(three, 0);
         EXPECT_STREQ(TrackEffects[three].Name, "Replaced three");
         EXPECT_NE(TrackEffectProcs[three].Extension, nullptr);
         EXPECT_EQ(TrackEffectProcs[three].Internal, nullptr);
         EXPECT_EQ(TrackEffects[three].OnEdit, nullptr) << "a replacement keeps the OnEdit it brings";
         EXPECT_EQ(TrackEffectWithId(300), kBuiltInTrackEffects) << "the first free entry";
         // A new effect gets the host's editor callback, unlike the replacement above, whose
         // OnEdit stays null.
         EXPECT_EQ(TrackEffects[kBuiltInTrackEffects].OnEdit, &NoEdit);
         EXPECT_EQ(events, (std::vector<std::string>{"ext 1 Many", "pattern -", "pattern Pattern one +",
                                                     "pattern Pattern two 0", "export Export item +",
                                                     "process Process 42"}));
         // The extension's mode is the fifth, at index 4. The count is asserted first so that the
         // index below is valid.
         ASSERT_EQ(InterpolationModeCount, 5);
         const TInterpolationMode& mode = InterpolationModes[4];
         EXPECT_EQ(mode.Name.View(), "Test mode");
         EXPECT_EQ(mode.Flags, kModeForExport);
         EXPECT_NE(mode.Routines[2], PlainResampleRoutines[2]) << "the extension's routine";
         EXPECT_EQ(mode.Routines[3], PlainResampleRoutines[3]) << "an empty entry plays uninterpolated";
       }},
      {"LibraryWithoutInitialiseTakesItsSlotOnly",
       {{0, "DEFAULT.vqx", kDefault}, {0, "Pallomere.vqx", kNoInit}},
       true,
       [](const auto& events, const auto& log) {
         ASSERT_EQ(ExtensionSlotCount, 2);
         EXPECT_NE(ExtensionSlots[1].Handle, nullptr);
         // With no Initialize entry the library adds no menu item and logs nothing, yet it keeps
         // its slot and its About routine stays callable.
         EXPECT_EQ(ExtensionSlots[1].Initialize, nullptr);
         EXPECT_NE(ExtensionSlots[1].About, nullptr);
         EXPECT_TRUE(events.empty());
         EXPECT_TRUE(log.empty());
       }},
      {"SkipsOtherFilesAndBrokenLibraries",
       {{0, "DEFAULT.VQX", kDefault},
        {0, "plain.so", kPlain},
        {0, "broken.vqx", ""},
        {0, "sub/broken2.vqx", ""},
        {0, "sub/one.vqx", kOne}},
       true,
       [](const auto&, const auto&) {
         // The two slots are DEFAULT.VQX and sub/one.vqx. plain.so is a loadable library but has
         // the wrong file extension, so it is not tried.
         EXPECT_EQ(ExtensionSlotCount, 2) << "a file that does not load leaves its slot to the next";
         EXPECT_EQ(ExtensionSlots[1].Name, "One");
       }},
      {"BothFoldersInOrder",
       {{1, "a.vqx", kPlain}, {0, "z.vqx", kOne}, {0, "DEFAULT.vqx", kDefault}},
       true,
       [](const auto& events, const auto&) {
         // One comes from folder 0 and Plain from folder 1. Folder order decides, not the order of
         // placing nor the file name, as "a.vqx" would otherwise precede "z.vqx".
         EXPECT_EQ(events, (std::vector<std::string>{"ext 1 One", "ext 2 Plain"}));
       }},
  };
  return cases;
}

// GoogleTest finds this through the namespace of LoaderCase and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const LoaderCase& c, std::ostream* os) {
  *os << c.Name;
}

class ExtensionLoaderTest : public ExtensionHostTest, public testing::WithParamInterface<LoaderCase> {};

// Runs each case through a whole life cycle: place the files, load, check, unload. The unload part
// is the same for all layouts, so it also covers the case where loading found no default.
TEST_P(ExtensionLoaderTest, LoadsFilesAndUnloadsInSlotOrder) {
  const LoaderCase& c = GetParam();
  for (const auto& [folder, path, library] : c.Files) Place(folder, path, library);
  EXPECT_EQ(LoadExtensions(Folders()), c.Found);
  c.Check(calls_.Events, ReadLog());
  for (int i = 0; i < ExtensionSlotCount; ++i) EXPECT_TRUE(ExtensionSlots[i].Path.is_absolute());
  // Every loaded library with the entry is terminated, in slot order, initialised or not.
  std::vector<std::string> expected;
  // The expected lines are collected before unloading, while the slots still hold their handles
  // and names.
  for (int i = 0; i < kExtensionSlots; ++i) {
    const ExtensionSlot& slot = ExtensionSlots[i];
    if (slot.Handle != nullptr && slot.Terminate != nullptr && slot.Name != "Default") {
      // A slot without a name becomes "?", which counts towards the number of lines and holds its
      // position, but its text is not compared.
      expected.push_back(slot.Name.empty() ? "?" : slot.Name + ":terminate");
    }
  }
  // Drops the lines written while loading, so that what is read next comes from unloading.
  ClearLog();
  UnloadExtensions();
  std::vector<std::string> terminated = ReadLog();
  // The loop above left out the default extension, so its lines are removed here too. rfind with
  // position 0 tests for a prefix.
  std::erase_if(terminated, [](const std::string& s) { return s.rfind("Default", 0) == 0; });
  // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(terminated.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != "?") {
      EXPECT_EQ(terminated[i], expected[i]);
    }
  }
  EXPECT_EQ(ExtensionSlotCount, 0);
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ExtensionLoaderTest, testing::ValuesIn(LoaderCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ExtensionHostTest, FilesPastThirtyTwoSlotsAreSkipped) {
  Place(0, "DEFAULT.vqx", kDefault);
  // Numbering from 10 keeps two digits in each name, so p10 to p49 sort by name as they do by
  // number.
  for (int i = 0; i < 40; ++i) Place(0, "p" + std::to_string(10 + i) + ".vqx", kPlain);
  ASSERT_TRUE(LoadExtensions(Folders()));
  EXPECT_EQ(ExtensionSlotCount, kExtensionSlots);
  // Of the 41 files 32 get a slot: the default and 31 plain libraries, each logging one line when
  // initialised.
  EXPECT_EQ(ReadLog().size(), 31u);
  // Slot 0 is the default and slot 1 is p10, so slot n holds p(9 + n) and slot 31 holds p40. The
  // files p41 to p49 are left out.
  EXPECT_EQ(ExtensionSlots[31].Path.filename(), "p40.vqx");
}

TEST_F(ExtensionHostTest, AboutCallsTheSlotsRoutine) {
  Place(0, "DEFAULT.vqx", kDefault);
  Place(0, "x.vqx", kNoInit);
  ASSERT_TRUE(LoadExtensions(Folders()));
  AboutExtension(1);
  AboutExtension(0);   // DEFAULT.vqx has none
  AboutExtension(40);  // no such slot
  // A single line shows that the calls for slot 0 and slot 40 returned without doing anything.
  EXPECT_EQ(ReadLog(), (std::vector<std::string>{"NoInit:about"}));
}

// ---- Variables ----------------------------------------------------------------------------------------

class ExtensionVariablesTest : public ExtensionHostTest {};

TEST_F(ExtensionVariablesTest, TitleIsCutToTheSizeAndEndsWithZero) {
  ModuleTitle.Assign(std::string(40, 'T'));
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The size counts characters without the closing zero. A caller passing 10 needs room for 11
  // bytes: ten letters, then the zero at index 10, with index 11 untouched.
  VQ2GetVariable(VQ2_VAR_SONG, VQ2_SONG_TITLE, buffer, 10);
  EXPECT_EQ(std::string(buffer, 10), std::string(10, 'T'));
  EXPECT_EQ(buffer[10], '\0');
  EXPECT_EQ(buffer[11], '#');
}

TEST_F(ExtensionVariablesTest, PatternAndDrumPatternKinds) {
  std::uint8_t pattern[4];
  std::uint8_t drum[4];
  // The globals store these stack addresses as they are, so they must be set to null again before
  // the test returns.
  PatternData[5] = pattern;
  PatternRows[5] = 48;
  DrumPatternData[5] = drum;
  DrumPatternRows[5] = 12;
  TVQ2PatternInfo info{};
  // The low byte of the kind is the pattern number and 0x100 selects drum patterns: 0x105 is drum
  // pattern 5, plain 5 is pattern 5.
  VQ2GetVariable(VQ2_VAR_PATTERN, 0x105, &info, sizeof info);
  EXPECT_EQ(info.Rows, 12);
  EXPECT_EQ(info.Data, drum);
  VQ2GetVariable(VQ2_VAR_PATTERN, 5, &info, sizeof info);
  EXPECT_EQ(info.Rows, 48);
  EXPECT_EQ(info.Data, pattern);
  // Only the first bytes with a short size.
  std::uint8_t bytes[VQ2_PATTERN_INFO_SIZE];
  std::memset(bytes, 0xAA, sizeof bytes);
  // Unlike the fixed-width values, a pattern record may be read in part. Two bytes deliver the row
  // count, 48 in the low byte, and the third byte keeps its filler.
  VQ2GetVariable(VQ2_VAR_PATTERN, 5, bytes, 2);
  EXPECT_EQ(bytes[0], 48);
  EXPECT_EQ(bytes[2], 0xAA);

  info = {256, {}, drum};
  VQ2SetVariable(VQ2_VAR_PATTERN, 5, &info, sizeof info);
  EXPECT_EQ(PatternRows[5], 256);
  // Set keeps the pointer from the record and does not copy the rows, so the memory must outlive
  // its use as pattern data.
  EXPECT_EQ(PatternData[5], drum);
  // The values just outside the range. A bad row count refuses the whole record, so the data
  // pointer must stay as it was too.
  for (std::uint16_t rows : {0, 257}) {
    info = {rows, {}, pattern};
    VQ2SetVariable(VQ2_VAR_PATTERN, 5, &info, sizeof info);
    EXPECT_EQ(PatternRows[5], 256) << rows;
    EXPECT_EQ(PatternData[5], drum);
  }
  info = {64, {}, pattern};
  VQ2SetVariable(VQ2_VAR_PATTERN, 5, &info, VQ2_PATTERN_INFO_SIZE - 1);
  EXPECT_EQ(PatternRows[5], 256) << "a short record is refused";
  VQ2SetVariable(VQ2_VAR_PATTERN, 0x105, &info, sizeof info);
  EXPECT_EQ(DrumPatternRows[5], 12) << "drum patterns are read-only";
  PatternData[5] = nullptr;
  DrumPatternData[5] = nullptr;
}

// A Get with a size one short of the value's width writes nothing.
TEST_F(ExtensionVariablesTest, ShortBuffersAreLeftAlone) {
  struct Code {
    std::uint16_t Type, Kind;
    int Width;
  };
  // Type, kind and the full width of the value in bytes. The widest is 160, which leaves at least
  // 40 filler bytes in the 200-byte buffer to reveal an overrun.
  const Code codes[] = {{3, 0, 2},   {3, 2, 2},   {3, 3, 2},    {3, 4, 2},    {3, 6, 8},
                        {3, 7, 2},   {3, 8, 2},   {3, 9, 2},    {3, 10, 4},   {3, 11, 4},
                        {5, 0, 4},   {5, 1, 4},   {6, 0, 8},    {6, 1, 8},    {16, 0, 88},
                        {16, 1, 10}, {78, 74, 4}, {78, 77, 14}, {78, 78, 160}};
  for (const Code& code : codes) {
    std::vector<std::uint8_t> buffer(200, 0xAA);
    VQ2GetVariable(code.Type, code.Kind, buffer.data(), code.Width - 1);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAA), 200) << code.Type << "/" << code.Kind;
    VQ2GetVariable(code.Type, code.Kind, buffer.data(), code.Width);
    // Only the bytes behind the value are counted, because the value itself may contain 0xAA.
    EXPECT_EQ(std::count(buffer.begin() + code.Width, buffer.end(), 0xAA), 200 - code.Width);
  }
}

TEST_F(ExtensionVariablesTest, SongValuesOutsideTheirBoundsAreRefused) {
  struct Value {
    std::uint16_t Kind;
    std::uint16_t Word;
    bool Taken;
  };
  // Mostly pairs at a limit: track count 64 is taken and 65 refused, song length 256 is taken and
  // 257 refused, restart position 255 is taken and 256 refused.
  const Value values[] = {{2, 0, false},  {2, 1, true},    {2, 64, true},  {2, 65, false},  {3, 0, false},
                          {3, 256, true}, {3, 257, false}, {4, 255, true}, {4, 256, false}, {7, 0, false},
                          {7, 4, true},   {8, 0, false},   {8, 6, true},   {0, 2, false},   {0, 1, true}};
  for (const Value& v : values) {
    // Every round starts from the same valid values, so a value taken in one round cannot hide a
    // failure in the next.
    TrackCount = 16;
    SongLength = 10;
    RestartPosition = 0;
    LinesPerBeat = 8;
    TicksPerLine = 3;
    FT2Mode = false;
    // The array is indexed by the variable's kind, so v.Kind picks the matching global. The zeros
    // fill kinds 1, 5 and 6, which this test does not set.
    const std::uint16_t before[] = {FT2Mode, 0, TrackCount,   SongLength,  RestartPosition,
                                    0,       0, LinesPerBeat, TicksPerLine};
    VQ2SetVariable(VQ2_VAR_SONG, v.Kind, const_cast<std::uint16_t*>(&v.Word), 2);
    const std::uint16_t after[] = {FT2Mode, 0, TrackCount,   SongLength,  RestartPosition,
                                   0,       0, LinesPerBeat, TicksPerLine};
    EXPECT_EQ(after[v.Kind], v.Taken ? v.Word : before[v.Kind]) << v.Kind << " = " << v.Word;
    // 5 is within the limits for the track count, song length and restart position, so a refusal
    // there comes from the one-byte size alone.
    std::uint16_t word = 5;
    VQ2SetVariable(VQ2_VAR_SONG, v.Kind, &word, 1);  // below the width: refused (FT2 mode takes a byte)
    const std::uint16_t short_set[] = {FT2Mode, 0, TrackCount,   SongLength,  RestartPosition,
                                       0,       0, LinesPerBeat, TicksPerLine};
    if (v.Kind != 0) {
      EXPECT_EQ(short_set[v.Kind], after[v.Kind]) << v.Kind << " set with one byte";
    }
  }
  FT2Mode = false;
  TrackCount = 16;

  const double ticks[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  ModuleSamplesPerTick = 882.0;
  // A tick length must be positive and finite. NaN needs its own case because it compares false
  // with everything, so a plain "less than or equal to zero" test would let it pass.
  for (double t : ticks) {
    VQ2SetVariable(VQ2_VAR_SONG, VQ2_SONG_SAMPLES_PER_TICK, &t, sizeof t);
    EXPECT_EQ(ModuleSamplesPerTick, 882.0) << t;
  }
  MixRate = 48000;
  double t = 441.0;
  VQ2SetVariable(VQ2_VAR_SONG, VQ2_SONG_SAMPLES_PER_TICK, &t, sizeof t);
  EXPECT_EQ(ModuleSamplesPerTick, 441.0);
  // The module's value is based on 44100 Hz and is scaled to the mix rate: 441 * 48000 / 44100 =
  // 480.
  EXPECT_DOUBLE_EQ(SamplesPerTick, 480.0);
  ModuleSamplesPerTick = 882.0;
  MixRate = 44100;
}

TEST_F(ExtensionVariablesTest, TrackCountSetChangesNothingElse) {
  TrackCount = 16;
  // A copy of the whole list, so that a change to any order shows up in the comparison below.
  const auto orders = OrderList;
  const std::uint16_t length = SongLength;
  std::uint16_t tracks = 24;
  VQ2SetVariable(VQ2_VAR_SONG, VQ2_SONG_TRACK_COUNT, &tracks, sizeof tracks);
  EXPECT_EQ(TrackCount, 24);
  EXPECT_EQ(OrderList, orders);
  EXPECT_EQ(SongLength, length);
  TrackCount = 16;
}

TEST_F(ExtensionVariablesTest, OrderListNeedsAllItsBytes) {
  OrderList.fill(0);
  std::vector<std::uint8_t> orders(256, 7);
  // One byte short of the 256 orders: nothing is stored, not even the 255 that were given.
  VQ2SetVariable(VQ2_VAR_SONG, VQ2_SONG_ORDER_LIST, orders.data(), 255);
  EXPECT_EQ(OrderList[0], 0);
  VQ2SetVariable(VQ2_VAR_SONG, VQ2_SONG_ORDER_LIST, orders.data(), 256);
  EXPECT_EQ(OrderList[255], 7);
  std::uint8_t first[3] = {};
  // Reading is looser than writing: a size of 2 delivers the first two orders and leaves the third
  // byte alone.
  VQ2GetVariable(VQ2_VAR_SONG, VQ2_SONG_ORDER_LIST, first, 2);
  EXPECT_EQ(first[1], 7);
  EXPECT_EQ(first[2], 0);
  OrderList.fill(0);
}

TEST_F(ExtensionVariablesTest, OutputFormatSetSelectsTheMode) {
  Place(0, "DEFAULT.vqx", kDefault);
  ASSERT_TRUE(LoadExtensions(Folders()));
  TVQ2OutputFormat format{};
  // Reads the current format first, so that the Set below changes just the fields edited here.
  VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format, sizeof format);
  format.InterpolationMode = 2;
  format.Gain = 6;
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format, sizeof format);
  EXPECT_EQ(OutputGain, 6);
  // Choosing a mode also switches the routines that the resampler uses, not just the mode number.
  EXPECT_EQ(ResampleRoutines, InterpolationModes[2].Routines);
  format.InterpolationMode = 9;  // beyond the modes: mode 0
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format, sizeof format);
  EXPECT_EQ(InterpolationMode, 0);
  EXPECT_EQ(ResampleRoutines, PlainResampleRoutines);
  format.Gain = 13;
  format.InterpolationMode = 1;
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_FORMAT, &format, sizeof format);
  EXPECT_EQ(OutputGain, 6) << "a gain beyond 12 is refused";
  OutputGain = 4;
  InterpolationMode = 1;
}

TEST_F(ExtensionVariablesTest, OutputStateSetRunsTheUpdates) {
  TVQ2OutputState state{};
  VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_STATE, &state, sizeof state);
  // Bits from 0x10000 upwards are dropped when the order is stored, which leaves 5.
  state.PlayOrder = 0x10005;
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_STATE, &state, sizeof state);
  EXPECT_EQ(PlayOrder, 5);
  // Setting the state makes the host resize the plugin buffers once, even though just the play
  // order was changed here.
  EXPECT_EQ(calls_.Events, (std::vector<std::string>{"resize"}));
  PlayOrder = 0;
}

// At namespace scope because the accessor lambda below captures nothing and hands out this address
// after it returns.
std::uint8_t settings_block[VQ2_EXPORT_SETTINGS_SIZE];

TEST_F(ExtensionVariablesTest, ExportSettingsAreMarkedAndCopiedWhole) {
  std::memset(settings_block, 3, sizeof settings_block);
  settings_block[VQ2_EXPORT_MARKER] = 0;
  SetExportSettingsAccessor([] { return settings_block; });
  std::vector<std::uint8_t> buffer(VQ2_EXPORT_SETTINGS_SIZE, 0);
  // The short read copies nothing but still sets the marker in the program's own block.
  VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_EXPORT_SETTINGS, buffer.data(), VQ2_EXPORT_SETTINGS_SIZE - 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(settings_block[VQ2_EXPORT_MARKER], 1);
  VQ2GetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_EXPORT_SETTINGS, buffer.data(), VQ2_EXPORT_SETTINGS_SIZE);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_EQ(buffer[VQ2_EXPORT_MARKER], 1);
  // Takes the accessor away again so that later tests do not reach this block.
  SetExportSettingsAccessor(nullptr);
}

// Never called here; the test needs an address of the hook's type.
void Hook(std::int32_t*, std::int32_t) {}

TEST_F(ExtensionVariablesTest, OutputHookIsTheBufferAddress) {
  // For this variable the buffer argument is the value itself and is not read through, so the size
  // may be 0. Passing null removes the hook.
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_HOOK, reinterpret_cast<void*>(&Hook), 0);
  EXPECT_EQ(OutputHook, &Hook);
  VQ2SetVariable(VQ2_VAR_PROGRAM, VQ2_PROGRAM_OUTPUT_HOOK, nullptr, 0);
  EXPECT_EQ(OutputHook, nullptr);
}

TEST_F(ExtensionHostTest, InterfaceEntriesReachTheProgram) {
  TVQ2Interface* vq2 = VQ2GetVQ2Interface();
  // Both functions hand out the same table, so a pointer obtained either way stays
  // interchangeable.
  ASSERT_EQ(vq2, CreateExtensionInterface());
  // Starts from a playing state so that the change to stopped below can be seen.
  PlayState = kPlaySong;
  vq2->StartPlayback(0x100);  // low byte 0: only the play state
  EXPECT_EQ(PlayState, kPlayStopped);
  EXPECT_TRUE(calls_.Events.empty());
  // A mode with a nonzero low byte is passed on to the host as that byte, which the recorder shows
  // as "start 2".
  vq2->StartPlayback(2);
  vq2->StopPlayback();
  vq2->SetProgressRange(100, 5);
  EXPECT_EQ(calls_.Events, (std::vector<std::string>{"start 2", "stop", "range 100 5"}));
}

}  // namespace
}  // namespace sorv
