// The mixer window drawn offscreen: layouts by mode, the meter styles while peaks arrive, the clip LED and the
// automatic gain reduction, the menus, and redraw requests.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <cstdlib>
#include <filesystem>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/mixer/pattern_link.h"
#include "tracker/editors/mixer/tests/mixer_fixture.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/offline_render.h"
#include "tracker/engine/player.h"
#include "tracker/engine/track_effect_hooks.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/engine/voice_hooks.h"
#include "tracker/song/module_loader.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv::testing {
namespace {

// Adds a shown mixer window to the prepared module. A test changes the engine's globals, calls the
// form's own handlers or posts it a message, then checks the form's fields, the globals or a
// grabbed picture.
class MixerFormTest : public MixerModule {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    MixerModule::SetUp();
    form = CreateForm<TMixerForm>();
    form->show();
    test::ProcessUntil([&] { return form->isVisible(); }, 500);
  }
  void TearDown() override {
    // The form goes while the module and the audio locks still exist; the base class then resets
    // the one and frees the others. The three globals below are put back here because the base
    // SetUp does not set them.
    delete form;
    VUMeterStyle = 0;
    AutoGainReduction = false;
    OutputGain = 4;
    MixerModule::TearDown();
  }
  QImage Shot() { return form->canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Feeds a block of peaks as the engine does and runs the display tick.
  void Peaks(std::uint32_t track_level, std::uint32_t master_level) {
    // Tracks get eighths of the level in a ramp that repeats every eight: with 1 << 20, track 0
    // gets 131072 and track 7 the full 1048576. The product is unsigned 32-bit, so a level of 1 <<
    // 29 or more would wrap.
    for (int t = 0; t < 72; ++t) TrackPeaks[t].store(static_cast<std::int32_t>(track_level * (t % 8 + 1) / 8));
    TrackPeaks[72].store(static_cast<std::int32_t>(master_level));
    TrackPeaks[73].store(static_cast<std::int32_t>(master_level / 2));
    // Raised after all the levels are stored; UpdateMeters takes them and lowers the flag again.
    PeaksTaken.store(true);
    form->UpdateMeters();
  }
  TMixerForm* form = nullptr;
};

TEST_F(MixerFormTest, ModuleModeShowsDrumStripsFirstAndTheVSTPanel) {
  EXPECT_EQ(form->L.StripsLeft, 280);
  EXPECT_EQ(form->Strips.Count, 16);
  // The eight drum strips come first, so strip 0 is track 64 and track 0 moves to strip 8.
  EXPECT_EQ(form->Strips.Map[0], 64);
  EXPECT_EQ(form->Strips.Map[8], 0);
  EXPECT_TRUE(form->vstp->isVisible());
  EXPECT_EQ(form->vstp->x(), 82);
  EXPECT_EQ(form->vsttrackc->count(), 1 + 8 + 8);
  Peaks(1 << 20, 1 << 12);
  test::SaveScreenshot(Shot(), QStringLiteral("mixer_module_mode"));
  // The DR switch hides the drum strips.
  form->MouseDown(Qt::LeftButton, {65, 8}, {});
  EXPECT_FALSE(form->DrumsShown);
  EXPECT_EQ(form->Strips.Count, 8);
  EXPECT_EQ(form->Strips.Map[0], 0);
}

TEST_F(MixerFormTest, FT2ModeShrinksToSwitchesMetersAndFaders) {
  FT2Mode = true;
  form->ApplyModuleMode(true);
  EXPECT_EQ(form->L.StripsLeft, 88);
  EXPECT_EQ(form->L.MeterTop, 40);
  EXPECT_FALSE(form->vstp->isVisible());
  EXPECT_EQ(form->Strips.Count, 8);  // no drum strips in FT2 mode
  EXPECT_EQ(form->Client()->height(), 196);
  Peaks(1 << 20, 1 << 12);
  test::SaveScreenshot(Shot(), QStringLiteral("mixer_ft2_mode"));
  // Put back before teardown, so that the form's deletion and the module reset run in module mode.
  FT2Mode = false;
}

TEST_F(MixerFormTest, EachMeterStyleDrawsItsHeightWithTheClipLedLit) {
  // Stored once for all four passes, so no earlier UpdateMeters may put the LED out.
  ClipCount.store(12);
  for (int style = 0; style < 4; ++style) {
    VUMeterStyle = static_cast<std::uint8_t>(style);
    Peaks(1 << 21, 1 << 13);
    const QImage shot = Shot();
    test::SaveScreenshot(shot, QStringLiteral("mixer_meter_style%1").arg(style));
    EXPECT_TRUE(form->Clipped);
    EXPECT_GT(qRed(shot.pixel(61, 23)), 200) << "clip LED";
    // Strip 8 (track 0, level (1 << 21) / 8 >> 7 = 2048): its meter, row by row, from the style's picture.
    const int x = form->StripX(8) + 32;
    const std::uint32_t level = ((1u << 21) / 8) >> 7;
    const int h = mixer::MeterHeight(form->LevelTable, style, level);
    const QImage& img = form->MeterImages[style];
    for (int row = 0; row < 128; ++row) {
      // The picture holds two versions of the meter 16 pixels apart: the top 128 - h rows must
      // match column 4, the bottom h rows column 20. With h = 100, rows 0 to 27 come from column 4
      // and rows 28 to 127 from column 20. The assert ends the test at the first wrong row instead
      // of reporting up to 128.
      const QRgb want = row < 128 - h ? img.pixel(4, row) : img.pixel(20, row);
      ASSERT_EQ(shot.pixel(x + 4, form->L.MeterTop + row), want) << "style " << style << " row " << row;
    }
  }
}

TEST_F(MixerFormTest, AutomaticGainReductionStepsOncePerClipAndStopsAtZero) {
  AutoGainReduction = true;
  OutputGain = 1;
  int reported = -1;
  // The callback writes to a local by reference, so it must not be called once the test body has
  // returned.
  form->Links.GainChanged = [&](int g) { reported = g; };
  ClipCount.store(9);
  form->UpdateMeters();
  EXPECT_EQ(OutputGain, 0);
  EXPECT_EQ(reported, 0);
  EXPECT_EQ(ClipCount.load(), 0);
  EXPECT_FALSE(form->Clipped);
  // A second clip with the gain already at 0: the first one was answered by the step from 1 to 0,
  // which also cleared the count and left the LED dark.
  ClipCount.store(9);
  form->UpdateMeters();
  EXPECT_EQ(OutputGain, 0);
  EXPECT_TRUE(form->Clipped);  // nothing left to reduce: the LED stays lit
}

TEST_F(MixerFormTest, PeaksDecayAndReachThePatternView) {
  TrackPeaks[5].store(1000);
  PeaksTaken.store(true);
  form->UpdateMeters();
  EXPECT_EQ(form->DisplayedPeaks[5], 1000u);
  // The display keeps the level as it was taken, while the stored peak falls to three quarters for
  // the next tick: 1000 becomes 750.
  EXPECT_EQ(TrackPeaks[5].load(), 750);
  EXPECT_FALSE(PeaksTaken.load());
  // The pattern view's curve is the mixer's table.
  EXPECT_EQ(&form->LevelTable, &mixer::SharedLevelTable());
  EXPECT_EQ(form->LevelTable[512], 115);
}

TEST_F(MixerFormTest, OutputMenuOfASixOutputDeviceAndOfTheLastTrack) {
  form->Links.OutputChannelNames = [] {
    return std::vector<std::string>{"Out 1", "Out 2", "Out 3", "Out 4", "Out 5", "Out 6"};
  };
  QMenu* menu = form->BuildOutputMenu(2);
  QMenu* pairs = menu->findChild<QMenu*>(QStringLiteral("masterpairs"));
  ASSERT_NE(pairs, nullptr);
  QStringList captions;
  for (QAction* a : pairs->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("L: Out 1 R: Out 2"), QStringLiteral("L: Out 3 R: Out 4"),
                                   QStringLiteral("L: Out 5 R: Out 6")}));
  menu->popup({10, 10});
  pairs->popup({200, 10});
  test::ProcessUntil([&] { return pairs->isVisible(); }, 500);
  test::SaveScreenshot(pairs->grab().toImage(), QStringLiteral("mixer_output_pairs"));
  test::SaveScreenshot(menu->grab().toImage(), QStringLiteral("mixer_output_menu"));
  // The third pair, outputs 5 and 6, is stored as the zero-based pair index 2 in SecondOutput,
  // with Output at 0.
  pairs->actions()[2]->trigger();
  EXPECT_EQ(Tracks[2].Output, 0);
  EXPECT_EQ(Tracks[2].SecondOutput, 2);
  menu->hide();
  form->Links.OutputChannelNames = nullptr;
  // Track 7 is the last of the eight; with the channel names gone too, its menu must hold a single
  // entry.
  QMenu* last = form->BuildOutputMenu(7);
  ASSERT_EQ(last->actions().size(), 1);
  EXPECT_EQ(last->actions()[0]->text(), QStringLiteral("Master"));
}

