/*
 * Runs the native pattern commands through a table of 256 handlers indexed by command number.
 * RegisterEffectCommands fills the table from the built-in list, and until then RunEffectCommand
 * finds null entries and does nothing. A handler receives the 16-bit parameter, mostly read as two
 * separate bytes, together with the tick, the voice and the pattern cell. Slides and waves act on
 * every call, whereas commands that set a value once return unless the tick is 0. What has to last
 * between ticks or rows is kept in the voice, and track commands write to the track being mixed.
 */
#include "tracker/engine/effect_commands.h"

#include <cmath>
#include <numbers>

#include "tracker/engine/command_support.h"
#include "tracker/engine/engine_globals.h"
#include "tracker/engine/it_commands.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/player.h"
#include "tracker/song/effect_numbers.h"
#include "tracker/song/song_services.h"
#include "tracker/song/timing.h"
#include "tracker/song/track_model.h"

namespace sorv {

// Indexed by command number; a null entry makes the command do nothing.
std::array<TEffectCommandHandler, 256> EffectCommandHandlers{};
std::array<TEffectCommandName, 256> EffectCommandNames{};
// Bit n is set when a command changes parameter n. The bits do not say which track it was.
std::uint32_t TrackEffectParamsChanged = 0;

namespace {

std::uint8_t Low(std::uint16_t p) {
  return static_cast<std::uint8_t>(p & 0xFF);
}
std::uint8_t High(std::uint16_t p) {
  return static_cast<std::uint8_t>(p >> 8);
}

// 2^(hi/12) x 2^((lo div 2)/1536): hi semitones and lo/256 of a semitone.
double NativeSlideFactor(std::uint16_t p) {
  // The halving is an integer division, so the lowest bit has no effect. 0x0180 gives one semitone
  // plus 64/1536 octave, which is 1.5 semitones.
  return std::exp2(High(p) / 12.0) * std::exp2((Low(p) / 2) / 1536.0);
}

// The result is null in FT2Mode, so callers must test it before reading frames or flags.
const TSampleHeader* VoiceSampleHeader(const TVoice& voice) {
  return FT2Mode ? nullptr : PoolHeaderAt(voice.Sample);
}

// Runs on every tick, so 0x0100 rises a semitone per tick. The memory is shared with the down
// slide, the glissando and the offset, sync offset and fine offset commands, so a zero parameter
// here can repeat a value one of those left behind.
void PortamentoUp(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  if (p != 0) SetStepAndFixed(voice, FixedStep(voice) * NativeSlideFactor(p));
}

// Dividing by the factor makes this the mirror of the up slide: the same parameter over the same
// number of ticks leads back to the starting pitch, apart from rounding.
void PortamentoDown(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  if (p != 0) SetStepAndFixed(voice, FixedStep(voice) / NativeSlideFactor(p));
}

// Starts from Step and not from the resampler's step, so a vibrato swing is not taken into the
// slide. The slide stops exactly on TargetStep, which is why the equality test is enough to end
// it.
void Glissando(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  if (p == 0 || voice.Step == voice.TargetStep) return;
  SetStepAndFixed(voice, TowardsTarget(voice.Step, voice.TargetStep, NativeSlideFactor(p)));
}

// A full wave is 1024 positions, so speed 64 takes 16 ticks. Depth 128 swings 128/3072 octave,
// half a semitone, either way. Depth and speed are remembered separately, so one byte may be zero
// while the other changes.
void Vibrato(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint16_t depth = Remember<std::uint16_t>(Low(param), voice.VibratoDepth);
  const std::uint8_t speed = Remember(High(param), voice.VibratoSpeed);
  voice.Flags |= kVoicePitchModulated;
  const double wave = std::cos(2.0 * std::numbers::pi * voice.VibratoPos / 1024.0);
  SetVoiceStep(voice, voice.Step * std::exp2(wave * depth / 3072.0));
  // The 16-bit wrap causes no jump in the wave, because 65536 is a whole number of 1024-position
  // cycles.
  voice.VibratoPos = static_cast<std::uint16_t>(voice.VibratoPos + speed);
}

// The swing is added to the volume the voice has at that moment, at 64 units per depth step: depth
// 128 reaches 8192 either way. The ceiling here is 65535, not the 32768 that ClampVolume uses by
// default.
void Tremolo(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint16_t depth = Remember<std::uint16_t>(Low(param), voice.TremoloDepth);
  const std::uint8_t speed = Remember(High(param), voice.TremoloSpeed);
  const double wave = std::cos(2.0 * std::numbers::pi * voice.TremoloPos / 1024.0);
  voice.Volume = ClampVolume(voice.Volume + std::llround(wave * depth * 64.0), 65535);
  voice.TremoloPos = static_cast<std::uint16_t>(voice.TremoloPos + speed);
}

// The high byte replaces PanFlags even when it is zero, while a low byte of zero keeps the
// panning. Panning 0 can therefore not be set with this command.
void SetPanningPolarity(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                        const TPatternCell&) {
  if (tick != 0) return;
  voice.PanFlags = High(param);
  if (Low(param) != 0) voice.Panning = Low(param);
}

// The parameter counts blocks of 256 frames: 0x0010 starts at frame 4096. On a row without a real
// note only the memory is updated and the running sample is left in place.
void SetOffset(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
               const TPatternCell& cell) {
  if (tick != 0) return;
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  if (p != 0 && IsRealNote(cell.Note)) voice.Position = std::uint32_t{p} * 256;
}

// Leaves BaseVolume alone, so a later tremor phase that restores BaseVolume undoes this setting.
void SetVolume(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice, const TPatternCell&) {
  if (tick == 0) voice.Volume = param;
}

// The high byte is the tempo, the next nibble the lines per beat and the last one the ticks per
// line: 0x7D46 sets 125, 4 and 6. A zero nibble, or a tempo below 16, keeps the present value.
void SetTempoLpbTicks(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick != 0) return;
  const std::uint8_t lo = Low(param);
  if ((lo >> 4) != 0) LinesPerBeat = lo >> 4;
  if ((lo & 0x0F) != 0) TicksPerLine = lo & 0x0F;
  if (High(param) >= 16) Tempo = High(param);
  // The header's value has to be stored before TempoChanged, which computes the player's tick
  // length from it.
  SetHeaderSamplesPerTick(SamplesPerTickForTempo(Tempo, TicksPerLine, LinesPerBeat, false));
  TempoChanged();
}

// A tremor that also stops the sample in its silent phase. Each phase lasts its nibble plus one
// tick, so 0x21 plays for three ticks and halts for two. The extra tick also keeps the loaded
// count above 0 for the decrement at the end.
void Weird(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  const std::uint8_t on = Remember<std::uint8_t>(Low(param) >> 4, voice.TremorOnMemory);
  const std::uint8_t off = Remember<std::uint8_t>(Low(param) & 0x0F, voice.TremorOffMemory);
  if (voice.TremorCount == 0) {
    voice.TremorState = voice.TremorState ? 0 : 1;
    voice.TremorCount = static_cast<std::uint8_t>((voice.TremorState ? on : off) + 1);
  }
  if (voice.TremorState) {
    // The halt leaves the resampler's step at 0, so the on phase has to set it again from
    // NoteStep.
    SetVoiceStep(voice, voice.NoteStep);
    voice.Volume = voice.BaseVolume;
  } else {
    // The sample halts: SetVoiceStep keeps a step of 0 out.
    voice.StepInteger = 0;
    voice.StepFraction = 0;
    voice.Volume = 0;
  }
  --voice.TremorCount;
}

// The curve is exponential from 125 Hz: with the divisor 42.114, value 128 gives about 1028 Hz and
// 255 about 8.3 kHz.
double CutoffHz(double value, double divisor) {
  return 125.0 * std::exp2(value / divisor);
}

// Both ramps are stopped first, so a byte of zero leaves its filter value wherever the ramp had
// got to. If the filter was off, the cutoff jumps and switches it on, and the resonance then
// ramps.
void SetCutoffResonance(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                        const TPatternCell&) {
  if (tick != 0) return;
  StopFilterRamps(voice);
  if (High(param) != 0) RampFilterFrequency(voice, FilterFrequencyCoefficient(CutoffHz(High(param), 42.114)));
  if (Low(param) != 0) RampFilterResonance(voice, FilterResonanceCoefficient(Low(param) / 2));
}

// Zero means no change, so the stored values are one lower than the bytes: 1 stores 0 and 255
// stores 254.
void SetAttackDecay(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                    const TPatternCell&) {
  if (tick != 0) return;
  if (High(param) != 0) voice.FilterAttack = High(param) - 1;
  if (Low(param) != 0) voice.FilterDecay = Low(param) - 1;
}

// Packs four settings into the nibbles, each left alone when its part is zero. The cutoff nibble
// is used unshifted, so 8 counts as 128, and resonance nibbles 1 to 15 become 16 to 128. A low
// byte of 0x43 gives attack 8 and decay 6, stored as 7 and 5.
void SetCutoffResoAttackDecay(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                              const TPatternCell&) {
  if (tick != 0) return;
  StopFilterRamps(voice);
  const std::uint8_t hi = High(param);
  const std::uint8_t lo = Low(param);
  if ((hi & 0xF0) != 0) RampFilterFrequency(voice, FilterFrequencyCoefficient(CutoffHz(hi & 0xF0, 42.114)));
  if ((hi & 0x0F) != 0) RampFilterResonance(voice, FilterResonanceCoefficient(8 * (hi & 0x0F) + 8));
  const int attack = lo / 8;
  const int decay = 2 * (lo & 0x0F);
  if (attack != 0) voice.FilterAttack = static_cast<std::uint16_t>(attack - 1);
  if (decay != 0) voice.FilterDecay = static_cast<std::uint16_t>(decay - 1);
}

// Without a note the direction flips where the sample stands. With a note the flag is set, not
// flipped, and playback begins at the last frame, or at 0 when there is no header or the sample is
// empty.
void Reverse(std::uint8_t, std::uint16_t, std::uint16_t tick, TVoice& voice, const TPatternCell& cell) {
  if (tick != 0) return;
  if (cell.Note == 0) {
    voice.Flags ^= kVoiceReverse;
    return;
  }
  const TSampleHeader* header = VoiceSampleHeader(voice);
  const std::uint32_t frames = header ? header->Frames : 0;
  voice.Position = frames > 0 ? frames - 1 : 0;
  voice.PositionFraction = 0;
  voice.Flags |= kVoiceReverse;
}

void SetTrackVolume(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0 && MixTrack < kTrackSlots) Tracks[MixTrack].Volume = param;
}

