// The browser window on the offscreen platform, over a song and a folder of files made here: the module node,
// folder listing and its views, sorting, renames and deletions reported back, and Load and Save of each kind.
#include "tracker/services/browser/browser_form.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "platform/system/tests/temp_folder.h"
#include "tools/modtool/tests/small_modules.h"
#include "tracker/services/browser/browser_load.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Drives the real browser form over a small song held in the program's global tables and over
// files in a temporary folder. The fixture fills the song first and then creates the form, because
// the form reads its tree from those tables. Tests then select a tree node, which fills the
// content list, select rows by caption, and trigger commands. Results are read from the form, from
// the global song data, and from the shell below, which records the form's requests as short texts
// so that a test can compare the last one. Option queries are answered without being recorded.
struct RecordingShell : BrowserShell {
  void SelectInstrument(int instrument) override {
    calls.push_back("instrument " + std::to_string(instrument));
  }
  void SelectSample(int instrument, int sample) override {
    calls.push_back("sample " + std::to_string(instrument) + " " + std::to_string(sample));
  }
  void ShowInstrumentEditor() override { calls.push_back("instrument editor"); }
  void ShowSampleEditor() override { calls.push_back("sample editor"); }
  void ShowPattern(int pattern) override { calls.push_back("pattern " + std::to_string(pattern)); }
  // Stands in for the file dialog: it notes the title and the proposed name and returns the preset
  // answer, which is an empty path until a test sets one.
  std::filesystem::path AskPatternFile(const std::string& title, const std::string& proposed) override {
    calls.push_back("ask " + title + " " + proposed);
    return answer;
  }
  // Switch 7 follows the replace field; any other index reads as off, so a test turns on nothing
  // else by accident.
  bool OptionSwitch(int index) override { return index == kOptionReplaceCurrentItem && replace; }
  std::vector<std::string> calls;
  std::filesystem::path answer;
  bool replace = false;
};

// Builds a mono 16-bit PCM file at 22050 Hz with the plain 44-byte header. The RIFF size counts
// what follows its own field: 4 for WAVE, 24 for the fmt chunk and 8 for the data header make 36,
// plus the data. Four frames give 8 data bytes, a RIFF size of 44 and a file of 52 bytes.
std::vector<std::uint8_t> Wav16(const std::vector<std::int16_t>& frames) {
  std::vector<std::uint8_t> b;
  using modtool_test::Put16;
  using modtool_test::Put32;
  const unsigned data = static_cast<unsigned>(frames.size() * 2);
  for (char c : std::string("RIFF")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 1);
  Put32(b, 22050);
  // Bytes per second: 22050 frames of 2 bytes each.
  Put32(b, 44100);
  Put16(b, 2);
  Put16(b, 16);
  for (char c : std::string("data")) b.push_back(static_cast<std::uint8_t>(c));
  Put32(b, data);
  for (std::int16_t v : frames) Put16(b, static_cast<std::uint16_t>(v));
  return b;
}

// Fills sample slot s with 8-bit mono data, so frames, length and byte count are the same number.
// The old block is freed first, which lets a test call this again for a slot already in use.
void GiveSample(int s, std::uint32_t bytes, const char* name) {
  TSampleHeader& h = Samples[s];
  h.BytesPerSample = 1;
  h.Channels = 1;
  h.BytesPerFrame = 1;
  h.Frames = bytes;
  h.Length = bytes;
  h.Rate = 22050;
  SampleBlock::Free(SampleData[s]);
  SampleBlock block = SampleBlock::Allocate(bytes);
  // The start value depends on the slot, so two samples never begin alike: slot 0 holds 0, 3, 6
  // and slot 1 holds 1, 4, 7, wrapping at 256.
  for (std::uint32_t i = 0; i < bytes; ++i) block.Frames()[i] = static_cast<std::uint8_t>(i * 3 + s);
  // Release passes the raw block to the global table, which owns it from here on; the next call
  // for this slot frees it.
  SampleData[s] = block.Release();
  SampleNames[s] = name;
}

