#pragma once
// Connects the voices to the mix block: RenderVoice, the envelope advance, the polyphony switch, the track
// masks and routing, the voice reset and the resampling set-up, installed into MixCallbacks.
namespace sorv {

// Called at start-up (and by tests) before any output opens.
void InstallVoiceHooks();

}  // namespace sorv