void SetMasterVolume(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0) GlobalVolume() = std::min<std::uint16_t>(param, static_cast<std::uint16_t>(kFullVolume));
}

// A synchronised sample takes the parameter in 1/256 beat: 0x0180 is one and a half beats in. For
// others it is the fraction low/high of the sample, so 0x0401 starts a quarter of the way in, and
// a high byte of zero starts at 0. Unlike the plain offset, this also moves the sample on rows
// without a note.
void SetSyncOffset(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                   const TPatternCell& cell) {
  if (tick != 0) return;
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  const TSampleHeader* header = VoiceSampleHeader(voice);
  if (header == nullptr || header->Frames == 0 || (cell.Note & 0x7F) == kNoteOff) return;
  // The 64-bit type keeps the products below from overflowing before the result is limited to the
  // last frame.
  const std::uint64_t last = header->Frames - 1;
  std::uint64_t position = 0;
  if (header->Flags & kSampleSynchronised) {
    position = std::uint64_t{p} * header->SamplesPerBeat / 256;
  } else if (High(p) != 0) {
    position = Low(p) * last / High(p);
  }
  voice.Position = static_cast<std::uint32_t>(std::min(position, last));
  voice.PositionFraction = 0;
}

// The parameter is an exact frame, and 0 is valid here once the memory is empty too.
void SetFineOffset(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                   const TPatternCell& cell) {
  if (tick != 0) return;
  const std::uint16_t p = Remember(param, voice.NativeParamMemory);
  if (IsRealNote(cell.Note)) voice.Position = p;
}

