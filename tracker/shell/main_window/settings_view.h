#pragma once
// The program settings the main window reads and writes, reached through functions so that the window's
// sources need not see the settings header beside the drawing headers.
#include <array>
#include <cstdint>

namespace sorv {

const std::array<std::uint32_t, 32>& SchemeColors();
// The settings' own readers.
bool DisplaySwitchOn(int index);
void SetDisplaySwitch(int index, bool on);
bool OptionSwitchOn(int index);
void SetOptionSwitch(int index, bool on);
int PatternFontRow();
bool PatternIsDocked();
void SetPatternDocked(bool docked);

}  // namespace sorv