TEST_F(MixerFormTest, RedrawRequestsNameATrackOrAreDropped) {
  // The condition never holds, so this runs the event loop for the full 100 ms and lets pending
  // paints finish. A late first paint would otherwise pick up the new volume by itself.
  test::ProcessUntil([] { return false; }, 100);
  Tracks[2].Volume = 1000;  // moved by the engine: the fader shows the old value until redrawn
  // Without a stale fader the checks below would prove nothing.
  ASSERT_NE(form->ShownVolumes[2], 1000);
  for (std::intptr_t bad : {73, 200, -1, 1 << 20}) PostMessage(form->Messages(), 0x400, 0, bad);
  // A dropped message leaves no sign to wait for, so the loop runs for a fixed time before the
  // fader is checked.
  test::ProcessUntil([] { return false; }, 100);
  EXPECT_NE(form->ShownVolumes[2], 1000);
  PostMessage(form->Messages(), 0x400, 0, 2);
  EXPECT_TRUE(test::ProcessUntil([&] { return form->ShownVolumes[2] == 1000; }, 1000));
}

TEST_F(MixerFormTest, EffectMenuEntriesNeedTheEffectOn) {
  QMenu* menu = form->BuildEffectMenu(1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Enable track effect"));
  for (QAction* a : menu->actions().mid(2)) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  TrackEffectOn[1] = true;
  // Built again because the menu takes its captions and enabled states from TrackEffectOn when it
  // is built.
  menu = form->BuildEffectMenu(1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Disable track effect"));
  EXPECT_TRUE(menu->actions()[2]->isEnabled());
  EXPECT_TRUE(menu->actions()[2]->isChecked());  // "0 No effect"
}

TEST_F(MixerFormTest, MinimumWidthShowsNoStrip) {
  // The strips start at 280 in module mode, so a client 276 wide has no room for one. The page
  // step must still be 1, not 0.
  form->Client()->resize(276, form->L.ClientHeight);
  form->FormResize();
  EXPECT_EQ(form->VisibleStrips, 0);
  EXPECT_EQ(form->scroll->maximum(), 0);
  EXPECT_EQ(form->scroll->pageStep(), 1);
  EXPECT_FALSE(form->scroll->isEnabled());
  // The wheel without a selection scrolls; with one it changes the volume.
  form->Client()->resize(276 + 4 * 56, form->L.ClientHeight);
  form->FormResize();
  ASSERT_EQ(form->VisibleStrips, 4);
  // Two wheel notches of 120 each move the view by two strips.
  form->WheelChange(-240);
  EXPECT_EQ(form->FirstStrip, 2);
  // Selected indexes the strip map from its start, not from the first visible strip, so the volume
  // that changes is that of Map[3] although the view begins at strip 2. One notch up adds 4096.
  form->Selected = 3;
  form->WheelChange(120);
  EXPECT_EQ(form->FirstStrip, 2);
  EXPECT_EQ(Tracks[form->Strips.Map[3]].Volume, 32768 + 4096);
}

// With the corpus: the meters of a song as the engine leaves them after mixing a stretch of it, in each style,
// with the gain up until the output clips.
TEST_F(MixerFormTest, MeterStylesWhileASongPlays) {
  const char* corpus = std::getenv("SORVINAXEL_CORPUS");
  if (corpus == nullptr || *corpus == '\0') GTEST_SKIP() << "SORVINAXEL_CORPUS is not set";
  // Both objects are handed to the engine by address, so they are static and outlive the test
  // body.
  static TrackEffectPlayerNeighbours player_neighbours;
  static EngineTrackEffectHost track_effect_host;
  InitVoiceFilters();
  InstallVoiceHooks();
  InstallTrackEffectHooks();
  InstallPlayerNeighbours(&player_neighbours);
  SetTrackEffectHost(&track_effect_host);
  InstallTransport();
  RegisterEffectCommands();
  ASSERT_TRUE(LoadModuleFile(std::filesystem::path(corpus) / "it" / "gd-ite.it", false));
  ASSERT_FALSE(FT2Mode);
  BuildSampleHeaderPointers(FT2Mode);
  BuildInstrumentPointers();
  CellBytes = kCellBytes;
  RowBytes = kRowBytes;
  form->ApplyModuleMode(false);
  OutputGain = 12;
  for (int style = 0; style < 4; ++style) {
    VUMeterStyle = static_cast<std::uint8_t>(style);
    // Cleared for each style, so that the levels and the clip checked below come from this pass's
    // own rendering.
    ClipCount.store(0);
    PeaksTaken.store(false);
    OfflineRenderSettings settings;
    settings.FirstOrder = 1;
    // Each pass renders 4096 frames more than the one before, 8192 up to 20480, so the meters are
    // caught at a different point of the song.
    settings.MaxFrames = 8192 + 4096 * style;
    RenderSong(settings);
    form->UpdateMeters();
    // The sum lets any one of the first three tracks be silent at that point, but not all of them.
    EXPECT_GT(form->DisplayedPeaks[0] + form->DisplayedPeaks[1] + form->DisplayedPeaks[2], 0u) << style;
    EXPECT_TRUE(form->Clipped) << style;
    test::SaveScreenshot(Shot(), QStringLiteral("mixer_playing_style%1").arg(style));
  }
  ClipCount.store(0);
}

}  // namespace
}  // namespace sorv::testing
