/*
 * Plots the current sample into an 8-bit palette bitmap, translates the touched columns into an
 * RGB picture, and draws loop marks, cursors and the scroll bar into that picture. Mouse, wheel
 * and zoom commands change the shared view state (Zoom, ViewStart, the selection, the marks) and
 * end in RenderWaveColumns, directly or through ScrollWaveView, which reuses the pixels still
 * visible. RenderWaveColumns reads the sample from Source again on each call, brings the state
 * back into range and reports through OnStatus and OnPicture. Play cursors are inverted pixels, so
 * they have to be erased before what lies under them changes.
 */
#include "tracker/editors/sample/wave_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/forms/colors.h"
#include "tracker/editors/sample/sample_edits.h"
#include "tracker/song/palettes.h"

namespace sorv {

namespace {

constexpr QRgb kLoopLineColour = 0xFF808080;
constexpr QRgb kCursorColour = 0xFFFFFFFF;

template <int Bytes>
int ReadValue(const std::uint8_t* p) {
  if constexpr (Bytes == 1) {
    return static_cast<std::int8_t>(*p);
  } else {
    // Copied through memcpy because sample data need not be aligned for a 16-bit read; the bytes
    // are taken in the machine's own order.
    std::int16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
}

// The row rule of a format; the shift holds v / 65536, v / 256, v / 131072 or v / 512.
template <int Bytes, int Channels, int Channel>
int RowOf(int s, int v) {
  // Stereo shifts one bit further, so a channel swings a quarter of the height around its own
  // centre. Mono 16-bit with v = 200: s = 32767 gives 100 - 100 = row 0, s = -32768 gives 100 +
  // 100 = row 200.
  constexpr int shift = (Bytes == 2 ? 16 : 8) + (Channels == 2 ? 1 : 0);
  const int centre = Channels == 1 ? v / 2 : (Channel == 0 ? v / 4 : 3 * v / 4);
  const std::int64_t y = centre - RoundShift(std::int64_t{s} * v, shift);
  // Rounding can step just outside the area: 16-bit stereo with v = 203 and s = 32767 on the left
  // gives 50 - 51 = -1. The row becomes a bitmap offset, so it must stay within 0..v.
  return static_cast<int>(std::clamp<std::int64_t>(y, 0, v));
}

// One plotting loop per format and step (Stride frames between plotted samples). Columns first..end; the
// frames read stop before `frames`, so the last column never reads beyond the data.
template <int Bytes, int Channels, int Stride>
void PlotColumns(const std::uint8_t* data, std::int64_t frames, std::int64_t frame, int first, int end,
                 std::uint32_t zoom, std::uint8_t* bits, std::ptrdiff_t bytes_per_line, int v) {
  constexpr int kFrameBytes = Bytes * Channels;
  // At most 128 points are plotted per column, which bounds the work at high zoom. With Zoom 300
  // and Stride 2 a column shows frames 0, 2, ... 254 of its 300.
  const std::int64_t plotted = zoom < 128 ? zoom : 128;
  for (int c = first; c <= end && frame < frames; ++c, frame += zoom) {
    // The second term rounds up: with 5 frames left and Stride 2 it gives 3 points, at offsets 0,
    // 2 and 4, all inside the data.
    const std::int64_t n = std::min(plotted, (frames - frame + Stride - 1) / Stride);
    const std::uint8_t* p = data + frame * kFrameBytes;
    std::uint8_t* column = bits + c;
    for (std::int64_t i = 0; i < n; ++i, p += kFrameBytes * Stride) {
      // OR keeps what is already in the pixel: background 0 becomes 7 and selection 8 becomes 15,
      // so a wave inside the selection keeps its own colour. The area must therefore be filled
      // before plotting.
      column[RowOf<Bytes, Channels, 0>(ReadValue<Bytes>(p), v) * bytes_per_line] |= kWavePlotBits;
      if constexpr (Channels == 2)
        column[RowOf<Bytes, Channels, 1>(ReadValue<Bytes>(p + Bytes), v) * bytes_per_line] |= kWavePlotBits;
    }
  }
}

using PlotRoutine = void (*)(const std::uint8_t*, std::int64_t, std::int64_t, int, int, std::uint32_t,
                             std::uint8_t*, std::ptrdiff_t, int);
// [16-bit][stereo][every second frame]
constexpr PlotRoutine kPlotRoutines[2][2][2] = {
    {{PlotColumns<1, 1, 1>, PlotColumns<1, 1, 2>}, {PlotColumns<1, 2, 1>, PlotColumns<1, 2, 2>}},
    {{PlotColumns<2, 1, 1>, PlotColumns<2, 1, 2>}, {PlotColumns<2, 2, 1>, PlotColumns<2, 2, 2>}},
};

QRgb PaletteColour(int index) {
  const TPaletteEntry& e = Palettes.Record.Entries[static_cast<std::size_t>(index)];
  return qRgb(e.Red, e.Green, e.Blue);
}

}  // namespace

WaveSample CurrentWave() {
  const std::optional<SampleFields> f = ReadSampleFields(CurrentSampleRef());
  if (!f) return {};
  WaveSample w;
  w.Data = f->Data;
  // Values other than 2 count as 1, so the frame size below is 1, 2 or 4 and cannot be a zero
  // divisor.
  w.BytesPerSample = f->BytesPerSample == 2 ? 2 : 1;
  w.Channels = f->Channels == 2 ? 2 : 1;
  // Never more frames than the block holds.
  const std::uint32_t bpf = static_cast<std::uint32_t>(w.BytesPerSample * w.Channels);
  // A 1001-byte block of 16-bit stereo holds 1001 / 4 = 250 whole frames. Without a block the
  // stated frame count is kept, and drawing has to test Data as well.
  w.Frames = f->Data != nullptr ? std::min(f->Frames, f->Length / bpf) : f->Frames;
  w.LoopStart = f->LoopStart;
  w.LoopEnd = f->LoopEnd;
  w.LoopType = f->LoopType;
  return w;
}

// Picks at run time the same template the plotting loops use, so the rows agree with the plotted
// picture. Sizes and channel counts other than 2 are taken as 8-bit and mono.
int WaveRow(int s, int v, int bytes_per_sample, int channels, int channel) {
  if (bytes_per_sample == 2) {
    if (channels == 2) return channel == 0 ? RowOf<2, 2, 0>(s, v) : RowOf<2, 2, 1>(s, v);
    return RowOf<2, 1, 0>(s, v);
  }
  if (channels == 2) return channel == 0 ? RowOf<1, 2, 0>(s, v) : RowOf<1, 2, 1>(s, v);
  return RowOf<1, 1, 0>(s, v);
}

// Keeps the low 32 bits: 255 gives 000000FF and -1 gives FFFFFFFF.
QString Hex8(std::int64_t value) {
  return QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')).toUpper();
}

WaveView::WaveView() {
  // The member starts out zeroed, and 0 is a valid frame; -1 is what marks a slot as free.
  for (auto& row : PlayCursors) row.fill(-1);
  // Given its full size at once, because the drawing routines read scan lines up to 63 whether or
  // not BuildArrowImages has run.
  ArrowImages = QImage(32, 64, QImage::Format_RGB32);
  ArrowImages.fill(Qt::lightGray);
}

// Leaves 12 pixels for the surroundings and rounds down to a multiple of 4: a client width of 403
// gives 391, then 388. Too narrow a client gives 0.
int WaveView::ViewWidthFor(int client_width) {
  return std::max(0, client_width - 12) / 4 * 4;
}

void WaveView::Resize(int view_width, int view_height) {
  ViewWidth = std::max(0, view_width / 4 * 4);
  ViewHeight = std::max(0, view_height);
  // The images keep a minimum size of 4 x 1 so that they exist even for an empty view; ViewWidth
  // and ViewHeight hold the true size, and drawing tests those.
  WaveBitmap = QImage(std::max(ViewWidth, 4), std::max(ViewHeight, 1), QImage::Format_Indexed8);
  Picture = QImage(std::max(ViewWidth, 4), std::max(ViewHeight, 1), QImage::Format_RGB32);
  Picture.fill(Qt::black);
  // The inverted pixels went with the old picture. Positions left here would be inverted into the
  // new one by the erase at the start of the full redraw.
  for (auto& row : PlayCursors) row.fill(-1);
  RealizePalette();
}

// The table must be in WaveBitmap before the redraw, since CopyColumns looks the pixel colours up
// there. It is also the last step of Resize, which relies on it for the redraw.
void WaveView::RealizePalette() {
  QList<QRgb> table;
  table.reserve(kPaletteEntries);
  for (int i = 0; i < kPaletteEntries; ++i) table.push_back(PaletteColour(i));
  WaveBitmap.setColorTable(table);
  WaveBitmap.fill(kWaveBackground);
  background_ = ColorToRgb(Palettes.BackgroundColor);
  wave_colour_ = PaletteColour(kWavePlotBits);
  RenderWaveColumns(0, 0);
}

void WaveView::BuildArrowImages(const QImage& tpl, const std::array<std::uint32_t, 6>& shades,
                                std::uint32_t face, std::uint32_t glyph) {
  // Four rows of two 16 x 16 cells: raised arrows at y 0, pressed arrows at 16, loop-mark masks at
  // 32 and loop-mark colours at 48. The left column holds the left arrow and loop start, the right
  // column the right arrow and loop end.
  QImage img(32, 64, QImage::Format_RGB32);
  img.fill(ColorToRgb(face));
  const QRgb dark = ColorToRgb(shades[0]), shadow = ColorToRgb(shades[2]), light = ColorToRgb(shades[4]),
             highlight = ColorToRgb(shades[5]);
  // Raised frames in row 0, sunken ones in row 1.
  for (int cell = 0; cell < 4; ++cell) {
    const int x0 = (cell % 2) * 16, y0 = (cell / 2) * 16;
    const bool raised = cell < 2;
    for (int i = 0; i < 16; ++i) {
      img.setPixel(x0 + i, y0, raised ? highlight : dark);
      img.setPixel(x0, y0 + i, raised ? highlight : dark);
      img.setPixel(x0 + i, y0 + 15, raised ? dark : light);
      img.setPixel(x0 + 15, y0 + i, raised ? dark : light);
      if (i > 0 && i < 15) {
        img.setPixel(x0 + i, y0 + 1, raised ? light : shadow);
        img.setPixel(x0 + 1, y0 + i, raised ? light : shadow);
        img.setPixel(x0 + i, y0 + 14, raised ? shadow : face);
        img.setPixel(x0 + 14, y0 + i, raised ? shadow : face);
      }
    }
  }
  // With a smaller template the button frames are still made, but without glyphs, and the
  // loop-mark rows stay filled with the face colour.
  if (tpl.width() >= 32 && tpl.height() >= 48) {
    const QImage t = tpl.convertToFormat(QImage::Format_RGB32);
    const QRgb text = ColorToRgb(glyph);
    for (int y = 1; y < 16; ++y)
      for (int x = 1; x < 32; ++x) {
        if ((t.pixel(x, y) & 0xFFFFFF) == 0) continue;
        img.setPixel(x, y, text);
        // The pressed glyph sits one pixel right and one down, 17 being 16 for the row of cells
        // plus 1.
        if (x + 1 < 32) img.setPixel(x + 1, y + 17, text);
      }
    // This has to follow the glyph loop: a glyph pixel at y = 15 also writes row 32, the first
    // mask row, which is overwritten here.
    for (int y = 16; y < 32; ++y)
      for (int x = 0; x < 32; ++x) img.setPixel(x, y + 16, t.pixel(x, y));
    for (int y = 32; y < 48; ++y)
      for (int x = 0; x < 32; ++x) {
        const std::uint32_t n = FromQColor(QColor(t.pixel(x, y)));
        std::uint32_t c;
        // The exact values come before the thresholds, as 0xFFFFFF would otherwise take shades[4]
        // and 65280 shades[1]. Black stays 0 so that the OR in DrawLoopMark adds nothing there.
        // The thresholds run downwards: 12000000 fails the first and takes shades[3].
        if (n == 0) {
          c = 0;
        } else if (n == 65280) {
          c = shades[0];
        } else if (n == 0xFFFFFF) {
          c = shades[5];
        } else if (n >= 13684945) {
          c = shades[4];
        } else if (n >= 11579569) {
          c = shades[3];
        } else if (n >= 7368817) {
          c = shades[2];
        } else {
          c = shades[1];
        }
        img.setPixel(x, y + 16, ColorToRgb(c));
      }
  }
  ArrowImages = img;
}

// The upper limit is `frames` itself, so a position may stand just behind the last frame, as the
// end of a selection does. With Zoom 128 and ViewStart 1000, x = 10 gives 2280; columns outside
// the view, met while dragging, are limited too.
std::int64_t WaveView::FrameAt(int x, std::int64_t frames) const {
  return std::clamp<std::int64_t>(std::int64_t{x} * Zoom + ViewStart, 0, frames);
}

// The result is not limited to the view, so callers test it before drawing. Zoom must not be 0;
// RenderWaveColumns and ApplyZoom keep it at 1 or more.
std::int64_t WaveView::ColumnOf(std::int64_t frame) const {
  return (frame - ViewStart) / std::int64_t{Zoom};
}

void WaveView::Changed() {
  if (OnPicture) OnPicture();
}

// Overwrites whatever was drawn over these columns, so lines, marks and cursors have to be drawn
// after it. It stops at row v, above the scroll bar, which exists only in Picture.
void WaveView::CopyColumns(int first, int last) {
  const int v = ViewHeight - kScrollBarHeight - 1;
  last = std::min(last, ViewWidth - 1);
  if (first > last || v < 0) return;
  const QList<QRgb> table = WaveBitmap.colorTable();
  for (int y = 0; y <= v; ++y) {
    const std::uint8_t* from = WaveBitmap.constScanLine(y);
    auto* to = reinterpret_cast<QRgb*>(Picture.scanLine(y));
    for (int x = first; x <= last; ++x) to[x] = table[from[x]];
  }
}

void WaveView::VerticalLine(int column, QRgb colour) {
  if (column < 0 || column >= ViewWidth) return;
  for (int y = 0; y < ViewHeight - kScrollBarHeight; ++y)
    reinterpret_cast<QRgb*>(Picture.scanLine(y))[column] = colour;
}

// A second call on the same pixels restores them: 204080 becomes DFBF7F and then 204080 again.
// This is how a play cursor is erased without a saved background, provided nothing else redraws
// the column in between.
void WaveView::InvertColumn(int column) {
  if (column < 0 || column >= ViewWidth) return;
  for (int y = 0; y < ViewHeight - kScrollBarHeight; ++y) {
    QRgb& p = reinterpret_cast<QRgb*>(Picture.scanLine(y))[column];
    p = 0xFF000000u | (~p & 0xFFFFFFu);
  }
}

void WaveView::DrawLoopMark(int column, int y0, bool end) {
  const int sx = end ? 16 : 0;
  for (int y = 0; y < 16; ++y) {
    const int py = y0 + y;
    if (py < 0 || py >= ViewHeight - kScrollBarHeight) continue;
    auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(py));
    const auto* mask = reinterpret_cast<const QRgb*>(ArrowImages.constScanLine(32 + y));
    const auto* colour = reinterpret_cast<const QRgb*>(ArrowImages.constScanLine(48 + y));
    for (int x = 0; x < 16; ++x) {
      const int px = column - 8 + x;
      if (px < 0 || px >= ViewWidth) continue;
      // The mask is ANDed first and the colour ORed in after it: a white mask pixel with colour 0
      // leaves the picture visible, a black mask pixel shows the colour alone. The mark is centred
      // on its column and clipped pixel by pixel at the borders.
      line[px] = 0xFF000000u | ((line[px] & mask[sx + x]) | colour[sx + x]);
    }
  }
}

void WaveView::DrawScrollArrows() {
  const int y0 = ViewHeight - kScrollBarHeight;
  if (y0 < 0 || ViewWidth < 32) return;
  const bool left_down = DragActive && ScrollPart == 3;
  const bool right_down = DragActive && ScrollPart == 4;
  for (int y = 0; y < 16; ++y) {
    auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(y0 + y));
    // The pressed images start 16 rows lower. ScrollPart keeps its value after a press, so
    // DragActive is tested as well.
    const auto* left = reinterpret_cast<const QRgb*>(ArrowImages.constScanLine(y + (left_down ? 16 : 0)));
    const auto* right = reinterpret_cast<const QRgb*>(ArrowImages.constScanLine(y + (right_down ? 16 : 0)));
    for (int x = 0; x < 16; ++x) {
      line[x] = left[x];
      line[ViewWidth - 16 + x] = right[16 + x];
    }
  }
}

