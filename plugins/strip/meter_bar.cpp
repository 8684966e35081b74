/*
 * Turns dB values into bar pixels and paints them with GDI. MeterBar_Init sets the range and
 * fallback objects, MeterBar_SetRange may change the range, and MeterBar_Layout derives the scale,
 * zone limits and marker position. The two draw functions do nothing until a layout has succeeded.
 * They repaint the bar and its background at each call, so no earlier state of the window is
 * needed, and count their calls to time the blinking.
 */
#include "plugins/strip/meter_bar.h"

#include <cstring>

#include "plugins/controls/welkor.h"

using namespace winui;

namespace {

constexpr float kNominalStartDb = -12.0f;
constexpr float kClipStartDb = -3.0f;

void fill(HDC dc, HBRUSH brush, int left, int top, int right, int bottom) {
  // The caller has selected the null pen, with which Rectangle paints one row and one column less
  // than its coordinates span. The brush stays selected afterwards.
  SelectObject(dc, brush);
  Rectangle(dc, left, top, right, bottom);
}

void line(HDC dc, int x0, int y, int x1) {
  // LineTo leaves out its end point, so the pixels are x0 to x1 - 1.
  MoveToEx(dc, x0, y, nullptr);
  LineTo(dc, x1, y);
}

// Values far outside the bar would overflow the pixel arithmetic.
int pixels(float db, float pixelsPerDb) {
  const float p = db * pixelsPerDb;
  // Written as a negated comparison so that NaN lands here too and gives an empty bar.
  if (!(p > -1e6f)) return -1000000;
  if (p > 1e6f) return 1000000;
  return static_cast<int>(p);
}

// The display settings' objects when the bar has them (read at each drawing: the options dialog may replace
// them), else the library's.
HBRUSH zoneBrush(const MeterBar* bar, int zone) {
  // Zones 0, 1 and 2 match kBrushAverage, kBrushNominal and kBrushClip; row 0 holds the horizontal
  // stripes.
  return bar->settings ? bar->settings->patterned[0][zone] : bar->zone[zone];
}
HBRUSH reductionBrush(const MeterBar* bar) {
  return bar->settings ? bar->settings->patterned[0][kBrushReduction] : bar->reduction;
}
HPEN peakPen(const MeterBar* bar) { return bar->settings ? bar->settings->pens[kPenMax] : bar->peakPen; }

}  // namespace

void MeterBar_Init(MeterBar* bar, const MeterDisplaySettings* settings, std::uint32_t style) {
  if (!bar) return;
  std::memset(bar, 0, sizeof *bar);
  // Only the pointer is kept, so the settings record has to outlive the bar.
  bar->settings = settings;
  bar->style = style;
  bar->nullPen = GetStockObject(NULL_PEN);
  bar->background = Welkor_GetBrush(0);
  bar->zone[0] = Welkor_GetBrush(8);
  bar->zone[1] = Welkor_GetBrush(3);
  bar->zone[2] = Welkor_GetBrush(2);
  bar->peakPen = Welkor_GetPen(15);
  bar->reduction = Welkor_GetBrush(5);
  bar->bottomDb = settings ? settings->levelMinDb : -80.0f;
  bar->topDb = settings ? settings->levelMaxDb : 6.0f;
}

void MeterBar_SetRange(MeterBar* bar, float bottomDb, float topDb) {
  if (!bar) return;
  bar->bottomDb = bottomDb;
  bar->topDb = topDb;
  bar->laidOut = 0;
  const int x = bar->x, y = bar->y, w = bar->width, h = bar->height;
  bar->width = bar->height = -1;  // forces the layout below
  MeterBar_Layout(bar, x, y, w, h);
}

void MeterBar_Layout(MeterBar* bar, int x, int y, int width, int height) {
  if (!bar) return;
  // The nominal and clip limits are read further down, so a change of them in the settings reaches
  // the bar only through a new layout, for instance by MeterBar_SetRange.
  if (bar->laidOut && bar->x == x && bar->y == y && bar->width == width && bar->height == height) return;
  bar->laidOut = 0;
  bar->x = x, bar->y = y, bar->width = width, bar->height = height;
  // A bar too small to draw stays not laid out. MeterBar_SetRange on a fresh bar ends here too,
  // with its range kept for the first real layout.
  if (height < 20 || width < 3) return;
  const float range = bar->topDb - bar->bottomDb;
  if (!(range > 0.00001f)) return;
  const float p = static_cast<float>(height) * (1.0f / range);
  bar->pixelsPerDb = p;
  const float nominal = bar->settings ? bar->settings->nominalDb : kNominalStartDb;
  const float clip = bar->settings ? bar->settings->clipDb : kClipStartDb;
  // For 195 pixels over -43 to +6 dB, p is 195 / 49 = 3.98, so -12 dB gives z1 = 123 and -3 dB
  // gives z2 = 159, both counted up from the bottom.
  bar->z1 = static_cast<int>((nominal - bar->bottomDb) * p);
  bar->z2 = static_cast<int>((clip - bar->bottomDb) * p);
  bar->bottom = y + height;
  bar->left = x + 1;
  bar->drawWidth = width;
  if ((bar->style & 0x10u) && width - 5 > 30) {
    bar->drawWidth = width - 30;
    bar->left = x + 31;
  }
  bar->markerHalf = bar->drawWidth >> 1;
  bar->markerCentre = bar->left + bar->markerHalf;
  // On a wide bar the triangle is held to 10 pixels a side and sits at the left end instead of the
  // middle.
  if (bar->markerHalf > 10) {
    bar->markerHalf = 10;
    bar->markerCentre = bar->left + 10;
  }
  bar->laidOut = 1;
}

