#pragma once
// The playing state of every track's voices, the note start, drum hits, the play masks, the routing levels
// and the small services through which the editors stop, detach or change what the voices play.
//
// Threads: the note routines run on the mixing thread inside the mix block (audio lock held). The services
// say which lock they take.
#include <array>
#include <cstdint>
#include <span>

#include "tracker/song/song_model.h"

namespace sorv {

inline constexpr int kVoicesPerTrack = 4;
inline constexpr int kVoiceBlocks = kMaxTracks + kDrumTracks;  // 72

// Voice flags.
inline constexpr std::uint8_t kVoiceCut = 1u << 0;
inline constexpr std::uint8_t kVoiceTrigger = 1u << 1;
inline constexpr std::uint8_t kVoiceQuickRamp = 1u << 2;
inline constexpr std::uint8_t kVoiceKeyOff = 1u << 3;
inline constexpr std::uint8_t kVoiceFadeOut = 1u << 4;
inline constexpr std::uint8_t kVoiceReverse = 1u << 5;
inline constexpr std::uint8_t kVoicePitchModulated = 1u << 7;

// InstrumentFlags bits.
inline constexpr std::uint16_t kVoiceOwnRenderer = 1u << 0;
inline constexpr std::uint16_t kVoiceFilterActive = 1u << 1;

// Gains and ramp steps are 32.32 fixed point held in one 64-bit value: the high half is the signed integer
// part the routines multiply by, the low half the fraction.
using Fixed32_32 = std::int64_t;
inline constexpr std::int32_t FixedInteger(Fixed32_32 v) {
  return static_cast<std::int32_t>(v >> 32);
}
inline constexpr Fixed32_32 FixedFromInteger(std::int32_t v) {
  return static_cast<Fixed32_32>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) << 32);
}

struct TVoice {
  std::uint8_t Instrument;  // 1-255; 0 none (drum hits, preview sample, cleared voices)
  std::uint8_t Sample;      // module mode: pool sample; FT2 mode: sample 0-15 of the instrument
  std::uint8_t Panning;     // 0 left, 128 centre, 255 right
  std::uint8_t PanFlags;    // bit 0 left phase-inverted, bit 1 right phase-inverted
  std::uint8_t SampleEntry;
  std::uint8_t SampleVolume;  // 128 = unity
  std::uint8_t Flags;
  std::uint8_t Note;  // 1-96, 97 note-off; a drum voice holds the tick of its hit
  std::int32_t BaseVolume;
  const void* Data;  // nil = silent, not rendered
  const void* RestartData;
  std::uint32_t StepFraction;
  std::uint16_t StepInteger;  // at most 32
  std::uint16_t VolEnvPos;
  std::uint16_t PanEnvPos;
  std::uint16_t PitchEnvPos;
  std::uint16_t FilterEnvPos;
  std::uint8_t Surround;
  std::uint8_t VolColumnMemory;
  double NoteStep;
  double Step;
  double TargetStep;
  std::int32_t Volume;  // 0-32768
  std::uint16_t FadeSpeed;
  std::uint16_t FadeVolume;
  std::uint32_t Position;
  std::uint32_t PositionFraction;
  Fixed32_32 GainLeft;
  Fixed32_32 GainRight;
  std::uint32_t RampLength;
  Fixed32_32 RampStepLeft;
  Fixed32_32 RampStepRight;
  std::uint8_t RampDownLeft;
  std::uint8_t RampDownRight;
  std::uint8_t RetrigCount;
  std::uint8_t FTRetrigCount;
  std::uint8_t FTRetrigInterval;
  std::uint8_t FTRetrigVolume;
  std::uint8_t VibratoWave;
  std::uint8_t VibratoSpeed;
  std::uint16_t VibratoDepth;
  std::uint16_t VibratoPos;
  std::uint16_t AutoVibratoDepth;
  std::uint16_t AutoVibratoPos;
  std::uint8_t TremoloWave;
  std::uint8_t TremoloSpeed;
  std::uint16_t TremoloDepth;
  std::uint16_t TremoloPos;
  std::uint8_t TremorCount;
  std::uint8_t TremorState;
  std::uint8_t TremorOnMemory;
  std::uint8_t TremorOffMemory;
  std::uint8_t TonePortaMemory;
  std::uint8_t PortaMemory;
  std::uint8_t VolSlideMemory;
  std::uint8_t Preview;
  std::uint16_t NativeParamMemory;
  std::uint8_t NewNoteAction;
  std::uint8_t DuplicateCheck;
  std::uint16_t InstrumentFlags;
  std::uint8_t RenderIndex;  // 255 = the ordinary resampler
  std::uint8_t FilterIndex;
  std::uint32_t FilterRampLength;
  double FilterFreq;
  double FilterReso;
  double FilterFreqStep;
  double FilterResoStep;
  double FilterHistory[4];
  double FilterTargetFreq;
  double FilterTargetReso;
  std::uint16_t FilterAttack;
  std::uint16_t FilterDecay;
};

// Each block starts a cache line of its own: neighbouring tracks are rendered by different mixing threads,
// and a line holding the end of one block and the start of the next would travel between them.
struct alignas(64) TTrackVoices {
  std::uint8_t NextNoteCountdown;  // ticks until the track's next note; 255 = none ahead
  TVoice Voices[kVoicesPerTrack];
};

