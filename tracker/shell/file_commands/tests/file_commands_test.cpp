// The File menu's commands on the main window (offscreen), with scripted answers and a fake module library;
// the mode command; the MIDI and Ogg export dialogs; the sample functions' dialogs.
#include "tracker/shell/file_commands/file_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/folders.h"
#include "tools/modtool/module_info.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/shell/export_dialogs/midi_form.h"
#include "tracker/shell/export_dialogs/ogg_form.h"
#include "tracker/shell/export_dialogs/sample_dialogs.h"
#include "tracker/shell/file_commands/mode_command.h"
#include "tracker/shell/file_commands/module_library.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/midi_export.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/timing.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedPrompts::Kind;

// Answers one message box with the given button; the two empty optionals are there because a
// message box returns no file result.
ScriptedPrompts::Answer Button(int button) {
  return {Kind::MessageBox, button, std::nullopt, std::nullopt};
}
// Answers a file dialog with OK and exactly one chosen file. The kind tells an open dialog from a
// save dialog, so a test states which of the two it expects.
ScriptedPrompts::Answer File(Kind kind, const fs::path& file, int filter_index = 1) {
  FileDialogResult r;
  r.files = {QString::fromStdString(file.string())};
  r.filter_index = filter_index;
  return {kind, kIdOk, std::nullopt, r};
}
// Carries no file result at all, so a command that went on after the cancel would have no name to
// work with.
ScriptedPrompts::Answer Cancelled(Kind kind) {
  return {kind, kIdCancel, std::nullopt, std::nullopt};
}

using test::RunCommand;

// "Orders.....: 2" in the report of the reference player.
int InfoCount(const std::string& info, const std::string& field) {
  // The field name goes into the pattern as it is, followed by any number of dots, a colon, spaces
  // and the digits that are returned. A field that is not found gives -1.
  const std::regex re(field + R"(\.*: *(\d+))");
  std::smatch m;
  return std::regex_search(info, m, re) ? std::stoi(m[1]) : -1;
}

// An empty path stands for both an unset variable and a file that is not in the corpus; callers
// test empty() and leave out the part that needs the file.
fs::path CorpusXM(const char* name) {
  const char* dir = std::getenv("SORVINAXEL_CORPUS");
  if (dir == nullptr) return {};
  const fs::path file = fs::path(dir) / "xm" / name;
  return fs::exists(file) ? file : fs::path{};
}

// What the native file keeps of a converted song: instruments up to the last one that holds something
// (the count is left out) and no header for a sample without data.
modtool::ModuleInfo Comparable(modtool::ModuleInfo info) {
  // Has to be applied to both sides of a comparison: the count becomes 0 and a sample without
  // frames keeps just its index and name, with the other fields at their defaults.
  info.Instruments = 0;
  for (modtool::SampleInfo& s : info.SampleList) {
    if (s.Frames == 0) s = modtool::SampleInfo{s.Index, s.Name};
  }
  return info;
}

// A file that cannot be opened gives an empty vector, so a comparison with expected contents fails
// instead of throwing.
std::vector<std::uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rows by statement; records what was asked.
class FakeLibrary : public ModuleLibrary {
 public:
  struct Asked {
    std::string sql;
    std::vector<LibraryValue> values;
  };
  // Keyed by the full statement text. For the two menu statements a row is id and file name; for
  // kModuleFileQuery it is also stored as id and file name, though the statement selects the name
  // alone.
  std::map<std::string, std::vector<std::vector<std::string>>> rows;
  std::vector<Asked> asked;

  // Records the call first, so that a test sees statements without rows too, then copies the
  // matching rows into a query object that owns them. The fake can be changed afterwards without
  // touching a query already handed out.
  std::unique_ptr<ModuleQuery> Query(std::string_view sql, const std::vector<LibraryValue>& values,
                                     bool) override {
    asked.push_back({std::string(sql), values});
    struct Rows : ModuleQuery {
      std::vector<std::vector<std::string>> left;
      bool Next(std::vector<std::string>& row) override {
        if (left.empty()) return false;
        row = left.front();
        left.erase(left.begin());
        return true;
      }
    };
    auto q = std::make_unique<Rows>();
    auto it = rows.find(std::string(sql));
    // A statement without an entry gets a query with no rows, not nullptr, which is what the
    // default library answers.
    if (it != rows.end()) {
      // The fake honours the LIMIT it is given, as the database would.
      const auto limit = static_cast<std::size_t>(std::get<std::int64_t>(values.at(0)));
      for (std::size_t i = 0; i < it->second.size() && i < limit; ++i) q->left.push_back(it->second[i]);
      if (sql == kModuleFileQuery) {
        // Here the first value is an id and not a limit, so the rows copied above are dropped and
        // picked again by id. With id 3 the row {"3", file} is answered as {file}, the one column
        // the statement selects.
        q->left.clear();
        for (const auto& r : it->second)
          if (r.size() > 1 && r[0] == std::to_string(std::get<std::int64_t>(values.at(0))))
            q->left.push_back({r[1]});
      }
    }
    return q;
  }
};