void MeterBar_DrawLevel(MeterBar* bar, HDC dc, float value, float second, float hold) {
  if (!bar || !bar->laidOut || !dc) return;
  ++bar->drawings;
  if (bar->style & 1u) value = second;
  const int b = bar->bottom, l = bar->left, w = bar->drawWidth, h = bar->height;
  int L = pixels(value - bar->bottomDb, bar->pixelsPerDb);
  // Only the bar is capped. H keeps its excess, since H > h is what selects the triangle.
  if (L > h) L = h;
  const int H = pixels(hold - bar->bottomDb, bar->pixelsPerDb);
  SelectObject(dc, bar->nullPen);
  if (L > 0) {
    int z1 = bar->z1, z2 = bar->z2;
    if (L < z1) {
      fill(dc, zoneBrush(bar, 0), l, b, l + w, b - L);
    } else {
      // With z1 = 123 and z2 = 159, a value of -7.5 dB gives L = 141: zone 0 up to 123, then zone
      // 1 up to 141. A limit at or below the bottom is taken as 0 and its zone left out.
      if (z1 > 0) {
        fill(dc, zoneBrush(bar, 0), l, b, l + w, b - z1);
      } else {
        z1 = 0;
      }
      if (L < z2) {
        fill(dc, zoneBrush(bar, 1), l, b - z1 + 1, l + w, b - L);
      } else {
        if (z2 > 0) {
          fill(dc, zoneBrush(bar, 1), l, b - z1 + 1, l + w, b - z2);
        } else {
          z2 = 0;
        }
        fill(dc, zoneBrush(bar, 2), l, b - z2 + 1, l + w, b - L);
      }
    }
  } else {
    L = 0;
  }
  // The extra 1 makes up for the row Rectangle omits, so the background ends right above the bar.
  fill(dc, bar->background, l, b - h, l + w, b - L + 1);
  if (!(bar->style & 2u)) return;
  SelectObject(dc, peakPen(bar));
  if (H > h) {
    if ((bar->drawings & 3u) < 2)
      for (int i = 1; i <= bar->markerHalf; ++i)
        line(dc, bar->markerCentre - i, b - h + i - 1, bar->markerCentre - 1 + i);
  } else if (H > 0) {
    line(dc, l, b - H, l + w - 1);
  }
}

void MeterBar_DrawReduction(MeterBar* bar, HDC dc, float value, float second, float hold) {
  if (!bar || !bar->laidOut || !dc) return;
  ++bar->drawings;
  if (bar->style & 1u) value = second;
  const int t = bar->y, l = bar->left, w = bar->drawWidth, h = bar->height;
  // The value is a positive number of dB measured from the top edge: at 195 / 33 = 5.9 pixels per
  // dB, a reduction of 6 dB gives 35 pixels.
  int L = pixels(value, bar->pixelsPerDb);
  if (L > h) L = h;
  const int H = pixels(hold, bar->pixelsPerDb);
  SelectObject(dc, bar->nullPen);
  if (L > 0) {
    fill(dc, reductionBrush(bar), l, t, l + w, t + L);
  } else {
    L = 0;
  }
  fill(dc, bar->background, l, t + L, l + w, t + h);
  if (!(bar->style & 2u)) return;
  SelectObject(dc, peakPen(bar));
  if (H > h) {
    // The rows widen upwards from the bottom edge, so this triangle points down, while the level
    // bar's points up.
    if ((bar->drawings & 3u) < 2)
      for (int i = 1; i <= bar->markerHalf; ++i)
        line(dc, bar->markerCentre - 1 - i, t + h - 1 - i, bar->markerCentre + i - 1);
  } else if (H > 0) {
    line(dc, l, t + H - 1, l + w - 1);
  }
}
