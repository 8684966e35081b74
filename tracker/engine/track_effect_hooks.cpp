#include "tracker/engine/track_effect_hooks.h"

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/track_effects.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/voice_filter.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

void RunTrackEffectHook(const TrackEffectSpan& span) {
  RunTrackEffectRoutine(span.Track, span.Effect, span.RingPosition, span.Frames, span.TargetSpan);
}

void ProcessTrackEQHook(int track, int pair, int frames) {
  if (track < 0 || track >= kTrackSlots) return;
  ProcessTrackEQ(track, EQStates[track][0], EQStates[track][1], pair, frames, TrackEQ[track]);
}

}  // namespace

void InstallTrackEffectHooks() {
  MixCallbacks.RunTrackEffect = RunTrackEffectHook;
  MixCallbacks.RunVoiceFilter = RunVoiceFilter;
  MixCallbacks.ProcessTrackEQ = ProcessTrackEQHook;
  MixCallbacks.TrackNeedsFloatPass = TrackNeedsFloatPass;
}

}  // namespace sorv
