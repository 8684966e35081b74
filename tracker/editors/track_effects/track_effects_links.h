#pragma once
// What the engine and the song model ask of the track effects window and the automation editor: the engine's
// track effect views (the effects' OnEdit, an effect changed elsewhere, the automation editor's refresh) and
// the song model's reset of every track's parameters and its 0x401 posts from the audio threads. Each goes
// on to what was installed before for the parts the windows do not own (the mixer strip).
#include <QPointer>

#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/editors/track_effects/automation_form.h"
#include "tracker/editors/track_effects/track_effects_form.h"
#include "tracker/engine/track_effects.h"
#include "tracker/song/file_work.h"
#include "tracker/song/song_services.h"

namespace sorv {

struct TrackEffectWindowPair {
  QPointer<TFXForm> Effects;
  QPointer<TAutoForm> Automation;
};

class TrackEffectWindowViews : public TrackEffectViews {
 public:
  TrackEffectWindowViews(const TrackEffectWindowPair& windows, TrackEffectViews& before)
      : windows_(windows), before_(before) {}
  void ShowTrackEffectsWindow(int track) override;
  void DrawMixerStrip(int track) override { before_.DrawMixerStrip(track); }
  void ShowTrackEffect(int track) override;
  void RefreshAutomationWindow() override;

 private:
  const TrackEffectWindowPair& windows_;
  TrackEffectViews& before_;
};

class TrackEffectWindowServices : public EditorServices {
 public:
  TrackEffectWindowServices(const TrackEffectWindowPair& windows, EditorServices& before)
      : windows_(windows), before_(before) {}
  void ResetAllParameters() override;
  void UpdateSampleList() override { before_.UpdateSampleList(); }
  void cdpatttChange() override { before_.cdpatttChange(); }
  // Posted from the audio threads: the window takes it on the user-interface thread.
  void PostTrackEffectsMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override;
  void PostMixerMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) override {
    before_.PostMixerMessage(m, w, l);
  }

 private:
  const TrackEffectWindowPair& windows_;
  EditorServices& before_;
};

// The envelope files' side of the automation editor: a saved automation envelope records the editor's view
// (line count and value range), a loaded one is drawn and its target shows bold. The rest goes to the views
// installed before.
class AutomationFileViews : public SongFileViews {
 public:
  AutomationFileViews(const TrackEffectWindowPair& windows, SongFileViews& before)
      : windows_(windows), before_(before) {}
  void ClampCursorRow() override { before_.ClampCursorRow(); }
  void inbrtChange() override { before_.inbrtChange(); }
  void snbrtChange() override { before_.snbrtChange(); }
  void xsnbrtChange() override { before_.xsnbrtChange(); }
  void ShowEnvelopeSettings(int mode) override { before_.ShowEnvelopeSettings(mode); }
  void DrawEnvelope(int a, int b, int c) override;
  AutomationViewRange AutomationView() override;
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view preset) override {
    return before_.InputText(caption, prompt, preset);
  }
  std::optional<DelayAnswer> AskDelay(std::string_view caption) override { return before_.AskDelay(caption); }

 private:
  const TrackEffectWindowPair& windows_;
  SongFileViews& before_;
};

// The automation editor's effect combo chooses through the mixer's effect popup (Tag 256 + target, then its
// trkfxClick), and the mixer's choice refreshes the editor's combo and tree.
void LinkAutomationToMixer(TAutoForm& automation, TMixerForm& mixer);

// Shows, raises and activates a window.
void BringWindow(QWidget* w);

}  // namespace sorv
