/*
 * Feeds an EnvelopePage with pixel coordinates and setter calls and compares the envelope record
 * it leaves with literal points and indices. The fixture selects the volume envelope first, so
 * that page.Current is set before a test works through it. Starting points are written straight
 * into that record or made by clicks, and the page's mouse handlers then change them. Where an
 * edit must also reach the mixer, a spare instrument gets the same record and a fresh table build
 * to compare with. The last tests cover the value texts and the play marks drawn into the page's
 * bitmap.
 */
#include "tracker/editors/instrument/envelope_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/instrument/tests/instrument_fixture.h"
#include "tracker/song/envelope_tables.h"
#include "tracker/song/formats/vqe.h"

namespace sorv {
namespace {

using testing::InstrumentFixture;

struct Pt {
  int position, value;
  bool operator==(const Pt&) const = default;
};

class EnvelopePageTest : public InstrumentFixture {
 protected:
  // SelectKind comes last and is required: Give and Points dereference page.Current without a
  // check.
  void SetUp() override {
    InstrumentFixture::SetUp();
    test::OffscreenApp();
    page.SelectKind(kVolumeEnvelope);
  }
  // The pixel of the view that stands for an envelope position and value (the page's own conversion).
  int X(int position) const { return static_cast<int>(std::ceil(position * page.Manager.ScaleX)) + 4; }
  int Y(int value) const { return 184 - static_cast<int>(std::ceil(value * page.Manager.ScaleY)); }
  // left_held only tells the page that the left button is down during this press. No left press is
  // sent, so a delete made this way acts on the point an earlier click selected.
  void Click(EnvelopeButton b, int position, int value, bool left_held = false) {
    page.MouseDown(b, left_held, X(position), Y(value));
    page.MouseUp();
  }
  // Bypasses the page's editing: flags, sustain and loop indices stay as they were and no table is
  // rebuilt. A test that checks the tables afterwards depends on a later page edit to build them.
  void Give(std::vector<Pt> points) {
    TEnvelope& e = *page.Current;
    e.PointCount = static_cast<std::uint8_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      e.Points[i] = {static_cast<std::uint16_t>(points[i].position),
                     static_cast<std::uint16_t>(points[i].value)};
  }
  // Slots beyond PointCount are left out, so leftovers of deleted points cannot fail a comparison.
  std::vector<Pt> Points() const {
    std::vector<Pt> out;
    for (int i = 0; i < page.Current->PointCount; ++i)
      out.push_back({page.Current->Points[i].Position, page.Current->Points[i].Value});
    return out;
  }
  // The mixer's table of the current instrument equals what the builder makes of the same points.
  void ExpectTablesFollow() {
    // Instrument 200 is scratch space, overwritten here. An edit that changed the points but
    // skipped the rebuild would leave the two tables different.
    InstrumentEnvelopes[200] = InstrumentEnvelopes[CurInstrument];
    BuildEnvelopeTables(200, kBuildBothEnvelopes);
    EXPECT_EQ(EnvelopeTables[CurInstrument].Volume, EnvelopeTables[200].Volume);
    EXPECT_EQ(std::memcmp(&EnvelopeTables[CurInstrument].VolumePositions,
                          &EnvelopeTables[200].VolumePositions, sizeof(TEnvelopePositions)),
              0);
  }

