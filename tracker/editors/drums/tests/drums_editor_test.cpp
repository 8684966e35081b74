// The drum editor and groove window without a display: drum pattern files from the tool bar, a new drum
// pattern's length and caption, scrolling by copying the picture, the wheel, the groove edits and the
// double click on a row name.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QLineEdit>
#include <QScrollBar>
#include <filesystem>
#include <fstream>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/drums/tests/drums_fixture.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/language_texts.h"

namespace sorv::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty vector, so two missing files would compare equal;
// check that a file was written before comparing its bytes.
std::vector<std::uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class DrumsEditorTest : public DrumsModuleFixture {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    DrumsModuleFixture::SetUp();
    // The prompt service takes ownership with the move, so the plain pointer is kept first, for
    // queuing answers and reading what was asked. It must not be used once TearDown has replaced
    // the service.
    auto scripted = std::make_unique<ScriptedPrompts>();
    prompts = scripted.get();
    SetPromptService(std::move(scripted));
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("sorv_drums_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    form = CreateForm<TDrumsForm>();
    groove = CreateForm<TGrooveForm>();
    form->AttachGroove(groove);
  }
  void TearDown() override {
    // The windows go first and the module data last, because the form works directly on the
    // module's global tables.
    delete groove;
    delete form;
    SetPromptService(nullptr);
    fs::remove_all(folder);
    DrumsModuleFixture::TearDown();
  }
  // Queues one accepted file dialog. It has to be called before the action is triggered, since
  // trigger() runs the handler at once.
  void Answer(ScriptedPrompts::Kind kind, const fs::path& file) {
    FileDialogResult files;
    files.files = {QString::fromStdString(file.string())};
    prompts->Push({kind, kIdOk, std::nullopt, files});
  }
  // Cuts out the cells without the row names to their left: eight rows of 20 pixels and 3 more
  // make 163. copy() is deep, so a later redraw leaves the returned image as it was.
  QImage Grid() const { return form->Picture.copy(146, 50, form->ClientWidth() - 156, 163); }

  TDrumsForm* form = nullptr;
  TGrooveForm* groove = nullptr;
  ScriptedPrompts* prompts = nullptr;
  fs::path folder;
};

TEST_F(DrumsEditorTest, NewDrumPatternTakesThePatternLengthAndCaption) {
  ASSERT_NE(DrumPatternData[0], nullptr) << "shown at creation";
  EXPECT_EQ(DrumPatternRows[0], 32);
  form->cdpattt->setValue(10);
  ASSERT_NE(DrumPatternData[10], nullptr);
  EXPECT_EQ(CurDrumPattern, 10);
  EXPECT_EQ(DrumPatternRows[10], 48);
  EXPECT_EQ(form->lngt->value(), 48);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Drums Pattern - 0A"));
  // The count is the highest pattern number plus one, so choosing 10 gives 11.
  EXPECT_EQ(DrumPatternCount, 11);
  // The length field sets the drum pattern's own length; the pattern keeps its own.
  ASSERT_EQ(form->DrumVisibleLines, 19);
  form->lngt->setValue(19);
  EXPECT_EQ(DrumPatternRows[10], 19);
  EXPECT_EQ(PatternRows[10], 48);
  EXPECT_FALSE(form->offset->isEnabled()) << "19 lines fit the view";
  form->lngt->setValue(20);
  EXPECT_TRUE(form->offset->isEnabled());
  // The last first line is length minus visible lines: 20 - 19 = 1, while a length of 19 leaves
  // nothing to scroll.
  EXPECT_EQ(form->offset->maximum(), 1);
}

TEST_F(DrumsEditorTest, ToolBarSaveAndLoadGoThroughThePatternFile) {
  // The hits take in the first and last line, the first and last row and the highest tick, 31. The
  // pitch set next is a byte the pen leaves alone, yet the file must carry it.
  Put({{0, 0, 0, 200}, {7, 3, 2, 90}, {31, 7, 31, 1}});
  Cells()[7].Cells[3].Pitch = -12;
  const fs::path saved = folder / "drums";
  Answer(ScriptedPrompts::Kind::SaveDialog, saved);
  form->tsaveb->trigger();
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].dialog.file_name, QStringLiteral("Pattern00.vqp"));
  // A name without extension gets one.
  const fs::path written = folder / "drums.VQP";
  ASSERT_TRUE(fs::exists(written));
  const fs::path reference = folder / "reference.vqp";
  // Writes the same pattern directly, so equal bytes show that the tool bar route changes nothing
  // in the file.
  ASSERT_TRUE(SavePatternFile(reference, 0, TrackCount, kDrumPatternKind));
  EXPECT_EQ(ReadFile(written), ReadFile(reference));
  EXPECT_EQ(PatternFolder, folder.string());

  const std::vector<std::uint8_t> bytes(DrumPatternData[0], DrumPatternData[0] + kDrumPatternBytes);
  form->cdpattt->setValue(10);
  Answer(ScriptedPrompts::Kind::OpenDialog, written);
  form->tloadb->trigger();
  EXPECT_EQ(std::vector<std::uint8_t>(DrumPatternData[10], DrumPatternData[10] + kDrumPatternBytes), bytes);
  // A newly chosen pattern 10 has 48 lines, so 32 must come from the file.
  EXPECT_EQ(DrumPatternRows[10], 32);
  EXPECT_EQ(form->lngt->value(), 32) << "the editor shows the loaded length";
}

