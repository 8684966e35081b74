// The display area on rings the test fills: the cell layout and the points that name tracks, the master and
// track scopes with their clipping, fading and overlays, the mouse's track switches and modes, the play time
// digits and the load meter. Pictures of each mode are saved.
#include "tracker/shell/display_area/display_area.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/pattern/pattern_font.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

class Display : public ::testing::Test {
 protected:
  Display() {
    test::OffscreenApp();
    std::array<std::uint32_t, kSchemeColors> scheme{};
    scheme.fill(0x808080);
    scheme[0] = 0x40FF40;  // trace: green
    scheme[3] = 0x4040FF;  // high load: red
    scheme[8] = 0x101010;  // background
    CreatePalettes(scheme);
    FillGlyphTables();
    EXPECT_TRUE(LoadPatternFont(0));
    master.assign(2 * 1024, 0);
    MasterMixBuffer = master.data();
    HistoryFrames = 1024;
    OutputFrames = 256;
    MasterWritePos = 512;
    SoundOn = true;
    SuspendCount = 0;
    PlayState = kPlaySong;
    TrackCount = 5;
    TrackAudible.fill(true);
    for (int t = 0; t < 5; ++t) {
      rings[t].assign(2 * 400, 0);
      TrackMixBuffers[t] = rings[t].data();
      TrackBufferFrames[t] = 400;
      TrackBufferPos[t] = 300;
    }
  }
  ~Display() override {
    MasterMixBuffer = nullptr;
    HistoryFrames = 0;
    for (int t = 0; t < 5; ++t) {
      TrackMixBuffers[t] = nullptr;
      TrackBufferFrames[t] = 0;
    }
    SoundOn = false;
    PlayState = kPlayStopped;
    TrackCount = 16;
    TrackAudible.fill(true);
  }
  static IndexedImage NewScope() {
    IndexedImage scope(kDisplayWidth, kDisplayHeight);
    scope.SetColorTable(PaletteColors(Palettes.Record));
    scope.Fill(0);
    return scope;
  }
  static std::vector<int> TraceRows(const IndexedImage& scope, int x, int top = 0,
                                    int bottom = kDisplayHeight) {
    std::vector<int> rows;
    for (int y = top; y < bottom; ++y)
      if (scope.Pixel(x, y) == kTraceColor) rows.push_back(y);
    return rows;
  }
  void Sine(int t, int amplitude) {
    for (int f = 0; f < 400; ++f) {
      const int v = static_cast<int>(amplitude * std::sin(f * 0.2));
      rings[t][2 * f] = v;
      rings[t][2 * f + 1] = -v / 2;
    }
  }

  std::vector<std::int32_t> master;
  std::array<std::vector<std::int32_t>, 5> rings;
};

TEST(DisplayLayout, CellsAndThePointsThatNameTracks) {
  struct Cell {
    int track, tracks;
    ScopeCell cell;
  } cells[] = {
      {0, 5, {0, 0, 85, 48}},  {2, 5, {170, 0, 85, 48}},   {4, 5, {85, 48, 85, 48}}, {3, 5, {0, 48, 85, 48}},
      {0, 1, {0, 0, 256, 48}}, {63, 64, {248, 48, 8, 48}}, {1, 2, {0, 48, 256, 48}},
  };
  for (const Cell& c : cells)
    EXPECT_EQ(TrackScopeCell(c.track, c.tracks), c.cell) << c.track << " of " << c.tracks;
  struct Point {
    int x, y, tracks, track;
  } points[] = {
      {0, 0, 5, 0},      {86, 50, 5, 4},    {84, 47, 5, 0},
      {170, 48, 5, -1},                                         // the sixth cell has no track
      {255, 10, 5, -1},                                         // right of the third column
      {245, 90, 64, -1}, {239, 90, 64, 61}, {245, 80, 64, 62},  // the corner names none
      {10, 60, 1, -1},
  };
  for (const Point& p : points) EXPECT_EQ(TrackAtPoint(p.x, p.y, p.tracks), p.track) << p.x << "," << p.y;
}

