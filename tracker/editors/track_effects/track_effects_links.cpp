/*
 * Passes requests from the engine, the song model and the envelope files to the track effects
 * window and the automation editor. Each call looks the window up again through the shared pair of
 * QPointers, so a destroyed window reads as null. ShowTrackEffectsWindow then does nothing, while
 * the other calls go to the object installed before.
 */
#include "tracker/editors/track_effects/track_effects_links.h"

#include <QMenu>
#include <algorithm>

#include "platform/forms/posted_messages.h"
#include "tracker/song/song_model.h"

namespace sorv {

void BringWindow(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

void TrackEffectWindowViews::ShowTrackEffectsWindow(int track) {
  TFXForm* effects = windows_.Effects;
  if (effects == nullptr) return;
  // Stored before the window is shown and activated, so that whatever runs from there on already
  // finds the new track.
  TrackEffectShownTrack = track;
  BringWindow(effects);
  effects->FormActivate();
}

void TrackEffectWindowViews::ShowTrackEffect(int track) {
  TFXForm* effects = windows_.Effects;
  // A hidden window is left alone; the earlier views are told in either case.
  if (effects != nullptr && effects->isVisible()) effects->ShowTrackEffect(track);
  before_.ShowTrackEffect(track);
}

void TrackEffectWindowViews::RefreshAutomationWindow() {
  TAutoForm* automation = windows_.Automation;
  if (automation != nullptr && automation->isVisible()) automation->RefreshAll();
  before_.RefreshAutomationWindow();
}

void TrackEffectWindowServices::ResetAllParameters() {
  if (TFXForm* effects = windows_.Effects)
    effects->ResetAllParameters();
  else
    before_.ResetAllParameters();
}

void TrackEffectWindowServices::PostTrackEffectsMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
  if (TFXForm* effects = windows_.Effects)
    PostMessage(effects->Messages(), m, w, l);
  else
    before_.PostTrackEffectsMessage(m, w, l);
}

void AutomationFileViews::DrawEnvelope(int a, int b, int c) {
  TAutoForm* automation = windows_.Automation;
  if (automation == nullptr) return before_.DrawEnvelope(a, b, c);
  automation->SetValueRange();
  automation->RebuildTargetTree();
  automation->RebuildPluginNodes();
  automation->DrawEnvelope(a != 0);
}

AutomationViewRange AutomationFileViews::AutomationView() {
  TAutoForm* automation = windows_.Automation;
  if (automation == nullptr) return before_.AutomationView();
  const AutomationRange range =
      AutomationValueRange(automation->AutoPattern, automation->AutoTarget, automation->AutoParam);
  const int lines = PatternRows[static_cast<std::size_t>(automation->AutoPattern % kPatternSlots)];
  // A pattern length of 0 is reported as 1 line, and the upper bound keeps the count within 16
  // bits.
  return {static_cast<std::uint16_t>(std::clamp(lines, 1, 65535)), static_cast<std::uint16_t>(range.Min),
          static_cast<std::uint16_t>(range.Max)};
}

void LinkAutomationToMixer(TAutoForm& automation, TMixerForm& mixer) {
  // The Tag must be set before trkfxClick runs: target 3 gives 259. The QPointers let either form
  // be destroyed before the other.
  automation.Links.ChooseAutomatedEffect = [m = QPointer<TMixerForm>(&mixer)](int target, int effect) {
    if (m == nullptr) return;
    m->fxpopup->setProperty("Tag", 256 + target);
    m->trkfxClick(effect);
  };
  mixer.Links.AutomatedEffectChosen = [a = QPointer<TAutoForm>(&automation)] {
    if (a == nullptr) return;
    a->ShowTrackEffect();
    a->RebuildTargetTree();
  };
}

}  // namespace sorv