void WaveView::DrawScrollBar(const WaveSample& w) {
  const int y0 = ViewHeight - kScrollBarHeight;
  if (y0 < 0 || ViewWidth < 32) return;
  DrawScrollArrows();
  for (int y = y0; y < ViewHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(y));
    std::fill(line + 16, line + ViewWidth - 16, background_);
  }
  if (w.Frames == 0) return;
  const double track = ViewWidth - 32;
  // The thumb maps the sample onto the track between the arrows. With ViewWidth 160 the track is
  // 128; for 40960 frames, ViewStart 10240 and VisibleSpan 20480 the thumb starts at 16 + 32 = 48
  // and is 64 wide.
  const int left = 16 + static_cast<int>(std::trunc(double(ViewStart) / w.Frames * track));
  int width = std::max(2, static_cast<int>(std::trunc(double(VisibleSpan) / w.Frames * track)));
  // The visible span may exceed a short sample, which would take the thumb over the right arrow;
  // it ends at ViewWidth - 16 at the latest.
  width = std::min(width, ViewWidth - 16 - left);
  for (int y = y0; y < ViewHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(y));
    for (int x = left; x < left + width; ++x) line[x] = wave_colour_;
  }
}

void WaveView::RenderWaveColumns(int first, int last) {
  if (ViewWidth <= 0 || ViewHeight <= kScrollBarHeight) return;
  const WaveSample w = Source ? Source() : WaveSample{};
  const bool has_data = w.Data != nullptr && w.Frames > 0;
  // Limits the zoom to the first one at which the whole sample fits: 100000 frames in 400 columns
  // give 251, a span of 100400 frames.
  if (has_data) Zoom = std::min<std::uint32_t>(Zoom, w.Frames / static_cast<std::uint32_t>(ViewWidth) + 1);
  if (Zoom == 0) Zoom = 1;
  LoopStartMark = w.LoopStart;
  LoopEndMark = w.LoopEnd;
  const bool full = first == 0 && last == 0;
  if (full) {
    // A full redraw leaves the play cursors out and frees their slots; they come back with the
    // next SetPlayCursors. A partial redraw keeps the positions and draws them again at the end.
    DrawPlayCursors(true);
    RedrawScrollBar = true;
    EditCursor = std::clamp<std::int64_t>(EditCursor, 0, w.Frames);
    SelStart = std::clamp<std::int64_t>(SelStart, 0, w.Frames);
    SelEnd = std::clamp<std::int64_t>(SelEnd, 0, w.Frames);
    SelEnd = std::max(SelEnd, SelStart);
  }
  if (last < first) std::swap(first, last);
  if (first == 0 && last == 0) last = ViewWidth;
  first = std::max(first, 0);
  // `last` may equal ViewWidth, one past the final column. Bitmap writes use fill_last instead,
  // while a loop mark centred at ViewWidth can still show its left half.
  last = std::max(std::min(last, ViewWidth), first);
  const int v = ViewHeight - kScrollBarHeight - 1;
  const int fill_last = std::min(last, ViewWidth - 1);
  for (int y = 0; y <= v; ++y) {
    std::uint8_t* line = WaveBitmap.scanLine(y);
    std::fill(line + first, line + fill_last + 1, kWaveBackground);
  }
  VisibleSpan = std::int64_t{Zoom} * ViewWidth;
  MaxViewStart = std::max<std::int64_t>(0, std::int64_t{w.Frames} - VisibleSpan);
  // Upper limit first, then zero. Both come before the scroll bar and every column calculation
  // below, which depend on ViewStart.
  ViewStart = std::min(ViewStart, MaxViewStart);
  ViewStart = std::max<std::int64_t>(ViewStart, 0);
  if (RedrawScrollBar) DrawScrollBar(w);
  if (SelStart != SelEnd) {
    std::int64_t s = ColumnOf(SelStart), e = ColumnOf(SelEnd);
    // While an edge is being dragged the selection may run backwards, so its columns are put in
    // order before they are clipped to the redrawn range.
    if (e < s) std::swap(s, e);
    s = std::max<std::int64_t>(s, first);
    e = std::min<std::int64_t>(e, fill_last);
    for (int y = 0; y <= v && s <= e; ++y) {
      std::uint8_t* line = WaveBitmap.scanLine(y);
      std::fill(line + s, line + e + 1, kWaveSelection);
    }
  }
  const std::int64_t lo = std::min(SelStart, SelEnd), hi = std::max(SelStart, SelEnd);
  Status[0] = QStringLiteral("1 : %1").arg(Zoom);
  Status[1] = Hex8(EditCursor);
  Status[2] = QStringLiteral("Sel: %1 - %2").arg(Hex8(lo), Hex8(hi));
  Status[3] = QStringLiteral("Loop: %1 - %2").arg(Hex8(w.LoopStart), Hex8(w.LoopEnd));
  if (OnStatus) OnStatus();
  if (has_data) {
    const int end =
        static_cast<int>(std::min<std::int64_t>(last, (std::int64_t{w.Frames} - ViewStart) / Zoom));
    const auto centre_line = [&](int y) {
      std::uint8_t* line = WaveBitmap.scanLine(y);
      std::fill(line + first, line + fill_last + 1, kWaveCentreLine);
    };
    // The centre lines go over the selection fill but under the samples, whose bits are ORed into
    // them.
    centre_line(v / 2);
    if (w.Channels == 2) {
      centre_line(v / 4);
      centre_line(3 * v / 4);
    }
    const int plot_end = std::min(end, ViewWidth - 1);
    if (plot_end >= first) {
      const PlotRoutine plot = kPlotRoutines[w.BytesPerSample == 2][w.Channels == 2][Zoom >= 256];
      plot(w.Data, w.Frames, std::int64_t{Zoom} * first + ViewStart, first, plot_end, Zoom, WaveBitmap.bits(),
           WaveBitmap.bytesPerLine(), v);
    }
    // The bitmap is complete here. Loop lines, marks and the edit cursor go into Picture alone and
    // must follow the copy.
    CopyColumns(first, last);
    if (w.LoopType != 0) {
      const std::int64_t c = ColumnOf(w.LoopStart);
      if (c >= first && c <= last) {
        VerticalLine(static_cast<int>(c), kLoopLineColour);
        DrawLoopMark(static_cast<int>(c), 0, false);
      }
      const std::int64_t d = ColumnOf(w.LoopEnd);
      if (d >= first && d <= last) {
        VerticalLine(static_cast<int>(d), kLoopLineColour);
        // 32 is the scroll bar's 16 rows plus the 16 rows of the mark, so the end mark rests on
        // the bottom of the wave area.
        DrawLoopMark(static_cast<int>(d), ViewHeight - 32, true);
      }
    }
    const std::int64_t cursor = ColumnOf(EditCursor);
    if (cursor >= first && cursor <= last) VerticalLine(static_cast<int>(cursor), kCursorColour);
  } else {
    CopyColumns(first, last);
  }
  // Play cursors standing in the redrawn columns were overwritten: draw them again so that the next erase
  // finds them.
  if (!full) {
    for (int row = 0; row < PlayCursorRowsUsed; ++row)
      for (std::int64_t pos : PlayCursors[static_cast<std::size_t>(row)]) {
        if (pos < 0) continue;
        const std::int64_t c = ColumnOf(pos);
        if (c >= first && c <= last) InvertColumn(static_cast<int>(c));
      }
  }
  Changed();
}

