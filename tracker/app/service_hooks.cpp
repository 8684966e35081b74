#include "tracker/app/service_hooks.h"

#include "tracker/app/program_support.h"
#include "tracker/app/sequences.h"
#include "tracker/shell/main_window/service_links.h"

namespace sorv {
namespace {
// Kept to the end of the process: the windows ask it until they are gone with the main window.
ServiceForms service_forms;
}  // namespace

void InstallServiceHooks(TVQ2Form& window) {
  Hooks().CreateSecondaryForms = [&window] {
    service_forms = CreateServiceForms(window, StartupSwitches.OggExport);
  };
  Hooks().DisconnectChat = [] {
    if (service_forms.chat != nullptr) service_forms.chat->Connection().Disconnect();
  };
}

}  // namespace sorv
