// The waveform view without a window: the plotted bitmap against an image computed from the row table,
// rounding and sampling rules; fills, readouts, scrolling, play cursors, zoom and the mouse rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/sample/wave_view.h"
#include "tracker/song/palettes.h"

namespace sorv::testing {
namespace {

// A sample whose frames sit in a heap block of exactly their size, so that any read at or past the last
// frame is a fault under the address sanitizer.
struct ExactSample {
  // Owns the block that wave.Data points into. Copies of wave share that pointer, so the
  // ExactSample has to outlive a view that shows it.
  std::unique_ptr<std::uint8_t[]> bytes;
  WaveSample wave;
  ExactSample(std::uint32_t frames, int bps, int channels, std::uint32_t seed) {
    const std::size_t size = std::size_t{frames} * bps * channels;
    // Zero frames still get a one-byte block, but wave.Data is then null, so a view sees an empty
    // sample as a null pointer with a count of 0.
    bytes.reset(new std::uint8_t[size == 0 ? 1 : size]);
    // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(random());
    wave.Data = size == 0 ? nullptr : bytes.get();
    wave.Frames = frames;
    wave.BytesPerSample = bps;
    wave.Channels = channels;
  }
  int Value(std::int64_t frame, int channel) const {
    // Channels are interleaved: frame 3, channel 1 of 16-bit stereo starts at byte (3 * 2 + 1) * 2
    // = 14.
    const std::uint8_t* p = bytes.get() + (frame * wave.Channels + channel) * wave.BytesPerSample;
    if (wave.BytesPerSample == 1) return static_cast<std::int8_t>(p[0]);
    // Low byte first; the cast brings back the sign, so bytes 0x00, 0x80 read as -32768.
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
  }
};

void UseTestPalette() {
  std::array<std::uint32_t, kSchemeColors> scheme{};
  scheme[0] = 0x00FF40;  // wave
  scheme[1] = 0x404040;  // centre line
  scheme[2] = 0x606060;
  scheme[8] = 0x200000;   // background
  scheme[9] = 0x804000;   // selection
  scheme[10] = 0xFFFFFF;  // wave over the selection
  CreatePalettes(scheme, 0xC0C0C0);
}

// The row rule as the table states it, in floating point: halves round up.
int ReferenceRow(int s, int v, int bps, int channels, int channel) {
  // The full range of values spans v rows, or half of them per channel in stereo. For 16-bit mono
  // and v = 40, a value of 1000 gives 0.61, which rounds to 1 row above the centre at 20, so row
  // 19.
  const double scale = (bps == 2 ? 65536.0 : 256.0) * (channels == 2 ? 2.0 : 1.0);
  const int centre = channels == 1 ? v / 2 : (channel == 0 ? v / 4 : 3 * v / 4);
  const int y = centre - static_cast<int>(std::floor(double(s) * v / scale + 0.5));
  // The clamp matters when v / 4 rounds down. For 16-bit stereo and v = 43, the centre is 10 while
  // a value of 32767 rises 11 rows, which would be row -1.
  return std::max(y, 0);
}

class WaveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    UseTestPalette();
  }
  void Show(WaveView& view, const ExactSample& sample, int width = 64, int height = 57) {
    // The view gets a copy, so later changes to sample.wave do not reach it. A test that changes
    // the loop afterwards has to set Source again.
    const WaveSample w = sample.wave;
    view.Source = [w] { return w; };
    view.Resize(width, height);
  }
};

TEST(WaveRow, FollowsTheTableAtTheEdges) {
  struct Case {
    int bps, channels, channel, s, v, y;
  };
  // Several rows sit on the rounding edge. With v = 40, 819 gives 0.4999 and stays on row 20. With
  // v = 41, -32768 gives exactly -20.5, which rounds up to -20 and so lands on row 40, not 41.
  const Case cases[] = {
      {2, 1, 0, 32767, 40, 0},  {2, 1, 0, -32768, 40, 40}, {2, 1, 0, 0, 40, 20},    {2, 1, 0, 1000, 40, 19},
      {2, 1, 0, 819, 40, 20},   {1, 1, 0, 127, 40, 0},     {1, 1, 0, -128, 40, 40}, {1, 1, 0, 3, 40, 20},
      {1, 1, 0, -4, 40, 21},    {1, 1, 0, -16, 40, 22},    {2, 2, 0, 32767, 40, 0}, {2, 2, 0, -32768, 40, 20},
      {2, 2, 1, 32767, 40, 20}, {2, 2, 1, -32768, 40, 40}, {1, 2, 0, 127, 40, 0},   {1, 2, 1, -128, 40, 40},
      {1, 2, 0, -128, 40, 20},  {1, 2, 1, 127, 40, 20},    {2, 1, 0, 32767, 41, 0}, {2, 1, 0, -32768, 41, 40},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WaveRow(c.s, c.v, c.bps, c.channels, c.channel), c.y)
        << c.bps << "-byte " << c.channels << " ch " << c.channel << " s " << c.s << " v " << c.v;
}

