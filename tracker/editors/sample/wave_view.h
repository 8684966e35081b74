#pragma once
// The sample editor's waveform view apart from its window: which frames are on screen (zoom, first frame,
// selection, cursor, loop marks, play cursors), the 8-bit palette bitmap the samples are plotted into, the
// picture the window shows (the bitmap's columns with the lines, marks, cursors and the scroll bar drawn
// over them), scrolling by copying the picture, the status texts, the zoom commands and the mouse rules.
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace sorv {

// What the view reads of the current sample.
struct WaveSample {
  const std::uint8_t* Data = nullptr;
  std::uint32_t Frames = 0;
  int BytesPerSample = 1;
  int Channels = 1;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
  std::uint8_t LoopType = 0;
};
// The song's current sample (CurSample, in FT2 mode of CurInstrument).
WaveSample CurrentWave();

// Palette indices of the bitmap: background ramp 0-7 and selection ramp 8-15 (the low three bits set give
// the wave colours), the centre lines.
inline constexpr std::uint8_t kWaveBackground = 0;
inline constexpr std::uint8_t kWaveSelection = 8;
inline constexpr std::uint8_t kWavePlotBits = 7;
inline constexpr std::uint8_t kWaveCentreLine = 136;

inline constexpr int kPlayCursorRows = 66;
inline constexpr int kScrollBarHeight = 16;

// The pixel row of sample value `s` in a wave area whose last row is v (the plotting rule of each format;
// `channel` 1 is the right channel of a stereo sample).
int WaveRow(int s, int v, int bytes_per_sample, int channels, int channel);
// rnd(x >> shift): an arithmetic shift that adds the last bit shifted out.
constexpr std::int64_t RoundShift(std::int64_t x, int shift) {
  return (x >> shift) + ((x >> (shift - 1)) & 1);
}

// 8 hexadecimal digits, upper case.
QString Hex8(std::int64_t value);

class WaveView {
 public:
  WaveView();

  // The sample to show; the song's current sample unless a test puts another one here.
  std::function<WaveSample()> Source = CurrentWave;
  // A loop point dragged with the mouse: (loop start, loop end) for SetSampleLoop.
  std::function<void(std::uint32_t start, std::uint32_t end)> OnLoopMoved;
  // The picture changed (the window repaints), and the status texts changed.
  std::function<void()> OnPicture;
  std::function<void()> OnStatus;

  // ViewWidth and ViewHeight for a client area, the bitmaps made again and a full redraw.
  static int ViewWidthFor(int client_width);
  void Resize(int view_width, int view_height);
  // The colour table from the sample palette (Palettes), the colours of the scroll bar and a redraw.
  void RealizePalette();
  // Builds the arrow and loop-mark images from the template (32 x 48) with six shades from dark to light
  // (darkest first) and the form and glyph colours.
  void BuildArrowImages(const QImage& template_image, const std::array<std::uint32_t, 6>& shades,
                        std::uint32_t face, std::uint32_t glyph);

  // (0, 0): full redraw.
  void RenderWaveColumns(int first, int last);
  void ScrollWaveView(std::int64_t delta);
  void DrawPlayCursors(bool erase);
  void DrawScrollArrows();
  void ShowWholeSample();
  // Erases the play cursors, takes the positions (-1 free) and draws them.
  void SetPlayCursors(const std::array<std::array<std::int64_t, 4>, kPlayCursorRows>& positions, int rows);

  // Zoom commands and the wheel.
  void ZoomIn();
  void ZoomOut();
  void ZoomInFull();
  void ZoomSelection();
  void ZoomOutFull();
  void SelectAll();
  void WheelScroll(int delta, bool zoom);

  // The mouse in view coordinates; `now` in milliseconds for the double-click test. MouseDown answers true
  // when the press went to a scroll-bar part that repeats while held (1 to 4).
  bool MouseDown(int x, int y, std::uint32_t now);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  // One repeat step of the scroll-bar part held down.
  void ScrollRepeat();
  // The shape of the mouse cursor at a point: 0 arrow, 1 horizontal size, 2 I-beam.
  int CursorShapeAt(int x, int y) const;
  // A drag in progress ends as the clipboard commands need it: the selection in order and inside the sample.
  void EndDrag();

  // View state.
  int ViewWidth = 0;
  int ViewHeight = 0;
  std::uint32_t Zoom = 128;
  std::int64_t ViewStart = 0;
  std::int64_t MaxViewStart = 0;
  std::int64_t VisibleSpan = 0;
  std::int64_t EditCursor = 0;
  std::int64_t SelStart = 0;
  std::int64_t SelEnd = 0;
  std::int64_t LoopStartMark = 0;
  std::int64_t LoopEndMark = 0;
  std::array<std::array<std::int64_t, 4>, kPlayCursorRows> PlayCursors{};
  int PlayCursorRowsUsed = 0;  // rows DrawPlayCursors walks
  bool RedrawScrollBar = true;
  std::uint32_t DoubleClickTime = 400;
  // Mouse state.
  bool DragActive = false;
  int DragKind = 0;
  int ScrollPart = 0;
  int PressX = 0, PressY = 0, LastX = 0, LastY = 0;
  std::uint32_t LastPress = 0;
  bool PressedBefore = false;
  bool DragInScrollBar = false;

  QImage WaveBitmap;   // Indexed8, ViewWidth x ViewHeight
  QImage Picture;      // RGB32, what the window shows
  QImage ArrowImages;  // RGB32, 32 x 64
  std::array<QString, 4> Status;

 private:
  std::int64_t FrameAt(int x, std::int64_t frames) const;
  std::int64_t ColumnOf(std::int64_t frame) const;
  void ClampViewStart();
  void ApplyZoom(std::uint32_t zoom, std::int64_t start, std::uint32_t frames);
  std::int64_t ZoomCentre() const;
  void CopyColumns(int first, int last);
  void DrawScrollBar(const WaveSample& w);
  void DrawLoopMark(int column, int y, bool end);
  void VerticalLine(int column, QRgb colour);
  void InvertColumn(int column);
  void ScrollBy(std::int64_t new_start);
  void Changed();
  QRgb background_ = 0xFF000000;
  QRgb wave_colour_ = 0xFF00FF00;
};

}  // namespace sorv
