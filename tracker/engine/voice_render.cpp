/*
 * Renders one voice into its track's span and ages its envelopes. When TicksInSpan is not 0,
 * RenderVoice first computes target gains and sets up a gain ramp; spans within the tick just
 * carry that ramp on. It then picks a resampling routine by sample format, speed and thread, and
 * silences whatever part of a fresh buffer the routine left. AdvanceVoiceEnvelopes moves fade and
 * envelope positions, whose values the next gain set-up reads. A null Data pointer marks a voice
 * that has ended.
 */
#include "tracker/engine/voice_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/resampling.h"
#include "tracker/song/envelope_tables.h"

namespace sorv {

bool VolumeRampingOn = true;

namespace {

constexpr std::uint32_t kTriggerRampFrames = 8;
constexpr std::uint32_t kQuickRampFrames = 8;
constexpr std::uint32_t kCutRampFrames = 64;
constexpr int kPreviewHeaderModule = kPreviewSample;
constexpr int kPreviewHeaderFT2 = 2048;

// Envelope positions can run past the table (a last point beyond tick 399); the table's last tick holds the
// last point's value.
int EnvelopeTick(std::uint16_t pos) {
  return std::min<int>(pos, kEnvelopeTableTicks - 1);
}

bool EnvelopeOn(int instrument, int which) {
  return (InstrumentEnvelopes[instrument][which].Flags & kEnvelopeOn) != 0;
}

std::int32_t VolumeEnvelopeAt(int instrument, std::uint16_t pos) {
  return EnvelopeTables[instrument].Volume[EnvelopeTick(pos)];
}

std::int32_t PanningEnvelopeAt(int instrument, std::uint16_t pos) {
  return EnvelopeTables[instrument].Panning[EnvelopeTick(pos)];
}

// The depth grows by full / sweep each tick: depth 4 and sweep 16 give 1024 / 16 = 64, so it is
// full after 16 ticks. Key-off stops the growth but keeps the depth reached.
void AutoVibrato(TVoice& voice) {
  const TInstrument& ins = Instruments[voice.Instrument];
  const int depth = ins.VibratoDepth;
  if (depth == 0) return;
  const int full = depth * 256;
  if (ins.VibratoSweep == 0) {
    voice.AutoVibratoDepth = static_cast<std::uint16_t>(full);
  } else if ((voice.Flags & kVoiceKeyOff) == 0) {
    const int grown = voice.AutoVibratoDepth + full / ins.VibratoSweep;
    voice.AutoVibratoDepth = static_cast<std::uint16_t>(std::min(grown, full));
  }
  const double phase = 2.0 * std::numbers::pi * (voice.AutoVibratoPos & 0xFF) / 256.0;
  // At full strength the pitch swings by depth / 64 of a semitone either way, as 256 / 196608 of
  // an octave is 1 / 64 of a semitone.
  SetVoiceStep(voice, voice.Step * std::exp2(voice.AutoVibratoDepth * std::cos(phase) / 196608.0));
  // Only the low byte is the phase, with 256 steps to a cycle, so a rate of 8 takes 32 ticks. The
  // high byte is kept as it is.
  voice.AutoVibratoPos = static_cast<std::uint16_t>((voice.AutoVibratoPos & 0xFF00) |
                                                    ((voice.AutoVibratoPos + ins.VibratoRate) & 0xFF));
}

// 0..254 with 127 as centre.
int PanPosition(const TVoice& voice) {
  int p = voice.Panning;
  if (voice.Instrument != 0 && EnvelopeOn(voice.Instrument, kPanningEnvelope)) {
    const int e = PanningEnvelopeAt(voice.Instrument, voice.PanEnvPos);
    // The swing is scaled by the distance to the nearer edge, and 32 is the envelope's neutral
    // value. From panning 128, an envelope value of 0 gives 128 - 128 = 0, and 64 gives 256, which
    // is then limited to 255.
    const auto swing = static_cast<std::int16_t>((e - 32) * std::min(p, 256 - p));
    p += swing >> 5;
    if (p < 0 || p > 255) p = 255;
  }
  return std::max(p - 1, 0);
}

// Multiplies in 64 bits and shifts the scales out afterwards. Master and track volumes of 32768
// cancel the shift by 30, and a fade of 32768 cancels the shift by 15. With v at 1000, pan at 127
// and full fade, each side gets 500.
void TargetGains(const TVoice& voice, int track, std::int64_t& left, std::int64_t& right) {
  std::int64_t v = voice.Volume;
  if (!FT2Mode) v = (v * voice.SampleVolume) >> 7;
  v = (v * Tracks[kMasterTrack].Volume * Tracks[track].Volume) >> 30;
  const std::int64_t pan = PanPosition(voice);
  const std::int64_t fade = voice.FadeVolume;
  if (voice.Instrument != 0 && EnvelopeOn(voice.Instrument, kVolumeEnvelope)) {
    // This branch shifts by 14 bits more than the one without an envelope, so a table value of
    // 16384 means full level.
    const std::int64_t env = VolumeEnvelopeAt(voice.Instrument, voice.VolEnvPos);
    left = ((v * (254 - pan) * env / 254) * fade) >> 29;
    right = ((v * pan * env / 254) * fade) >> 29;
  } else {
    left = ((v * (254 - pan) / 254) * fade) >> 15;
    right = ((v * pan / 254) * fade) >> 15;
  }
  // The two low bits of PanFlags turn the polarity of the left and right side around.
  if (voice.PanFlags & 1) left = -left;
  if (voice.PanFlags & 2) right = -right;
}

// The direction goes into a flag of its own, so code that reads the step must look at both; a step
// of 0 counts as upward.
void SetRampStep(double step, Fixed32_32& magnitude, std::uint8_t& down) {
  magnitude = StepToFixed(step);
  down = step < 0 ? 1 : 0;
}

// Starts from the gain the voice has now, so the level does not jump: from 100 to 500 over 8
// frames is a step of 50. n must not be 0.
void RampTo(TVoice& voice, std::int32_t left, std::int32_t right, std::uint32_t n) {
  SetRampStep((static_cast<double>(left) - FixedInteger(voice.GainLeft)) / n, voice.RampStepLeft,
              voice.RampDownLeft);
  SetRampStep((static_cast<double>(right) - FixedInteger(voice.GainRight)) / n, voice.RampStepRight,
              voice.RampDownRight);
  voice.RampLength = n;
}

void FadeToZero(TVoice& voice, std::uint32_t n) {
  SetRampStep(-static_cast<double>(FixedInteger(voice.GainLeft)) / n, voice.RampStepLeft, voice.RampDownLeft);
  SetRampStep(-static_cast<double>(FixedInteger(voice.GainRight)) / n, voice.RampStepRight,
              voice.RampDownRight);
  voice.RampLength = n;
  voice.Flags &= ~kVoiceQuickRamp;
}

// Chooses how the gains travel during this tick. RampStepLeft and RampStepRight arrive holding the
// target gains, not steps, so they must be read before RampTo or FadeToZero overwrites them.
void SetUpRamp(TVoice& voice, int track, int voice_index) {
  const auto left = static_cast<std::int32_t>(FixedInteger(voice.RampStepLeft));
  const auto right = static_cast<std::int32_t>(FixedInteger(voice.RampStepRight));
  const bool next_note = VoiceBlock(track).NextNoteCountdown == 1;
  const bool cut = (voice.Flags & kVoiceCut) != 0;
  std::uint32_t n = kQuickRampFrames;
  if ((voice.Flags & kVoiceQuickRamp) == 0) {
    // The normal ramp lasts the whole tick, for example 882 frames at 882 samples per tick and a
    // factor of 1. The minimum of 1 keeps the step divisions defined.
    n = static_cast<std::uint32_t>(std::max(1l, std::lrint(SamplesPerTick * TempoFactor)));
  }

  if (voice.Flags & kVoiceTrigger) {
    // Trigger is used up here, so the opening ramp happens once per note.
    voice.Flags &= ~kVoiceTrigger;
    if (!cut && next_note) {
      // The note lasts only this tick: full level at once, gone by the next note.
      voice.GainLeft = FixedFromInteger(left);
      voice.GainRight = FixedFromInteger(right);
      FadeToZero(voice, n);
    } else if (!cut) {
      // A new note rises from silence whatever gain was left in the voice, and a few frames are
      // enough to avoid a click.
      voice.GainLeft = 0;
      voice.GainRight = 0;
      RampTo(voice, left, right, kTriggerRampFrames);
      voice.Flags &= ~kVoiceQuickRamp;
    } else {
      FadeToZero(voice, kCutRampFrames);
    }
    return;
  }
  // The voice has to be silent when the next note takes over, so its last tick becomes a fade.
  // With polyphony on, this applies to voice 3 alone.
  if ((!PolyphonyOn || voice_index == 3) && next_note) {
    FadeToZero(voice, n);
  } else if (cut) {
    FadeToZero(voice, kCutRampFrames);
  } else if (!VolumeRampingOn) {
    voice.GainLeft = FixedFromInteger(left);
    voice.GainRight = FixedFromInteger(right);
    voice.RampLength = 0;
  } else {
    RampTo(voice, left, right, n);
    // A level that stays put needs no ramp, and a length of 0 also tells RenderVoice that none is
    // pending.
    if (voice.RampStepLeft == 0 && voice.RampStepRight == 0) voice.RampLength = 0;
  }
}

// The fade-out ran out during a tick: the voice sounds on to the end of that tick and is gone from the next
// one on, however the output blocks split the tick.
bool FadedOut(const TVoice& voice) {
  constexpr std::uint8_t kFadedOut = kVoiceCut | kVoiceFadeOut;
  return (voice.Flags & kFadedOut) == kFadedOut && voice.FadeVolume == 0;
}

// Frames are stereo pairs, so both the offset and the count are doubled.
void ClearFrames(std::span<std::int32_t> span, std::size_t first_frame, std::size_t frames) {
  std::fill_n(span.begin() + static_cast<std::ptrdiff_t>(first_frame * 2), frames * 2, 0);
}

}  // namespace

// Collects format, length and loop of the voice's sample and makes the loop usable. It returns
// false, with bounds untouched, when there is no header. Previews have a header slot of their own,
// module mode looks the sample up in the pool, and FT2 mode finds it by instrument and the low
// four bits of the sample number.
bool VoiceSampleBounds(const TVoice& voice, TVoiceSampleBounds& bounds) {
  std::uint8_t bytes;
  std::uint8_t channels;
  std::uint8_t flags = 0;
  if (voice.Preview == 1 || !FT2Mode) {
    const int entry =
        voice.Preview == 1 ? (FT2Mode ? kPreviewHeaderFT2 : kPreviewHeaderModule) : voice.Sample;
    const TSampleHeader* h = PoolHeaderAt(static_cast<std::size_t>(entry));
    if (h == nullptr) return false;
    bytes = h->BytesPerSample;
    channels = h->Channels;
    flags = h->Flags;
    bounds.FrameCount = h->Frames;
    bounds.LoopType = h->LoopType;
    bounds.LoopStart = h->LoopStart;
    bounds.LoopEnd = h->LoopEnd;
  } else {
    if (voice.Instrument < 1 || voice.Instrument > kXMInstrumentSlots) return false;
    const TXMSampleHeader* h = XMHeaderAt(
        static_cast<std::size_t>((voice.Instrument - 1) * kXMSamplesPerInstrument + (voice.Sample & 15)));
    if (h == nullptr) return false;
    bytes = h->BytesPerSample;
    channels = h->Channels;
    bounds.FrameCount = h->Frames;
    bounds.LoopType = h->LoopType;
    bounds.LoopStart = h->LoopStart;
    bounds.LoopEnd = h->LoopEnd;
  }
  // Only 1 or 2 of each exist; anything else must not select a routine outside the table.
  bounds.Format = (bytes == 2 ? 2 : 0) + (channels == 2 ? 1 : 0);
  bounds.NoInterpolation = !FT2Mode && (flags & kSampleNoInterpolation) != 0;
  // Positions are signed 32.32 values while a routine runs.
  bounds.FrameCount = std::min<std::uint32_t>(bounds.FrameCount, 0x7FFFFF00u);
  // A loop that starts beyond the sample or has no length is dropped, and the voice plays the
  // sample once from 0 to its end.
  if (bounds.LoopType != kLoopNone &&
      (bounds.LoopStart >= bounds.FrameCount || bounds.LoopStart == bounds.LoopEnd)) {
    bounds.LoopType = kLoopNone;
  }
  if (bounds.LoopType == kLoopNone) {
    bounds.LoopStart = 0;
    bounds.LoopEnd = bounds.FrameCount;
  } else {
    // The end is limited first because the start is limited against it. In 1000 frames a loop from
    // 200 to 5000 becomes 200 to 1000, while one from 600 to 400 collapses to 400 and is dropped
    // below.
    bounds.LoopEnd = std::min(bounds.LoopEnd, bounds.FrameCount);
    bounds.LoopStart = std::min(bounds.LoopStart, bounds.LoopEnd);
    // A start after the end leaves a loop of no length, which would never move the position back.
    if (bounds.LoopStart == bounds.LoopEnd) {
      bounds.LoopType = kLoopNone;
      bounds.LoopStart = 0;
      bounds.LoopEnd = bounds.FrameCount;
    }
  }
  return true;
}

void RenderVoice(TVoice& voice, int track, int voice_index, std::uint8_t output_target, bool direct,
                 bool second_thread, std::span<std::int32_t> track_span, std::span<std::int32_t> target_span,
                 std::uint32_t frames) {
  // Spans shorter than promised are rendered as far as they reach; a target without a bus gets nothing.
  frames = std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(track_span.size() / 2));
  const bool target_span_ok = target_span.size() >= std::size_t{frames} * 2;
  if (!target_span_ok) direct = false;

