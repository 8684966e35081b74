/*
 * Fills MixCallbacks with adapters that turn the mix block's track and voice numbers into voices,
 * check them and pass the work on to the voice code.
 */
#include "tracker/engine/voice_hooks.h"

#include "tracker/engine/mix_hooks.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/voice_render.h"
#include "tracker/engine/voices.h"

namespace sorv {

namespace {

// Returns true only when RenderVoice was called. A voice whose fade has run out is dropped here,
// before its gains are set up for the new tick.
bool RenderVoiceHook(const VoiceSpan& span) {
  if (span.Track >= kVoiceBlocks || span.Voice >= kVoicesPerTrack || span.Frames <= 0) return false;
  TVoice& voice = VoiceBlock(span.Track).Voices[span.Voice];
  if (voice.Data == nullptr || EndFadedOutVoice(voice)) return false;
  // Song tracks need an instrument or a preview to sound; the blocks from kMaxTracks on play
  // without either.
  if (span.Track < kMaxTracks && voice.Instrument == 0 && voice.Preview == 0) return false;
  RenderVoice(voice, span.Track, span.Voice, span.Target, span.Direct, span.SecondThread, span.TrackSpan,
              span.TargetSpan, static_cast<std::uint32_t>(span.Frames));
  return true;
}

void AdvanceEnvelopesHook(int track, int voice) {
  if (track < 0 || track >= kMaxTracks || voice < 0 || voice >= kVoicesPerTrack) return;
  AdvanceVoiceEnvelopes(VoiceBlock(track).Voices[voice]);
}

}  // namespace

void InstallVoiceHooks() {
  MixCallbacks.RenderVoice = RenderVoiceHook;
  MixCallbacks.AdvanceVoiceEnvelopes = AdvanceEnvelopesHook;
  MixCallbacks.PolyphonyOn = [] { return PolyphonyOn; };
  MixCallbacks.TrackAudible = [](int track) {
    // The range test comes first, so an invalid track reads as inaudible instead of indexing
    // outside the array.
    return track >= 0 && track < kVoiceBlocks && TrackAudible[track];
  };
  MixCallbacks.TrackReceives = [](int track) {
    return track >= 0 && track < kVoiceBlocks && TrackReceives[track];
  };
  MixCallbacks.ClearAllVoices = ClearAllVoices;
  MixCallbacks.InitResampling = InitResampling;
}

}  // namespace sorv