void WaveView::DrawPlayCursors(bool erase) {
  for (int row = 0; row < PlayCursorRowsUsed; ++row)
    for (int slot = 0; slot < 4; ++slot) {
      std::int64_t& pos = PlayCursors[static_cast<std::size_t>(row)][static_cast<std::size_t>(slot)];
      if (pos < 0) continue;
      bool seen = false;
      // Looks through the slots before this one. Two slots on one frame would invert the same
      // column twice and cancel out, so the later one is freed.
      for (int r = 0; r <= row && !seen; ++r)
        for (int s = 0; s < (r == row ? slot : 4); ++s)
          if (PlayCursors[static_cast<std::size_t>(r)][static_cast<std::size_t>(s)] == pos) seen = true;
      if (seen) {
        pos = -1;
        continue;
      }
      const std::int64_t c = ColumnOf(pos);
      if (c >= 0 && c <= ViewWidth) InvertColumn(static_cast<int>(c));
      if (erase) pos = -1;
    }
}

void WaveView::SetPlayCursors(const std::array<std::array<std::int64_t, 4>, kPlayCursorRows>& positions,
                              int rows) {
  // Must come before PlayCursorRowsUsed changes: the erase walks the old number of rows, and
  // cursors in rows dropped by a smaller count would otherwise stay on screen.
  DrawPlayCursors(true);
  for (auto& row : PlayCursors) row.fill(-1);
  PlayCursorRowsUsed = std::clamp(rows, 0, kPlayCursorRows);
  for (int r = 0; r < PlayCursorRowsUsed; ++r)
    PlayCursors[static_cast<std::size_t>(r)] = positions[static_cast<std::size_t>(r)];
  DrawPlayCursors(false);
  Changed();
}