  EnvelopePage page;
};

// Positions 0 and 323 and values 0 and 64 are the ends of the ranges, so the round trip through
// pixels is checked at the limits too.
TEST_F(EnvelopePageTest, MouseConversionMatchesTheDrawing) {
  for (int p : {0, 1, 100, 323}) EXPECT_EQ(page.MousePosition(X(p)), p) << p;
  for (int v : {0, 1, 32, 64}) EXPECT_EQ(page.MouseValue(Y(v)), v) << v;
  EXPECT_EQ(page.Manager.PixelX(324), 380);
  EXPECT_EQ(page.Manager.PixelY(0), 184);
}

// All steps work on one envelope, each starting from what the step before left, so a row cannot be
// moved or changed alone. Indices follow their point, not their number: inserting at 100 moves the
// sustain point at 200 from index 1 to 2, and deleting 100 moves it back.
TEST_F(EnvelopePageTest, ClicksInsertDeleteAndShiftTheIndices) {
  struct Step {
    const char* what;
    EnvelopeButton button;
    bool left_held;
    int position, value;
    std::vector<Pt> points;
    int sustain, loop_start, loop_end;
  };
  // Sustain on point 1 and the loop 1..2 once the envelope has three points.
  const Step steps[] = {
      {"the first point goes to 0", EnvelopeButton::Right, false, 150, 40, {{0, 40}}, 0, 0, 0},
      {"appended", EnvelopeButton::Right, false, 200, 20, {{0, 40}, {200, 20}}, 0, 0, 0},
      {"appended", EnvelopeButton::Right, false, 300, 10, {{0, 40}, {200, 20}, {300, 10}}, 1, 1, 2},
      {"before the sustain point: it follows its point",
       EnvelopeButton::Right,
       false,
       100,
       60,
       {{0, 40}, {100, 60}, {200, 20}, {300, 10}},
       2,
       2,
       3},
      {"at an existing position: nothing",
       EnvelopeButton::Right,
       false,
       100,
       30,
       {{0, 40}, {100, 60}, {200, 20}, {300, 10}},
       2,
       2,
       3},
      {"middle click deletes the point under it",
       EnvelopeButton::Middle,
       false,
       100,
       60,
       {{0, 40}, {200, 20}, {300, 10}},
       1,
       1,
       2},
      {"middle click away from every point: nothing",
       EnvelopeButton::Middle,
       false,
       250,
       60,
       {{0, 40}, {200, 20}, {300, 10}},
       1,
       1,
       2},
      {"left selects the last point",
       EnvelopeButton::Left,
       false,
       300,
       10,
       {{0, 40}, {200, 20}, {300, 10}},
       1,
       1,
       2},
      {"right with left held deletes the selected point",
       EnvelopeButton::Right,
       true,
       20,
       5,
       {{0, 40}, {200, 20}},
       1,
       1,
       1},
      {"left selects the first point", EnvelopeButton::Left, false, 0, 40, {{0, 40}, {200, 20}}, 1, 1, 1},
      {"the second point becomes the first at 0", EnvelopeButton::Right, true, 20, 5, {{0, 20}}, 0, 0, 0},
      {"left selects the only point", EnvelopeButton::Left, false, 0, 20, {{0, 20}}, 0, 0, 0},
      {"the last point goes", EnvelopeButton::Right, true, 20, 5, {}, 0, 0, 0},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(n++) + " " + s.what);
    Click(s.button, s.position, s.value, s.left_held);
    // The trace line has already raised n, so this is the state after the third click, when index
    // 2 first exists. The fields are written directly, so the tables must be rebuilt by hand
    // before ExpectTablesFollow compares them.
    if (n == 3) {
      page.Current->Flags = kEnvelopeOn | kEnvelopeSustain | kEnvelopeLoop;
      page.Current->SustainPoint = 1;
      page.Current->LoopStart = 1;
      page.Current->LoopEnd = 2;
      BuildEnvelopeTables(1, kBuildVolumeEnvelope);
    }
    EXPECT_EQ(Points(), s.points);
    EXPECT_EQ(page.Current->SustainPoint, s.sustain);
    EXPECT_EQ(page.Current->LoopStart, s.loop_start);
    EXPECT_EQ(page.Current->LoopEnd, s.loop_end);
    ExpectTablesFollow();
  }
  // Once the envelope is empty the selection must be gone too, or it would name a point that no
  // longer exists.
  EXPECT_EQ(page.Manager.SelectedPoint, -1);
  EXPECT_FALSE(page.UpDowns().Enabled);
}

// Positions end at 323 and values at 64, so the first two presses are dropped, not clamped to the
// edge. Row 4 gives exactly 64 and does insert a point.
TEST_F(EnvelopePageTest, ClicksOutsideTheEnvelopeDoNothing) {
  Give({{0, 10}, {100, 20}});
  page.MouseDown(EnvelopeButton::Right, false, 383, Y(30));  // position 327
  page.MouseDown(EnvelopeButton::Right, false, X(50), 1);    // value 65
  page.MouseDown(EnvelopeButton::Right, false, X(50), 4);    // value 64
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 10}, {50, 64}, {100, 20}}));
}

