#pragma once
// What the mix block calls in the player, the voices, the track effects, the plug-in host, the equaliser and
// the shell. One table of plain function pointers, each with a harmless default, so that the mixer runs (and
// is tested) before those units exist. A unit installs its functions at start-up by assigning the entries of
// MixCallbacks; ResetMixHooks puts every default back. The entries are read on the mixing thread inside
// AudioLock, so they are changed only under that lock or before any output opens.
#include <cstdint>
#include <span>

namespace sorv {

// One voice or one track bus over the current render span. Spans hold 2 x Frames int32 values (interleaved
// left, right); TargetSpan is empty when the output target has no bus.
struct VoiceSpan {
  std::uint16_t Track = 0;  // 0-63 tracks, 64-71 drum tracks
  std::uint16_t Voice = 0;  // 0-3
  std::uint8_t Target = 0;  // 0 the master (or the track's send buffer), n track n
  bool Direct = false;      // also add into the target span in the same pass
  bool SecondThread = false;
  std::span<std::int32_t> TrackSpan;
  std::span<std::int32_t> TargetSpan;
  std::int32_t Frames = 0;
};

struct TrackEffectSpan {
  std::uint16_t Track = 0;
  std::uint8_t Effect = 0;        // index into the track effect table, not 0
  std::int32_t RingPosition = 0;  // frame in the track's ring where the span starts
  std::int32_t Frames = 0;
  std::span<std::int32_t> TrackSpan;
  std::span<std::int32_t> TargetSpan;  // never empty when the routine is called
};

struct BeatMeasurement {
  double Samples = 0.0;        // length of one beat at MixRate; 0 = unknown
  bool InsidePattern = false;  // the beat does not run past the end of the current pattern
};

struct MixHooks {
  // One tick step of the player. Returns false when an offline render has passed its last order position:
  // the block then goes straight to its output stage. The default only lets time pass (TicksInSpan + 1,
  // NextTickPosition + SamplesPerTick x TempoFactor).
  bool (*PlayerTick)();
  // Whether track or drum track t may sound (TrackAudible). Default: every track.
  bool (*TrackAudible)(int track);
  // The "Polyphony" option: voices 1 to 3 of a track are mixed only while it is on. Default: off.
  bool (*PolyphonyOn)();
  // Renders the voice over the span when it has something to play (sample data and, on a track, an
  // instrument or the preview flag) and returns true; it marks the spans it filled in TrackBufferFilled.
  // Returns false, touching nothing, when the voice is silent. Default: silent.
  bool (*RenderVoice)(const VoiceSpan& span);
  // The envelope and fade-out advance after a rendered voice of a track.
  void (*AdvanceVoiceEnvelopes)(int track, int voice);
  // The voice filter of voice 0's instrument over the track span (adding into the target span when Direct);
  // it decides itself whether the filter is on and still sounding.
  void (*RunVoiceFilter)(const VoiceSpan& span, bool voice_rendered);
  // True when the bus (72 = master) needs the float pass: an active plug-in, a non-flat equaliser or a
  // display that wants its float data. Default: never.
  bool (*TrackNeedsFloatPass)(int track);
  void (*ProcessTrackPlugins)(int track, bool direct, int pair);
  void (*ProcessTrackEQ)(int track, int pair, int frames);
  // PluginsPerTrack[t]. Default: 0.
  int (*PluginsPerTrack)(int track);
  // TrackReceives[t]: other tracks are routed into this one. Default: none.
  bool (*TrackReceives)(int track);
  // The track effect routine of span.Effect: reads the track span, writes or adds into the target span.
  // It does nothing when the table has no routine for the effect.
  void (*RunTrackEffect)(const TrackEffectSpan& span);
  // Silences every voice of all 72 voice blocks.
  void (*ClearAllVoices)();
  // Posts a private message to the main window (0x403 closes the sound output).
  void (*PostMainWindowMessage)(std::uint32_t message);
  // Part of InitMixer: the interpolation tables.
  void (*InitResampling)();
  // UpdateHostTempo: the length of the beat that starts at the current row.
  BeatMeasurement (*MeasureBeat)();
  // Hands every active plug-in the new host tempo.
  void (*UpdatePluginTempo)(double host_tempo);
  // True while the ReWire link runs and its host is the tempo master; `tempo` gets the host's tempo.
  bool (*ReWireHostTempo)(double& tempo);
  // The second mixing thread of the new engine.
  void (*StartSMPPlayer)();
  void (*StopSMPPlayer)();
};

extern MixHooks MixCallbacks;
void ResetMixHooks();

inline constexpr std::uint32_t kMessageStopSound = 0x403;

}  // namespace sorv
