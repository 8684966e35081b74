// The "Measure Display Options" dialog: edits a working copy of the meter display settings and makes it the
// process record on "OK". It does not block: the call returns at once and `done` hears 1 (OK) or 0.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/winui/winui.h"

constexpr std::uint32_t kMeterOptionZero = 0x01, kMeterOptionSyncDelay = 0x02, kMeterOptionReduction = 0x04,
                        kMeterOptionPhase = 0x08, kMeterOptionAttack = 0x10, kMeterOptionOscilloscope = 0x20,
                        kMeterOptionDiapason = 0x80;

// 1 when the dialog opened; 0 when one is already open (it is brought to the front) or it cannot be made.
int MeterOptions_Open(winui::HWND owner, std::uint32_t options, int x, int y,
                      std::function<void(int result)> done = {});
// The open dialog, or null.
winui::HWND MeterOptions_Window();
// Field windows by their label, for the tests: "From", "To", "Max", "Min", "Peak", "Level", "N :", "At",
// "Atck.", "Reduc. Min", "Hz", "unity/s", "Sec.", "Range", "Elec.", "Pers."; null when not shown.
winui::HWND MeterOptions_Field(const char* label);
// Closes the open dialog as its Close would (the last release of the display settings does this).
void MeterOptions_CloseOpen();