// The low nibble is the delay in ticks and the high byte the offset in blocks of 256 frames:
// 0x2003 starts the note on tick 3 at frame 8192. The offset has its memory in PortaMemory, apart
// from that of the other offset commands.
void SetOffsetDelay(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                    const TPatternCell& cell) {
  // The row test holds the note back by the low nibble, so the start uses the same ticks.
  const std::uint8_t delay = Low(param) & 0x0F;
  if (delay != 0) {
    if (tick != delay) return;
    // The note is started first, so that the cell's volume and the offset are written on top of
    // what it sets. Volume values 16 to 143 map to 0 to 32512.
    PlayRowNote(cell);
    if (cell.Volume >= 16 && cell.Volume <= 143) voice.Volume = voice.BaseVolume = (cell.Volume - 16) * 256;
  } else if (tick != 0) {
    return;
  }
  const std::uint8_t offset = Remember(High(param), voice.PortaMemory);
  if (IsRealNote(cell.Note)) voice.Position = std::uint32_t{offset} * 256;
}

// The high byte is the controller number and the low byte its value. The tick is not tested, so
// the message goes out on each call.
void SendMidiCC(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice& voice, const TPatternCell&) {
  // Without an instrument there is no output to send to.
  if (voice.Instrument == 0) return;
  const std::uint8_t channel = Instruments[voice.Instrument].MidiChannel & 0x0F;
  PlayerPeers().SendInstrumentMidi(voice.Instrument, static_cast<std::uint8_t>(0xB0 | channel), High(param),
                                   Low(param), 0);
}