// Gives each test a fresh window with the commands installed, scripted prompts and an empty work
// folder. The song, the options and the export settings are globals, so they are put into a known
// state before a test and the song is reset again after it.
class FileCommandsTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Each test runs in a process of its own, side by side with the others: each gets its own user folder,
    // which its set-up empties.
    const fs::path user = fs::path(::testing::TempDir()) / ("filecmds_user_" + std::to_string(::getpid()));
    ::setenv("SORVINAXEL_USER_DIR", user.c_str(), 1);
    test::OffscreenApp();
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
    InitSampleFormats();
    BuildFileFilters();
  }
  void SetUp() override {
    SetFormsEnglish(true);
    Language = 1;
    FT2Mode = false;
    ResetModule(kResetAll);
    ModuleFileName.clear();
    OptionSwitches.fill(0);
    ResetWaveExportSettings();
    // This empties whatever UserFolder() names, which is why the suite's set-up sets
    // SORVINAXEL_USER_DIR before any test gets here. An empty folder also means that a test starts
    // without a start-up module.
    fs::remove_all(UserFolder());
    fs::create_directories(UserFolder());
    window.reset(CreateForm<TVQ2Form>());
    commands = &InstallFileCommands(*window);
    // Reads the member at the time of the call, so a test can press or release Shift between two
    // commands by setting it.
    commands->ShiftHeld = [this] { return shift; };
    auto p = std::make_unique<ScriptedPrompts>();
    // The raw pointer is taken before the move, because the prompt service owns the object from
    // then on. It is for use only until TearDown replaces the service.
    script = p.get();
    SetPromptService(std::move(p));
    folder = fs::path(::testing::TempDir()) / ("filecmds_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // A test's library is a local object that is gone by now, so the pointer to it is cleared
    // before anything else happens.
    SetModuleDatabase(nullptr);
    SetPromptService(nullptr);
    window.reset();
    FT2Mode = false;
    ResetModule(kResetAll);
    fs::remove_all(folder);
    fs::remove_all(UserFolder());
  }
  // Gives nullptr when the item is not an action, so a misspelt name in a test ends in a null
  // pointer and not in a failed expectation.
  QAction* Action(const char* name) { return qobject_cast<QAction*>(window->Item(QString::fromUtf8(name))); }
  QMenu* Menu(const char* name) { return window->findChild<QMenu*>(QString::fromUtf8(name)); }

  std::unique_ptr<TVQ2Form> window;
  FileCommands* commands = nullptr;
  ScriptedPrompts* script = nullptr;
  bool shift = false;
  fs::path folder;
};

TEST(FileCommandRules, NamesProposalsAndTexts) {
  Language = 1;
  EXPECT_EQ(ModuleSaveTarget("/m/song.vq2", true), fs::path("/m/song.xm"));
  // The extension is compared without regard to case, so ".XM" counts as the right one and the
  // name is left as the user wrote it.
  EXPECT_EQ(ModuleSaveTarget("/m/song.XM", true), fs::path("/m/song.XM"));
  EXPECT_EQ(ModuleSaveTarget("/m/song.it", false), fs::path("/m/song.vq2"));
  EXPECT_EQ(ProposedModuleName({}, "My Song", false), fs::path("My Song.vq2"));
  // The slash keeps this title from being a file name, so "Untitled" takes its place as it does
  // for the empty title below.
  EXPECT_EQ(ProposedModuleName({}, "a/b", true), fs::path("Untitled.xm"));
  EXPECT_EQ(ProposedModuleName({}, "", false), fs::path("Untitled.vq2"));
  // The cut is at the first dot and not at the last, so "old" goes together with "xm".
  EXPECT_EQ(TypeChangedName("tune.old.xm"), "tune.vq2");
  EXPECT_EQ(TypeChangedName("tune"), "tune.vq2");
  EXPECT_EQ(TypeChangedName(""), "");
  // The pattern number is written in hexadecimal: 0x1A, which is 26, gives "1A".
  EXPECT_EQ(PatternFileProposal(0x1A), "Pattern1A.vqp");
  EXPECT_EQ(SavedCaption("/m/song.xm"), "Sorvinaxel 2 - [song.xm]");
  // 187000 ms are 187 seconds, or 3 minutes and 7 seconds. The next case shows that a started
  // second is dropped and not rounded: 59999 ms stay at 59.
  EXPECT_EQ(BuildingTime(187000), "3'7''");
  EXPECT_EQ(BuildingTime(59999), "0'59''");
}