// Gives each test a fresh song, form, shell and folder. The song lives in globals, so SetUp resets
// it and TearDown resets it again to leave nothing behind for the next test.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    CreateAudioLocks();
    FT2Mode = false;
    InitModuleData();
    ResetModule(kResetAll);
    InitSampleFormats();
    Language = kLanguageEnglish;
    SetFormsEnglish(true);
    ModuleTitle = "Browser song";
    // Instruments 1 "Kick" (sample 0, 1200 bytes) and 2 "Snare" (sample 1, 900 bytes); patterns 0, 1, 0A.
    for (int i : {1, 2}) {
      InstrumentUsed[i] = true;
      Instruments[i].SampleCount = 1;
      // Instruments count from 1 and samples from 0, so instrument 1 plays sample 0 and instrument
      // 2 plays sample 1.
      InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(i - 1);
    }
    InstrumentNames[1] = "Kick";
    InstrumentNames[2] = "Snare";
    InstrumentCount = 2;
    GiveSample(0, 1200, "kick sample");
    GiveSample(1, 900, "snare sample");
    for (int p : {1, 10}) {
      PatternBuffer::Free(PatternData[p]);
      // Pattern 0 already exists after the reset. With 1 and 10 added here, pattern 2 is the first
      // missing one, which the loading test relies on.
      PatternData[p] = PatternBuffer::Allocate(kPatternBytes).Release();
      PatternRows[p] = p == 1 ? 32 : 16;
    }
    CurInstrument = 1;
    CurSample = 0;
    // The form comes after the song data, since its module node is expected to show that data
    // without a rebuild.
    form.reset(CreateForm<TBrowserForm>());
    form->InstallShell(&shell);
    // Registers the form with the song library, which is how renames made through the library's
    // functions come back to the window.
    InstallLibraryServices(form.get());
  }
  // The order matters: the library must drop its pointer to the form before the form is destroyed,
  // and the locks go last because the module reset comes before them.
  void TearDown() override {
    InstallLibraryServices(nullptr);
    form.reset();
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  void Show() {
    form->show();
    test::ProcessUntil([&] { return form->isVisible(); });
  }
  // Making a node current is what fills the content list. An ASSERT inside a helper such as this
  // one leaves only the helper, so the calling test goes on after the failure.
  void Open(QTreeWidgetItem* node) {
    ASSERT_NE(node, nullptr);
    form->list->setCurrentItem(node);
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int r = 0; r < form->RowCount(); ++r) out.push_back(form->RowText(r).toStdString());
    return out;
  }
  // Returns the first row with this caption, or -1 when there is none. Rows are looked up by
  // caption because sorting changes their numbers.
  int RowOf(const std::string& caption) const {
    for (int r = 0; r < form->RowCount(); ++r)
      if (form->RowText(r).toStdString() == caption) return r;
    return -1;
  }
  // Replaces the selection: it is cleared once, then each row is added to those already selected.
  void SelectRows(std::initializer_list<std::string> captions) {
    form->content->ClearSelection();
    for (const std::string& c : captions) {
      ASSERT_GE(RowOf(c), 0) << c;
      form->content->SelectRow(RowOf(c), true);
    }
  }
  // A folder with an XM, a WAV, a text file, a pattern file and an upper-case XI.
  void MakeFolder() {
    const std::filesystem::path dir = folder.path();
    modtool_test::WriteBytes(dir / "song.xm", modtool_test::SmallXM(2, true));
    std::vector<std::int16_t> frames(300);
    // A ramp from -9000 to 20003, which fits 16 bits. The index is unsigned, so up to i = 92 the
    // subtraction wraps, and the cast to 16 bits brings back the negative value.
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<std::int16_t>(i * 97 - 9000);
    // Kept so that the loading test can compare the loaded sample with what was written.
    wav_frames = frames;
    modtool_test::WriteBytes(dir / "kick.wav", Wav16(frames));
    modtool_test::WriteBytes(dir / "other.wav", Wav16({1, 2, 3, 4}));
    // A file of no known type, which the folder listing must leave out.
    modtool_test::WriteBytes(dir / "notes.txt", {'h', 'i'});
    ASSERT_TRUE(SavePatternFile(dir / "groove.vqp", 1, TrackCount, kModulePatternKind));
    // Saved from instrument 1 as SetUp left it, with no envelope points; the replacing test counts
    // on that.
    ASSERT_TRUE(SaveXIInstrument(dir / "BASS.XI", 1, false));
    std::ifstream in(dir / "BASS.XI", std::ios::binary);
    std::vector<char> xi{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Cutting the last 100 bytes makes an instrument file that must be refused. The size is
    // unsigned, so the file has to be longer than that, which the 1200-byte sample of instrument 1
    // sees to.
    xi.resize(xi.size() - 100);
    modtool_test::WriteBytes(dir / "CUT.XI", std::vector<std::uint8_t>(xi.begin(), xi.end()));
  }
  // Finds the tree node of the temporary folder and makes it current, then checks that the content
  // list has switched to files.
  void OpenFolder() {
    QTreeWidgetItem* node = form->RevealFolder(folder.path());
    ASSERT_NE(node, nullptr) << folder.path();
    Open(node);
    ASSERT_EQ(form->Kind(), ContentKind::Files);
  }

  // Declared before the form, so it is destroyed after it; the form is given a pointer to this
  // object.
  RecordingShell shell;
  std::unique_ptr<TBrowserForm> form;
  testing::TempFolder folder;
  std::vector<std::int16_t> wav_frames;
};