// Expects ViewStart to be set to its new value already; delta is the distance moved in frames. At
// Zoom 128 a delta of 1280 shifts the picture 10 columns to the left and renders the strip
// uncovered at the right.
void WaveView::ScrollWaveView(std::int64_t delta) {
  const std::int64_t columns = delta / std::int64_t{std::max<std::uint32_t>(Zoom, 1)};
  // Nothing on screen can be reused after a jump of a whole view or more.
  if (std::llabs(columns) >= ViewWidth) {
    RenderWaveColumns(0, 0);
    return;
  }
  DrawPlayCursors(true);
  RedrawScrollBar = true;
  const int c = static_cast<int>(columns);
  const int rows = ViewHeight - kScrollBarHeight;
  for (int y = 0; y < rows; ++y) {
    // Picture is shifted but WaveBitmap is not, so bitmap columns outside the strip rendered next
    // no longer match the screen and must not be copied without rendering them. The ranges
    // overlap, hence memmove.
    auto* line = reinterpret_cast<QRgb*>(Picture.scanLine(y));
    if (c > 0)
      std::memmove(line, line + c, static_cast<std::size_t>(ViewWidth - c) * sizeof(QRgb));
    else if (c < 0)
      std::memmove(line - c, line, static_cast<std::size_t>(ViewWidth + c) * sizeof(QRgb));
  }
  // The strips overlap the kept pixels by a column or so. None of these calls passes (0, 0), which
  // would mean a full redraw; a move of less than a column still refreshes the scroll bar and
  // status through the small strip.
  if (c > 0)
    RenderWaveColumns(ViewWidth - c - 1, ViewWidth);
  else if (c < 0)
    RenderWaveColumns(0, 1 - c);
  else
    RenderWaveColumns(0, 4);
}