// The ringtone text of the first track.
TEST_F(FileCommandsTest, RingtoneCases) {
  struct Note {
    int row;
    std::uint8_t note;
  };
  struct Case {
    const char* what;
    std::vector<Note> notes;
    std::string text;
  };
  // A note is written only once something later ends it, so the last note of each case is absent
  // from the text. In the second case the notes at rows 0 and 4 give "1*" and "2", while the one
  // at row 8 only ends the second. Note 49 is degree 1, 50 is "1#" and 51 is degree 2.
  const Case cases[] = {
      {"a single note is only line breaks", {{5, 49}}, "\r\n"},
      {"two beats: an octave up, then the second degree", {{0, 49}, {4, 51}, {8, 53}}, "1*2\r\n"},
      {"an eighth, then a note-off", {{0, 49}, {2, kNoteOff}, {4, 49}}, "18*0\r\n"},
      {"eight beats are held at four", {{0, 49}, {32, 49}}, "(1)99*\r\n"},
      {"a sharp", {{0, 50}, {4, 49}}, "1#*\r\n"},
  };
  LinesPerBeat = 4;
  for (const Case& c : cases) {
    ResetModule(kPatternSlots ? kResetPatterns : 0);
    // Set once more after the reset, so that each case counts four rows to a beat whatever the
    // reset leaves: rows 0 to 4 are one beat, rows 0 to 32 are eight.
    LinesPerBeat = 4;
    SongLength = 1;
    OrderList[0] = 0;
    PatternRows[0] = 64;
    // Allocates only when the reset left no buffer. Release hands the memory over to PatternData,
    // which holds it from here on.
    if (PatternData[0] == nullptr) PatternData[0] = PatternBuffer::Allocate(kPatternBytes).Release();
    for (const Note& n : c.notes) PatternCellAt(PatternData[0], n.row, 0)->Note = n.note;
    EXPECT_EQ(RingtoneText(), c.text) << c.what;
  }
  // The menu item shows only while Shift is held, and the box is captioned "RTTL".
  commands->mfileClick();
  EXPECT_FALSE(Action("RTTTL1")->isVisible());
  shift = true;
  commands->mfileClick();
  EXPECT_TRUE(Action("RTTTL1")->isVisible());
  script->Push(Button(kIdOk));
  Action("RTTTL1")->trigger();
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].caption, "RTTL");
  // The notes of the last case are still in pattern 0, so the box shows that case's text.
  EXPECT_EQ(script->Asked()[0].text, "1#*\r\n");
}

TEST_F(FileCommandsTest, SaveInFT2ModeProposesTheXMAndACancelledSaveAsKeepsNameAndCaption) {
  const fs::path song = folder / "song.vq2";
  ModuleTitle = "Round trip";
  script->Push(File(Kind::SaveDialog, song));
  Action("msave")->trigger();  // no file yet: Save As with the title
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].dialog.file_name, "Round trip.vq2");
  ASSERT_TRUE(fs::exists(song));
  EXPECT_EQ(ModuleFileName, song.string());
  EXPECT_EQ(window->windowTitle(), "Sorvinaxel 2 - [song.vq2]");

  // The name is set by hand, so the mode switch below starts from a module known as song.vq2,
  // whose extension does not fit FT2 mode.
  ASSERT_TRUE(LoadModuleFile(song, false));
  ModuleFileName = song.string();
  script->Push(Button(kIdYes));
  Action("mft2")->trigger();
  ASSERT_TRUE(FT2Mode);
  const QString caption = window->windowTitle();
  // Cancelled: the name stays, and the next Save asks again instead of writing a file never chosen.
  for (int i = 0; i < 2; ++i) {
    script->Push(Cancelled(Kind::SaveDialog));
    Action("msave")->trigger();
    EXPECT_EQ(script->Asked().back().kind, Kind::SaveDialog);
    EXPECT_EQ(script->Asked().back().dialog.file_name, "song.xm");
    EXPECT_EQ(ModuleFileName, song.string());
    EXPECT_EQ(window->windowTitle(), caption);
  }
  EXPECT_FALSE(fs::exists(folder / "song.xm"));
  script->Push(File(Kind::SaveDialog, folder / "song.xm"));
  Action("msave")->trigger();
  ASSERT_TRUE(fs::exists(folder / "song.xm"));
  EXPECT_EQ(ModuleFileName, (folder / "song.xm").string());
  // Saved under its own name, Save writes without asking.
  const std::size_t asked = script->Asked().size();
  Action("msave")->trigger();
  EXPECT_EQ(script->Asked().size(), asked);
}