  TVoiceSampleBounds bounds{};
  const bool has_header = voice.Data != nullptr && VoiceSampleBounds(voice, bounds);

  if (TicksInSpan != 0) {
    if (voice.Instrument != 0) AutoVibrato(voice);
    std::int64_t left;
    std::int64_t right;
    TargetGains(voice, track, left, right);
    // The ramp step fields carry the target gains over to SetUpRamp, which replaces them with real
    // steps wherever it starts a ramp.
    voice.RampStepLeft = FixedFromInteger(static_cast<std::int32_t>(left));
    voice.RampStepRight = FixedFromInteger(static_cast<std::int32_t>(right));
    SetUpRamp(voice, track, voice_index);
  }

  const bool track_target = output_target != 0 && output_target < TrackBufferFilled.size() && target_span_ok;
  // A track bus is cleared by its first user in the block, since what it holds until then is
  // stale. This must happen before the routine adds to it.
  if (track_target && !TrackBufferFilled[output_target]) ClearFrames(target_span, 0, frames);

  TResampleRoutine routine = nullptr;
  if (has_header && !((voice.InstrumentFlags & kVoiceOwnRenderer) && voice.RenderIndex != 255)) {
    // Voices with a render routine of their own have none in this program and stay silent.
    int index = bounds.Format;
    // Only steps above 1.0 take the fast variant: 1.5 does, while exactly 1.0 stays with the basic
    // routine.
    if (voice.StepInteger > 1 || (voice.StepInteger == 1 && voice.StepFraction != 0))
      index += kRoutineFastStep;
    if (second_thread) index += kRoutineSecondThread;
    routine = bounds.NoInterpolation ? PlainResampleRoutines[index] : ResampleRoutines[index];
  }

