/*
 * Carries out the FastTracker effects on a voice, one call per tick. FastTrackerEffect first runs
 * the volume column for XM cells, then switches on the effect number; each case decides for itself
 * whether it acts at tick 0, at the later ticks, at the last one or at all of them. Parameters
 * pass through memories kept in the voice, and several effects share one memory, so a change to
 * one effect's memory reaches others. Pitch, notes, loops and delays are handed to the shared
 * command and player functions.
 */
#include "tracker/engine/ft2_commands.h"

#include <algorithm>
#include <cmath>

#include "tracker/engine/command_support.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/timing.h"

namespace sorv {

namespace {

// Down to 0 at least, up to full scale at most; a volume set above full scale is not pulled down by a slide
// up.
void SlideVolume(TVoice& voice, int units) {
  // Widened to 64 bits so that the sum cannot overflow before it is limited.
  const std::int64_t volume = std::int64_t{voice.Volume} + units * kVolumeUnit;
  if (units < 0) {
    voice.Volume = static_cast<std::int32_t>(std::max<std::int64_t>(volume, 0));
  } else if (voice.Volume < kFullVolume) {
    voice.Volume = ClampVolume(volume);
  }
}

void SlidePanning(TVoice& voice, int amount) {
  voice.Panning = ClampPanning(voice.Panning + amount);
}

// Speed and depth have separate memories, so a parameter with only one half set changes that half
// and keeps the other.
void Vibrato(std::uint8_t param, TVoice& voice) {
  const std::uint8_t speed = Remember<std::uint8_t>(param >> 4, voice.VibratoSpeed);
  const std::uint16_t depth = Remember<std::uint16_t>(param & 0x0F, voice.VibratoDepth);
  CosineVibrato(voice, speed, depth);
}

void TonePorta(std::uint8_t param, std::uint16_t tick, TVoice& voice) {
  const std::uint8_t p = Remember(param, voice.TonePortaMemory);
  if (tick != 0) TonePortamento(voice, p);
}

void VolumeSlide(std::uint8_t param, std::uint16_t tick, TVoice& voice) {
  // The memory is updated at tick 0 too, before the early return. PortaMemory also serves
  // portamento up and down, sample offset, global volume slide, panning slide and extra fine
  // portamento.
  const std::uint8_t p = Remember(param, voice.PortaMemory);
  if (tick == 0) return;
  // The upper half wins when both are set: 0x35 slides up by 3 units and ignores the 5.
  SlideVolume(voice, (p >> 4) != 0 ? p >> 4 : -(p & 0x0F));
}

void VolumeColumn(std::uint8_t v, std::uint16_t tick, TVoice& voice) {
  const std::uint8_t y = v & 0x0F;
  // Evaluated only where it is called, so commands that do not slide volume or panning leave
  // VolColumnMemory alone. The fine volume slides of Extended use the same memory.
  const auto remembered = [&voice, y] { return Remember(y, voice.VolColumnMemory); };
  switch (v >> 4) {
    case 0x0:
      break;
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
      // The byte 0x30 gives 48 - 16 = 32 units. Both volumes are set, so that effects working from
      // BaseVolume start from the new value.
      if (tick == 0) voice.Volume = voice.BaseVolume = (v - 16) * kVolumeUnit;
      break;
    case 0x6:
      if (tick != 0) SlideVolume(voice, -remembered());
      break;
    case 0x7:
      if (tick != 0) SlideVolume(voice, remembered());
      break;
    case 0x8:
      if (tick == 0) SlideVolume(voice, -remembered());
      break;
    case 0x9:
      if (tick == 0) SlideVolume(voice, remembered());
      break;
    case 0xA:
      // Stores the speed directly, 0 included, and does not run the vibrato itself.
      voice.VibratoSpeed = y;
      break;
    case 0xB:
      // The upper half of y is 0, so the speed comes from memory and only the depth from the cell.
      Vibrato(y, voice);
      break;
    case 0xC:
      if (tick == 0) voice.Panning = static_cast<std::uint8_t>(16 * y);
      break;
    case 0xD:
      // Panning slides have no tick test and move at tick 0 as well.
      SlidePanning(voice, -remembered());
      break;
    case 0xE:
      SlidePanning(voice, remembered());
      break;
    case 0xF:
      // Scales the digit to the range of the full effect: 0xF3 acts like a tone portamento of
      // 0x30.
      TonePorta(static_cast<std::uint8_t>(16 * y), tick, voice);
      break;
  }
}

// Volume change of the multi retrigger, by the x of Rxy.
std::int32_t RetriggerVolume(std::int32_t volume, int x) {
  static constexpr int kUnits[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
  static constexpr int kSixteenths[16] = {16, 16, 16, 16, 16, 16, 11, 8, 16, 16, 16, 16, 16, 16, 24, 32};
  // For each x at most one table departs from its neutral value. 3 takes off 4 units, 6 scales to
  // 11/16, 0xE to 24/16 and 0xF doubles; 0 and 8 leave the volume as it is, apart from the clamp.
  if (kUnits[x] != 0) return ClampVolume(std::int64_t{volume} + kUnits[x] * kVolumeUnit);
  return ClampVolume(std::int64_t{volume} * kSixteenths[x] / 16);
}

// The old sound of the track goes on fading on voice 1 while voice 0 starts again.
void RetriggerOverOldSound() {
  PushTrackVoices();
  // Must follow the push, since only then is the old sound on voice 1. The test keeps tracks
  // without a voice block from being indexed.
  if (MixTrack < kVoiceBlocks) VoiceBlock(MixTrack).Voices[1].Flags |= kVoiceCut;
}

void MultiRetrigger(std::uint8_t param, TVoice& voice) {
  const std::uint8_t interval = Remember<std::uint8_t>(param & 0x0F, voice.FTRetrigInterval);
  const std::uint8_t change = Remember<std::uint8_t>(param >> 4, voice.FTRetrigVolume);
  // The count lives in the voice and runs on across rows. With interval 3 and a count of 0, three
  // calls raise it to 3 and the fourth retriggers; the count then goes to 0 and straight to 1, so
  // the next retrigger comes three calls later.
  if (voice.FTRetrigCount >= interval) {
    voice.BaseVolume = RetriggerVolume(voice.BaseVolume, change & 0x0F);
    voice.Volume = voice.BaseVolume;
    RetriggerOverOldSound();
    voice.FTRetrigCount = 0;
    RetriggerSample(voice);
  }
  ++voice.FTRetrigCount;
}

// One parameter serves two settings: values from kFirstTempoValue up set the tempo, smaller ones
// the ticks per line. Samples per tick are inversely proportional to the tempo, so twice the value
// halves the tick. 0 changes neither.
void SetSpeedTempo(std::uint8_t param) {
  if (param >= kFirstTempoValue) {
    SetHeaderSamplesPerTick(kFTTempoSamples44100 / param);
  } else if (param != 0) {
    TicksPerLine = param;
  }
  TempoChanged();
}

void KeyOff(TVoice& voice) {
  if (voice.Instrument == 0) return;
  // Without a volume envelope there is no release to play, so the voice goes silent at once; with
  // one, the flags below let it run on and fade.
  if ((InstrumentEnvelopes[voice.Instrument][kVolumeEnvelope].Flags & kEnvelopeOn) == 0) {
    voice.Volume = voice.BaseVolume = 0;
  }
  voice.Flags |= kVoiceKeyOff | kVoiceFadeOut;
}

void ExtraFinePorta(std::uint8_t param, std::uint16_t tick, TVoice& voice) {
  if (tick != 0) return;
  // Masked again after the lookup, because the shared PortaMemory may hold a whole byte from
  // another effect.
  const std::uint8_t y = Remember<std::uint8_t>(param & 0x0F, voice.PortaMemory) & 0x0F;
  // Each step is 2/1536 of an octave, or 1/64 of a semitone: y = 8 moves the pitch by an eighth of
  // a semitone.
  const double factor = std::exp2(2.0 * y / 1536.0);
  if ((param >> 4) == 1) SlidePitch(voice, factor);
  if ((param >> 4) == 2) SlidePitch(voice, 1.0 / factor);
}

bool LastTickOfRow(std::uint16_t tick) {
  return tick + 1 == TicksPerLine;
}

void DelayedNote(std::uint16_t tick, std::uint8_t y, TVoice& voice, const FastTrackerCell& cell) {
  // The note needs the row to reach tick y; a delay at or beyond the row's length leaves it
  // unplayed.
  if (y == 0 || tick != y) return;
  if (cell.Module != nullptr) {
    PlayRowNote(*cell.Module);
    // Applied after the note has started, so the row's own values override those the note brought.
    // A panning of 0 means that the cell sets none.
    if (cell.Module->Panning != 0) voice.Panning = cell.Module->Panning;
    const std::uint8_t v = cell.Module->Volume;
    // Module cells store 128 volume steps of 256: byte 80 gives 64 x 256 = 16384. XM cells below
    // have 64 steps of kVolumeUnit.
    if (v >= 16 && v <= 143) voice.Volume = voice.BaseVolume = (v - 16) * 256;
  } else if (cell.XM != nullptr) {
    PlayRowNote(*cell.XM);
    const std::uint8_t v = cell.XM->Volume;
    if (v >= 16 && v <= 79) voice.Volume = voice.BaseVolume = (v - 16) * kVolumeUnit;
  }
}

void Extended(std::uint8_t param, std::uint16_t tick, TVoice& voice, const FastTrackerCell& cell) {
  const std::uint8_t y = param & 0x0F;
  switch (param >> 4) {
    case kFTEFinePortaUp:
      // Both fine portamentos share VolSlideMemory, separate from the PortaMemory of the ordinary
      // ones.
      if (tick == 0) SlidePitch(voice, SlideFactor(Remember(y, voice.VolSlideMemory)));
      break;
    case kFTEFinePortaDown:
      if (tick == 0) SlidePitch(voice, 1.0 / SlideFactor(Remember(y, voice.VolSlideMemory)));
      break;
    case kFTEVibratoWave:
      voice.VibratoWave = y;
      break;
    case kFTEPatternLoop:
      if (LastTickOfRow(tick)) PatternLoop(y);
      break;
    case kFTETremoloWave:
      voice.TremoloWave = y;
      break;
    case kFTERetrigger:
      // E90 restarts the sample once, at tick 0. Other values count calls as MultiRetrigger does,
      // but in RetrigCount, so the two effects do not disturb each other.
      if (y == 0) {
        if (tick == 0) {
          RetriggerOverOldSound();
          RestartSample(voice);
        }
      } else if (voice.RetrigCount >= y) {
        RetriggerOverOldSound();
        voice.RetrigCount = 0;
        RetriggerSample(voice);
      }
      ++voice.RetrigCount;
      break;
    case kFTEFineVolumeUp:
      if (tick == 0) SlideVolume(voice, Remember(y, voice.VolColumnMemory));
      break;
    case kFTEFineVolumeDown:
      if (tick == 0) SlideVolume(voice, -Remember(y, voice.VolColumnMemory));
      break;
    case kFTENoteCut:
      // Only Volume drops to 0; BaseVolume and the voice's flags stay, so the voice is silenced
      // rather than ended.
      if (tick == y) voice.Volume = 0;
      break;
    case kFTENoteDelay:
      DelayedNote(tick, y, voice, cell);
      break;
    case kFTEPatternDelay:
      if (LastTickOfRow(tick)) StartPatternDelay(y);
      break;
    default:
      break;
  }
}

}  // namespace

void FastTrackerEffect(std::uint8_t effect, std::uint8_t volume_column, std::uint8_t param,
                       std::uint16_t tick, TVoice& voice, const FastTrackerCell& cell) {
  if (cell.XM != nullptr) VolumeColumn(volume_column, tick, voice);
  const std::uint8_t x = param >> 4;
  const std::uint8_t y = param & 0x0F;
  switch (effect) {
    case kFTArpeggio:
      if (param != 0) {
        Arpeggio(voice, param, tick);
      } else if (voice.Flags & kVoicePitchModulated) {
        // An empty cell ends a vibrato or arpeggio of the previous row.
        voice.Flags &= static_cast<std::uint8_t>(~kVoicePitchModulated);
        SetStepAndFixed(voice, voice.TargetStep);
      }
      break;
    case kFTPortamentoUp: {
      const std::uint8_t p = Remember(param, voice.PortaMemory);
      if (tick != 0) SlidePitch(voice, SlideFactor(p));
      break;
    }
    case kFTPortamentoDown: {
      const std::uint8_t p = Remember(param, voice.PortaMemory);
      if (tick != 0) SlidePitch(voice, 1.0 / SlideFactor(p));
      break;
    }
    case kFTTonePortamento:
      TonePorta(param, tick, voice);
      break;
    case kFTVibrato:
      Vibrato(param, voice);
      break;
    case kFTTonePortaVolumeSlide:
      // The parameter belongs to the volume slide, so the portamento is given 0 and continues at
      // its remembered speed.
      TonePorta(0, tick, voice);
      VolumeSlide(param, tick, voice);
      break;
    case kFTVibratoVolumeSlide:
      Vibrato(0, voice);
      VolumeSlide(param, tick, voice);
      break;
    case kFTTremolo: {
      const std::uint8_t speed = Remember(x, voice.TremoloSpeed);
      const std::uint16_t depth = Remember<std::uint16_t>(y, voice.TremoloDepth);
      CosineTremolo(voice, speed, depth);
      break;
    }
    case kFTPanning:
      if (tick == 0) voice.Panning = param;
      break;
    case kFTSampleOffset: {
      if (tick != 0) break;
      const std::uint8_t p = Remember(param, voice.PortaMemory);
      // The offset is remembered even in a cell without a note, but moves the position only when
      // one starts: 0x10 begins at 16 x 256 = 4096.
      if (IsRealNote(cell.Note())) voice.Position = std::uint32_t{p} * 256;
      break;
    }
    case kFTVolumeSlide:
      VolumeSlide(param, tick, voice);
      break;
    case kFTPositionJump:
      if (tick == 0) PositionJump(param);
      break;
    case kFTSetVolume:
      if (tick == 0) voice.Volume = voice.BaseVolume = param * kVolumeUnit;
      break;
    case kFTPatternBreak:
      if (tick == 0) PatternBreak(param);
      break;
    case kFTExtended:
      Extended(param, tick, voice, cell);
      break;
    case kFTSpeedTempo:
      if (tick == 0) SetSpeedTempo(param);
      break;
    case kFTGlobalVolume:
      // The ceiling is the largest value 16 bits hold, so the cast cannot wrap. This allows a
      // global volume above kFullVolume.
      if (tick == 0) GlobalVolume() = static_cast<std::uint16_t>(ClampVolume(param * kVolumeUnit, 65535));
      break;
    case kFTGlobalVolumeSlide: {
      const std::uint8_t p = Remember(param, voice.PortaMemory);
      const std::int64_t volume = GlobalVolume();
      if ((p >> 4) != 0) {
        // As in SlideVolume, a volume already at or above full scale is not pulled down by an
        // upward slide. There is no tick test, so the slide also acts at tick 0.
        if (volume < kFullVolume)
          GlobalVolume() = static_cast<std::uint16_t>(ClampVolume(volume + (p >> 4) * kVolumeUnit));
      } else {
        GlobalVolume() =
            static_cast<std::uint16_t>(std::max<std::int64_t>(volume - (p & 0x0F) * kVolumeUnit, 0));
      }
      break;
    }
    case kFTKeyOff:
      KeyOff(voice);
      break;
    case kFTEnvelopePosition:
      if (tick == 0) voice.VolEnvPos = voice.PanEnvPos = voice.PitchEnvPos = voice.FilterEnvPos = param;
      break;
    case kFTPanningSlide:
      PanningSlide(voice, Remember(param, voice.PortaMemory));
      break;
    case kFTMultiRetrigger:
      MultiRetrigger(param, voice);
      break;
    case kFTTremor: {
      const std::uint8_t on = Remember(x, voice.TremorOnMemory);
      const std::uint8_t off = Remember(y, voice.TremorOffMemory);
      Tremor(voice, on, off, 2);
      break;
    }
    case kFTExtraFinePorta:
      ExtraFinePorta(param, tick, voice);
      break;
    default:
      break;
  }
}

}  // namespace sorv