TEST_F(FileCommandsTest, CorpusXMToModuleModeAndBackThroughTheFiles) {
  const fs::path xm = CorpusXM("intro.xm");
  if (xm.empty()) GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  ASSERT_TRUE(LoadModuleFile(xm, true));
  ASSERT_TRUE(FT2Mode);
  // Taken from the untouched corpus file; the counts of the XM written at the end of the test are
  // held against this report.
  const std::string reference = RunCommand("openmpt123 --info '" + xm.string() + "' 2>&1");
  script->Push(Button(kIdNo));
  Action("mvq2")->trigger();
  EXPECT_TRUE(FT2Mode) << "No keeps the mode";
  script->Push(Button(kIdYes));
  Action("mvq2")->trigger();
  ASSERT_FALSE(FT2Mode);
  // Described before the save, because the reload further down replaces the song in memory that
  // this is compared with.
  const modtool::ModuleInfo converted = modtool::DescribeLoadedModule("vq2");
  const fs::path vq2 = folder / "song.vq2";
  script->Push(File(Kind::SaveDialog, vq2));
  Action("msave")->trigger();
  EXPECT_EQ(script->Asked().back().dialog.file_name, "intro.vq2");
  ASSERT_TRUE(fs::exists(vq2));
  ASSERT_TRUE(LoadModuleFile(vq2, false));
  EXPECT_EQ(modtool::ToJson(Comparable(modtool::DescribeLoadedModule("vq2"))),
            modtool::ToJson(Comparable(converted)));

  // The module from song.vq2, switched to FT2 mode, is saved as song.xm, which the reference player reads
  // with the counts of the original.
  ModuleFileName = vq2.string();
  script->Push(Button(kIdYes));
  Action("mft2")->trigger();
  ASSERT_TRUE(FT2Mode);
  script->Push(File(Kind::SaveDialog, folder / "song.xm"));
  script->Push(Button(kIdYes));  // the XM writer's question about what it converts
  Action("tsaveb")->trigger();
  // The writer's question comes after the save dialog, so the dialog is the last prompt but one.
  // The size is checked first to keep that index from wrapping.
  ASSERT_GE(script->Asked().size(), 2u);
  EXPECT_EQ(script->Asked()[script->Asked().size() - 2].dialog.file_name, "song.xm");
  const std::string info = RunCommand("openmpt123 --info '" + (folder / "song.xm").string() + "' 2>&1");
  for (const char* field : {"Channels", "Orders", "Patterns", "Instruments", "Samples"})
    EXPECT_EQ(InfoCount(info, field), InfoCount(reference, field)) << field << "\n" << info;
}

TEST_F(FileCommandsTest, NewWithAndWithoutTheStartupModule) {
  // Without it: everything is reset into the chosen mode.
  ModuleTitle = "Old";
  script->Push(Button(kIdNo));
  Action("tnewb")->trigger();
  EXPECT_EQ(ModuleTitle.View(), "Old");
  script->Push(Button(kIdYes));
  Action("mnewft")->trigger();
  EXPECT_TRUE(FT2Mode);
  EXPECT_TRUE(ModuleTitle.Empty());
  EXPECT_EQ(script->Asked().back().text, "Are you sure you want to delete everything?");

  // Save As Startup Module writes it into the per-user folder, asking before replacing it.
  script->Push(Button(kIdYes));
  Action("mnewvq")->trigger();
  EXPECT_FALSE(FT2Mode);
  ModuleTitle = "Startup";
  commands->mfileClick();
  EXPECT_TRUE(Action("msavedefault")->isEnabled());
  // No answer is scripted here: SetUp emptied the per-user folder, so there is no start-up module
  // to replace yet.
  Action("msavedefault")->trigger();
  const fs::path startup = UserFolder() / "Default.vq2";
  ASSERT_TRUE(fs::exists(startup));
  // The answer No must leave the file as it was. The new title makes that visible, since New
  // further down has to bring back "Startup" and not "Changed".
  ModuleTitle = "Changed";
  script->Push(Button(kIdNo));
  Action("msavedefault")->trigger();
  EXPECT_EQ(script->Asked().back().text, "This will erase your current startup module. Continue?");

  // With it: New from the tool button loads it; New for an FT2 module never does.
  script->Push(Button(kIdYes));
  Action("tnewb")->trigger();
  EXPECT_EQ(ModuleTitle.View(), "Startup");
  script->Push(Button(kIdYes));
  Action("mnewft")->trigger();
  EXPECT_TRUE(FT2Mode);
  EXPECT_TRUE(ModuleTitle.Empty());
  commands->mfileClick();
  // The start-up module is a .vq2 file, and the command to save one is off while the song is in
  // FT2 mode.
  EXPECT_FALSE(Action("msavedefault")->isEnabled());
}