TEST_F(EnvelopePageTest, DragsStayBetweenNeighbours) {
  Give({{0, 10}, {100, 20}, {200, 30}});
  page.MouseDown(EnvelopeButton::Left, false, X(100), Y(20));
  ASSERT_EQ(page.Manager.SelectedPoint, 1);
  // The pointer asks for 250, but the neighbour at 200 stops the point at 199, which keeps
  // positions strictly ascending. The value follows freely to 50.
  page.MouseMove(true, X(250), Y(50));
  EXPECT_EQ(Points()[1], (Pt{199, 50}));
  // Going left, the neighbour at 0 holds the position to 1. Pixel row 0 lies above the row of
  // value 64, so the value is held to 64.
  page.MouseMove(true, X(0), 0);
  EXPECT_EQ(Points()[1], (Pt{1, 64}));
  EXPECT_EQ(page.PositionText, "1");
  EXPECT_EQ(page.ValueText, "64");
  page.MouseUp();
  ExpectTablesFollow();
  // The last point stops at the end of the range, the first stays at 0.
  page.MouseDown(EnvelopeButton::Left, false, X(200), Y(30));
  page.MouseMove(true, 383, Y(30));
  EXPECT_EQ(Points()[2].position, 323);
  page.MouseDown(EnvelopeButton::Left, false, X(0), Y(10));
  // Only the value follows this drag, from 10 to 0.
  page.MouseMove(true, X(40), Y(0));
  EXPECT_EQ(Points()[0], (Pt{0, 0}));
}

TEST_F(EnvelopePageTest, ScaleToolAppliesOnDoubleClickAndCancelsOnRightClick) {
  Give({{0, 0}, {100, 64}, {200, 32}});
  ASSERT_TRUE(page.StartScaleTool());
  EXPECT_FALSE(page.CanCopy());
  EXPECT_FALSE(page.CanPaste());
  // The right edge (handle 6) dragged to 100, the top edge (5) to 32.
  page.MouseDown(EnvelopeButton::Left, false, page.Manager.PixelX(200), page.Manager.PixelY(16));
  ASSERT_EQ(page.Manager.ScaleHandle, 6);
  page.MouseMove(true, X(100), Y(16));
  page.MouseUp();
  page.MouseDown(EnvelopeButton::Left, false, page.Manager.PixelX(50), page.Manager.PixelY(64));
  // The first drag left the frame 100 wide, so 50 is now the middle of its top edge.
  ASSERT_EQ(page.Manager.ScaleHandle, 5);
  page.MouseMove(true, X(50), Y(32));
  page.MouseUp();
  page.DoubleClick();
  EXPECT_FALSE(page.Manager.ScaleToolActive);
  // Both axes are halved about 0: (100, 64) lands on (50, 32) and (200, 32) on (100, 16).
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 0}, {50, 32}, {100, 16}}));
  ExpectTablesFollow();

  ASSERT_TRUE(page.StartScaleTool());
  page.MouseDown(EnvelopeButton::Left, false, page.Manager.PixelX(100), page.Manager.PixelY(16));
  page.MouseMove(true, X(300), Y(16));
  page.MouseDown(EnvelopeButton::Right, false, X(30), Y(30));
  EXPECT_FALSE(page.Manager.ScaleToolActive);
  // The cancelled drag to 300 must leave nothing pending, or this double click would triple the
  // positions.
  page.DoubleClick();
  EXPECT_EQ(Points(), (std::vector<Pt>{{0, 0}, {50, 32}, {100, 16}})) << "cancelled: nothing scaled";

  // Equal values leave the frame without height, and a single point leaves it without width as
  // well, so the tool must refuse to start.
  Give({{0, 20}, {100, 20}});
  EXPECT_FALSE(page.StartScaleTool()) << "all values equal";
  Give({{0, 20}});
  EXPECT_FALSE(page.StartScaleTool()) << "one point";
}

TEST_F(EnvelopePageTest, UpDownsHoldTheIndicesOnThePoints) {
  Give({{0, 10}, {50, 20}, {100, 30}, {150, 40}});
  page.Current->LoopStart = 1;
  page.Current->LoopEnd = 2;
  // Four points make 3 the last index. The loop limits depend on each other: the start may reach
  // the end minus one (2 - 1 = 1), and the end may fall to the start plus one (1 + 1 = 2).
  EnvelopeUpDowns u = page.UpDowns();
  EXPECT_TRUE(u.Enabled);
  EXPECT_EQ(u.SustainMax, 3);
  EXPECT_EQ(u.LoopStartMax, 1);
  EXPECT_EQ(u.LoopEndMin, 2);
  EXPECT_EQ(u.LoopEndMax, 3);
  page.SetSustainPoint(200);
  EXPECT_EQ(page.Current->SustainPoint, 3);
  page.SetLoopStart(5);
  EXPECT_EQ(page.Current->LoopStart, 1) << "never at or beyond the loop end";
  page.SetLoopEnd(0);
  EXPECT_EQ(page.Current->LoopEnd, 2) << "never at or below the loop start";
  page.SetLoopEnd(9);
  EXPECT_EQ(page.Current->LoopEnd, 3);
  // Accepted only because the end was raised to 3 just before; with the end still at 2 the start
  // would be held to 1.
  page.SetLoopStart(2);
  EXPECT_EQ(page.Current->LoopStart, 2);
  page.SetSustainPoint(-4);
  EXPECT_EQ(page.Current->SustainPoint, 0);
}

