// The colours, brush pattern and dB values the strip's meter bars are drawn with: one record per process,
// read from the settings store at the first acquisition and written back at the last release. Besides what
// the strip draws it carries the values of the phase-correlation and oscilloscope displays the options
// dialog can edit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/winui/winui.h"

constexpr int kMeterDisplayValueCount = 33;

struct MeterDisplaySettings {
  // The 33 stored values, in their stored order.
  winui::COLORREF averageBorder, averageBrush, nominalBorder, nominalBrush, clipBorder, clipBrush;
  winui::COLORREF reductionBorder, reductionBrush, maxColour, averageMaxColour, electron, persistence;
  winui::COLORREF correlationPlus, correlationMinus;
  std::int32_t brushType;  // 0 solid, 1 to 6 the patterns
  float nominalDb, clipDb, levelMinDb, levelMaxDb, correlationMinDb, correlationMaxDb;
  float peakRelease, levelRelease;  // dB/s
  std::int32_t framesPerSecond;
  float reductionMinDb, zeroOffsetDb, syncDelay, attack, phaseRelease, electronDelay, persistenceDelay;
  float rangeRelease, diapason;

  // Drawing objects made from the values.
  winui::HPEN pens[8];  // values 0, 2, 4, 6, 8, 9, 10, 11
  // Patterned brushes of values 1, 3, 5, 7: [0] horizontal stripes (for vertical bars), [1] vertical.
  winui::HBRUSH patterned[2][4];
  winui::HBITMAP patterns[2][4];
  winui::HBRUSH solid[4];  // values 10, 11, 12, 13
};
static_assert(offsetof(MeterDisplaySettings, diapason) == 4 * (kMeterDisplayValueCount - 1));

// The pen index of a value (0, 2, 4, 6, 8, 9, 10, 11), -1 for others.
enum MeterPen { kPenAverage, kPenNominal, kPenClip, kPenReduction, kPenMax, kPenAverageMax, kPenElectron,
                kPenPersistence };
enum MeterBrush { kBrushAverage, kBrushNominal, kBrushClip, kBrushReduction };

// The settings store key of a client ("Tesmond_Audio\QELM\Meter\<client>").
constexpr const char* kMeterDisplayKeyBase = "Tesmond_Audio\\QELM\\Meter\\";
constexpr const char* kMeterDisplayClient = "Corvan Dell";

// The stored name of value i (0 to 32), or null.
const char* MeterDisplaySettings_ValueName(int index);
const MeterDisplaySettings& MeterDisplaySettings_Defaults();
std::uint32_t* MeterDisplaySettings_Value(MeterDisplaySettings* settings, int index);

void MeterDisplaySettings_Acquire(const char* clientName);
void MeterDisplaySettings_Release();
// The process-wide record; null while no acquisition holds it.
MeterDisplaySettings* MeterDisplaySettings_Get();
// The full key the values are stored under (empty before the first acquisition).
const char* MeterDisplaySettings_Key();

winui::HBRUSH MeterDisplaySettings_MakeBrush(winui::HBRUSH old, winui::HBITMAP* pattern, int type,
                                            winui::COLORREF colour, int orientation);
void MeterDisplaySettings_MakeObjects(MeterDisplaySettings* settings);
void MeterDisplaySettings_FreeObjects(MeterDisplaySettings* settings);
// The 16 custom colours of the colour chooser.
winui::COLORREF* MeterDisplaySettings_CustomColours();
