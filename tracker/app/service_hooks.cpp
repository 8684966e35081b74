#include "tracker/app/service_hooks.h"

#include <QAction>

#include "tracker/app/program_support.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/properties/params_form.h"
#include "tracker/editors/wave_export/build_form.h"
#include "tracker/shell/export_dialogs/sample_dialogs.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/service_links.h"

namespace sorv {
namespace {
// Kept to the end of the process: the windows ask it until they are gone with the main window.
ServiceForms service_forms;
}  // namespace

void InstallServiceHooks(TVQ2Form& window) {
  InstallFileCommands(window).ShowBuildDialog = [&window] {
    TBuildForm& form = BuildForm(&window);
    form.EndShiftSelection = Hooks().EndShiftSelection;
    if (Hooks().ShowHelpTopic) form.ShowHelp = Hooks().ShowHelpTopic;
    return RunBuildDialog();
  };
  if (QAction* item = window.findChild<QAction*>(QStringLiteral("mparams"))) {
    item->setEnabled(true);
    QObject::connect(item, &QAction::triggered, &window, [&window] {
      ParamsForm(&window).EndShiftSelection = Hooks().EndShiftSelection;
      ShowParamsDialog();
    });
  }
  window.OpenModuleMessage = [&window] {
    ParamsForm(&window).EndShiftSelection = Hooks().EndShiftSelection;
    ShowParamsOnMessage();
  };
  InstallSampleFunctionDialogs();
  Hooks().SaveModule = [] {
    if (FileCommands* commands = InstalledFileCommands()) commands->Save();
  };
  Hooks().CreateSecondaryForms = [&window] {
    service_forms = CreateServiceForms(window, StartupSwitches.OggExport);
  };
  Hooks().DisconnectChat = [] {
    if (service_forms.chat != nullptr) service_forms.chat->Connection().Disconnect();
  };
}

}  // namespace sorv