TEST_F(DrumsEditorTest, ScrollingByCopyDrawsWhatAFullRedrawDraws) {
  for (int l = 0; l < 32; l += 3) Put({{l, l % 8, l % 4, 40 + 6 * l}});
  form->tmoveb->trigger();
  LiftCell(form->Block, Cells(), form->Length(), 9, 1);
  form->Block.LineOffset = 2;
  form->DrawGrid();
  ASSERT_GT(form->DrumVisibleLines, 4);
  // Short and long steps in both directions: with 19 visible lines, going from 1 to 13 leaves only
  // 7 columns to reuse. The scrolled picture is taken before DrawGrid paints over it.
  for (int to : {3, 5, 4, 1, 13, 0, 7}) {
    form->offset->setValue(to);
    ASSERT_EQ(form->DrumFirstLine, to);
    const QImage scrolled = Grid();
    form->DrawGrid();
    EXPECT_TRUE(scrolled == Grid()) << "to " << to;
  }
}

// A negative delta moves forward. In the last case the division drops its remainder, so one notch
// moves 120 / 3 = 40 lines, not 32.
TEST_F(DrumsEditorTest, WheelStepsALineZoomedAndABeatOtherwise) {
  struct Case {
    int lines_per_beat;
    bool zoom;
    int delta, from, to;
  } cases[] = {{4, false, -120, 0, 4}, {4, false, 240, 8, 0}, {4, true, -120, 2, 3}, {3, false, -360, 0, 9},
               // A module without a beat length steps by lines, one above 32 as 32 (120 / 32 = 3 per line).
               {0, false, -120, 0, 1}, {40, false, -120, 0, 40}};
  // 256 lines leave room for the longest step, so no expected value is cut off by the end of the
  // pattern.
  PatternRows[0] = 256;
  form->lngt->setValue(256);
  for (const Case& c : cases) {
    LinesPerBeat = static_cast<std::uint16_t>(c.lines_per_beat);
    form->tzoomb->setChecked(c.zoom);
    form->offset->setValue(c.from);
    form->WheelScroll(c.delta);
    EXPECT_EQ(form->offset->value(), c.to) << c.lines_per_beat << " " << c.delta;
  }
}

TEST_F(DrumsEditorTest, GrooveEditsTheTableByLinesPerBeat) {
  GrooveTable[6] = 9;
  LinesPerBeat = 4;
  groove->FormActivate();
  // Each line of the beat adds 20 pixels to a fixed 28: 4 lines give 108, and 8 give 188 below.
  EXPECT_EQ(groove->Client()->size(), QSize(96, 108));
  groove->Ticks[2]->setText(QStringLiteral("40"));
  EXPECT_EQ(GrooveTable[2], 40) << "an offset beyond the line is accepted";
  groove->Ticks[3]->setText(QString());
  EXPECT_EQ(GrooveTable[3], 0) << "an empty edit is 0";
  EXPECT_EQ(GrooveTable[6], 9) << "positions past the beat stay";
  LinesPerBeat = 8;
  // The window takes up a changed beat length on activation, which also brings entry 6 into view.
  groove->FormActivate();
  EXPECT_EQ(groove->Client()->height(), 188);
  EXPECT_EQ(groove->Ticks[6]->text(), QStringLiteral("9"));
  // A pen hit on line 2 gets the groove's 40 held to the cell's 5 bits, without touching the hit flag.
  form->FormMouseDown(QPoint(147 + 2 * 20 + 10, 60), Qt::LeftButton, {});
  form->FormMouseUp(QPoint(147 + 2 * 20 + 10, 60), Qt::LeftButton, {});
  EXPECT_EQ(Cells()[2].Cells[0].Hit, 0x9F);
  // Closing the window releases the drum editor's button.
  form->tgrooveb->setChecked(true);
  groove->close();
  EXPECT_FALSE(form->tgrooveb->isChecked());
}

TEST_F(DrumsEditorTest, DoubleClickOnARowNameShowsItsSample) {
  std::vector<int> shown;
  form->Links.ShowSample = [&](int s) { shown.push_back(s); };
  DrumSampleMap[5] = 0x2C;
  // y = 154 gives row (154 - 50) / 20 = 5; the next click, at y = 50, is on the first pixel of row
  // 0.
  form->FormDblClick(QPoint(60, 50 + 20 * 5 + 4));
  form->FormDblClick(QPoint(60, 50));
  form->FormDblClick(QPoint(200, 60));  // the grid is not a row name
  EXPECT_EQ(shown, (std::vector<int>{0x2C, 1}));
}

}  // namespace
}  // namespace sorv::testing
