/*
 * Runs the Impulse Tracker letters on a voice, its track or the song, one call per tick.
 * ImpulseTrackerCommand splits the parameter into letter and value and calls the handler from a
 * table; the letter S goes through a second table by the upper half of its value. Handlers test
 * the tick themselves. What they remember lies in the voice, where D, K, L, N and W share
 * VolSlideMemory, and E, F, O and P share PortaMemory, so these letters influence each other.
 */
#include "tracker/engine/it_commands.h"

#include <array>

#include "tracker/engine/command_support.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/timing.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

using LetterHandler = void (*)(std::uint8_t value, std::uint16_t tick, TVoice& voice,
                               const TPatternCell& cell);

bool LastTickOfRow(std::uint16_t tick) {
  return tick + 1 == TicksPerLine;
}

// The slide of D, N and W on any value: x0 up and 0y down at ticks 1+, xF fine up and Fy fine down at tick 0.
template <typename Apply>
void VolumeSlideForm(std::uint8_t value, std::uint16_t tick, std::uint8_t& memory, Apply apply) {
  const std::uint8_t p = Remember(value, memory);
  const int x = p >> 4;
  const int y = p & 0x0F;
  // The order of the tests settles the overlaps: F0 is an ordinary slide up by 15, 0F an ordinary
  // slide down by 15, and FF a fine slide up. A value such as 23, with both halves set and neither
  // F, does nothing but is still remembered.
  if (y == 0 && x != 0) {
    if (tick != 0) apply(x);
  } else if (x == 0 && y != 0) {
    if (tick != 0) apply(-y);
  } else if (y == 0x0F && x != 0) {
    if (tick == 0) apply(x);
  } else if (x == 0x0F && y != 0) {
    if (tick == 0) apply(-y);
  }
}

void SetSpeed(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  // Values above 32 are ignored. 0 keeps the current speed but still reports a tempo change.
  if (tick != 0 || value > 32) return;
  if (value != 0) TicksPerLine = value;
  TempoChanged();
}

void Jump(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0) PositionJump(value);
}

void Break(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0) PatternBreak(value);
}

void VolumeSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  VolumeSlideForm(value, tick, voice.VolSlideMemory, [&voice](int units) {
    // Clamped in both directions, unlike the FastTracker slide: a volume above full scale comes
    // down to it. BaseVolume is left alone.
    voice.Volume = ClampVolume(std::int64_t{voice.Volume} + units * kVolumeUnit);
  });
}

void PortaSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, bool up) {
  const std::uint8_t p = Remember(value, voice.PortaMemory);
  // Judged after the memory lookup, so a remembered fine slide repeats as a fine one. F4 slides
  // once by 4 at tick 0, while 24 slides by 0x24 at every later tick.
  const bool fine = p >= 0xF0;
  if (fine ? tick != 0 : tick == 0) return;
  const double factor = SlideFactor(fine ? p & 0x0F : p);
  // Down uses the reciprocal of the same factor, so equal slides up and down cancel out.
  SlidePitch(voice, up ? factor : 1.0 / factor);
}

void PortaDown(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  PortaSlide(value, tick, voice, false);
}

void PortaUp(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  PortaSlide(value, tick, voice, true);
}

void TonePorta(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  const std::uint8_t p = Remember(value, voice.TonePortaMemory);
  if (tick != 0) TonePortamento(voice, p);
}

// The two halves are remembered separately, so a value can change the depth alone and keep the
// speed.
void Vibrato(std::uint8_t value, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint8_t speed = Remember<std::uint8_t>(value >> 4, voice.VibratoSpeed);
  const std::uint16_t depth = Remember<std::uint16_t>(value & 0x0F, voice.VibratoDepth);
  CosineVibrato(voice, speed, depth);
}

void TremorLetter(std::uint8_t value, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint8_t on = Remember<std::uint8_t>(value >> 4, voice.TremorOnMemory);
  const std::uint8_t off = Remember<std::uint8_t>(value & 0x0F, voice.TremorOffMemory);
  Tremor(voice, on, off, 1);
}

void ArpeggioLetter(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // There is no memory here: a value of 0 does nothing.
  if (value != 0) Arpeggio(voice, value, tick);
}

void VibratoVolumeSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  // The value belongs to the volume slide; 0 lets the vibrato go on with its remembered speed and
  // depth.
  Vibrato(0, tick, voice, cell);
  VolumeSlide(value, tick, voice, cell);
}

void TonePortaVolumeSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  TonePorta(0, tick, voice, cell);
  VolumeSlide(value, tick, voice, cell);
}

void TrackVolume(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  // Written to the track rather than the voice, so it does not depend on which note is sounding.
  // The ceiling of 65535 keeps the product within the 16-bit field.
  if (tick == 0 && MixTrack < kTrackSlots) Tracks[MixTrack].Volume = ClampVolume(value * kVolumeUnit, 65535);
}

void TrackVolumeSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (MixTrack >= kTrackSlots) return;
  // A reference, so the slide below changes the track's own volume.
  std::uint16_t& volume = Tracks[MixTrack].Volume;
  VolumeSlideForm(value, tick, voice.VolSlideMemory, [&volume](int units) {
    volume = static_cast<std::uint16_t>(ClampVolume(std::int64_t{volume} + units * kVolumeUnit));
  });
}

void SampleOffset(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  if (tick != 0) return;
  const std::uint8_t p = Remember(value, voice.PortaMemory);
  // Without a note the value is only remembered. With one, 20 hex starts at 32 x 256 = 8192.
  if (IsRealNote(cell.Note)) voice.Position = std::uint32_t{p} * 256;
}

void PanSlide(std::uint8_t value, std::uint16_t, TVoice& voice, const TPatternCell&) {
  PanningSlide(voice, Remember(value, voice.PortaMemory));
}

void Retrigger(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (value == 0) {
    if (tick == 0) RestartSample(voice);
  } else if (voice.RetrigCount >= value) {
    voice.RetrigCount = 0;
    RetriggerSample(voice);
  }
  ++voice.RetrigCount;
}

void TremoloLetter(std::uint8_t value, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint8_t speed = Remember<std::uint8_t>(value >> 4, voice.TremoloSpeed);
  const std::uint16_t depth = Remember<std::uint16_t>(value & 0x0F, voice.TremoloDepth);
  CosineTremolo(voice, speed, depth);
}

void SetTempo(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick != 0 || value < kFirstTempoValue) return;
  // Samples per tick fall as the tempo rises: twice the value makes ticks half as long. Values
  // under kFirstTempoValue have already been turned away.
  SetHeaderSamplesPerTick(kFTTempoSamples44100 / value);
  TempoChanged();
}

void SetGlobalVolume(std::uint8_t value, std::uint16_t tick, TVoice&, const TPatternCell&) {
  // Needs no clamp: the largest value gives 255 x 256 = 65280, which fits 16 bits.
  if (tick == 0) GlobalVolume() = static_cast<std::uint16_t>(value * 256);
}

void GlobalVolumeSlide(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // Slid at twice its size, so that one unit is 256 of the volume.
  VolumeSlideForm(value, tick, voice.VolSlideMemory, [](int units) {
    // From 10000, one unit up gives 20000 + 512 = 20512, halved to 10256. The limit is doubled as
    // well, so the result stays within kFullVolume.
    const std::int64_t doubled = std::int64_t{GlobalVolume()} * 2 + units * kVolumeUnit;
    GlobalVolume() = static_cast<std::uint16_t>(ClampVolume(doubled, 2 * kFullVolume) / 2);
  });
}

void SetPanning(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // 0 is stored as 1, so this command never leaves a panning of 0; SetPanningCoarse keeps the same
  // rule.
  if (tick == 0) voice.Panning = value != 0 ? value : 1;
}

void Filter(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (tick != 0) return;
  // Ends ramps still under way before a new one starts, so that an earlier target does not compete
  // with this one.
  StopFilterRamps(voice);
  if (value < 128) {
    // The frequency doubles about every 21 steps: 0 gives 125 Hz, 21 about 250 Hz and 127 about
    // 8.2 kHz.
    RampFilterFrequency(voice, FilterFrequencyCoefficient(125.0 * std::exp2(value / 21.057)));
  } else {
    // Only the lower half counts, in steps of 8: 8F gives 120, while 80 and 90 both give 0.
    RampFilterResonance(voice, FilterResonanceCoefficient(8 * (value & 0x0F)));
  }
}

// ---- S ------------------------------------------------------------------------------------------------

void VibratoWave(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (tick == 0) voice.VibratoWave = y;
}

void TremoloWave(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (tick == 0) voice.TremoloWave = y;
}

// The row gets y more ticks, once per pass of the row (the first S6 of the row counts).
void FineDelay(std::uint8_t y, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0 && FinePatternDelay == 0) FinePatternDelay = y;
}

