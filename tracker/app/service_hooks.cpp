#include "tracker/app/service_hooks.h"

#include <QAction>

#include "tracker/app/browser_link.h"
#include "tracker/app/program_support.h"
#include "tracker/app/instrument_editor_hooks.h"
#include "tracker/app/drums_editor_hooks.h"
#include "tracker/app/mixer_hooks.h"
#include "tracker/app/sample_editor_hooks.h"
#include "tracker/app/track_effects_hooks.h"
#include "tracker/app/online_hooks.h"
#include "tracker/app/page_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/properties/params_form.h"
#include "tracker/editors/wave_export/build_form.h"
#include "tracker/services/cleanup/cleanup_form.h"
#include "tracker/services/options/options_links.h"
#include "tracker/shell/export_dialogs/sample_dialogs.h"
#include "tracker/shell/file_commands/file_commands.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/service_links.h"
#include "tracker/shell/recorder/record_form.h"

namespace sorv {
namespace {
// Kept to the end of the process: the windows ask it until they are gone with the main window.
ServiceForms service_forms;
// The recorder lives with the main window, its owner; the Recorder item shows it.
void CreateRecorder(TVQ2Form& window) {
  auto* recorder = CreateForm<TRecordForm>(&window);
  recorder->OnRefreshSampleEditor = [] {
    if (Hooks().RefreshSampleEditor) Hooks().RefreshSampleEditor();
  };
  recorder->OnEndShiftSelection = [] {
    if (Hooks().EndShiftSelection) Hooks().EndShiftSelection();
  };
  if (auto* item = qobject_cast<QAction*>(window.Item(QStringLiteral("mrecord")))) {
    QObject::connect(item, &QAction::triggered, recorder, [recorder] {
      recorder->show();
      recorder->raise();
      recorder->activateWindow();
    });
  }
}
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
  InstallOnlineHooks(window);
  InstallInstrumentPage(window);
  InstallPluginPage(window);
  Hooks().SaveModule = [] {
    if (FileCommands* commands = InstalledFileCommands()) commands->Save();
  };
  Hooks().CreateSecondaryForms = [&window] {
    service_forms = CreateServiceForms(window, StartupSwitches.OggExport);
    // The clean-up command shows its dialog modally (mcleanupClick).
    TCleanupForm* cleanup = CreateForm<TCleanupForm>(&window);
    if (auto* item = qobject_cast<QAction*>(window.Item(QStringLiteral("mcleanup")))) {
      item->setEnabled(true);
      QObject::connect(item, &QAction::triggered, cleanup, [cleanup] { cleanup->ShowModal(); });
    }
    CreateBrowser(window);
    CreateOptionsForms(window, [] {
      if (service_forms.chat != nullptr) service_forms.chat->ApplyColours();
    });
    CreateRecorder(window);
  };
  InstallSampleEditorHooks(window);
  InstallInstrumentEditorHooks(window);
  InstallDrumsEditorHooks(window);
  InstallMixerHooks(window);
  InstallTrackEffectsHooks(window);
  Hooks().DisconnectChat = [] {
    if (service_forms.chat != nullptr) service_forms.chat->Connection().Disconnect();
  };
}

}  // namespace sorv
