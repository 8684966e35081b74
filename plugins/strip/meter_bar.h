// The strip's vertical meter bar, drawn with plain GDI calls into any device context: a level bar grows up
// from its bottom edge in three colour zones, a reduction bar down from its top edge; both show a peak hold
// line and, for a hold beyond the range, a triangle that blinks on two drawings of four.
#pragma once

#include <cstdint>

#include "platform/winui/winui.h"
#include "plugins/strip/meter_display_settings.h"

struct MeterBar {
  int laidOut;
  std::uint32_t style;  // bit 0 draw the second value, bit 1 peak hold, bit 4 a 30-pixel strip at the left
  int x, y, width, height;
  float bottomDb, topDb;
  float pixelsPerDb;
  const MeterDisplaySettings* settings;
  winui::HGDIOBJ nullPen;
  winui::HBRUSH background, zone[3], reduction;
  winui::HPEN peakPen;
  int z1, z2;
  int bottom, left, drawWidth;
  int markerHalf, markerCentre;
  std::uint32_t drawings;
};

void MeterBar_Init(MeterBar* bar, const MeterDisplaySettings* settings, std::uint32_t style);
void MeterBar_SetRange(MeterBar* bar, float bottomDb, float topDb);
void MeterBar_Layout(MeterBar* bar, int x, int y, int width, int height);
void MeterBar_DrawLevel(MeterBar* bar, winui::HDC dc, float value, float second, float hold);
void MeterBar_DrawReduction(MeterBar* bar, winui::HDC dc, float value, float second, float hold);
