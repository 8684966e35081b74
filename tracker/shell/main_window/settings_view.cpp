/*
 * Passes the main window's reads and writes straight to the settings' global variables, keeping no
 * copy, so a setter shows in the next read. Both bounds functions work on entry 0 of the window
 * layout.
 */
#include "tracker/shell/main_window/settings_view.h"

#include "tracker/shell/settings/program_settings.h"

namespace sorv {

const std::array<std::uint32_t, 32>& SchemeColors() {
  return ColorScheme;
}
// An index below 0 or from kDisplaySwitchCount on is ignored.
void SetDisplaySwitch(int index, bool on) {
  if (index >= 0 && index < kDisplaySwitchCount) DisplaySwitches[index] = on;
}
void SetOptionSwitch(int index, bool on) {
  if (index >= 0 && index < kOptionSwitchCount) OptionSwitches[index] = on;
}
int PatternFontRow() {
  return FontRow;
}
bool PatternIsDocked() {
  return PatternDocked != 0;
}
void SetPatternDocked(bool docked) {
  PatternDocked = docked;
}
std::array<int, 4> MainBounds() {
  const TWindowBounds& b = WindowLayout.Bounds[0];
  return {b.Left, b.Top, b.Width, b.Height};
}
void RecordMainBounds(int left, int top, int width, int height) {
  TWindowBounds& b = WindowLayout.Bounds[0];
  // The values are narrowed to 16 bits, so positions outside -32768 to 32767 would not survive.
  b.Left = static_cast<std::int16_t>(left);
  b.Top = static_cast<std::int16_t>(top);
  b.Width = static_cast<std::int16_t>(width);
  if (height >= 0) b.Height = static_cast<std::int16_t>(height);
}
bool MainWasMaximized() {
  return MainMaximized != 0;
}
void SetMainMaximized(bool maximized) {
  MainMaximized = maximized ? 1 : 0;
}

}  // namespace sorv
