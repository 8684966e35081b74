// The track effects window while the song plays through the fake output: an effect switched by a pattern
// command reaches it as message 0x401 from the mixing side, and parameters moved by automation show at the
// display step, both without the window writing them back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>
#include <QTreeWidget>
#include <cstring>
#include <set>

#include "platform/forms/tests/qt_test_app.h"
#include "tools/modtool/render_tool.h"
#include "tracker/editors/track_effects/track_effect_rules.h"
#include "tracker/editors/track_effects/track_effects_links.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/engine/player.h"
#include "tracker/engine/transport.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class TrackEffectsPlaying : public testing::OutputTest {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    FT2Mode = false;
    InitModuleData();
    modtool::InstallRenderEngine();
    InitTrackEffectParams();
    SetTrackCount(4);
    TicksPerLine = 6;
    SamplesPerTick = 160.0;  // 125 BPM at the fake device's 8000 Hz
    // Order 0: pattern 0, whose row 2 switches track 0 to the distortion; order 1: pattern 1, where an
    // envelope raises the distortion's level from 10 to 80 over its 16 lines.
    SongLength = 2;
    OrderList[0] = 0;
    OrderList[1] = 1;
    for (int p : {0, 1})
      if (PatternData[p] == nullptr) PatternData[p] = PatternBuffer::Allocate(kPatternBytes).Release();
    PatternRows[0] = 8;
    PatternRows[1] = 16;
    TPatternCell* cell = PatternCellAt(PatternData[0], 2, 0);
    cell->Command = kCmdSetTrackEffect;
    cell->Param1 = static_cast<std::uint8_t>(TrackEffects[kEffectDistortion].Id & 0xFF);
    cell->Param2 = static_cast<std::uint8_t>(TrackEffects[kEffectDistortion].Id >> 8);
    AutomationBlock block = AutomationBlock::Allocate();
    TAutomationEnvelope& level = (*block.Get())[0];
    level.PointCount = 2;
    level.Points[0] = {0, 10};
    level.Points[1] = {16, 80};
    AutomationEffectIndex[1][0] = kEffectDistortion;
    AutomationTable[1][0] = {1u, block.Release()};

    TrackEffectShownTrack = 0;
    windows_.Effects = CreateForm<TFXForm>();
    windows_.Effects->show();
    windows_.Effects->FormActivate();
    windows_.Automation = CreateForm<TAutoForm>();
    windows_.Automation->resize(640, 320);
    windows_.Automation->show();
    windows_.Automation->RefreshAll();
    windows_.Automation->SelectTarget(0);
    SwitchTrackEffectOn(0, true);
    InstallTrackEffectViews(&views_);
    InstallEditorServices(&services_);
  }
  void TearDown() override {
    StopSound();
    InstallEditorServices(nullptr);
    InstallTrackEffectViews(nullptr);
    delete windows_.Effects;
    delete windows_.Automation;
    ResetModule(kResetAll);
    InstallEngineServices(nullptr);
  }
  // One round: 512 frames mixed (three ticks and a bit), the posted messages taken and the display step's
  // parameters shown, as the program's user-interface thread does between blocks.
  void Round() {
    timer.Fire();
    backend.Wave.Advance(512 * 125);
    QCoreApplication::processEvents();
    if (TrackEffectParamsChanged != 0) windows_.Effects->ShowParameters(TrackEffectParamsChanged);
    windows_.Automation->UpdatePlayLine();
  }
  QSlider* Bar(const char* name) const {
    return windows_.Effects->findChild<QSlider*>(QString::fromLatin1(name));
  }
  QLineEdit* Edit(const char* name) const {
    return windows_.Effects->findChild<QLineEdit*>(QString::fromLatin1(name));
  }

  TrackEffectWindowPair windows_;
  TrackEffectWindowViews views_{windows_, TrackEffectWindows()};
  TrackEffectWindowServices services_{windows_, Editors()};
};

TEST_F(TrackEffectsPlaying, TheWindowFollowsAPatternCommandAndAutomation) {
  TFXForm& form = *windows_.Effects;
  ASSERT_EQ(form.effectpc->currentIndex(), 0);
  UseCallbackThread = false;
  AccurateDevice = true;
  Open("Wave A");
  ASSERT_TRUE(SoundOn);
  ASSERT_TRUE(StartPlayback(kPlaySong));
  WriteOffset = 0;
  bool switched_in_time = false;
  std::set<int> levels;
  QImage shot;
  for (int round = 0; round < 200 && PlayState != kPlayStopped; ++round) {
    Round();
    if (PlayOrder == 0 && PlayRow >= 3 && form.effectpc->currentIndex() == kEffectDistortion)
      switched_in_time = true;
    if (PlayOrder == 1) {
      // What the window shows is what the engine plays; the edit shows the bar's dB.
      EXPECT_EQ(Bar("dlevb")->value(), Tracks[0].Params[0]) << "row " << PlayRow;
      EXPECT_EQ(Edit("dlevt")->text(), QString::number(Tracks[0].Params[0] - 60) + QStringLiteral(" dB"));
      levels.insert(Bar("dlevb")->value());
    }
    if (PlayOrder == 1 && PlayRow == 8 && shot.isNull()) {
      EXPECT_EQ(windows_.Automation->linel->text(), QStringLiteral("Line 8"));
      // The picture of the played pattern's level envelope, as the editor shows it when it follows the song.
      CurPattern = 1;
      windows_.Automation->AutoParam = 0;
      windows_.Automation->RefreshAll();
      windows_.Automation->SelectTarget(0);
      windows_.Automation->UpdatePlayLine();
      shot = windows_.Automation->grab().toImage();
      CurPattern = 0;
    }
    if (PlayOrder == 1 && PlayRow >= 15) break;
  }
  test::SaveScreenshot(shot, QStringLiteral("automation_playing"));
  EXPECT_EQ(Tracks[0].EffectIndex, kEffectDistortion);
  EXPECT_TRUE(switched_in_time) << "the window did not show the switched effect while pattern 0 played";
  EXPECT_EQ(form.effectc->currentText().section(QLatin1Char(' '), 1), QStringLiteral("Distortion"));
  // The automation editor took the refresh too: track 0's envelopes are the distortion's now.
  QTreeWidgetItem* track0 = windows_.Automation->tracksRoot->child(1);
  ASSERT_EQ(track0->data(0, Qt::UserRole).toInt(), 0);
  const TTrackEffectParam& first = TrackEffects[kEffectDistortion].Params[0];
  EXPECT_EQ(track0->child(1)->text(0),
            QString::fromLatin1(first.Name, static_cast<int>(strnlen(first.Name, 24))));
  // The level climbed through the window: many steps from near 10 to near 80.
  ASSERT_FALSE(levels.empty());
  EXPECT_LE(*levels.begin(), 20);
  EXPECT_GE(*levels.rbegin(), 70);
  EXPECT_GT(levels.size(), 10u);
  EXPECT_EQ(TrackEffectParamsChanged & 0xFFu, 0u) << "the display step leaves nothing pending";
  // Showing never wrote back: the remembered level is still the distortion's own.
  EXPECT_EQ(TrackEffectParams[0][kEffectDistortion][0], TrackEffects[kEffectDistortion].Params[0].Default);
}

}  // namespace
}  // namespace sorv