void SetTrackEffect(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice&, const TPatternCell&) {
  const int track = MixTrack;
  if (tick != 0 || track >= kTrackSlots) return;
  std::uint8_t index = 0;
  std::uint32_t flags = 0;
  PlayerNeighbours& peers = PlayerPeers();
  if (!peers.FindTrackEffect(param, index, flags) || index >= kTrackEffectSlots) return;
  TTrackSettings& settings = Tracks[track];
  // Choosing the effect that is already selected changes nothing, so the track's current
  // parameters survive.
  if (settings.EffectIndex == index) return;
  // The old effect is deselected while the settings still describe it. The new index, flags and
  // stored parameters are then in place before the update with all parameter bits set and the
  // selection.
  peers.TrackEffectDeselected(settings.EffectIndex, track);
  settings.EffectFlags = flags;
  settings.EffectIndex = index;
  for (int n = 0; n < kTrackEffectParamCount; ++n) settings.Params[n] = TrackEffectParams[track][index][n];
  peers.UpdateTrackEffect(track, (1u << kTrackEffectParamCount) - 1);
  peers.TrackEffectSelected(index, track);
  Editors().PostTrackEffectsMessage(kMessageTrackEffectChanged, static_cast<std::uintptr_t>(track), 0);
}

// One handler serves all the parameter commands and finds its slot from the command number. It
// writes the track's current parameters, not the TrackEffectParams table from which SetTrackEffect
// loads them.
void SetTrackParameter(std::uint8_t command, std::uint16_t param, std::uint16_t tick, TVoice&,
                       const TPatternCell&) {
  const int track = MixTrack;
  if (tick != 0 || track >= kTrackSlots) return;
  const int n = command - kCmdSetTrackParameter1;
  if (n < 0 || n >= kTrackEffectParamCount) return;
  Tracks[track].Params[n] = param;
  TrackEffectParamsChanged |= 1u << n;
  PlayerPeers().UpdateTrackEffect(track, 1u << n);
}

// Target 0 is accepted for every valid track. With eight tracks, track 3 can otherwise go only to
// 4 to 7; other targets leave the routing as it was.
void SetTrackOutput(std::uint8_t, std::uint16_t param, std::uint16_t, TVoice&, const TPatternCell&) {
  const int track = MixTrack;
  const int target = Low(param);
  if (track >= kMaxTracks) return;
  // Only forwards: a loop back would feed a track into itself.
  if (target != 0 && (target <= track || target >= TrackCount)) return;
  Tracks[track].Output = static_cast<std::uint8_t>(target);
  Editors().PostMixerMessage(kMessageMixerRouting, 1, track);
}

void VisualEffect(std::uint8_t, std::uint16_t param, std::uint16_t tick, TVoice&, const TPatternCell&) {
  if (tick == 0) Shell().PostMainWindowMessage(kMessageVisualEffect, param, 0);
}