TEST_F(FileCommandsTest, PatternSaveProposesItsNameAndWritesThePatternFile) {
  CurPattern = 0x1A;
  // The old buffer is freed before its pointer is overwritten, since PatternData owns it; the new
  // one is handed over by Release in the same way.
  PatternBuffer::Free(PatternData[0x1A]);
  PatternData[0x1A] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[0x1A] = 32;
  *PatternCellAt(PatternData[0x1A], 3, 1) = TPatternCell{49, 2, 0x30, 0, 0, 1, 2};
  script->Push(File(Kind::SaveDialog, folder / "mine"));
  Action("mpsave")->trigger();
  ASSERT_EQ(script->Asked().size(), 1u);
  EXPECT_EQ(script->Asked()[0].dialog.file_name, "Pattern1A.vqp");
  EXPECT_EQ(script->Asked()[0].caption, "Save a pattern");
  // The dialog answered "mine" without an extension, and the command adds ".VQP" in capitals,
  // which matters where file names are case-sensitive.
  const fs::path written = folder / "mine.VQP";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(Bytes(written), BuildPatternFile(0x1A, kModulePatternKind));
  EXPECT_EQ(PatternFolder, folder.string());

  // Loading goes into the current pattern, so the file saved from pattern 0x1A has to turn up in
  // pattern 3 with its 32 rows and its note in row 3.
  CurPattern = 3;
  script->Push(File(Kind::OpenDialog, written));
  Action("mpload")->trigger();
  ASSERT_NE(PatternData[3], nullptr);
  EXPECT_EQ(PatternRows[3], 32);
  EXPECT_EQ(PatternCellAt(PatternData[3], 3, 1)->Note, 49);
}

TEST_F(FileCommandsTest, FavouriteAndRecentMenusFromTheLibrary) {
  FakeLibrary library;
  // Three rows against a LastFilesCount of 2: c.it must be cut by the bound limit and not by the
  // menu code alone, which is why the value passed to the query is checked as well.
  library.rows[std::string(kFavouriteModulesQuery)] = {
      {"7", "/music/b.xm"}, {"3", "/music/sub/a.vq2"}, {"9", "/music/c.it"}};
  library.rows[std::string(kRecentModulesQuery)] = {{"3", "/music/sub/a.vq2"}, {"7", "/music/b.xm"}};
  library.rows[std::string(kModuleFileQuery)] = {{"3", (folder / "a.vq2").string()}};
  SetModuleDatabase(&library);
  LastFilesCount = 2;
  commands->mfileClick();
  std::vector<std::pair<QString, qlonglong>> favourites, recents;
  // An item shows the file name without its folder and carries the row's id as its data. The id is
  // what a click needs to find the full path again.
  for (QAction* a : Menu("mfavourites")->actions()) favourites.push_back({a->text(), a->data().toLongLong()});
  for (QAction* a : Menu("mrecents")->actions()) recents.push_back({a->text(), a->data().toLongLong()});
  EXPECT_EQ(favourites, (std::vector<std::pair<QString, qlonglong>>{{"b.xm", 7}, {"a.vq2", 3}}));
  EXPECT_EQ(recents, (std::vector<std::pair<QString, qlonglong>>{{"a.vq2", 3}, {"b.xm", 7}}));
  ASSERT_GE(library.asked.size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(library.asked[0].values.at(0)), 2);

  // The item loads the module of its row; an id no longer there does nothing.
  ModuleTitle = "From the library";
  ASSERT_TRUE(SaveVQ2Module(folder / "a.vq2"));
  ResetModule(kResetAll);
  // The first recent item carries id 3. Its click asks kModuleFileQuery for that id and loads the
  // path answered, here the file just saved in the work folder.
  Menu("mrecents")->actions().at(0)->trigger();
  EXPECT_EQ(ModuleTitle.View(), "From the library");
  EXPECT_EQ(library.asked.back().sql, kModuleFileQuery);
  EXPECT_EQ(std::get<std::int64_t>(library.asked.back().values.at(0)), 3);
  ResetModule(kResetAll);
  // No row has id 42, so the query ends at once and the empty song must stay empty.
  commands->lastclick(42);
  EXPECT_TRUE(ModuleTitle.Empty());
  SetModuleDatabase(nullptr);
  commands->mfileClick();
  EXPECT_TRUE(Menu("mfavourites")->actions().isEmpty());
}

