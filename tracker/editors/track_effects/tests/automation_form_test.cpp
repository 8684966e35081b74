/*
 * Runs a real automation window offscreen and checks that mouse events, menu commands and edits
 * reach the song's automation tables and come back in the tree and graph. The fixture gives each
 * test pattern 0 with 64 rows and target 0 selected, and turns lines and values into pixels with
 * the same rules the editor uses. Steps within a test build on the ones before, so their order
 * matters.
 */
#include "tracker/editors/track_effects/automation_form.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/track_effects/tests/rules_fixture.h"
#include "tracker/editors/track_effects/track_effects_links.h"
#include "tracker/engine/player.h"

namespace sorv {
namespace {

class AutomationForm : public testing::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    test::OffscreenApp();
    // The song's globals are set before the form is created, so what it reads while being built is
    // already in place.
    CurPattern = 0;
    PatternRows[0] = 64;
    TicksPerLine = 6;
    LinesPerBeat = 4;
    form = CreateForm<TAutoForm>();
    form->resize(640, 320);
    form->show();
    // At works from the manager's width and height, so no pixel may be computed before the graph
    // has been laid out and drawn.
    test::ProcessUntil([&] { return !form->Picture.isNull(); });
    form->SelectTarget(0);
  }
  void TearDown() override {
    // The form goes before the base fixture clears up the song beneath it. The clipboard and the
    // play position are globals and would otherwise carry over into the next test.
    delete form;
    EnvelopeClipboard.reset();
    PlayRow = 0;
    PlayTick = 0;
    RulesFixture::TearDown();
  }
  // The pixel of (line, value) on the graph.
  QPoint At(double line, double value) const {
    // The 64 matches the rows set in SetUp. The value range follows the form's current target and
    // envelope, so select those before asking for a pixel.
    return {GraphX(line, 64, form->Manager.Width),
            GraphY(value, AutomationValueRange(0, form->AutoTarget, form->AutoParam), form->Manager.Height)};
  }
  void Press(Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent e(QEvent::MouseButtonPress, at, form->envp->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(form->envp, &e);
  }
  // The event reports no button as still held, even where a test releases one of two.
  void Release(Qt::MouseButton button, QPoint at) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, form->envp->mapToGlobal(at), button, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(form->envp, &e);
  }
  void RightClick(QPoint at) {
    Press(Qt::RightButton, Qt::RightButton, at);
    Release(Qt::RightButton, at);
  }
  // Finds the node by the target number it stores, not by its row, because the master comes first
  // in the tree. A target without a node also gives false.
  bool NodeBold(int target) const {
    for (int i = 0; i < form->tracksRoot->childCount(); ++i)
      if (form->tracksRoot->child(i)->data(0, Qt::UserRole).toInt() == target)
        return form->tracksRoot->child(i)->font(0).bold();
    return false;
  }
  TAutoForm* form = nullptr;
};

TEST_F(AutomationForm, ClicksAddMoveAndDeletePoints) {
  ASSERT_EQ(form->AutoParam, kAutoVolumeEnvelope);
  RightClick(At(20, 40000));
  // This pointer stays good only while the target's block exists. After the delete command below,
  // the test reads the table instead.
  const TAutomationEnvelope* env = AutomationEnvelopeAt(0, 0, kAutoVolumeEnvelope);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->PointCount, 1u);
  EXPECT_EQ(env->Points[0].Position, 0);  // the first point lands at 0
  // The mouse gives whole pixels, and one pixel spans many values: about 328 if the graph is 200
  // high. Hence the tolerance.
  EXPECT_NEAR(env->Points[0].Value, 40000, 700);
  EXPECT_TRUE(NodeBold(0));

  RightClick(At(32, 10000));
  ASSERT_EQ(env->PointCount, 2u);
  EXPECT_EQ(env->Points[1].Position, 32);
  // Left picks the point, right while left is held deletes it.
  Press(Qt::LeftButton, Qt::LeftButton, At(32, 10000));
  Press(Qt::RightButton, Qt::LeftButton | Qt::RightButton, At(32, 10000));
  Release(Qt::RightButton, At(32, 10000));
  Release(Qt::LeftButton, At(32, 10000));
  EXPECT_EQ(env->PointCount, 1u);

  for (int line = 1; line < 64; ++line) RightClick(At(line, 1000));
  EXPECT_EQ(env->PointCount, 64u);
  RightClick(At(64, 1000));
  EXPECT_EQ(env->PointCount, 64u);  // the 65th is refused

  // Volume was the track's only envelope, so deleting it empties the mask and frees the block.
  form->RunCommand(QStringLiteral("medelete"));
  EXPECT_EQ(AutomationTable[0][0].Envelopes, nullptr);
  RightClick(At(10, 5000));
  ASSERT_NE(AutomationTable[0][0].Envelopes, nullptr);
  Press(Qt::MiddleButton, Qt::MiddleButton, At(0, 5000));  // deleting the only point
  EXPECT_EQ(AutomationTable[0][0].Envelopes, nullptr);
  EXPECT_EQ(AutomationTable[0][0].Mask, 0u);
  EXPECT_FALSE(NodeBold(0));
}