struct BuiltInCommand {
  std::uint8_t Number;
  TEffectCommandHandler Handler;
  std::string_view Name;
};

// SetTrackParameter subtracts kCmdSetTrackParameter1 from the number, so its entries must stay
// consecutive and in step with that constant.
constexpr BuiltInCommand kBuiltInCommands[] = {
    {kCmdPortamentoUp, PortamentoUp, "Portamento up"},
    {kCmdPortamentoDown, PortamentoDown, "Portamento down"},
    {kCmdGlissando, Glissando, "Glissando"},
    {kCmdVibrato, Vibrato, "Vibrato"},
    {kCmdTremolo, Tremolo, "Tremolo"},
    {kCmdSetPanningPolarity, SetPanningPolarity, "Set panning and polarity"},
    {kCmdSetOffset, SetOffset, "Set offset"},
    {kCmdSetVolume, SetVolume, "Set volume"},
    {kCmdSetTempoLpbTicks, SetTempoLpbTicks, "Set tempo, LPB and ticks"},
    {kCmdImpulseTracker, ImpulseTrackerCommand, "Impulse Tracker effect"},
    {kCmdWeird, Weird, "Weird"},
    {kCmdSetCutoffResonance, SetCutoffResonance, "Set cutoff+resonance"},
    {kCmdSetAttackDecay, SetAttackDecay, "Set attack+decay"},
    {kCmdSetCutoffResoAttackDecay, SetCutoffResoAttackDecay, "Set cutoff+reso+attack+decay"},
    {kCmdReverse, Reverse, "Reverse"},
    {kCmdSetTrackVolume, SetTrackVolume, "Set track volume"},
    {kCmdSetMasterVolume, SetMasterVolume, "Set master volume"},
    {kCmdSetSyncOffset, SetSyncOffset, "Set sync. offset"},
    {kCmdSetFineOffset, SetFineOffset, "Set fine offset"},
    {kCmdSetOffsetDelay, SetOffsetDelay, "Set offset+delay"},
    {kCmdSendMidiCC, SendMidiCC, "Send MIDI CC"},
    {kCmdSetTrackEffect, SetTrackEffect, "Set track effect"},
    {241, SetTrackParameter, "Set track parameter 1"},
    {242, SetTrackParameter, "Set track parameter 2"},
    {243, SetTrackParameter, "Set track parameter 3"},
    {244, SetTrackParameter, "Set track parameter 4"},
    {245, SetTrackParameter, "Set track parameter 5"},
    {246, SetTrackParameter, "Set track parameter 6"},
    {247, SetTrackParameter, "Set track parameter 7"},
    {248, SetTrackParameter, "Set track parameter 8"},
    {kCmdSetTrackOutput, SetTrackOutput, "Set track output"},
    {kCmdVisualEffect, VisualEffect, "Visual effect"},
};

}  // namespace

// Replaces whatever the number held before. The name is copied and cut to
// kEffectCommandNameLength, so the caller's text need not outlive the call.
void RegisterEffectCommand(std::uint8_t number, TEffectCommandHandler handler, std::string_view name,
                           std::int32_t value) {
  EffectCommandHandlers[number] = handler;
  EffectCommandNames[number] = {std::string(name.substr(0, kEffectCommandNameLength)), value};
}

void RegisterEffectCommands() {
  for (const BuiltInCommand& command : kBuiltInCommands) {
    RegisterEffectCommand(command.Number, command.Handler, command.Name, 0);
  }
}

// Handlers and names are emptied together, so no name remains for a command that no longer runs.
void ClearEffectCommands() {
  EffectCommandHandlers.fill(nullptr);
  EffectCommandNames.fill({});
}

void RunEffectCommand(std::uint8_t command, std::uint16_t param, std::uint16_t tick, TVoice& voice,
                      const TPatternCell& cell) {
  // This number is turned away before the lookup, so a handler registered under it would not be
  // called from here.
  if (command == kCmdFastTracker) return;
  if (const TEffectCommandHandler handler = EffectCommandHandlers[command]) {
    handler(command, param, tick, voice, cell);
  }
}

}  // namespace sorv