struct ExportCall {
  std::string target;
  ExportMixRoutine mix = nullptr;
  std::uint32_t samples = 0;
  std::uint8_t play_state_seen = 255;
};
// Kept outside the test because the format table holds a plain function pointer, and a function
// reached that way cannot capture a test's locals.
ExportCall last_export;
int export_calls = 0;

std::int32_t TestExport(const char* target, ExportMixRoutine mix, std::uint32_t samples) {
  ++export_calls;
  last_export = {target, mix, samples};
  return 1;
}

TEST_F(FileCommandsTest, ShiftBuildRunsTheExportFormatWithTheLastSettings) {
  commands->mfileClick();
  EXPECT_FALSE(Action("mbuild")->isEnabled()) << "no export format yet";
  ExportFormatTable.Entries[0].Extension = ".TST";
  ExportFormatTable.Entries[0].Description = "Test";
  // The table stores another pointer type than the function has, so the address is cast on its way
  // in. It may be called only after a cast back to the type of ExportFormatRoutine, which matches
  // TestExport exactly.
  ExportFormatTable.Entries[0].SaveRoutine =
      reinterpret_cast<SampleSaveRoutine>(reinterpret_cast<void (*)()>(&TestExport));
  ExportFormatTable.Count = 1;
  commands->mfileClick();
  EXPECT_TRUE(Action("mbuild")->isEnabled());

  // Two positions of 64 rows, 6 ticks of 882 samples at 44100 Hz.
  SongLength = 2;
  OrderList[0] = 0;
  OrderList[1] = 0;
  const fs::path target = folder / "out.tst";
  WaveExportSettings.FileName = target.string();
  WaveExportSettings.FromPosition = 0;
  WaveExportSettings.ToPosition = 1;
  WaveExportSettings.Rate = 44100;
  // Reports play state 2 and records the mode playback is started with, to show that the build
  // goes back to the state it found.
  struct Playing : EngineServices {
    std::uint8_t PlayState() override { return 2; }
    bool StartPlayback(std::uint8_t mode) override {
      started = mode;
      return true;
    }
    int started = -1;
  } engine;
  InstallEngineServices(&engine);
  SoundOutputControl saved = MainWindowSound();
  bool on = true;
  int stops = 0, starts = 0;
  // The three callables are, in order, whether the output is on, how to start it and how to stop
  // it. They share one flag, so a build that stops the output also sees it as off.
  MainWindowSound() = {[&] { return on; },
                       [&] {
                         ++starts;
                         on = true;
                       },
                       [&] {
                         ++stops;
                         on = false;
                       }};
  // Each reading uses up one entry until a single one is left, which then repeats. The first build
  // reads 1000 and 188000, a difference of 187000 ms or 3'7''; later ones read 188000 twice.
  std::vector<std::uint64_t> clock = {1000, 1000 + 187000};
  commands->ClockMs = [&] {
    const std::uint64_t t = clock.front();
    if (clock.size() > 1) clock.erase(clock.begin());
    return t;
  };
  shift = true;
  export_calls = 0;
  Action("mbuild")->trigger();
  ASSERT_EQ(export_calls, 1);
  EXPECT_EQ(last_export.target, target.string());
  EXPECT_EQ(last_export.mix, &MixBlock);
  EXPECT_EQ(last_export.samples, 2u * 64 * 6 * 882);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(engine.started, 2);
  EXPECT_EQ(StatusText, "Building time: 3'7''");

  // The new engine's mix; an existing target is asked about when option 4 is on.
  OptionSwitches[kOptionNewEngine] = 1;
  OptionSwitches[kOptionConfirmOverwriting] = 1;
  { std::ofstream(target) << "x"; }
  script->Push(Button(kIdNo));
  Action("mbuild")->trigger();
  EXPECT_EQ(export_calls, 1);
  EXPECT_EQ(script->Asked().back().text,
            QString::fromStdString("Confirm overwriting " + target.string() + "?"));
  script->Push(Button(kIdYes));
  Action("mbuild")->trigger();
  EXPECT_EQ(export_calls, 2);
  EXPECT_EQ(last_export.mix, &MixBlockSMP);

  // A range that starts later: the timing is carried from the positions before it, and the samples are
  // those the durations tool gives for the range.
  const fs::path xm = CorpusXM("heroes01.xm");
  if (!xm.empty()) {
    ASSERT_TRUE(LoadModuleFile(xm, false));
    WaveExportSettings.FileName = target.string();
    WaveExportSettings.FromPosition = 3;
    WaveExportSettings.ToPosition = 12;
    // The target still exists from the step above; with the option on, the build would ask and
    // find no scripted answer.
    OptionSwitches[kOptionConfirmOverwriting] = 0;
    Action("mbuild")->trigger();
    ASSERT_EQ(export_calls, 3);
    const std::string json = RunCommand(std::string(SORV_MODTOOL) + " durations '" + xm.string() + "'");
    const std::string orders = json.substr(json.find('[') + 1, json.find(']') - json.find('[') - 1);
    std::vector<double> seconds;
    // Walks a comma-separated list: stod reports how many characters it used and one more skips
    // the comma. For "1.5,2" it uses 3 and goes on at 4. After the last number the position lies
    // past the end and the loop stops.
    for (std::size_t at = 0; at < orders.size();) {
      std::size_t used = 0;
      seconds.push_back(std::stod(orders.substr(at), &used));
      at += used + 1;
    }
    ASSERT_GE(seconds.size(), 13u) << json;
    double expected = 0;
    // Both ends count, so positions 3 to 12 are ten positions. The tolerance below allows 23
    // samples for each of them, 230 in all.
    for (int p = 3; p <= 12; ++p) expected += seconds[static_cast<std::size_t>(p)] * 44100.0;
    EXPECT_NEAR(static_cast<double>(last_export.samples), expected, 10 * 23.0) << json;
  }

  // A target whose extension has no format renders nothing; the time is still shown.
  WaveExportSettings.FileName = (folder / "out.none").string();
  // The clock function refers to this vector, so new contents are enough: 61000 ms give 1'1''.
  clock = {0, 61000};
  const int calls = export_calls;
  Action("mbuild")->trigger();
  EXPECT_EQ(export_calls, calls);
  EXPECT_EQ(StatusText, "Building time: 1'1''");
  // The replaced callables refer to locals of this test, as does the engine, so both are taken out
  // before the test returns. The format table is a global as well and is emptied for the same
  // reason of leaving no trace.
  MainWindowSound() = saved;
  InstallEngineServices(nullptr);
  ExportFormatTable = {};
}

