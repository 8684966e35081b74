#include "tracker/shell/main_window/settings_view.h"

#include "tracker/shell/settings/program_settings.h"

namespace sorv {

const std::array<std::uint32_t, 32>& SchemeColors() { return ColorScheme; }
void SetDisplaySwitch(int index, bool on) {
  if (index >= 0 && index < kDisplaySwitchCount) DisplaySwitches[index] = on;
}
void SetOptionSwitch(int index, bool on) {
  if (index >= 0 && index < kOptionSwitchCount) OptionSwitches[index] = on;
}
int PatternFontRow() { return FontRow; }
bool PatternIsDocked() { return PatternDocked != 0; }
void SetPatternDocked(bool docked) { PatternDocked = docked; }

}  // namespace sorv
