#include "tracker/app/service_hooks.h"

#include "tracker/app/program_support.h"
#include "tracker/app/sequences.h"
#include "tracker/services/options/options_links.h"
#include "tracker/shell/export_dialogs/sample_dialogs.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/main_window/service_links.h"

namespace sorv {
namespace {
// Kept to the end of the process: the windows ask it until they are gone with the main window.
ServiceForms service_forms;
}  // namespace

void InstallServiceHooks(TVQ2Form& window) {
  InstallFileCommands(window);
  InstallSampleFunctionDialogs();
  Hooks().SaveModule = [] {
    if (FileCommands* commands = InstalledFileCommands()) commands->Save();
  };
  Hooks().CreateSecondaryForms = [&window] {
    service_forms = CreateServiceForms(window, StartupSwitches.OggExport);
    CreateOptionsForms(window, [] {
      if (service_forms.chat != nullptr) service_forms.chat->ApplyColours();
    });
  };
  Hooks().DisconnectChat = [] {
    if (service_forms.chat != nullptr) service_forms.chat->Connection().Disconnect();
  };
}

}  // namespace sorv