TEST_F(BrowserTest, ModuleNodeListsInstrumentsSamplesAndPatterns) {
  Show();
  ASSERT_NE(form->ModuleNode(), nullptr);
  EXPECT_EQ(form->ModuleNode()->text(0), "Browser song");
  ASSERT_EQ(form->ModuleNode()->childCount(), 3);
  EXPECT_EQ(form->SamplesNode()->text(0), "Samples");
  ASSERT_EQ(form->InstrumentsNode()->childCount(), 2);
  EXPECT_EQ(form->InstrumentsNode()->child(1)->text(0), "Snare");

  Open(form->InstrumentsNode());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Kick", "Snare"}));
  // The second column of an instrument row is its number of samples.
  EXPECT_EQ(form->RowText(0, 1), "1");
  EXPECT_EQ(form->StatusText(), "2 item(s)");
  form->content->SelectRow(1);
  EXPECT_EQ(form->StatusText(), "1 selected item(s)");
  // Row 1 is instrument 2, because rows count from 0 and instruments from 1.
  EXPECT_EQ(shell.calls.back(), "instrument 2");
  form->contentDblClick(1);
  EXPECT_EQ(shell.calls.back(), "instrument editor");

  Open(form->PatternsNode());
  // Captions give the pattern number as two hexadecimal digits, so pattern 10 shows as 0A, while
  // the shell is later handed the plain number 10.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Pattern 00", "Pattern 01", "Pattern 0A"}));
  EXPECT_EQ(form->RowText(1, 1), "32");
  form->contentDblClick(2);
  EXPECT_EQ(shell.calls.back(), "pattern 10");

  // An instrument's own node lists the samples of that instrument, not the whole pool.
  Open(form->InstrumentsNode()->child(1));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"snare sample"}));
  Open(form->SamplesNode());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"kick sample", "snare sample"}));
  EXPECT_EQ(form->RowText(0, 1), "8-bit mono");
  form->ModuleNode()->setExpanded(true);
  form->InstrumentsNode()->setExpanded(true);
  form->content->SelectRow(1);
  // Outside FT2 mode samples form one pool, so the instrument part is 0 and the second number is
  // the pool index.
  EXPECT_EQ(shell.calls.back(), "sample 0 1");
  test::SaveScreenshot(form->grab().toImage(), "browser_module");
}