TEST_F(FileCommandsTest, TheMidiDialogListsExportsAndReportsAFileItCannotWrite) {
  for (int i : {1, 2, 3}) {
    InstrumentUsed[i] = true;
    InstrumentNames[i] = "Ins " + std::to_string(i);
  }
  // The three instruments differ in what the list marks them with: no output flag gives 31, the
  // flag with output -1 gives 39 and with output 0 gives 40. An export channel of 0 shows as "--".
  Instruments[2].KindFlags = kInstrumentPlaysOutput;
  Instruments[2].Output = -1;
  Instruments[3].KindFlags = kInstrumentPlaysOutput;
  Instruments[3].Output = 0;
  Instruments[1].ExportChannel = 3;
  Instruments[2].ExportChannel = 0;
  Instruments[3].ExportChannel = 0;
  Instruments[1].ExportProgram = 5;
  PatternCellAt(PatternData[0], 0, 0)->Note = 49;
  PatternCellAt(PatternData[0], 0, 0)->Instrument = 1;
  TMIDIForm& form = MidiForm(window.get());
  form.show();
  QTreeWidget* l = form.lins;
  ASSERT_EQ(l->topLevelItemCount(), 3);
  EXPECT_EQ(l->topLevelItem(0)->text(0), "01 - Ins 1");
  EXPECT_EQ(l->topLevelItem(0)->text(1), "3");
  EXPECT_EQ(l->topLevelItem(0)->text(2), QString::fromUtf8(MidiProgramNames()[5].data()));
  EXPECT_EQ(l->topLevelItem(1)->text(1), "--");
  EXPECT_EQ(l->topLevelItem(0)->data(1, Qt::UserRole).toInt(), 31);
  EXPECT_EQ(l->topLevelItem(1)->data(1, Qt::UserRole).toInt(), 39);
  EXPECT_EQ(l->topLevelItem(2)->data(1, Qt::UserRole).toInt(), 40);
  EXPECT_FALSE(form.programt->isEnabled());
  l->setCurrentItem(l->topLevelItem(0));
  EXPECT_TRUE(form.programt->isEnabled());
  EXPECT_EQ(form.programt->count(), 128);
  // Channel 10 swaps the 128 programs for 61 drum sounds. The stored number 5 stays the same and
  // is looked up in the other table; going back to channel 3 brings the programs back.
  form.SetChannelPosition(10);
  EXPECT_EQ(form.programt->count(), 61);
  EXPECT_EQ(Instruments[1].ExportChannel, 10);
  EXPECT_EQ(l->topLevelItem(0)->text(2), QString::fromUtf8(MidiDrumSoundNames()[5].data()));
  form.SetChannelPosition(3);
  EXPECT_EQ(form.programt->count(), 128);

  const fs::path mid = folder / "song.mid";
  script->Push(File(Kind::SaveDialog, mid));
  form.bexportClick();
  ASSERT_TRUE(fs::exists(mid));
  std::vector<std::uint8_t> expected;
  ASSERT_EQ(BuildMidiExport(expected), MidiExportError::None);
  EXPECT_EQ(Bytes(mid), expected);
  const std::string csv = RunCommand("midicsv '" + mid.string() + "' 2>&1");
  // midicsv counts channels from 0, so export channel 3 reads as 2. Note 49 of the pattern comes
  // out as MIDI note 60.
  EXPECT_NE(csv.find("Note_on_c, 2, 60, 127"), std::string::npos) << csv;

  // A file that cannot be written is reported, and what is there stays.
  fs::create_directories(folder / "taken.mid");
  { std::ofstream(folder / "taken.mid" / "keep") << "keep"; }
  script->Push(File(Kind::SaveDialog, folder / "taken.mid"));
  form.bexportClick();
  EXPECT_EQ(script->Asked().back().kind, Kind::MessageBox);
  EXPECT_TRUE(script->Asked().back().text.startsWith("Unable to create"))
      << script->Asked().back().text.toStdString();
  EXPECT_TRUE(fs::exists(folder / "taken.mid" / "keep"));
  form.hide();
}