TEST_F(Display, MasterScopeOfASilentSongIsTheMiddleRowAndLoudValuesClip) {
  IndexedImage scope = NewScope();
  DrawMasterScope(scope, false);
  for (int x : {0, 128, 255}) EXPECT_EQ(TraceRows(scope, x), std::vector<int>{48}) << x;

  // Frame s + x with s = write position - output frames: column x shows frame 256 + x.
  struct Case {
    int left, right, row;
  } cases[] = {
      {1 << 22, 1 << 22, 24}, {-(1 << 22), -(1 << 22), 72}, {1 << 30, 1 << 30, 0}, {-(1 << 30), 0, 95}};
  for (int i = 0; i < 4; ++i) {
    master[2 * (256 + i)] = cases[i].left;
    master[2 * (256 + i) + 1] = cases[i].right;
  }
  DrawMasterScope(scope, false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TraceRows(scope, i), std::vector<int>{cases[i].row}) << i;

  // A write position before the output's start reads the ring's end.
  MasterWritePos = 0;
  master[2 * 768] = master[2 * 768 + 1] = 1 << 22;
  DrawMasterScope(scope, false);
  EXPECT_EQ(TraceRows(scope, 0), std::vector<int>{24});
  // One that would run past the ring's end shows its last 256 frames.
  MasterWritePos = 100;
  master[2 * 768] = master[2 * 768 + 1] = -(1 << 22);
  DrawMasterScope(scope, false);
  EXPECT_EQ(TraceRows(scope, 0), std::vector<int>{72});

  // With the sound off the bitmap stays as it was; fading lowers the shade of what was drawn.
  SoundOn = false;
  scope.Fill(3);
  DrawMasterScope(scope, false);
  EXPECT_EQ(scope.Pixel(10, 10), 3);
  SoundOn = true;
  scope.Fill(0x8B);
  DrawMasterScope(scope, true);
  EXPECT_EQ(scope.Pixel(10, 10), 0x8A);
}

TEST_F(Display, TrackScopesDrawEachAudibleTrackInItsCellWithOverlays) {
  const QImage overlay = LoadArtwork("IOSC");
  ASSERT_FALSE(overlay.isNull());
  IndexedImage scope = NewScope();
  QImage composition;
  // Track 4: lower row, column 1 (x 85..169, y 48..95), its middle line at y 72. A value of 2^22 is 12 rows.
  rings[4].assign(2 * 400, 1 << 22);
  // Track 1 has a ring far shorter than its cell: read around it, never past it.
  rings[1].assign(2 * 10, -(1 << 22));
  TrackMixBuffers[1] = rings[1].data();
  TrackBufferFrames[1] = 10;
  TrackBufferPos[1] = 3;
  TrackAudible[2] = false;
  DrawTrackScopes(scope, composition, overlay, false, [](int t) { return t == 3; });
  EXPECT_EQ(TraceRows(scope, 85 + 40, 48, 96), std::vector<int>{60});
  EXPECT_EQ(TraceRows(scope, 85 + 40, 0, 48),
            std::vector<int>{36});                                // track 1 above, 12 under its middle line
  EXPECT_TRUE(TraceRows(scope, 170 + 40, 0, 48).empty());         // track 2 is silent: no trace
  EXPECT_EQ(TraceRows(scope, 40, 48, 96), std::vector<int>{72});  // track 3's ring is silence
  // The cell's last column holds no trace (columns 0 .. w - 2).
  EXPECT_TRUE(TraceRows(scope, 85 + 84, 48, 96).empty());
  // The corner shows that the sound runs.
  EXPECT_EQ(scope.Pixel(250, 92) & 8, 8);
  // The muted sign at track 2's left, the mark at track 3's right end.
  EXPECT_NE(composition.pixel(170 + 7, 24 - 12 + 7) & 0xFF0000, 0u);
  EXPECT_NE(composition.pixel(85 - 16 + 7, 96 - 12 + 6) & 0xFFFF00, 0u);
  test::SaveScreenshot(composition.scaled(512, 192), "display_track_scopes");
}

