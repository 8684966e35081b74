#include "tracker/app/track_effects_hooks.h"

#include <QAction>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include "tracker/app/sequences.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/engine/effect_commands.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

QPointer<TFXForm> effects;
QPointer<TAutoForm> automation;
constexpr int kAutomationTopFlag = 5;
constexpr int kTrackEffectsTopFlag = 7;

void Bring(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

// The engine's calls to the windows; the mixer strip goes on to the views installed before.
class WindowViews : public TrackEffectViews {
 public:
  explicit WindowViews(TrackEffectViews& before) : before_(before) {}
  void ShowTrackEffectsWindow(int track) override {
    if (!effects) return;
    TrackEffectShownTrack = track;
    Bring(effects);
    effects->FormActivate();
  }
  void DrawMixerStrip(int track) override { before_.DrawMixerStrip(track); }
  void ShowTrackEffect(int track) override {
    if (effects && effects->isVisible()) effects->ShowTrackEffect(track);
    before_.ShowTrackEffect(track);
  }
  void RefreshAutomationWindow() override {
    if (automation && automation->isVisible()) automation->RefreshAll();
    before_.RefreshAutomationWindow();
  }

 private:
  TrackEffectViews& before_;
};

// The song model's calls: the reset of every track's effect parameters and the engine's 0x401 posts.
class WindowServices : public EditorServices {
 public:
  explicit WindowServices(EditorServices& before) : before_(before) {}
  void ResetAllParameters() override {
    if (effects)
      effects->ResetAllParameters();
    else
      before_.ResetAllParameters();
  }
  void UpdateSampleList() override { before_.UpdateSampleList(); }
  void cdpatttChange() override { before_.cdpatttChange(); }
  void PostTrackEffectsMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    if (effects)
      PostMessage(effects->Messages(), m, w, l);
    else
      before_.PostTrackEffectsMessage(m, w, l);
  }
  void PostMixerMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    before_.PostMixerMessage(m, w, l);
  }

 private:
  EditorServices& before_;
};

void ShowAutomation(int target) {
  if (!automation) return;
  automation->RefreshAll();
  automation->SelectTarget(target);
  Bring(automation);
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
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    effects = CreateForm<TFXForm>(&window);
    automation = CreateForm<TAutoForm>(&window);
    effects->ApplyStayOnTop(TopWindows[kTrackEffectsTopFlag] != 0);
    automation->ApplyStayOnTop(TopWindows[kAutomationTopFlag] != 0);
    effects->Links.ShowAutomation = ShowAutomation;
    automation->Links.AskEnvelopeFile = [](bool save) {
      const QString folder = QString::fromStdString(EnvelopeFolder);
      const QString filter = QStringLiteral("Envelope (*.vqe)");
      const QString file =
          save ? QFileDialog::getSaveFileName(automation, QStringLiteral("Save an envelope"),
                                              folder + QStringLiteral("/Untitled.vqe"), filter)
               : QFileDialog::getOpenFileName(automation, QStringLiteral("Load an envelope"), folder, filter);
      if (!file.isEmpty()) EnvelopeFolder = QFileInfo(file).absolutePath().toStdString();
      return file.toStdString();
    };
    static WindowViews views(TrackEffectWindows());
    InstallTrackEffectViews(&views);
    static WindowServices services(Editors());
    InstallEditorServices(&services);

    const auto item = [&window](const char* name) {
      return qobject_cast<QAction*>(window.Item(QString::fromLatin1(name)));
    };
    for (const char* name : {"mfx", "pwfx"}) {
      if (QAction* a = item(name)) {
        a->setEnabled(!FT2Mode);
        QObject::connect(a, &QAction::triggered, effects, [] {
          if (FT2Mode || !effects) return;
          if (effects->isVisible()) {
            effects->hide();
          } else {
            Bring(effects);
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
    // The parameters the engine changed and the play line follow at the display rate.
    auto* refresh = new QTimer(effects);
    QObject::connect(refresh, &QTimer::timeout, effects, [] {
      if (FT2Mode) return;
      if (effects && effects->isVisible() && TrackEffectParamsChanged != 0)
        effects->ShowParameters(TrackEffectParamsChanged);
      if (automation && automation->isVisible()) automation->UpdatePlayLine();
    });
    refresh->start(20);
  };
}

}  // namespace sorv
