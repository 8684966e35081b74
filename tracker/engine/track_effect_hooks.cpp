/*
 * Adapts the mixer's callbacks, the player's per-tick calls and the module readers' requests to
 * the free functions of the effect engine. InstallTrackEffectHooks fills the mix callback table,
 * while the two host classes forward to functions in sorv, adding the play position or a table
 * lookup where the caller supplies none. No state is kept here: it lies in the engine's tables,
 * and an index received from a caller is range-checked before this code uses it on one of them.
 */
#include "tracker/engine/track_effect_hooks.h"

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/engine/voices.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

void RunTrackEffectHook(const TrackEffectSpan& span) {
  RunTrackEffectRoutine(span.Track, span.Effect, span.RingPosition, span.Frames, span.TargetSpan);
}

void ProcessTrackEQHook(int track, int pair, int frames) {
  // A track outside the slots is dropped before it can index EQStates and TrackEQ.
  if (track < 0 || track >= kTrackSlots) return;
  ProcessTrackEQ(track, EQStates[track][0], EQStates[track][1], pair, frames, TrackEQ[track]);
}

// Runs one callback of the table entry and changes no track setting, so storing the new effect
// index stays with the caller. An entry without the callback is passed over.
void Notify(int effect, int track, bool select) {
  if (effect < 0 || effect >= kTrackEffectSlots) return;
  const TTrackEffectNotify routine = select ? TrackEffects[effect].OnSelect : TrackEffects[effect].OnDeselect;
  if (routine != nullptr) routine(track);
}

}  // namespace

void InstallTrackEffectHooks() {
  MixCallbacks.RunTrackEffect = RunTrackEffectHook;
  MixCallbacks.RunVoiceFilter = RunVoiceFilter;
  MixCallbacks.ProcessTrackEQ = ProcessTrackEQHook;
  MixCallbacks.TrackNeedsFloatPass = TrackNeedsFloatPass;
}

void TrackEffectPlayerNeighbours::AutomateTrackEffects() {
  sorv::AutomateTrackEffects(PlayPattern, PlayRow, PlayTick);
}

void TrackEffectPlayerNeighbours::UpdateVoiceFilters() {
  AutomateVoiceFilters(PlayPattern, PlayRow, PlayTick);
}

void TrackEffectPlayerNeighbours::ModulateTrackEffect(int track) {
  // The sorv:: prefix is required: inside the class the plain name finds this member, which would
  // call itself without end.
  sorv::ModulateTrackEffect(track);
}

void TrackEffectPlayerNeighbours::FilterEnvelopeTick(int track, int voice) {
  sorv::FilterEnvelopeTick(track, voice);
}

void TrackEffectPlayerNeighbours::VoiceFilterTick(int track, int voice, std::uint8_t filter_index) {
  sorv::VoiceFilterTick(track, voice, filter_index);
}

bool TrackEffectPlayerNeighbours::FindTrackEffect(std::uint16_t id, std::uint8_t& index,
                                                  std::uint32_t& flags) {
  // The outputs are written only on success. Id 0 succeeds with index 0, since a negative result
  // is the failure value.
  const int found = sorv::FindTrackEffect(id);
  if (found < 0) return false;
  index = static_cast<std::uint8_t>(found);
  flags = TrackEffects[found].Flags;
  return true;
}

void TrackEffectPlayerNeighbours::TrackEffectDeselected(std::uint8_t effect, int track) {
  Notify(effect, track, false);
}

void TrackEffectPlayerNeighbours::TrackEffectSelected(std::uint8_t effect, int track) {
  Notify(effect, track, true);
}

void TrackEffectPlayerNeighbours::UpdateTrackEffect(int track, std::uint32_t changed) {
  sorv::UpdateTrackEffect(track, changed);
}

void TrackEffectPlayerNeighbours::ClearTrackEffectModulation() {
  sorv::ClearTrackEffectModulation();
}

std::uint32_t EngineTrackEffectHost::EffectId(int index) {
  // An index outside the table reads as 0, which is also the id of the "No effect" entry.
  return index >= 0 && index < kTrackEffectSlots ? static_cast<std::uint32_t>(TrackEffects[index].Id) : 0;
}

std::uint32_t EngineTrackEffectHost::EffectFlags(int index) {
  return index >= 0 && index < kTrackEffectSlots ? TrackEffects[index].Flags : 0;
}

void EngineTrackEffectHost::SelectEffect(int index, int track) {
  Notify(index, track, true);
}

void EngineTrackEffectHost::RecallTrackEffectParams(int track) {
  sorv::RecallTrackEffectParams(track);
}

void EngineTrackEffectHost::UpdateTrackEffect(int track, std::uint32_t changed) {
  sorv::UpdateTrackEffect(track, changed);
}

void EngineTrackEffectHost::UpdateTrackRouting() {
  sorv::UpdateTrackRouting();
}

}  // namespace sorv