TEST_F(Display, ModesAndTheMouseReachTheTrackSwitches) {
  struct Peers : DisplayAreaPeers {
    bool AnySolo() override { return any_solo; }
    bool TrackSolo(int t) override { return solo[t]; }
    void ToggleTrackSolo(int t) override { calls.push_back("solo " + std::to_string(t)); }
    void ToggleTrackOn(int t) override { calls.push_back("on " + std::to_string(t)); }
    void SwitchAllTracksOn() override { calls.push_back("all on"); }
    bool TrackMarked(int t) override { return t == 0; }
    void ToggleTrackMark(int t) override { calls.push_back("mark " + std::to_string(t)); }
    void ShowAbout() override { calls.push_back("about"); }
    bool any_solo = false;
    std::array<bool, 64> solo{};
    std::vector<std::string> calls;
  } peers;
  DisplayArea area;
  area.SetPeers(&peers);
  area.SetLogos(LoadArtwork("LOGO1"), LoadArtwork("LOGO2"));
  area.SetOverlay(LoadArtwork("IOSC"));
  QImage picture(256, 96, QImage::Format_RGB32);
  picture.fill(QColor(30, 90, 160));
  area.SetModulePicture(picture);
  std::vector<int> modes;
  area.OnModeChanged = [&](int m) { modes.push_back(m); };
  auto click = [&](Qt::MouseButton button, int x, int y, QEvent::Type type = QEvent::MouseButtonPress) {
    QMouseEvent e(type, QPointF(x, y), QPointF(x, y), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&area, &e);
  };
  Sine(0, 1 << 23);
  Sine(3, 1 << 22);
  for (int mode : {0, 1, 2, 3}) {
    area.SetDisplayMode(mode);
    area.DrawScopes();
    test::SaveScreenshot(area.Shown(), QStringLiteral("display_mode_%1").arg(mode));
  }
  area.SetDisplayMode(~2);
  test::SaveScreenshot(area.Shown(), "display_module_picture");
  EXPECT_FALSE(area.ScopesExist());
  // From the picture a right click returns to the mode kept in its complement.
  click(Qt::RightButton, 10, 10);
  EXPECT_EQ(area.Mode(), 2);
  EXPECT_TRUE(area.ScopesExist());
  click(Qt::RightButton, 10, 10);
  EXPECT_EQ(area.Mode(), 3);
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, ~2, 2, 3}));

  // Mode 3: clicks on cells (5 tracks: 85 pixels wide, track 4 lower row column 1).
  click(Qt::LeftButton, 100, 60);  // track 4
  peers.solo[1] = true;
  click(Qt::LeftButton, 100, 60);  // a solo is on but the master's flag is not: still On
  peers.any_solo = true;
  click(Qt::LeftButton, 100, 60);   // now Solo
  click(Qt::MiddleButton, 10, 10);  // everything audible: solo track 0
  TrackAudible[2] = false;
  click(Qt::MiddleButton, 10, 10);                              // one silent: all on
  click(Qt::RightButton, 200, 20);                              // marks track 2
  click(Qt::LeftButton, 250, 92);                               // the corner: no track
  click(Qt::LeftButton, 250, 92, QEvent::MouseButtonDblClick);  // the corner's double click: the About window
  const std::vector<std::string> expected = {"on 4", "on 4", "solo 4", "solo 0", "all on", "mark 2", "about"};
  EXPECT_EQ(peers.calls, expected);
  click(Qt::RightButton, 250, 92);  // the corner's right click: next mode
  EXPECT_EQ(area.Mode(), 0);
  EXPECT_FALSE(area.ScopesExist());
}

TEST_F(Display, PlayTimeDigitsAndTheLoadMeterAfterItIsSwitchedOn) {
  const QImage panel = DrawTimePanel(3671, false, 0.5);
  ASSERT_EQ(panel.size(), QSize(136, 22));
  // The digits as the font draws 01 and 11.
  IndexedImage reference(136, 22);
  reference.SetColorTable(PaletteColors(Palettes.Record));
  reference.Fill(0);
  DrawDecimalNumber(reference, 16, 4, 1, 0);
  DrawDecimalNumber(reference, 36, 4, 11, 0);
  const QImage digits = reference.Image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(panel.copy(16, 4, 36, 12), digits.copy(16, 4, 36, 12));
  const QImage other = DrawTimePanel(3672, false, 0.5);
  EXPECT_NE(other.copy(36, 4, 16, 12), digits.copy(36, 4, 16, 12));
  // Meter off: its place is background; on at half load: bars 0..15 lit, the others background.
  const QColor background = panel.pixelColor(100, 10);
  for (int x = 72; x < 134; ++x) EXPECT_EQ(panel.pixelColor(x, 10), background) << x;
  const QImage meter = DrawTimePanel(3671, true, 0.5);
  EXPECT_EQ(meter.pixelColor(72 + 2 * 15, 10), QColor(0x40, 0xFF, 0x40));
  EXPECT_EQ(meter.pixelColor(72 + 2 * 16, 10), background);
  const QImage full = DrawTimePanel(3671, true, 1.0);
  EXPECT_EQ(full.pixelColor(72 + 2 * 21, 10), QColor(0xFF, 0x40, 0x40));
  EXPECT_EQ(full.copy(0, 0, 70, 22), panel.copy(0, 0, 70, 22));
  test::SaveScreenshot(meter.scaled(272, 44), "display_time_panel");

  for (auto& entry : CpuLoadHistory[0]) entry = 1.0f;
  EXPECT_NEAR(CpuLoad(), 1.0, 1e-6);
  CpuLoadHistory[0][5] = 0.0f;
  CpuLoadIndex[0] = 5;  // the newest entry weighs a quarter
  EXPECT_NEAR(CpuLoad(), 0.75, 1e-6);
  for (auto& entry : CpuLoadHistory[0]) entry = 0.0f;
  CpuLoadIndex[0] = 0;
}

}  // namespace
}  // namespace sorv