  // Read before the flag is set below, because both the routine and the clearing afterwards need
  // to know whether the track buffer already held sound.
  const bool was_filled = TrackBufferFilled[track];
  std::uint32_t unrendered = frames;
  if (routine != nullptr) {
    // The voice filter writes the target itself when it runs.
    const bool add_target =
        direct && !(voice.Instrument != 0 && (voice.InstrumentFlags & kVoiceFilterActive) != 0);
    TResampleSpan span{track_span.data(),
                       add_target ? target_span.data() : nullptr,
                       frames,
                       bounds.LoopStart,
                       bounds.LoopEnd,
                       bounds.LoopType,
                       bounds.FrameCount,
                       !was_filled,
                       add_target};
    unrendered = routine(voice, span);
  }
  if (track_target) TrackBufferFilled[output_target] = true;
  TrackBufferFilled[track] = true;
  // The first voice in a buffer must leave all of it defined. If 112 of 512 frames stay
  // unrendered, frames 400 to 511 are zeroed; without a routine the whole span is. Later voices
  // leave the rest alone, as it holds other voices' sound.
  if (!was_filled && unrendered > 0) ClearFrames(track_span, frames - unrendered, unrendered);

  // A cut voice ends once its ramp is finished. One that faded out is left for EndFadedOutVoice,
  // so that it lasts to the end of its tick.
  if ((voice.Flags & kVoiceCut) && voice.RampLength == 0 && !FadedOut(voice)) voice.Data = nullptr;
}