TEST_F(FileCommandsTest, TheOggDialogProposesAndAsksBeforeOverwriting) {
  ModuleFileName = (folder / "tune.vq2").string();
  TOggForm& form = OggForm(window.get());
  form.show();
  EXPECT_EQ(form.oggfile->text().toStdString(), (folder / "tune.ogg").string());
  EXPECT_TRUE(form.buildb->isEnabled());
  form.oggfile->clear();
  EXPECT_FALSE(form.buildb->isEnabled());
  form.hide();
  // The proposal is made anew at each show, so the text cleared above comes back and does not stay
  // empty.
  form.show();
  EXPECT_EQ(form.oggfile->text().toStdString(), (folder / "tune.ogg").string());
  form.hide();

  { std::ofstream(folder / "tune.ogg") << "old"; }
  script->Push(Button(kIdCancel));
  form.buildbClick();
  EXPECT_TRUE(OggExport.Cancelled);
  // Three bytes are the "old" written above: after Cancel, and after No below, the existing file
  // must be untouched.
  EXPECT_EQ(Bytes(folder / "tune.ogg").size(), 3u);
  script->Push(Button(kIdNo));
  form.buildbClick();
  EXPECT_EQ(Bytes(folder / "tune.ogg").size(), 3u);
  EXPECT_EQ(script->Asked().back().text,
            QString::fromStdString("Confirm overwriting " + (folder / "tune.ogg").string() + "?"));

  // Browse: a name without extension gets ".ogg".
  script->Push(File(Kind::SaveDialog, folder / "other"));
  form.browsebClick();
  EXPECT_EQ(form.oggfile->text().toStdString(), (folder / "other.ogg").string());
  EXPECT_EQ(script->Asked().back().caption, "Export as...");
}

TEST(DelayDialogPlace, StaysOnTheWorkArea) {
  const QRect work(0, 0, 800, 600);
  // The dialog goes 32 pixels left of and above the given point, then is pushed back onto the work
  // area. From (10, 5) both coordinates would be negative and become 0. From (799, 599) they would
  // be 767 and 567, but a 140 by 110 dialog fits no further than 800 - 140 = 660 and 600 - 110 =
  // 490.
  EXPECT_EQ(DelayDialogPlace({100, 100}, {140, 110}, work), QPoint(68, 68));
  EXPECT_EQ(DelayDialogPlace({10, 5}, {140, 110}, work), QPoint(0, 0));
  EXPECT_EQ(DelayDialogPlace({799, 599}, {140, 110}, work), QPoint(660, 490));
}

}  // namespace
}  // namespace sorv