TEST_F(WaveViewTest, PlottedBitmapEqualsTheSamplingRules) {
  struct Case {
    std::uint32_t frames;
    int bps, channels;
    std::uint32_t zoom;
    std::int64_t start;
  };
  const Case cases[] = {
      {37, 2, 1, 1, 0},       {37, 1, 1, 1, 5},       {101, 2, 2, 3, 0},     {1001, 1, 2, 127, 0},
      {3001, 2, 1, 128, 77},  {6001, 1, 1, 200, 0},   {9999, 2, 2, 255, 13}, {20001, 1, 2, 256, 0},
      {50001, 2, 1, 300, 99}, {64003, 2, 2, 1001, 0}, {17, 1, 1, 1, 0},      {1, 2, 2, 1, 0},
  };
  for (const Case& c : cases) {
    const ExactSample sample(c.frames, c.bps, c.channels, c.frames);
    WaveView view;
    Show(view, sample);
    view.Zoom = c.zoom;
    view.ViewStart = c.start;
    view.RenderWaveColumns(0, 0);
    const int v = view.ViewHeight - 17;
    // Zoom is limited so that the view is not much wider than the sample: 3001 frames on 64
    // columns allow 3001 / 64 + 1 = 47, so the requested 128 is not used. Read the zoom values in
    // the table with this limit in mind.
    const std::uint32_t zoom = std::min(c.zoom, c.frames / view.ViewWidth + 1);
    ASSERT_EQ(view.Zoom, zoom);
    // The start may not leave empty columns at the right while frames are hidden at the left. A
    // sample shorter than the span starts at 0, as with 37 frames and a requested start of 5.
    const std::int64_t start =
        std::min<std::int64_t>(c.start, std::max<std::int64_t>(0, std::int64_t{c.frames} - zoom * 64));
    ASSERT_EQ(view.ViewStart, start);
    // There are v + 1 rows because the most negative value lands on row v itself.
    std::vector<std::vector<std::uint8_t>> expect(static_cast<std::size_t>(v + 1),
                                                  std::vector<std::uint8_t>(64, 0));
    for (int x = 0; x < 64; ++x) {
      // The centre lines are laid down first, and the wave is then combined with them. Stereo has
      // three: one per channel and the one between the channels.
      expect[static_cast<std::size_t>(v / 2)][static_cast<std::size_t>(x)] = kWaveCentreLine;
      if (c.channels == 2) {
        expect[static_cast<std::size_t>(v / 4)][static_cast<std::size_t>(x)] = kWaveCentreLine;
        expect[static_cast<std::size_t>(3 * v / 4)][static_cast<std::size_t>(x)] = kWaveCentreLine;
      }
    }
    for (int x = 0; x < 64; ++x) {
      const std::int64_t base = start + std::int64_t{zoom} * x;
      // At most 128 frames are sampled per column. Below zoom 128 that is each frame; at 157 it is
      // the first 128; from 256 on it is every second frame, so zoom 300 reads offsets 0 to 254.
      const int count = zoom < 128 ? static_cast<int>(zoom) : 128;
      const int step = zoom >= 256 ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const std::int64_t f = base + std::int64_t{i} * step;
        // The last columns can run past the sample. With 101 frames at zoom 2, column 50 holds one
        // frame and the columns after it hold none.
        if (f >= c.frames) break;
        for (int ch = 0; ch < c.channels; ++ch) {
          const int y = ReferenceRow(sample.Value(f, ch), v, c.bps, c.channels, ch);
          // Setting the low bits keeps the index bits above them, and repeated hits on one pixel
          // change nothing more.
          expect[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] |= 7;
        }
      }
    }
    // Differences are counted and reported once per case, so one wrong rule does not print a
    // message for each pixel.
    int wrong = 0;
    for (int y = 0; y <= v; ++y)
      for (int x = 0; x < 64; ++x)
        if (view.WaveBitmap.constScanLine(y)[x] !=
            expect[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
          ++wrong;
    EXPECT_EQ(wrong, 0) << c.frames << " frames, " << c.bps << " bytes, " << c.channels << " ch, zoom "
                        << c.zoom;
    EXPECT_EQ(view.Status[0], QStringLiteral("1 : %1").arg(zoom));
  }
}

TEST_F(WaveViewTest, SelectionFillAndReadouts) {
  ExactSample sample(640, 2, 1, 1);
  sample.wave.LoopStart = 0x20;
  sample.wave.LoopEnd = 0x1F0;
  WaveView view;
  Show(view, sample);
  view.Zoom = 10;
  view.SelStart = 105;  // columns 10 .. 20
  view.SelEnd = 200;
  view.EditCursor = 0x1AB;
  view.RenderWaveColumns(0, 0);
  EXPECT_EQ(view.Status[0], QStringLiteral("1 : 10"));
  EXPECT_EQ(view.Status[1], QStringLiteral("000001AB"));
  EXPECT_EQ(view.Status[2], QStringLiteral("Sel: 00000069 - 000000C8"));
  // The loop bounds are shown although this test sets no loop type; the lines in the picture, by
  // contrast, depend on the type.
  EXPECT_EQ(view.Status[3], QStringLiteral("Loop: 00000020 - 000001F0"));
  // Row 0 lies above the centre line; what was not plotted keeps its ramp's base index.
  const int v = view.ViewHeight - 17;
  for (int x = 0; x < 64; ++x) {
    // Low values can reach row v, so the plot bits are masked off before the background is
    // compared. The column holding SelEnd belongs to the fill: 200 / 10 = 20.
    const std::uint8_t base = view.WaveBitmap.constScanLine(v)[x] & ~kWavePlotBits;
    EXPECT_EQ(base, x >= 10 && x <= 20 ? kWaveSelection : kWaveBackground) << x;
  }
}

TEST_F(WaveViewTest, LinesAndMarksOnThePicture) {
  ExactSample sample(640, 1, 1, 2);
  sample.wave.LoopStart = 200;  // column 20
  sample.wave.LoopEnd = 500;    // column 50
  WaveView view;
  Show(view, sample);
  view.Zoom = 10;
  view.EditCursor = 305;  // column 30
  view.RenderWaveColumns(0, 0);
  const int mid = (view.ViewHeight - 16) / 2;
  // White cannot come from the wave here: without a selection the wave and the centre line have
  // other colours in the test palette.
  EXPECT_EQ(view.Picture.pixel(30, mid) & 0xFFFFFF, 0xFFFFFFu);
  // No loop: no lines.
  EXPECT_NE(view.Picture.pixel(20, mid) & 0xFFFFFF, 0x808080u);
  sample.wave.LoopType = 1;
  const WaveSample looped = sample.wave;
  view.Source = [looped] { return looped; };
  view.RenderWaveColumns(0, 0);
  EXPECT_EQ(view.Picture.pixel(20, mid) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(view.Picture.pixel(50, mid) & 0xFFFFFF, 0x808080u);
  // A partial redraw that leaves out the loop's columns draws no loop line.
  view.Picture.fill(Qt::black);
  view.RenderWaveColumns(25, 35);
  EXPECT_EQ(view.Picture.pixel(20, mid) & 0xFFFFFF, 0u);
  EXPECT_EQ(view.Picture.pixel(30, mid) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(WaveViewTest, EmptySampleShowsTrackWithoutThumb) {
  const ExactSample sample(0, 1, 1, 3);
  WaveView view;
  Show(view, sample);
  view.RenderWaveColumns(0, 0);
  const QRgb background = view.Picture.pixel(5, 5);
  // The wave area is probed at a few columns, then the scroll bar row between its two 16-pixel
  // arrows, where a thumb would stand out from the background.
  for (int x = 0; x < 64; x += 7) EXPECT_EQ(view.Picture.pixel(x, 10), background);
  for (int x = 16; x < 48; ++x) EXPECT_EQ(view.Picture.pixel(x, view.ViewHeight - 8), background) << x;
  EXPECT_EQ(view.Status[2], QStringLiteral("Sel: 00000000 - 00000000"));
}

TEST_F(WaveViewTest, ScrollingGivesThePictureOfAFullRedraw) {
  const ExactSample sample(5000, 2, 2, 4);
  for (const std::int64_t delta : {std::int64_t{30}, std::int64_t{-30}, std::int64_t{3}, std::int64_t{700},
                                   std::int64_t{-12}, std::int64_t{0}}) {
    WaveView scrolled, fresh;
    Show(scrolled, sample);
    Show(fresh, sample);
    for (WaveView* v : {&scrolled, &fresh}) {
      v->Zoom = 10;
      v->ViewStart = 1000;
      v->EditCursor = 1205;
      v->SelStart = 1100;
      v->SelEnd = 1300;
      v->RenderWaveColumns(0, 0);
    }
    // The caller moves ViewStart first and then passes the same distance in frames. A shift of 700
    // columns is wider than the view and runs past the sample's end, where the start is limited to
    // 5000 - 640 = 4360.
    scrolled.ViewStart += delta * 10;
    scrolled.ScrollWaveView(delta * 10);
    fresh.ViewStart += delta * 10;
    fresh.RenderWaveColumns(0, 0);
    EXPECT_TRUE(scrolled.Picture == fresh.Picture) << "by " << delta << " columns";
  }
}

TEST_F(WaveViewTest, PlayCursorsInvertOnceAndEraseCleanly) {
  const ExactSample sample(640, 1, 1, 5);
  WaveView view;
  Show(view, sample);
  view.Zoom = 10;
  view.RenderWaveColumns(0, 0);
  const QImage before = view.Picture.copy();
  std::array<std::array<std::int64_t, 4>, kPlayCursorRows> positions;
  // A position of -1 means no cursor.
  for (auto& row : positions) row.fill(-1);
  positions[0][0] = 123;  // column 12
  positions[3][2] = 123;  // the same position: one cursor
  positions[1][1] = 400;  // column 40
  view.SetPlayCursors(positions, 4);
  const QRgb p = before.pixel(12, 3);
  // The alpha byte is masked off, because ~p flips it as well. Had the two voices at frame 123
  // each inverted column 12, it would show its old colours again and this check would fail.
  EXPECT_EQ(view.Picture.pixel(12, 3) & 0xFFFFFF, ~p & 0xFFFFFF);
  EXPECT_EQ(view.Picture.pixel(40, 3) & 0xFFFFFF, ~before.pixel(40, 3) & 0xFFFFFF);
  // This row lies in the scroll bar, which the cursors must leave untouched.
  EXPECT_EQ(view.Picture.pixel(12, view.ViewHeight - 5), before.pixel(12, view.ViewHeight - 5));
  // The next tick with no voices erases both.
  for (auto& row : positions) row.fill(-1);
  view.SetPlayCursors(positions, 4);
  EXPECT_TRUE(view.Picture == before);
}

TEST_F(WaveViewTest, ZoomCommands) {
  const ExactSample sample(100000, 2, 1, 6);
  WaveView view;
  Show(view, sample);  // 64 columns: the widest zoom is 1563
  view.ShowWholeSample();
  EXPECT_EQ(view.Zoom, 1563u);
  view.ZoomOut();
  EXPECT_EQ(view.Zoom, 1563u);
  view.EditCursor = 50000;
  view.ZoomIn();
  // Zooming in halves with integer division, 1563 / 2 = 781, and puts the edit cursor at column
  // 32, the middle of the view.
  EXPECT_EQ(view.Zoom, 781u);
  EXPECT_EQ(view.ViewStart, 50000 - 781 * 32);
  view.ZoomInFull();
  EXPECT_EQ(view.Zoom, 1u);
  EXPECT_EQ(view.ViewStart, 50000 - 32);
  view.ZoomIn();
  EXPECT_EQ(view.Zoom, 1u);
  view.SelStart = 1000;
  view.SelEnd = 1640;
  view.ZoomSelection();
  // The 640 selected frames need 640 / 64 + 1 = 11, a span of 704. The 64 spare frames are split
  // evenly, so the view starts at 968, 32 before the selection.
  EXPECT_EQ(view.Zoom, 11u);
  EXPECT_EQ(view.ViewStart, 1000 + (640 - 11 * 64) / 2);
  view.EditCursor = 1300;
  view.ZoomOut();
  EXPECT_EQ(view.Zoom, 22u);
  EXPECT_EQ(view.ViewStart, 1300 - 22 * 32);
  // A cursor outside the span: the middle of the span is the centre.
  view.EditCursor = 0;
  view.ViewStart = 50000;
  view.ZoomIn();
  EXPECT_EQ(view.Zoom, 11u);
  // The old span starts at 50000 with zoom 22, so its middle is 50704. Half of the new span, 352,
  // is taken off, giving 50352.
  EXPECT_EQ(view.ViewStart, 50000 + 22 * 32 - 11 * 32);
  // Near the end the start stays inside the sample.
  view.EditCursor = 99990;
  view.ViewStart = view.MaxViewStart;
  view.ZoomOut();
  // Centring on the cursor would start at 99990 - 704 = 99286, but the last start that fills the
  // view at zoom 22 is 98592. MaxViewStart has to follow the new zoom for the next check to hold.
  EXPECT_EQ(view.ViewStart, 100000 - 22 * 64);
  EXPECT_EQ(view.ViewStart, view.MaxViewStart);
}

TEST_F(WaveViewTest, LongSamplesZoomPast16Bits) {
  const ExactSample sample(64u * 70000u, 1, 1, 7);
  WaveView view;
  Show(view, sample);
  view.ShowWholeSample();
  // The value needs more than 16 bits; kept in 16 it would wrap to 4465.
  EXPECT_EQ(view.Zoom, 70001u);
  EXPECT_EQ(view.Status[0], QStringLiteral("1 : 70001"));
}

TEST_F(WaveViewTest, MouseSelectsDragsMarksAndScrolls) {
  ExactSample sample(6400, 2, 1, 8);
  sample.wave.LoopStart = 400;
  sample.wave.LoopEnd = 1200;
  sample.wave.LoopType = 1;
  WaveSample w = sample.wave;
  WaveView view;
  // The source reads w by reference, so the loop points that OnLoopMoved stores are what the view
  // sees next, as with a real sample.
  view.Source = [&w] { return w; };
  view.Resize(64, 57);
  view.Zoom = 20;
  view.RenderWaveColumns(0, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> loops;
  view.OnLoopMoved = [&](std::uint32_t s, std::uint32_t e) {
    loops.emplace_back(s, e);
    w.LoopStart = s;
    w.LoopEnd = e;
  };
  // A drag from column 10 to 30 selects frames 200 .. 600.
  view.MouseDown(10, 20, 1000);
  view.MouseMove(20, 20);
  view.MouseMove(30, 20);
  view.MouseUp(30, 20);
  EXPECT_EQ(view.SelStart, 200);
  EXPECT_EQ(view.SelEnd, 600);
  EXPECT_EQ(view.EditCursor, 600);
  // A drag that goes back past its start swaps the ends.
  view.MouseDown(40, 20, 5000);
  // No move comes in between: the release position alone sets the end, from column 40 (800) back
  // to column 35 (700).
  view.MouseUp(35, 20);
  EXPECT_EQ(view.SelStart, 700);
  EXPECT_EQ(view.SelEnd, 800);
  // Grabbing the selection's start moves it.
  view.MouseDown(36, 20, 9000);
  // The press was one column off the edge at 35, which is still a grab. The edge then goes to the
  // mouse position, 33 * 20 = 660, without keeping that offset.
  view.MouseMove(33, 20);
  view.MouseUp(33, 20);
  EXPECT_EQ(view.SelStart, 660);
  EXPECT_EQ(view.SelEnd, 800);
  // Double click: everything.
  view.MouseDown(5, 20, 20000);
  view.MouseUp(5, 20);
  // The last argument of MouseDown is the time. These two presses are 100 apart and pair up, while
  // the other presses are thousands apart so that they do not.
  view.MouseDown(5, 20, 20100);
  view.MouseUp(5, 20);
  EXPECT_EQ(view.SelStart, 0);
  EXPECT_EQ(view.SelEnd, 6400);
  // The loop start's mark at the top (column 20), then dragged past the loop end, which stops it.
  view.MouseDown(20, 3, 40000);
  EXPECT_EQ(view.DragKind, 3);
  view.MouseMove(25, 3);
  view.MouseUp(25, 3);
  ASSERT_FALSE(loops.empty());
  EXPECT_EQ(loops.back(), std::make_pair(500u, 1200u));
  view.MouseDown(25, 2, 60000);
  view.MouseMove(63, 2);
  view.MouseUp(63, 2);
  EXPECT_EQ(loops.back(), std::make_pair(1200u, 1200u));
  // The loop end's mark at the bottom (column 60), then dragged below the loop start.
  view.MouseDown(60, view.ViewHeight - 20, 80000);
  // Both loop points are at 1200 by now, so both marks are in column 60 and the height of the
  // press decides which one is grabbed.
  EXPECT_EQ(view.DragKind, 4);
  view.MouseMove(62, view.ViewHeight - 20);
  view.MouseUp(62, view.ViewHeight - 20);
  EXPECT_EQ(loops.back(), std::make_pair(1200u, 1240u));
  view.MouseDown(62, view.ViewHeight - 20, 90000);
  view.MouseUp(10, view.ViewHeight - 20);
  // Column 10 stands for frame 200, below the loop start, so the end stops at 1200.
  EXPECT_EQ(loops.back(), std::make_pair(1200u, 1200u));
  // The selection was left alone by the mark drags.
  EXPECT_EQ(view.SelStart, 0);
  EXPECT_EQ(view.SelEnd, 6400);
}

TEST_F(WaveViewTest, ScrollBarMovesInWholeZoomSteps) {
  const ExactSample sample(64000, 1, 1, 9);
  WaveView view;
  Show(view, sample);
  view.Zoom = 7;
  view.RenderWaveColumns(0, 0);
  const int y = view.ViewHeight - 8;
  // The right arrow: one column.
  EXPECT_TRUE(view.MouseDown(60, y, 100));
  EXPECT_EQ(view.ViewStart, 7);
  // Stands for the arrow being held, so it has to come between the press and the release.
  view.ScrollRepeat();
  EXPECT_EQ(view.ViewStart, 14);
  view.MouseUp(60, y);
  // Page right: a visible span.
  EXPECT_TRUE(view.MouseDown(40, y, 2000));
  EXPECT_EQ(view.ViewStart, 14 + 7 * 64);
  view.MouseUp(40, y);
  // The thumb, dragged by whole pixels, moves by multiples of the zoom.
  const int thumb = 16 + static_cast<int>(double(view.ViewStart) / 64000 * 32);
  // Unlike the arrow and page presses, grabbing the thumb returns false.
  EXPECT_FALSE(view.MouseDown(thumb, y, 4000));
  for (int x = thumb + 1; x < thumb + 6; ++x) {
    view.MouseMove(x, y);
    // One pixel of the 32-pixel track stands for 2000 frames, which is not a multiple of 7, so the
    // start has to be rounded to a whole column.
    EXPECT_EQ(view.ViewStart % 7, 0) << x;
  }
  // The start was a multiple of 7 before the drag too, so this makes sure that the thumb really
  // moved the view.
  EXPECT_GT(view.ViewStart, 14 + 7 * 64);
  view.MouseUp(thumb + 5, y);
}

TEST_F(WaveViewTest, WheelMovesAQuarterOfTheSpan) {
  const ExactSample sample(64000, 1, 1, 10);
  WaveView view;
  Show(view, sample);
  view.Zoom = 10;
  view.ViewStart = 10000;
  view.RenderWaveColumns(0, 0);
  view.WheelScroll(120, false);
  // The span is 64 * 10 = 640 frames, so a wheel step of 120 moves 160. The -240 that follows is
  // two steps back, from 10160 to 9840.
  EXPECT_EQ(view.ViewStart, 10000 + 160);
  view.WheelScroll(-240, false);
  EXPECT_EQ(view.ViewStart, 10000 - 160);
  view.WheelScroll(-120, true);
  // With the second argument true the wheel zooms: negative halves the zoom value, positive
  // doubles it.
  EXPECT_EQ(view.Zoom, 5u);
  view.WheelScroll(120, true);
  EXPECT_EQ(view.Zoom, 10u);
}

}  // namespace
}  // namespace sorv::testing