// Clicking a column sorts it upwards, clicking it again turns the order round, and another column
// starts upwards again. Compared as text, 1.17 kb would come before 900 bytes, so the first order
// below can come only from the byte counts.
TEST_F(BrowserTest, SizeSortsByByteLength) {
  GiveSample(2, 100000, "big");
  Open(form->SamplesNode());
  form->contentColumnClick(2);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"snare sample", "kick sample", "big"}))
      << "900 bytes, 1.17 kb, 97.66 kb";
  form->contentColumnClick(2);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"big", "kick sample", "snare sample"}));
  form->contentColumnClick(0);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"big", "kick sample", "snare sample"}));
}

TEST_F(BrowserTest, FolderListsTheKnownFilesByTypeInEachView) {
  MakeFolder();
  for (const char* sub : {"beta", "Alpha", "gamma"}) std::filesystem::create_directory(folder.path() / sub);
  std::filesystem::create_directory(folder.path() / "beta" / "inner");
  Show();
  OpenFolder();
  // Rows are grouped by type in the order VQP, WAV, XI, XM and sorted by name inside a type;
  // notes.txt is missing.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"groove.vqp", "kick.wav", "other.wav", "BASS.XI", "CUT.XI",
                                                  "song.xm"}));
  EXPECT_EQ(form->RowText(3, 1), "XI");
  // The current folder is reported with a slash at its end, so a file name can be appended
  // directly.
  EXPECT_EQ(form->CurrentFolder().string().back(), '/');
  QTreeWidgetItem* node = form->list->currentItem();
  node->setExpanded(true);
  ASSERT_EQ(node->childCount(), 3);
  EXPECT_EQ(form->CurrentFolder().string(), folder.path().string() + "/");
  EXPECT_EQ(node->child(0)->text(0), "Alpha");
  EXPECT_EQ(node->child(1)->text(0), "beta");
  EXPECT_EQ(node->child(2)->text(0), "gamma");
  // beta holds a folder and gets the expansion mark; Alpha is empty and gets none, before either
  // of them has been opened.
  EXPECT_EQ(node->child(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_EQ(node->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  form->content->SelectRow(1);
  for (int style = 0; style < 4; ++style) {
    form->Display(style);
    // The condition never holds, so events are processed for the whole time limit and the new view
    // is laid out before the screenshot.
    test::ProcessUntil([] { return false; }, 50);
    test::SaveScreenshot(form->grab().toImage(), QStringLiteral("browser_folder_view%1").arg(style));
  }
  // The loop ends with style 3, the detailed view, so its menu entry must be the checked one.
  EXPECT_TRUE(form->pdetail->isChecked());
}

TEST_F(BrowserTest, FourRowsWithoutTheTextFile) {
  const std::filesystem::path dir = folder.path();
  modtool_test::WriteBytes(dir / "song.xm", modtool_test::SmallXM());
  modtool_test::WriteBytes(dir / "kick.wav", Wav16({1, 2}));
  modtool_test::WriteBytes(dir / "readme.txt", {'x'});
  ASSERT_TRUE(SavePatternFile(dir / "p.vqp", 1, TrackCount, kModulePatternKind));
  ASSERT_TRUE(SaveXIInstrument(dir / "LEAD.XI", 1, false));
  // The window is not shown in this test: listing a folder does not depend on visibility.
  OpenFolder();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"p.vqp", "kick.wav", "LEAD.XI", "song.xm"}));
}