TEST_F(EnvelopePageTest, CopyPasteAndFilesKeepTheRecord) {
  Give({{0, 64}, {40, 50}, {90, 12}});
  page.Current->Flags = kEnvelopeOn | kEnvelopeSustain;
  page.Current->SustainPoint = 1;
  EXPECT_FALSE(page.CanPaste()) << "the copy buffer starts empty";
  page.CopyEnvelope();
  // Copied by value, since SelectKind below moves page.Current to another record.
  const TEnvelope copied = *page.Current;
  page.SelectKind(kPanningEnvelope);
  EXPECT_EQ(page.Manager.BaseValue, 32);
  EXPECT_TRUE(page.CanPaste());
  ASSERT_TRUE(page.PasteEnvelope());
  EXPECT_EQ(std::memcmp(page.Current, &copied, sizeof(TEnvelope)), 0);
  // Tick 40 carries the pasted point of value 50, which shows that the paste rebuilt the panning
  // table as well.
  EXPECT_EQ(EnvelopeTables[1].Panning[40], 50);

  const auto file = std::filesystem::temp_directory_path() / "instr_envelope_test.VQE";
  ASSERT_TRUE(SaveEnvelopeFile(file, 1, kPanningEnvelope, kInstrumentEnvelopeNumber));
  ASSERT_TRUE(LoadEnvelopeFile(file, 7, kVolumeEnvelope, kInstrumentEnvelopeNumber));
  std::filesystem::remove(file);
  EXPECT_EQ(std::memcmp(&InstrumentEnvelopes[7][kVolumeEnvelope], &copied, sizeof(TEnvelope)), 0);
}

TEST_F(EnvelopePageTest, ReadoutsByKind) {
  Instruments[1].Cutoff = 4000;
  // Panning reads as the distance from 32 (20 gives L12, 40 gives R8) and pitch as the value minus
  // 32 (10 gives -22). The filter text depends on the cutoff set above: 64 gives all of it, while
  // 0 gives 2, not 0.
  struct Case {
    int kind, value;
    const char* text;
  } cases[] = {
      {kVolumeEnvelope, 17, "17"},  {kPanningEnvelope, 32, "MID"}, {kPanningEnvelope, 20, "L12"},
      {kPanningEnvelope, 40, "R8"}, {kPitchEnvelope, 10, "-22"},   {kFilterEnvelope, 64, "4000"},
      {kFilterEnvelope, 0, "2"},
  };
  for (const Case& c : cases) {
    page.SelectKind(c.kind);
    EXPECT_EQ(page.ValueReadout(c.value), c.text) << c.kind << " " << c.value;
  }
}

TEST_F(EnvelopePageTest, PlayMarksAreInvertedOncePerPosition) {
  Give({{0, 64}, {300, 0}});
  page.Current->Flags = kEnvelopeOn;
  page.Draw(true);
  const QImage clean = page.Bitmap.copy();
  for (int t : {0, 3}) {
    TVoice& v = TrackVoices[static_cast<std::size_t>(t)].Voices[0];
    v.Instrument = 1;
    v.Data = &v;
    v.VolEnvPos = 100;
  }
  page.CollectPlayMarks();
  page.DrawPlayMarks(false);
  const int x = page.Manager.PixelX(100);
  // A mark is a column of inverted pixels. Drawing one for each voice would invert the column
  // twice and hide it, so equal positions must be merged first.
  EXPECT_EQ(page.Bitmap.pixel(x, 10) & 0xFFFFFF, ~clean.pixel(x, 10) & 0xFFFFFF) << "two voices, one mark";
  EXPECT_EQ(page.Bitmap.pixel(x + 1, 10), clean.pixel(x + 1, 10));
  page.DrawPlayMarks(true);
  EXPECT_EQ(page.Bitmap, clean);
  // TrackVoices is global, so the voices are cleared for the tests that follow.
  for (int t : {0, 3}) TrackVoices[static_cast<std::size_t>(t)].Voices[0] = {};
}

}  // namespace
}  // namespace sorv