TEST_F(AutomationForm, ValueEditAndMenuCommands) {
  form->RunCommand(QStringLiteral("meplogin"));
  const TAutomationEnvelope* env = AutomationEnvelopeAt(0, 0, kAutoVolumeEnvelope);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(env->PointCount, 17u);
  // One short of 65535: the single-precision scale leaves the last product just under the maximum
  // and the fraction is cut.
  EXPECT_EQ(env->Points[16].Value, 65534);
  form->RunCommand(QStringLiteral("meplinearin"));
  EXPECT_EQ(env->Points[1].Value, 65535);

  Press(Qt::LeftButton, Qt::LeftButton, At(0, 0));
  Release(Qt::LeftButton, At(0, 0));
  ASSERT_EQ(form->Manager.SelectedPoint, 0);
  EXPECT_TRUE(form->valt->isEnabled());
  form->valt->setText(QStringLiteral("50%"));
  // Called directly, since setting the text from code does not count as finishing an edit in Qt.
  form->valtExit();
  // Half of 65535 is 32767.5, cut to 32767; the flat command below then carries this value to both
  // of its points.
  EXPECT_EQ(env->Points[0].Value, 32767);
  form->RunCommand(QStringLiteral("meflat"));
  EXPECT_EQ(env->PointCount, 2u);
  EXPECT_EQ(env->Points[1].Position, 64);
  EXPECT_EQ(env->Points[1].Value, 32767);
}

TEST_F(AutomationForm, TheEffectComboChoosesThroughTheMixersEffectPopup) {
  TMixerForm mixer;
  LinkAutomationToMixer(*form, mixer);
  form->SelectTarget(2);
  RightClick(At(0, 30000));  // a volume point: the target's block exists, recording the track's effect (none)
  ASSERT_NE(AutomationTable[0][2].Envelopes, nullptr);
  ASSERT_EQ(AutomationEffectIndex[0][2], 0);
  ASSERT_FALSE(TrackEffectOn[2]);
  // Qt sends activated only for a user's choice, so changing the index from code would not do; the
  // test emits the signal itself.
  emit form->fxc->activated(kEffectFilter);
  // For an automation target the popup's Tag is the target plus 256, while the mixer's own menu
  // further down is built with the plain track number.
  EXPECT_EQ(mixer.fxpopup->property("Tag").toInt(), 256 + 2);
  EXPECT_EQ(AutomationEffectIndex[0][2], kEffectFilter);
  EXPECT_EQ(Tracks[2].EffectIndex, 0) << "the automated effect is the pattern's, not the track's";
  EXPECT_TRUE(TrackEffectOn[2]) << "choosing an effect switches the track's effect on";
  EXPECT_EQ(form->fxc->currentIndex(), kEffectFilter);
  // The track's envelope nodes now name the filter's parameters.
  QTreeWidgetItem* track2 = form->tracksRoot->child(3);
  ASSERT_EQ(track2->data(0, Qt::UserRole).toInt(), 2);
  QStringList names;
  for (int k = 0; k < track2->childCount(); ++k) names << track2->child(k)->text(0);
  const TTrackEffectParam& cutoff = TrackEffects[kEffectFilter].Params[1];
  // The name is read up to 24 characters or its terminator, whichever comes first.
  EXPECT_TRUE(names.contains(QString::fromLatin1(cutoff.Name, static_cast<int>(strnlen(cutoff.Name, 24)))))
      << names.join(QLatin1Char(',')).toStdString();

  // The mixer's own popup on a track still switches that track's effect.
  TrackEffectOn[1] = true;
  QMenu* menu = mixer.BuildEffectMenu(1);
  for (QAction* a : menu->actions())
    if (a->data().isValid() && a->data().toInt() == kEffectDistortion) a->trigger();
  EXPECT_EQ(Tracks[1].EffectIndex, kEffectDistortion);
  EXPECT_EQ(AutomationEffectIndex[0][1], 0);
}