TEST_F(BrowserTest, PopupsFollowTheSelection) {
  MakeFolder();
  Show();
  OpenFolder();
  form->content->ClearSelection();
  // The point lies outside the list, so the menu is chosen by the selection alone: the general one
  // when nothing is selected, the item menu otherwise.
  EXPECT_EQ(form->contentMouseDown(QPoint(-5, -5)), form->cpopup);
  SelectRows({"song.xm"});
  EXPECT_EQ(form->contentMouseDown(QPoint(-5, -5)), form->ipopup);
  // Sets the enabled state of Load, Save and Delete from the present selection, so it is called
  // again after each change of selection before the actions are read.
  form->CheckSelected();
  EXPECT_TRUE(form->pload->isEnabled());
  SelectRows({"song.xm", "kick.wav"});
  form->CheckSelected();
  // A module file cannot be combined with other files, so this mixture switches off all three
  // commands.
  EXPECT_FALSE(form->pload->isEnabled() || form->psave->isEnabled() || form->pdelete->isEnabled());
  SelectRows({"kick.wav", "other.wav"});
  form->CheckSelected();
  EXPECT_TRUE(form->pload->isEnabled());
  for (QMenu* menu : {form->cpopup, form->ipopup}) {
    // popup returns at once, unlike exec, which would wait for the user and block the test.
    menu->popup(form->mapToGlobal(QPoint(200, 60)));
    test::ProcessUntil([&] { return menu->isVisible(); });
    test::SaveScreenshot(menu->grab().toImage(), menu == form->cpopup ? "browser_cpopup" : "browser_ipopup");
    menu->hide();
  }
  form->cpopup->popup(QPoint(0, 0));
  test::ProcessUntil([&] { return form->pdisplay->isEnabled(); });
  form->pdisplay->popup(QPoint(0, 0));
  test::ProcessUntil([&] { return form->pdisplay->isVisible(); });
  test::SaveScreenshot(form->pdisplay->grab().toImage(), "browser_cpopup_view");
  form->pdisplay->hide();
  form->cpopup->hide();
}

// A form takes its language when it is created, so both language settings are changed before the
// second form is made.
TEST_F(BrowserTest, FrenchTexts) {
  Language = kLanguageFrench;
  SetFormsEnglish(false);
  std::unique_ptr<TBrowserForm> french(CreateForm<TBrowserForm>());
  EXPECT_EQ(french->pload->text(), "&Charger");
  EXPECT_EQ(french->plarge->text(), QString::fromUtf8("&Grandes icônes"));
  EXPECT_EQ(french->SamplesNode()->text(0), QString::fromUtf8("Échantillons"));
  french->list->setCurrentItem(french->InstrumentsNode());
  EXPECT_EQ(french->StatusText(), "2 objet(s)");
  EXPECT_EQ(french->content->Model()->horizontalHeaderItem(1)->text(), QString::fromUtf8("Échantillons"));
  // The form made earlier keeps its English texts although the language has changed since.
  EXPECT_EQ(form->pload->text(), "&Load");
}

// The names are changed through the song library, not through the form. The form must update the
// row on display, and for an instrument its tree node too, without a rebuild.
TEST_F(BrowserTest, RenameReachesTheRowAndTheNode) {
  Open(form->InstrumentsNode());
  SetInstrumentName(2, false, "Clap");
  EXPECT_EQ(form->RowText(1), "Clap");
  EXPECT_EQ(form->InstrumentsNode()->child(1)->text(0), "Clap");
  Open(form->SamplesNode());
  SetSampleName(0, 1, false, "clap sample");
  EXPECT_EQ(form->RowText(1), "clap sample");
}

TEST_F(BrowserTest, DeleteRemovesRowsAndKeepsTheChildSelected) {
  Open(form->InstrumentsNode());
  SelectRows({"Snare"});
  form->CheckSelected();
  ASSERT_TRUE(form->pdelete->isEnabled());
  EXPECT_TRUE(form->psave->isEnabled());
  // Triggering a disabled action does nothing, which is why the enabled state is asserted first.
  form->pdelete->trigger();
  EXPECT_FALSE(InstrumentUsed[2]);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Kick"}));
  // The group node stays current after a deletion, so the user keeps looking at the same list.
  EXPECT_EQ(form->list->currentItem(), form->InstrumentsNode());
  EXPECT_EQ(form->InstrumentsNode()->childCount(), 1);
  EXPECT_EQ(SampleData[1], nullptr) << "without the confirmation switch its sample goes with it";

  // Sample 1 went with its instrument above, so it is made again to leave one row after the next
  // deletion.
  GiveSample(1, 900, "snare sample");
  Open(form->SamplesNode());
  SelectRows({"kick sample"});
  form->pdelete->trigger();
  EXPECT_EQ(SampleData[0], nullptr);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"snare sample"}));
  EXPECT_EQ(form->list->currentItem(), form->SamplesNode());
  EXPECT_EQ(form->StatusText(), "1 item(s)");
}