void WaveView::ShowWholeSample() {
  const WaveSample w = Source ? Source() : WaveSample{};
  Zoom = w.Frames / static_cast<std::uint32_t>(std::max(ViewWidth, 1)) + 1;
  ViewStart = 0;
  RenderWaveColumns(0, 0);
}

void WaveView::ClampViewStart() {
  ViewStart = std::min(ViewStart, MaxViewStart);
  ViewStart = std::max<std::int64_t>(ViewStart, 0);
}

// Keeps the edit cursor in the middle when it is on screen, and otherwise the middle of the view.
// Callers evaluate it before ApplyZoom replaces ViewStart and VisibleSpan, so it describes the old
// view.
std::int64_t WaveView::ZoomCentre() const {
  if (EditCursor >= ViewStart && EditCursor < ViewStart + VisibleSpan) return EditCursor;
  return ViewStart + VisibleSpan / 2;
}

void WaveView::ApplyZoom(std::uint32_t zoom, std::int64_t start, std::uint32_t frames) {
  Zoom = std::max<std::uint32_t>(zoom, 1);
  // The span and the limit are worked out for the new zoom first, because ClampViewStart would
  // otherwise hold `start` to the old limit.
  VisibleSpan = std::int64_t{Zoom} * ViewWidth;
  MaxViewStart = std::max<std::int64_t>(0, std::int64_t{frames} - VisibleSpan);
  ViewStart = start;
  ClampViewStart();
  RenderWaveColumns(0, 0);
}