// Has to be called before RenderVoice on a span. While TicksInSpan is 0 the voice plays on, so
// splitting a tick into more blocks does not shorten it.
bool EndFadedOutVoice(TVoice& voice) {
  if (TicksInSpan == 0 || !FadedOut(voice)) return false;
  voice.Data = nullptr;
  return true;
}

void AdvanceVoiceEnvelopes(TVoice& voice) {
  const int ins = voice.Instrument;
  if (TicksInSpan == 0 || ins == 0) return;
  // Only a result below 0 ends the voice: a fade of 300 at speed 512 is cut at once, while 512 at
  // speed 512 reaches 0 now and is cut on the next tick.
  if ((voice.Flags & kVoiceFadeOut) && voice.FadeSpeed != 0) {
    const int faded = voice.FadeVolume - voice.FadeSpeed;
    if (faded < 0) {
      // The voice ends with this tick (EndFadedOutVoice drops it when the next one starts).
      voice.FadeVolume = 0;
      voice.Flags |= kVoiceCut;
    } else {
      voice.FadeVolume = static_cast<std::uint16_t>(faded);
    }
  }
  const bool key_off = (voice.Flags & kVoiceKeyOff) != 0;
  const TEnvelopeTable& table = EnvelopeTables[ins];

  // The steps that both envelopes share: leave the sustain point on key-off, jump back at the loop end.
  auto sustain_and_loop = [key_off](std::uint16_t& pos, std::uint8_t flags, const TEnvelopePositions& at) {
    const bool sustain = (flags & kEnvelopeSustain) != 0;
    // On key-off this step and the caller's own advance add up, so a voice held at 10 moves to 12
    // if the end is far enough away.
    if (pos == at.Sustain && sustain && key_off && pos != at.End) ++pos;
    if (!(sustain && key_off) && pos == at.LoopEnd && (flags & kEnvelopeLoop)) pos = at.LoopStart;
    // True means the position is held at the sustain point and the caller must not advance it.
    return sustain && pos == at.Sustain;
  };

  const std::uint8_t pan_flags = InstrumentEnvelopes[ins][kPanningEnvelope].Flags;
  if (pan_flags & kEnvelopeOn) {
    const TEnvelopePositions& at = table.PanningPositions;
    std::uint16_t pos = voice.PanEnvPos;
    if (!sustain_and_loop(pos, pan_flags, at) && pos < at.End) ++pos;
    voice.PanEnvPos = pos;
  }

  const std::uint8_t vol_flags = InstrumentEnvelopes[ins][kVolumeEnvelope].Flags;
  if (vol_flags & kEnvelopeOn) {
    const TEnvelopePositions& at = table.VolumePositions;
    std::uint16_t pos = voice.VolEnvPos;
    const bool looping_at_end = (vol_flags & kEnvelopeLoop) && pos == at.LoopEnd && !key_off;
    // A silent end value finishes the voice, but only once both gains have come down to 0, so the
    // last ramp is not cut short. An envelope looping at its end is exempt, since it can become
    // audible again.
    if (pos >= at.End && !looping_at_end && VolumeEnvelopeAt(ins, pos) == 0 &&
        FixedInteger(voice.GainLeft) == 0 && FixedInteger(voice.GainRight) == 0) {
      voice.Data = nullptr;
    }
    if (sustain_and_loop(pos, vol_flags, at)) {
      // A sustain point on the last position cannot be stepped past, so key-off starts the
      // fade-out instead.
      if (pos >= at.End && key_off) voice.Flags |= kVoiceFadeOut;
    } else if (pos < at.End) {
      ++pos;
    } else if (!FT2Mode) {
      // In module mode the end of the volume envelope starts the fade-out even without a key-off.
      // The fade was handled above, so it first counts down on the next tick.
      voice.Flags |= kVoiceFadeOut;
    }
    voice.VolEnvPos = pos;
  }
}

}  // namespace sorv