TEST_F(BrowserTest, SavePatternProposesItsNameAndWritesThePatternFile) {
  Open(form->PatternsNode());
  SelectRows({"Pattern 0A"});
  // One note makes the pattern differ from an empty one, so the comparison of the file's bytes
  // also covers cell data.
  PatternCellAt(PatternData[10], 3, 2)->Note = 49;
  // The answer has no extension on purpose; the file is expected under the name with .VQP added.
  shell.answer = folder.path() / "chosen";
  form->psave->trigger();
  EXPECT_EQ(shell.calls.back(), "ask Save a pattern Pattern0A.vqp");
  std::ifstream in(folder.path() / "chosen.VQP", std::ios::binary);
  ASSERT_TRUE(in) << "the extension is added";
  const std::vector<char> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<std::uint8_t> expected = BuildPatternFile(10, kModulePatternKind);
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
}

// The steps build on each other, so their order matters. Samples 0 and 1 are taken, so the first
// load fills 2 and the next two files fill 3 and 4. Replacing then writes to sample 0, the pattern
// goes to 2 and the instrument to 3.
TEST_F(BrowserTest, LoadPutsEachKindWhereItBelongs) {
  MakeFolder();
  OpenFolder();
  // A sample goes into the first free sample: its data as the file holds it.
  SelectRows({"kick.wav"});
  form->Load();
  ASSERT_NE(SampleData[2], nullptr);
  // 300 frames of 2 bytes make 600 bytes.
  ASSERT_EQ(Samples[2].Length, wav_frames.size() * 2);
  EXPECT_EQ(std::memcmp(SampleData[2], wav_frames.data(), Samples[2].Length), 0);
  EXPECT_EQ(SampleFileNames[2].Str(), (folder.path() / "kick.wav").string());
  // Several samples together.
  SelectRows({"kick.wav", "other.wav"});
  form->Load();
  EXPECT_EQ(Samples[3].Length, wav_frames.size() * 2);
  EXPECT_EQ(Samples[4].Length, 8u);
  // With switch 7 into the current sample.
  shell.replace = true;
  CurSample = 0;
  SelectRows({"other.wav"});
  form->Load();
  EXPECT_EQ(Samples[0].Length, 8u);
  // Sample 5 would be the next free one; that it is still empty shows that the file replaced
  // sample 0 and was not loaded twice.
  EXPECT_EQ(SampleData[5], nullptr);
  // A pattern file fills the first pattern that does not exist.
  shell.replace = false;
  SelectRows({"groove.vqp"});
  form->Load();
  ASSERT_NE(PatternData[0], nullptr) << "pattern 0 of the reset song";
  ASSERT_NE(PatternData[2], nullptr);
  // The file was saved from pattern 1, which has 32 rows, so the row count has to come from the
  // file.
  EXPECT_EQ(PatternRows[2], 32);
  // An instrument file into the first free instrument.
  SelectRows({"BASS.XI"});
  form->Load();
  EXPECT_TRUE(InstrumentUsed[3]);
}

TEST_F(BrowserTest, NoFreeInstrumentLoadsNothing) {
  MakeFolder();
  OpenFolder();
  // Marks every instrument slot as used without giving it a name, so a name in slot 3 would show
  // that a load took place.
  for (int i = 1; i <= kInstrumentSlots; ++i) InstrumentUsed[i] = true;
  const auto before = SampleData;
  SelectRows({"BASS.XI"});
  form->Load();
  EXPECT_EQ(SampleData, before);
  EXPECT_EQ(InstrumentNames[3].Str(), "");
}

