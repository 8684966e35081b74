/*
 * Fills the callback table with defaults that let a block be mixed with nothing attached: ticks
 * pass, tracks count as audible and voices render nothing; ResetMixHooks puts the whole table back
 * to them.
 */
#include "tracker/engine/mix_hooks.h"

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/smp_mix.h"

namespace sorv {

namespace {

bool DefaultPlayerTick() {
  ++TicksInSpan;
  // Without this advance RenderSpans would find the tick still due on every pass and, through
  // LimitSpan, mix one frame at a time.
  NextTickPosition += SamplesPerTick * TempoFactor;
  return true;
}

constexpr MixHooks Defaults() {
  MixHooks h{};
  h.PlayerTick = DefaultPlayerTick;
  h.TrackAudible = [](int) { return true; };
  h.PolyphonyOn = [] { return false; };
  h.RenderVoice = [](const VoiceSpan&) { return false; };
  h.AdvanceVoiceEnvelopes = [](int, int) {};
  h.RunVoiceFilter = [](const VoiceSpan&, bool) {};
  h.TrackNeedsFloatPass = [](int) { return false; };
  h.ProcessTrackPlugins = [](int, bool, int) {};
  h.ProcessTrackEQ = [](int, int, int) {};
  h.PluginsPerTrack = [](int) { return 0; };
  h.TrackReceives = [](int) { return false; };
  h.RunTrackEffect = [](const TrackEffectSpan&) {};
  h.ClearAllVoices = [] {};
  h.PostMainWindowMessage = [](std::uint32_t) {};
  h.InitResampling = [] {};
  h.MeasureBeat = [] { return BeatMeasurement{}; };
  h.UpdatePluginTempo = [](double) {};
  h.ReWireHostTempo = [](double&) { return false; };
  h.StartSMPPlayer = StartSMPThread;
  h.StopSMPPlayer = StopSMPThread;
  return h;
}

}  // namespace

// Filled at compile time, so the table is usable before any dynamic initialiser runs.
constinit MixHooks MixCallbacks = Defaults();

void ResetMixHooks() {
  MixCallbacks = Defaults();
}

}  // namespace sorv