void WaveView::ZoomIn() {
  const WaveSample w = Source();
  const std::uint32_t zoom = std::max<std::uint32_t>(Zoom / 2, 1);
  // With 400 columns, Zoom 128 and the cursor at 60000, the new zoom is 64 and the view starts at
  // 60000 - 12800 = 47200.
  ApplyZoom(zoom, ZoomCentre() - std::int64_t{zoom} * ViewWidth / 2, w.Frames);
}

void WaveView::ZoomOut() {
  const WaveSample w = Source();
  const std::uint32_t most = w.Frames / static_cast<std::uint32_t>(std::max(ViewWidth, 1)) + 1;
  // Doubled in 64 bits so that a large zoom cannot wrap before it is limited to the whole-sample
  // zoom.
  const std::uint32_t zoom = std::max<std::uint32_t>(
      static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{Zoom} * 2, most)), 1);
  ApplyZoom(zoom, ZoomCentre() - std::int64_t{zoom} * ViewWidth / 2, w.Frames);
}

void WaveView::ZoomInFull() {
  const WaveSample w = Source();
  ApplyZoom(1, ZoomCentre() - ViewWidth / 2, w.Frames);
}

void WaveView::ZoomSelection() {
  const WaveSample w = Source();
  const std::int64_t length = SelEnd - SelStart;
  // A selection of 10000 frames in 400 columns gives zoom 26, a span of 10400, so the view starts
  // 200 frames before it. An empty selection gives zoom 1 centred on SelStart.
  const auto zoom = static_cast<std::uint32_t>(length / std::max(ViewWidth, 1) + 1);
  ApplyZoom(zoom, SelStart + (length - std::int64_t{zoom} * ViewWidth) / 2, w.Frames);
}