// Takes a full copy of instrument 1 and its sample, loads the cut file over it and expects every
// part back, then loads the whole file to show that replacing does work.
TEST_F(BrowserTest, RefusedInstrumentWithReplaceLeavesTheCurrentOneAsItWas) {
  MakeFolder();
  OpenFolder();
  shell.replace = true;
  CurInstrument = 1;
  // Set after the folder was made, so the saved file has 0 points and the song has 3. The count
  // therefore tells which of the two is in the slot.
  InstrumentEnvelopes[1][0].PointCount = 3;
  const TInstrument record = Instruments[1];
  const auto entries = InstrumentSamples[1];
  const auto envelopes = InstrumentEnvelopes[1];
  const TSampleHeader header = Samples[0];
  // The bytes are copied, not the pointer, because a load may free or exchange the block.
  const std::vector<std::uint8_t> data(SampleData[0], SampleData[0] + Samples[0].Length);
  SelectRows({"CUT.XI"});
  form->Load();
  EXPECT_TRUE(InstrumentUsed[1]);
  EXPECT_EQ(InstrumentNames[1].Str(), "Kick");
  // Compares the whole record byte by byte, so a field added later is covered too.
  EXPECT_EQ(std::memcmp(&Instruments[1], &record, sizeof record), 0);
  EXPECT_EQ(std::memcmp(InstrumentSamples[1].data(), entries.data(), sizeof entries), 0);
  EXPECT_EQ(std::memcmp(InstrumentEnvelopes[1].data(), envelopes.data(), sizeof envelopes), 0);
  EXPECT_EQ(std::memcmp(&Samples[0], &header, sizeof header), 0);
  // Only presence and contents are checked, so the restored sample may sit at another address.
  ASSERT_NE(SampleData[0], nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(SampleData[0], SampleData[0] + Samples[0].Length), data);
  // The whole file replaces it.
  SelectRows({"BASS.XI"});
  form->Load();
  EXPECT_TRUE(InstrumentUsed[1]);
  EXPECT_EQ(InstrumentEnvelopes[1][0].PointCount, 0);
}

TEST_F(BrowserTest, ModuleFileLoadsAndRebuildsTheModuleNode) {
  MakeFolder();
  OpenFolder();
  form->contentDblClick(RowOf("song.xm"));
  EXPECT_EQ(ModuleTitle.Str(), "tool song");
  // The song was in the other mode before, so loading an XM file must switch FT2 mode on. SetUp
  // switches it off again for the next test.
  EXPECT_TRUE(FT2Mode);
  form->RebuildModuleNode();
  EXPECT_EQ(form->ModuleNode()->text(0), "tool song");
  EXPECT_EQ(form->InstrumentsNode()->childCount(), 1);
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// The tree is designed as 192 of 608 pixels and keeps that share: a client width of 1216 gives
// 384. At a width of 260 the share would be 82, so the minimum of 128 takes over. The tolerance of
// 3 pixels allows for rounding.
TEST_F(BrowserTest, TheTreeKeepsItsShareOfTheWidthAndNeverGoesBelow128) {
  Show();
  const int width = form->Client()->width();
  const int tree = form->split->sizes()[0];
  EXPECT_NEAR(tree, 192 * width / 608, 3) << "the designed share";
  // Adding one client width to the outer width doubles the client area, since the frame around it
  // does not grow.
  form->resize(form->width() + width, form->height());
  test::ProcessUntil([&] { return form->Client()->width() >= 2 * width - 2; });
  EXPECT_NEAR(form->split->sizes()[0], 2 * tree, 3);
  form->resize(260, form->height());
  test::ProcessUntil([&] { return form->Client()->width() <= 262; });
  EXPECT_EQ(form->split->sizes()[0], 128);
}

// The flag in TopWindows takes effect when ApplyStayOnTop is called: -1 puts the window on top and
// 0 takes it down.
TEST_F(BrowserTest, StaysOnTopByItsFlagAndDocksIntoThePanel) {
  TopWindows[8] = -1;
  form->ApplyStayOnTop();
  EXPECT_TRUE(form->StaysOnTop());
  TopWindows[8] = 0;
  form->ApplyStayOnTop();
  EXPECT_FALSE(form->StaysOnTop());
  QWidget panel;
  panel.resize(500, 200);
  // No form is registered while the docked one is created and shown; the fixture's form is put
  // back at the end.
  InstallLibraryServices(nullptr);
  // Declared after the panel, so it is destroyed first. The other way round the panel would delete
  // its child and the pointer would delete it again.
  std::unique_ptr<TBrowserForm> docked(CreateForm<TBrowserForm>(&panel));
  panel.show();
  docked->show();
  test::ProcessUntil([&] { return docked->isVisible(); });
  EXPECT_FALSE(docked->isWindow());
  EXPECT_EQ(docked->geometry(), panel.rect());
  InstallLibraryServices(form.get());
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

TEST_F(BrowserTest, RebuildingSelectsTheSameChildOrInstrumentAgain) {
  for (int group = 0; group < 3; ++group) {
    Open(form->ModuleNode()->child(group));
    form->RebuildModuleNode();
    // The expected node is fetched again after the rebuild, because a pointer taken before it may
    // no longer be valid.
    EXPECT_EQ(form->list->currentItem(), form->ModuleNode()->child(group)) << group;
  }
  Open(form->InstrumentsNode()->child(1));
  form->RebuildModuleNode();
  ASSERT_NE(form->list->currentItem(), nullptr);
  // The instrument is recognised by its text, and the content list must be filled for it again as
  // well.
  EXPECT_EQ(form->list->currentItem()->text(0), "Snare");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"snare sample"}));
  // An instrument that is neither in use nor named any more is not selected again.
  InstrumentUsed[2] = false;
  InstrumentNames[2].Clear();
  form->RebuildModuleNode();
  EXPECT_EQ(form->InstrumentsNode()->childCount(), 1);
  // With its instrument gone the tree may have another current node or none; none is read as an
  // empty text.
  EXPECT_NE(form->list->currentItem() != nullptr ? form->list->currentItem()->text(0) : QString(), "Snare");
}

}  // namespace
}  // namespace sorv

