/*
 * Gives the service windows the installed shell, or default_shell while there is none. The pointer
 * is not owned, so a shell must outlive its installation; installing nullptr restores the default.
 */
#include "tracker/services/windows/service_shell.h"

#include "tracker/shell/settings/program_settings.h"

namespace sorv {
namespace {
ServiceShell default_shell;
ServiceShell* installed = nullptr;
}  // namespace

ServiceShell& Services() {
  return installed != nullptr ? *installed : default_shell;
}
void InstallServiceShell(ServiceShell* shell) {
  installed = shell;
}

bool FadingEffect() {
  return DisplaySwitches[4] != 0;
}

}  // namespace sorv
