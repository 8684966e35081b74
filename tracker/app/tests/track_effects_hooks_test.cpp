// The track effects window and the automation editor in the program: made with the secondary forms, linked to
// the mixer's effect popup and to the envelope files, and refreshed by the display tick.
#include "tracker/app/track_effects_hooks.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>

#include "tracker/app/display.h"
#include "tracker/app/mixer_hooks.h"
#include "tracker/app/tests/program_fixture.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/player.h"
#include "tracker/engine/track_effects.h"
#include "tracker/song/file_work.h"

namespace sorv {
namespace {

using namespace app_test;

class TrackEffectsProgram : public ProgramTest {
 protected:
  // The program's start with the mixer's and these windows' hooks, which bind to the main window.
  void StartWithTheWindows() {
    CommandArguments = {"-nosound"};
    ParseCommandSwitches();
    StartupSwitches.NoMidi = StartupSwitches.NoStartupMidi = true;
    SuspendCount = 0;
    window_ = CreateForm<CountingWindow>();
    InstallMixerHooks(*window_);
    InstallTrackEffectsHooks(*window_);
    window_->StartUp();
    window_->show();
    ASSERT_TRUE(test::ProcessUntil([&] { return window_->isVisible(); }));
    FT2Mode = false;
  }
};

TEST_F(TrackEffectsProgram, TheDisplayTickTheMixerAndTheEnvelopeFilesReachTheWindows) {
  StartWithTheWindows();
  TFXForm* effects = TrackEffectsWindow();
  TAutoForm* automation = AutomationWindow();
  ASSERT_NE(effects, nullptr);
  ASSERT_NE(automation, nullptr);
  ASSERT_NE(MixerWindow(), nullptr);

  // The display tick shows what the engine changed, only while the window is visible.
  TrackEffectShownTrack = 0;
  SetTrackEffect(0, kEffectDistortion);
  effects->show();
  effects->FormActivate();
  auto* level = effects->findChild<QSlider*>(QStringLiteral("dlevb"));
  ASSERT_NE(level, nullptr);
  {
    AudioLockGuard lock;
    Tracks[0].Params[0] = 30;  // as the player's automation writes it
    TrackEffectParamsChanged |= 1u;
  }
  DisplayTick(*window_);
  EXPECT_EQ(level->value(), 30);
  EXPECT_EQ(TrackEffectParamsChanged & 1u, 0u);
  effects->hide();
  TrackEffectParamsChanged |= 1u;
  DisplayTick(*window_);
  EXPECT_EQ(TrackEffectParamsChanged & 1u, 1u) << "a hidden window leaves the change pending";
  TrackEffectParamsChanged = 0;

  // And moves the automation editor's play line.
  automation->show();
  automation->RefreshAll();
  automation->SelectTarget(0);
  PlayRow = 20;
  PlayTick = 0;
  DisplayTick(*window_);
  EXPECT_EQ(automation->linel->text(), QStringLiteral("Line 20"));
  PlayRow = 0;

  // The effect combo goes through the mixer's effect popup.
  automation->SelectTarget(2);
  automation->fxcChange(kEffectFilter);
  EXPECT_EQ(MixerWindow()->fxpopup->property("Tag").toInt(), 256 + 2);
  EXPECT_EQ(AutomationEffectIndex[CurPattern % kPatternSlots][2], kEffectFilter);

  // A saved envelope records the editor's view.
  automation->AutoParam = 10;  // Instrument Cutoff, 100-11000
  automation->SelectTarget(0);
  const AutomationViewRange view = FileViews().AutomationView();
  EXPECT_EQ(view.RangeX, PatternRows[CurPattern % kPatternSlots]);
  EXPECT_EQ(view.MinY, 100);
  EXPECT_EQ(view.MaxY, 11000);
}

}  // namespace
}  // namespace sorv