namespace sorv {
namespace {

// In FT2 mode samples belong to instruments, so a row's code holds both numbers. The second reset
// removes the song from SetUp and leaves instrument 3 as the only one.
TEST_F(BrowserTest, FT2ModeSamplesAreCodedByInstrumentAndSlot) {
  ResetModule(kResetAll);
  FT2Mode = true;
  BuildSampleHeaderPointers(true);
  InstrumentUsed[3] = true;
  InstrumentNames[3] = "Lead";
  for (int slot : {0, 2}) {
    // Lengths 100 and 102 are whole numbers of 2-byte frames. Slot 1 stays empty, so row 1 is slot
    // 2 and a mix-up of row and slot would show.
    XMSamples[3][slot].Length = 100 + static_cast<std::uint32_t>(slot);
    XMSamples[3][slot].BytesPerSample = 2;
    XMSamples[3][slot].Channels = 1;
    XMSampleData[3][slot] = SampleBlock::Allocate(XMSamples[3][slot].Length).Release();
    XMSampleNames[3][slot] = "slot " + std::to_string(slot);
  }
  form->RebuildModuleNode();
  Open(form->SamplesNode());
  ASSERT_EQ(Captions(), (std::vector<std::string>{"slot 0", "slot 2"}));
  // Instrument 3, slot 2 gives 3 * 256 + 2 = 770, so the code is 0x20302.
  EXPECT_EQ(form->RowCode(1), 0x20000u + 256 * 3 + 2);
  EXPECT_EQ(form->RowText(1, 1), "16-bit mono");
  form->content->SelectRow(1);
  EXPECT_EQ(shell.calls.back(), "sample 3 2");
  Open(form->InstrumentsNode()->child(0));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"slot 0", "slot 2"}));
  SetSampleName(3, 2, true, "renamed");
  EXPECT_EQ(form->RowText(1), "renamed");
  form->content->SelectRow(0);
  form->pdelete->trigger();
  EXPECT_EQ(XMSampleData[3][0], nullptr);
  // Deleting slot 0 does not remove the sample in slot 2, which moves up to row 0 under its new
  // name.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"renamed"}));
  // Undoes the call made at the start, so the sample headers are set up for the other mode again
  // before TearDown.
  BuildSampleHeaderPointers(false);
}

}  // namespace
}  // namespace sorv