// A file that cannot be opened gives an empty vector, which the size check catches before any
// offset is read.
std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The top byte is made unsigned
// before the shift so it cannot run into an int's sign bit.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST_F(AutomationForm, EnvelopeFilesCarryTheEditorsViewAndLoadIntoIt) {
  TrackEffectWindowPair windows;
  windows.Automation = form;
  AutomationFileViews views(windows, FileViews());
  SetFileViews(&views);
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("sorv_autofiles_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::path file = folder / "cutoff.vqe";
  // Captures file by reference, so assigning a new path later sends the next save there.
  form->Links.AskEnvelopeFile = [&](bool) { return file.string(); };

  form->AutoParam = 10;  // Instrument Cutoff, 100-11000
  form->SelectTarget(0);
  form->RunCommand(QStringLiteral("meplogin"));
  form->RunCommand(QStringLiteral("mesave"));
  const std::vector<std::uint8_t> saved = FileBytes(file);
  ASSERT_EQ(saved.size(), 274u);
  // Two 16-bit fields are read as one number: a zero in the low half and the 64 lines in the high
  // half. The next check reads the minimum and maximum the same way.
  EXPECT_EQ(U32At(saved, 266), 64u << 16);              // the view's line count
  EXPECT_EQ(U32At(saved, 270), 100u + (11000u << 16));  // its minimum and maximum

  // Loaded onto track 1, whose node was not bold: the points arrive, the graph and the tree show them.
  form->SelectTarget(1);
  ASSERT_EQ(form->AutoParam, 10);
  ASSERT_FALSE(NodeBold(1));
  form->RunCommand(QStringLiteral("meload"));
  const TAutomationEnvelope* loaded = AutomationEnvelopeAt(0, 1, 10);
  ASSERT_NE(loaded, nullptr);
  // Compares the whole struct, including the storage after the last used point. Both tracks have
  // the same range and pattern length, so the values should arrive unchanged.
  EXPECT_EQ(std::memcmp(loaded, AutomationEnvelopeAt(0, 0, 10), sizeof *loaded), 0);
  EXPECT_TRUE(NodeBold(1));
  EXPECT_EQ(form->Manager.PointCount, 17);
  file = folder / "again.vqe";
  form->RunCommand(QStringLiteral("mesave"));
  EXPECT_EQ(FileBytes(file), saved) << "saved back: the same points and ranges";

  // The views object is local to this test, so the global pointer to it has to be cleared before
  // it goes out of scope.
  SetFileViews(nullptr);
  std::filesystem::remove_all(folder);
}

TEST_F(AutomationForm, Screenshots) {
  ASSERT_NE(PatternData[0], nullptr);
  // These rows get double grid lines. At 4 lines per beat, 0, 8 and 40 are also beat lines and 13
  // is not, so the picture shows both cases.
  for (int row : {0, 8, 13, 40}) PatternCellAt(PatternData[0], row, 0)->Note = 49;
  form->RunCommand(QStringLiteral("meplogin"));
  PlayRow = 20;
  PlayTick = 3;
  form->UpdatePlayLine();
  EXPECT_EQ(form->linel->text(), "Line 20");
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("automation_track"));
  // Track 0 without an effect: Volume and the four instrument envelopes, once each.
  QTreeWidgetItem* track0 = form->tracksRoot->child(1);
  // The order is that of AutomationEnvelopeNumbers: 8 first, then 10 to 13, which makes the last
  // child envelope 13.
  ASSERT_EQ(track0->childCount(), 5);
  EXPECT_EQ(track0->child(0)->text(0), "Volume");
  EXPECT_EQ(track0->child(4)->text(0), "Instrument Decay");
  EXPECT_EQ(form->tracksRoot->child(0)->text(0), "Master");

  form->RunCommand(QStringLiteral("mescale"));
  EXPECT_TRUE(form->Manager.ScaleToolActive);
  form->DrawEnvelope(false);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("automation_scale_frame"));
  // No drag finishes the scaling here, so the flag is cleared by hand to keep the tool out of the
  // plug-in picture.
  form->Manager.ScaleToolActive = false;

  form->AutoParam = 3;
  form->SelectTarget(kFirstPluginTarget);
  form->RunCommand(QStringLiteral("meplinearout"));
  // A linear fade-out starts at the range's maximum, which is 32768 for plug-in targets whatever
  // the parameter.
  EXPECT_EQ(AutomationEnvelopeAt(0, kFirstPluginTarget, 3)->Points[0].Value, 32768);
  test::SaveScreenshot(form->grab().toImage(), QStringLiteral("automation_plugin"));
}

}  // namespace
}  // namespace sorv