void NewNoteAction(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // Maps 3-6 to the stored actions 0-3; other digits leave the voice's action unchanged.
  if (tick == 0 && y >= 3 && y <= 6) voice.NewNoteAction = static_cast<std::uint8_t>(y - 3);
}

void SetPanningCoarse(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // 16 positions across the range: 8 gives 128 and F gives 240.
  if (tick == 0) voice.Panning = y != 0 ? static_cast<std::uint8_t>(16 * y) : 1;
}

void Surround(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (tick != 0) return;
  voice.Surround = y;
  voice.PanFlags = y;
}

void Loop(std::uint8_t y, std::uint16_t tick, TVoice&, const TPatternCell&) {
  // Waits for the last tick so that the row plays out before the loop is handled. RowDelay does
  // the same.
  if (LastTickOfRow(tick)) PatternLoop(y);
}

void NoteCut(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  // Flags the voice as cut instead of zeroing its volume as the FastTracker note cut does. SC0
  // cuts at tick 0.
  if (tick == y) voice.Flags |= kVoiceCut;
}

void NoteDelay(std::uint8_t y, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  if (y == 0 || tick != y) return;
  PlayRowNote(cell);
  // Set after the note has started, so the cell's volume replaces the one the note brought. Bytes
  // 16-143 stand for 0-127 in steps of 256: 80 gives 16384. Other bytes keep the note's volume.
  if (cell.Volume >= 16 && cell.Volume <= 143) voice.Volume = voice.BaseVolume = (cell.Volume - 16) * 256;
}

void RowDelay(std::uint8_t y, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (LastTickOfRow(tick)) StartPatternDelay(y);
}

// Indexed by the upper half of the value, so an entry's place is its command digit and must not
// shift. Null entries are skipped by Special.
constexpr std::array<LetterHandler, 16> kSpecialHandlers = {
    nullptr,          nullptr,  nullptr, VibratoWave, TremoloWave, nullptr,   FineDelay, NewNoteAction,
    SetPanningCoarse, Surround, nullptr, Loop,        NoteCut,     NoteDelay, RowDelay,  nullptr,
};

void Special(std::uint8_t value, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  // D3 picks entry 13, NoteDelay, and passes it 3.
  if (const LetterHandler handler = kSpecialHandlers[value >> 4]) handler(value & 0x0F, tick, voice, cell);
}

// Built at compile time from an empty table, so a letter that is given no handler here stays null
// and is ignored by the dispatcher.
constexpr std::array<LetterHandler, kITLetterCount> kLetterHandlers = [] {
  std::array<LetterHandler, kITLetterCount> table{};
  table[kITSetSpeed] = SetSpeed;
  table[kITPositionJump] = Jump;
  table[kITPatternBreak] = Break;
  table[kITVolumeSlide] = VolumeSlide;
  table[kITPortamentoDown] = PortaDown;
  table[kITPortamentoUp] = PortaUp;
  table[kITTonePortamento] = TonePorta;
  table[kITVibrato] = Vibrato;
  table[kITTremor] = TremorLetter;
  table[kITArpeggio] = ArpeggioLetter;
  table[kITVibratoVolumeSlide] = VibratoVolumeSlide;
  table[kITTonePortaVolumeSlide] = TonePortaVolumeSlide;
  table[kITTrackVolume] = TrackVolume;
  table[kITTrackVolumeSlide] = TrackVolumeSlide;
  table[kITSampleOffset] = SampleOffset;
  table[kITPanningSlide] = PanSlide;
  table[kITRetrigger] = Retrigger;
  table[kITTremolo] = TremoloLetter;
  table[kITSpecial] = Special;
  table[kITTempo] = SetTempo;
  table[kITGlobalVolume] = SetGlobalVolume;
  table[kITGlobalVolumeSlide] = GlobalVolumeSlide;
  table[kITSetPanning] = SetPanning;
  table[kITFilter] = Filter;
  return table;
}();

}  // namespace

void ImpulseTrackerCommand(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                           const TPatternCell& cell) {
  const std::uint8_t letter = static_cast<std::uint8_t>(param >> 8);
  // Tested before the lookup, because the byte comes from the cell and can lie beyond the table.
  // For 0x0405, the letter is 4 and the value 5.
  if (letter >= kITLetterCount) return;
  if (const LetterHandler handler = kLetterHandlers[letter]) {
    handler(static_cast<std::uint8_t>(param & 0xFF), tick, voice, cell);
  }
}

}  // namespace sorv
