#pragma once
// Connects the track effects, the voice filter and the equaliser to the mix block: RunTrackEffect,
// RunVoiceFilter, ProcessTrackEQ and TrackNeedsFloatPass, installed into MixCallbacks.
namespace sorv {

// Called at start-up (and by tests and offline tools) before any output opens, after InitTrackEffects and
// InitVoiceFilters have filled the routine tables.
void InstallTrackEffectHooks();

}  // namespace sorv