void WaveView::ZoomOutFull() {
  ShowWholeSample();
}

void WaveView::SelectAll() {
  const WaveSample w = Source();
  if (w.Frames == 0) return;
  SelStart = 0;
  SelEnd = w.Frames;
  RenderWaveColumns(0, 0);
}

void WaveView::ScrollBy(std::int64_t new_start) {
  new_start = std::clamp<std::int64_t>(new_start, 0, MaxViewStart);
  const std::int64_t delta = new_start - ViewStart;
  // Set before the call, because the strip ScrollWaveView renders is read from the new start.
  ViewStart = new_start;
  ScrollWaveView(delta);
}

void WaveView::WheelScroll(int delta, bool zoom) {
  if (zoom) {
    if (delta < 0)
      ZoomIn();
    else
      ZoomOut();
    return;
  }
  // A delta of 120 moves the view by a quarter of its visible span, whatever the zoom.
  ScrollBy(ViewStart + std::int64_t{delta} * VisibleSpan / 480);
}

bool WaveView::MouseDown(int x, int y, std::uint32_t now) {
  PressX = LastX = x;
  PressY = LastY = y;
  ScrollPart = 0;
  const WaveSample w = Source();
  if (w.Frames == 0) return false;
  // Saved before LastPress is overwritten. PressedBefore keeps the first press from being measured
  // against the initial 0.
  const std::uint32_t previous = LastPress;
  const bool had_previous = PressedBefore;
  LastPress = now;
  PressedBefore = true;
  if (y >= ViewHeight - kScrollBarHeight) {
    DragActive = true;
    DragInScrollBar = true;
    const double track = ViewWidth - 32;
    // The same calculation as in DrawScrollBar, so the hit test matches the drawn thumb. Part 0 is
    // the thumb itself, which MouseMove drags; it needs no repeat.
    const int t = static_cast<int>(std::trunc(double(ViewStart) / w.Frames * track));
    const int width = static_cast<int>(std::trunc(double(VisibleSpan) / w.Frames * track));
    if (x <= 15)
      ScrollPart = 3;
    else if (x > ViewWidth - 16)
      ScrollPart = 4;
    else if (x < t + 16)
      ScrollPart = 1;
    else if (x > std::max(width, 2) + t + 16)
      ScrollPart = 2;
    else
      ScrollPart = 0;
    if (ScrollPart == 0) return false;
    ScrollRepeat();
    return true;
  }
  DragInScrollBar = false;
  // The unsigned difference stays right when the millisecond counter wraps. No drag is started
  // here, so the release that follows leaves the full selection as it is.
  if (had_previous && now - previous <= DoubleClickTime) {
    SelectAll();
    return false;
  }
  DragActive = true;
  const auto near = [&](std::int64_t frame, int columns) {
    return std::llabs(ColumnOf(frame) - x) <= columns;
  };
  // The order settles overlaps: loop marks win in their top and bottom strips, then the selection
  // edges, and elsewhere a new selection starts. Kinds 0 and 2 move SelEnd in MouseMove, kind 1
  // moves SelStart.
  if (y <= 7 && near(LoopStartMark, 8)) {
    DragKind = 3;
  } else if (y > ViewHeight - 24 && near(LoopEndMark, 8)) {
    DragKind = 4;
  } else if (near(SelStart, 4)) {
    DragKind = 1;
    EditCursor = SelStart;
  } else if (near(SelEnd, 4)) {
    DragKind = 2;
    EditCursor = SelEnd;
  } else {
    DragKind = 0;
    SelStart = SelEnd = EditCursor = FrameAt(x, w.Frames);
  }
  RenderWaveColumns(0, 0);
  return false;
}

void WaveView::ScrollRepeat() {
  switch (ScrollPart) {
    case 1:
      ScrollBy(ViewStart - VisibleSpan);
      break;
    case 2:
      ScrollBy(ViewStart + VisibleSpan);
      break;
    case 3:
      ScrollBy(ViewStart - Zoom);
      break;
    case 4:
      ScrollBy(ViewStart + Zoom);
      break;
    default:
      break;
  }
}

