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
// The main window's last normal bounds (left, top, width, height) and whether it was last maximised; a
// negative height leaves the recorded one.
std::array<int, 4> MainBounds();
void RecordMainBounds(int left, int top, int width, int height);
bool MainWasMaximized();
void SetMainMaximized(bool maximized);

}  // namespace sorv
