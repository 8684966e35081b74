/*
 * Adds the track effects window and the automation editor to the program's start-up.
 * InstallTrackEffectsHooks wraps the CreateSecondaryForms hook, so nothing is made until start-up
 * runs that hook; it has to be called before then, and after the mixer's hooks, whose form it
 * links to. The hook then makes both forms, connects them with each other, the mixer, the envelope
 * files and the menu items, and installs the adapters through which the rest of the program
 * reaches them. The accessors return null until the forms exist.
 */
#include "tracker/app/track_effects_hooks.h"

#include <QAction>
#include <QFileDialog>
#include <QPointer>

#include "tracker/app/mixer_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/editors/track_effects/track_effects_links.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// The two names below are references into this one pair, so the adapters built on it work with the
// same forms as the code here. A QPointer turns null when its form is destroyed.
TrackEffectWindowPair windows;
QPointer<TFXForm>& effects = windows.Effects;
QPointer<TAutoForm>& automation = windows.Automation;
constexpr int kAutomationTopFlag = 5;
constexpr int kTrackEffectsTopFlag = 7;

void ShowAutomation(int target) {
  if (!automation) return;
  automation->RefreshAll();
  automation->SelectTarget(target);
  BringWindow(automation);
}

}  // namespace

TFXForm* TrackEffectsWindow() {
  return effects.data();
}

TAutoForm* AutomationWindow() {
  return automation.data();
}

void InstallTrackEffectsHooks(TVQ2Form& window) {
  ProgramHooks& hooks = Hooks();
  // Keeps the hook installed so far and runs it first. The window is captured by reference and
  // must outlive the hook.
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    effects = CreateForm<TFXForm>(&window);
    automation = CreateForm<TAutoForm>(&window);
    effects->ApplyStayOnTop(TopWindows[kTrackEffectsTopFlag] != 0);
    automation->ApplyStayOnTop(TopWindows[kAutomationTopFlag] != 0);
    effects->Links.ShowAutomation = ShowAutomation;
    // The mixer's secondary forms are made before these.
    if (TMixerForm* mixer = MixerWindow()) LinkAutomationToMixer(*automation, *mixer);
    automation->Links.AskEnvelopeFile = [](bool save) {
      const QString folder = QString::fromStdString(EnvelopeFolder);
      const QString filter = QStringLiteral("Envelope (*.vqe)");
      const QString file =
          save ? QFileDialog::getSaveFileName(automation, QStringLiteral("Save an envelope"),
                                              folder + QStringLiteral("/Untitled.vqe"), filter)
               : QFileDialog::getOpenFileName(automation, QStringLiteral("Load an envelope"), folder, filter);
      // Cancelling gives an empty name, which is returned while the remembered folder stays as it
      // was.
      if (!file.isEmpty()) EnvelopeFolder = QFileInfo(file).absolutePath().toStdString();
      return file.toStdString();
    };
    // These adapters are static because only their addresses are installed, and those must stay
    // valid after the hook returns.
    static TrackEffectWindowViews views(windows, TrackEffectWindows());
    InstallTrackEffectViews(&views);
    static TrackEffectWindowServices services(windows, Editors());
    InstallEditorServices(&services);
    static AutomationFileViews file_views(windows, FileViews());
    SetFileViews(&file_views);

    const auto item = [&window](const char* name) {
      return qobject_cast<QAction*>(window.Item(QString::fromLatin1(name)));
    };
    for (const char* name : {"mfx", "pwfx"}) {
      if (QAction* a = item(name)) {
        a->setEnabled(!FT2Mode);
        // With the form as context, Qt drops the connection when the form is destroyed. FT2Mode is
        // tested again on each click, since it may have changed after the item was enabled.
        QObject::connect(a, &QAction::triggered, effects, [] {
          if (FT2Mode || !effects) return;
          if (effects->isVisible()) {
            effects->hide();
          } else {
            BringWindow(effects);
            effects->FormActivate();
          }
        });
      }
    }
    for (const char* name : {"mauto", "pwauto"}) {
      if (QAction* a = item(name)) {
        a->setEnabled(!FT2Mode);
        QObject::connect(a, &QAction::triggered, automation, [] {
          if (FT2Mode || !automation) return;
          if (automation->isVisible())
            automation->hide();
          else
            ShowAutomation(automation->GetTarget() < 0 ? 0 : automation->GetTarget());
        });
      }
    }
  };
}

}  // namespace sorv