// The 64 track blocks followed by the 8 drum-track blocks, so that one fill clears every voice.
extern TTrackVoices VoiceBlocks[kVoiceBlocks];
inline constexpr std::span<TTrackVoices, kMaxTracks> TrackVoices{VoiceBlocks, kMaxTracks};
inline constexpr std::span<TTrackVoices, kDrumTracks> DrumVoices{VoiceBlocks + kMaxTracks, kDrumTracks};

// The voice block of track 0-63 or drum track 64-71.
inline TTrackVoices& VoiceBlock(int track) {
  return VoiceBlocks[track];
}

void ClearAllVoices();

// The "Polyphony" switch of the audio options: background voices 1-3 sound only while it is on.
extern bool PolyphonyOn;

// ---- Note start -----------------------------------------------------------------------------------------

extern std::uint8_t CurNote;            // the note being processed
extern std::int8_t DrumPitch;           // the pitch byte of the drum hit being started
extern std::uint8_t LoadingInstrument;  // the instrument a load from the browser is replacing; 0 = none

inline constexpr std::uint8_t kPreviewNote = 255;  // the note byte that plays the preview sample

// The note routines act on voice 0 of MixTrack (mix_block.h); PlayDrumHit on drum track MixTrack (0-7).
void PlayRowNote(const TPatternCell& cell);
void PlayRowNote(const TXMPatternCell& cell);
void PlayTonePortaNote(const TPatternCell& cell);
void PlayTonePortaNote(const TXMPatternCell& cell);
// Starts the hit when the cell holds one that falls on play_tick.
void PlayDrumHit(const TDrumCell& cell, std::uint16_t play_tick);

void PushTrackVoices();
void CopyDrumVoice();
// 0 cut, 1 continue, 2 note off, 3 and above fade.
void ApplyVoiceAction(TVoice& voice, std::uint8_t action);

// Stores a positive step into StepInteger and StepFraction by truncation, the integer part limited to 32.
// A step of exactly 0 leaves both unchanged.
void SetVoiceStep(TVoice& voice, double step);
// |x| as 32.32 fixed point, truncated; 0 and values too small to have an exponent give 0.
Fixed32_32 StepToFixed(double x);

// Playback steps in source frames per output frame: module mode (finetune in 1/128 semitones), FT2 mode, a
// drum hit, and a tempo-synchronised sample (samples per beat).
double ModuleNoteStep(const TSampleHeader& header, int note, int finetune);
double XMNoteStep(const TXMSampleHeader& header, int note, int finetune);
double DrumHitStep(const TSampleHeader& header, int pitch);
double SynchronisedStep(const TSampleHeader& header);

// ---- Preview queue --------------------------------------------------------------------------------------

#pragma pack(push, 1)
struct TPreviewNote {
  std::uint8_t Track;
  std::uint8_t Note;  // 97 note-off, 255 the preview sample
  std::uint8_t Instrument;
  std::uint8_t Volume;  // 0 the sample's default, else volume + 16
  std::uint8_t Zero[2];
};
#pragma pack(pop)
static_assert(sizeof(TPreviewNote) == 6);

inline constexpr int kPreviewQueueLength = 4;
// Newest first. Written by the user-interface and MIDI threads without the audio lock (the MIDI thread holds
// the MIDI lock, which comes after the audio lock), read by the tick on the mixing thread: every access goes
// through the atomic helpers in voices.cpp.
extern TPreviewNote PreviewNotes[kPreviewQueueLength];

void QueuePreviewNote(std::uint8_t track, std::uint8_t instrument, std::uint8_t note, int volume,
                      int off_volume);
bool IsPreviewNotePending(std::uint8_t track);
// The tick's share of the queue: each entry, newest first, plays on voice 0 of its track and is cleared, so
// that the oldest of several notes for one track is the one that stays.
void PlayPreviewNotes();

// ---- Masks, routing and the editors' services -----------------------------------------------------------

extern std::array<bool, kVoiceBlocks> TrackAudible;
extern std::array<std::uint8_t, kVoiceBlocks> RoutingLevel;
extern std::array<bool, kVoiceBlocks> TrackReceives;
extern std::uint8_t MaxRoutingLevel;

// These take the audio lock.
void UpdateInstrumentMask();
void UpdateSampleMask();
void UpdateTrackMask();
void UpdateTrackRouting();
void ApplyTempoChange();
// Silences every track voice of CurInstrument.
void StopInstrumentVoices();
// Takes a sample's data out of the song and returns it for the caller to free; silences its voices.
std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2);
void SetSampleLoop(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::uint32_t loop_start,
                   std::uint32_t loop_end);

// What the voices reach in units that sit beside them. Every method does nothing by default; the units
// install their implementation at start-up (nullptr puts the default back).
class VoiceNeighbours {
 public:
  virtual ~VoiceNeighbours() = default;
  // An instrument that plays a plug-in slot or a MIDI output takes the note instead of a voice.
  virtual void PlayPluginNote(TTrackVoices& /*voices*/, std::uint8_t /*note*/, std::uint8_t /*instrument*/,
                              int /*volume*/, int /*panning*/) {}
  // The track equalisers' filter states to zero.
  virtual void ClearEQStates() {}
  // Pauses every plug-in slot that outputs to a track that may not sound and resumes the others.
  virtual void PauseTrackPlugins(std::span<const bool, kVoiceBlocks> /*audible*/) {}
  // The pattern window's track headers (on the main window when the pattern window is docked).
  virtual void RedrawTrackHeaders() {}
};
VoiceNeighbours& VoiceNeighbourServices();
void InstallVoiceNeighbours(VoiceNeighbours* neighbours);

}  // namespace sorv