int WaveView::CursorShapeAt(int x, int y) const {
  if (y >= ViewHeight - kScrollBarHeight) return 0;
  const auto near = [&](std::int64_t frame, int columns) {
    return std::llabs(ColumnOf(frame) - x) <= columns;
  };
  if ((y < 8 && near(LoopStartMark, 8)) || (y > ViewHeight - 24 && near(LoopEndMark, 8)) ||
      near(SelStart, 3) || near(SelEnd, 3))
    return 1;
  return 2;
}

void WaveView::MouseMove(int x, int y) {
  // Selection and loop drags do not move the view, so their redraws skip the scroll bar.
  // ScrollWaveView and full redraws set the flag again.
  RedrawScrollBar = false;
  if (!DragActive) {
    LastX = x;
    LastY = y;
    return;
  }
  const WaveSample w = Source();
  if (DragInScrollBar) {
    std::int64_t start = ViewStart;
    if (ScrollPart == 0 && ViewWidth > 32)
      start += static_cast<std::int64_t>(std::trunc(double(x - LastX) / (ViewWidth - 32) * w.Frames));
    // Rounded down to whole columns so that the shifted picture lines up with the newly rendered
    // strip.
    start = start / Zoom * Zoom;
    ScrollBy(start);
  } else {
    if (DragKind <= 2) {
      (DragKind == 1 ? SelStart : SelEnd) = FrameAt(x, w.Frames);
      RenderWaveColumns(std::min(LastX, x) - 1, std::max(LastX, x) + 1);
    } else {
      const std::int64_t frame = FrameAt(x, w.Frames);
      if (DragKind == 3)
        LoopStartMark = std::clamp<std::int64_t>(frame, 0, LoopEndMark);
      else
        LoopEndMark = std::clamp<std::int64_t>(frame, LoopStartMark, w.Frames);
      // Taken from the sample as read before OnLoopMoved, so the redraw below covers the mark's
      // old place as well as its new one.
      const int old_column = static_cast<int>(ColumnOf(DragKind == 3 ? w.LoopStart : w.LoopEnd));
      if (OnLoopMoved)
        OnLoopMoved(static_cast<std::uint32_t>(LoopStartMark), static_cast<std::uint32_t>(LoopEndMark));
      const int new_column = static_cast<int>(ColumnOf(DragKind == 3 ? LoopStartMark : LoopEndMark));
      // The margin of 9 covers the 8 columns a mark extends to either side of its line, plus one.
      // OnLoopMoved has to run first, since rendering sets both marks from Source again.
      RenderWaveColumns(std::min({LastX, x, old_column, new_column}) - 9,
                        std::max({LastX, x, old_column, new_column}) + 9);
    }
    // Dragging beyond an edge scrolls by the overshoot: x = -5 at Zoom 128 moves the view 640
    // frames back.
    if (x < 0)
      ScrollBy(std::max<std::int64_t>(0, ViewStart + std::int64_t{x} * Zoom));
    else if (x > ViewWidth)
      ScrollBy(std::min(MaxViewStart, ViewStart + std::int64_t{x - ViewWidth} * Zoom));
  }
  LastX = x;
  LastY = y;
}

void WaveView::EndDrag() {
  if (!DragActive) return;
  const WaveSample w = Source();
  // Ordering comes before the limits, and nothing is redrawn here. With DragActive cleared, a
  // later MouseUp no longer touches the selection.
  if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
  SelStart = std::clamp<std::int64_t>(SelStart, 0, w.Frames);
  SelEnd = std::clamp<std::int64_t>(SelEnd, 0, w.Frames);
  DragKind = 0;
  DragActive = false;
}

void WaveView::MouseUp(int x, int /*y*/) {
  if (DragActive && !DragInScrollBar) {
    const WaveSample w = Source();
    if (DragKind >= 3) {
      const std::int64_t frame = FrameAt(x, w.Frames);
      if (DragKind == 3)
        LoopStartMark = std::clamp<std::int64_t>(frame, 0, LoopEndMark);
      else
        LoopEndMark = std::clamp<std::int64_t>(frame, LoopStartMark, w.Frames);
      if (OnLoopMoved)
        OnLoopMoved(static_cast<std::uint32_t>(LoopStartMark), static_cast<std::uint32_t>(LoopEndMark));
    } else {
      EditCursor = FrameAt(x, w.Frames);
      (DragKind == 1 ? SelStart : SelEnd) = std::int64_t{x} * Zoom + ViewStart;
      if (SelEnd < SelStart) std::swap(SelStart, SelEnd);
      SelStart = std::clamp<std::int64_t>(SelStart, 0, w.Frames);
      SelEnd = std::clamp<std::int64_t>(SelEnd, 0, w.Frames);
    }
  }
  // Cleared before the redraw, since DrawScrollArrows reads DragActive and ScrollPart: a held
  // arrow is drawn raised again.
  DragKind = 0;
  DragActive = false;
  DragInScrollBar = false;
  ScrollPart = 0;
  RenderWaveColumns(0, 0);
}

}  // namespace sorv
