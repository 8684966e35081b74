/*
 * Creates the mixer with the secondary forms and connects it to the hint window, the track effects
 * window, the key dispatcher and the wheel. Both hooks set here wrap the earlier ones:
 * CreateSecondaryForms runs its predecessor first, while FormWheel asks its predecessor only when
 * neither the mixer nor a plug-in window took the turn. The free functions reach the mixer through
 * one shared pointer and do nothing while it is null, so the engine side may call them at any
 * time.
 */
#include "tracker/app/mixer_hooks.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

#include "tracker/app/message_loop.h"
#include "tracker/app/sequences.h"
#include "tracker/app/track_effects_hooks.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/editors/mixer/plugin_window.h"
#include "tracker/engine/track_effects.h"
#include "tracker/services/windows/hint_window.h"
#include "tracker/shell/controls/sor_controls.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Cleared by Qt when the mixer is destroyed; the checks throughout rely on that.
QPointer<TMixerForm> mixer_form;
constexpr int kMixerWindow = 6;

}  // namespace

TMixerForm* MixerWindow() { return mixer_form.data(); }

std::unique_ptr<PluginWindow> MakePluginWindow() {
  // The new window gets the mixer's parent, not the mixer itself, so hiding the mixer does not
  // hide it. Before the mixer exists it has no parent.
  auto* w = CreateForm<TVSTWindow>(mixer_form ? mixer_form->parentWidget() : nullptr);
  w->SetStayOnTop(TopWindows[9] != 0);
  return std::unique_ptr<PluginWindow>(w);
}

void RedrawMixerTrack(int track) {
  if (mixer_form) mixer_form->RedrawTrack(track);
}

void RefreshMixerPlugins() {
  if (mixer_form) mixer_form->vsttrackcChange();
}

void InstallMixerHooks(TVQ2Form& window) {
  ProgramHooks& hooks = Hooks();
  hooks.CreateSecondaryForms = [&window, before = hooks.CreateSecondaryForms] {
    if (before) before();
    mixer_form = CreateForm<TMixerForm>(&window);
    mixer_form->ApplyToolbarStyle(!ThemedLook && DisplaySwitchOn(5));
    mixer_form->ApplyStayOnTop(TopWindows[kMixerWindow] != 0);
    TVSTWindow::WebHost = NetworkSettings.WebHost;
    mixer_form->Links.EditTrackEffect = [](int track) {
      // The track holds only an index into TrackEffects; an entry without an edit handler is
      // passed over.
      const TTrackEffect& fx = TrackEffects[Tracks[track].EffectIndex];
      if (fx.OnEdit) fx.OnEdit(track);
    };
    // `at` lives in the closure between calls, hence `mutable`: after a call at (200, 80), one
    // with a null point shows its text at (200, 80) again.
    mixer_form->Links.ShowHint = [at = QPoint()](QPoint global, const QString& text, int anchor, int seconds,
                                                 bool update) mutable {
      if (HintForm == nullptr) return;
      if (!global.isNull()) at = global;  // a null point: in place
      HintForm->ShowAt(at.x(), at.y(), text, static_cast<std::uint8_t>(anchor), seconds, update);
    };
    mixer_form->Links.HideHint = [] {
      if (HintForm != nullptr) HintForm->HideHint();
    };
    // The track effects window switches the effect under the audio lock and rebuilds the mix buffers.
    mixer_form->Links.SetTrackEffectOn = [](int track, bool on) {
      // Without the effects window the flag alone is set.
      if (TFXForm* fx = TrackEffectsWindow())
        fx->SetTrackEffectOn(track, on);
      else
        TrackEffectOn[track] = on;
    };
    LinkPatternSwitchesToMixer();
    if (auto* item = qobject_cast<QAction*>(window.Item(QStringLiteral("mmixer")))) {
      item->setEnabled(true);
      // With the mixer as context the connection ends when it does, so the lambda needs no null
      // check.
      QObject::connect(item, &QAction::triggered, mixer_form, [] {
        if (mixer_form->isVisible()) {
          mixer_form->hide();
        } else {
          mixer_form->show();
          mixer_form->raise();
          mixer_form->activateWindow();
        }
      });
    }
    // Keys reach the mixer while one of its strips is selected.
    // The dispatcher adds 0x80 for extended keys; the windows take the cursor block and the keypad alike.
    WindowKeyHandlers()["MixerForm"] = [](std::uint8_t scan) {
      return mixer_form && mixer_form->KeyDown(scan & 0x7F);
    };
    // And a plug-in window's generic view while one of its parameters is selected.
    WindowKeyHandlers()["VSTWindow"] = [](std::uint8_t scan) {
      // The cast gives null when the active window is of another kind, and the key is then
      // reported as not taken.
      auto* w = dynamic_cast<TVSTWindow*>(QApplication::activeWindow());
      return w != nullptr && w->KeyDown(scan & 0x7F);
    };
  };
  // `form` is a WheelForm value passed as int. The mixer takes each turn meant for it. A plug-in
  // window may refuse; if the earlier hook refuses as well, the false result makes the loop filter
  // pass the wheel to the window itself.
  hooks.FormWheel = [before = hooks.FormWheel](int form, int delta, bool middle) {
    if (form == static_cast<int>(WheelForm::Mixer) && mixer_form) {
      mixer_form->WheelChange(delta);
      return true;
    }
    if (form == static_cast<int>(WheelForm::PluginWindow))
      if (auto* w = dynamic_cast<TVSTWindow*>(QApplication::activeWindow()); w && w->WheelChange(delta))
        return true;
    return before && before(form, delta, middle);
  };
}

}  // namespace sorv
