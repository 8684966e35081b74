/*
 * Turns pattern cells, drum cells and queued preview notes into voice state: data pointer, step,
 * volume, panning and envelope positions. Both cell formats are normalised into one NoteCell,
 * which goes to the row-note or the tone-portamento routine; these find their block through
 * MixTrack, so it must be set before a note is played. Voice 0 of a block takes the new note,
 * older notes are pushed to the higher voices, and a preview sample sits in voice 3. The mask,
 * routing, tempo and sample functions change the same globals under the audio lock and stop a
 * voice by nulling its Data.
 */
#include "tracker/engine/voices.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/mix_hooks.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"

namespace sorv {

// ClearAllVoices zeroes the blocks with memset and the push routines copy whole voices, so neither
// type may gain members that need constructors.
static_assert(std::is_trivially_copyable_v<TVoice> && std::is_trivially_copyable_v<TTrackVoices>);

TTrackVoices VoiceBlocks[kVoiceBlocks]{};
bool PolyphonyOn = true;

void ClearAllVoices() {
  std::memset(static_cast<void*>(VoiceBlocks), 0, sizeof VoiceBlocks);
}

// Splits a step into whole frames and a 32-bit fraction: 1.5 becomes 1 and 0x80000000.
void SetVoiceStep(TVoice& voice, double step) {
  // Written as a negation so that NaN is turned away along with zero and negative steps; the voice
  // then keeps the fixed-point step it had.
  if (!(step > 0.0)) return;
  constexpr double kMaxStep = 32.0;
  // Capping here also catches infinity and keeps the cast to 16 bits in range.
  if (step >= kMaxStep) {
    voice.StepInteger = static_cast<std::uint16_t>(kMaxStep);
    voice.StepFraction = 0;
    return;
  }
  const double whole = std::trunc(step);
  voice.StepInteger = static_cast<std::uint16_t>(whole);
  // The remainder is below 1, so scaled by 2^32 it still fits 32 bits.
  voice.StepFraction = static_cast<std::uint32_t>(std::ldexp(step - whole, 32));
}

// Works on the magnitude, so the sign is dropped: -0.5 and 0.5 give the same value. Zero,
// subnormal numbers, NaN and infinity give 0, while finite values from 2147483647 up are held at
// that integer.
Fixed32_32 StepToFixed(double x) {
  const double magnitude = std::fabs(x);
  if (!std::isnormal(magnitude)) return 0;
  constexpr double kLimit = 2147483647.0;
  if (magnitude >= kLimit) return FixedFromInteger(0x7FFFFFFF);
  return static_cast<Fixed32_32>(std::ldexp(magnitude, 32));
}

std::uint8_t CurNote = 0;
std::int8_t DrumPitch = 0;
std::uint8_t LoadingInstrument = 0;
TPreviewNote PreviewNotes[kPreviewQueueLength]{};
std::array<bool, kVoiceBlocks> TrackAudible = [] {
  std::array<bool, kVoiceBlocks> all{};
  all.fill(true);
  return all;
}();
std::array<std::uint8_t, kVoiceBlocks> RoutingLevel{};
std::array<bool, kVoiceBlocks> TrackReceives{};
std::uint8_t MaxRoutingLevel = 0;

namespace {

// The pointer is never null, because InstallVoiceNeighbours puts this default object back when
// given null; callers use it without a check.
VoiceNeighbours default_neighbours;
VoiceNeighbours* neighbours = &default_neighbours;

// One cell as the note routines read it, whichever the mode.
struct NoteCell {
  std::uint8_t Note;
  std::uint8_t Instrument;
  std::uint8_t Volume;
  std::uint8_t Panning;
  bool SetsFineTune;  // FT2 mode E5x
  int FineTune;
};

NoteCell Normalise(const TPatternCell& c) {
  return {c.Note, c.Instrument, c.Volume, c.Panning, false, 0};
}

NoteCell Normalise(const TXMPatternCell& c) {
  constexpr std::uint8_t kExtendedEffect = 0x0E;
  const bool fine = c.Effect == kExtendedEffect && (c.Param >> 4) == 5;
  // The low nibble of E5x maps 0-15 to -128 to 112 in steps of 16, so 8 is no detune. It is worked
  // out for other effects too and counts only when SetsFineTune is set. Panning is passed as 0,
  // which PluginPanning reads as the centre.
  return {c.Note, c.Instrument, c.Volume, 0, fine, (c.Param & 0x0F) * 16 - 128};
}

constexpr bool IsRealNote(int note) {
  return note >= kNoteC0 && note <= kLastNote;
}

// Instrument 0 means an empty column and is not valid here. The upper bound follows the mode, so a
// number accepted in one mode may be refused in the other.
bool ValidInstrument(int instrument) {
  return instrument >= 1 && instrument <= (FT2Mode ? kXMInstrumentSlots : kInstrumentSlots);
}

// Notes beyond the table hold its end value instead of reading outside it.
float Semitones(int n) {
  return SemitoneTable[std::clamp(n, SemitoneTable.kFirst, SemitoneTable.kLast)];
}
float Fine(int n) {
  return FineTable[std::clamp(n, FineTable.kFirst, FineTable.kLast)];
}

// Setting the target along with the current step leaves no slide pending from an earlier tone
// portamento.
void SetNoteStep(TVoice& v, double step) {
  v.NoteStep = v.Step = v.TargetStep = step;
  SetVoiceStep(v, step);
}

bool VolumeEnvelopeOff(int instrument) {
  return (InstrumentEnvelopes[instrument][kVolumeEnvelope].Flags & kEnvelopeOn) == 0;
}

// Panning of a pool sample: -128 is the surround setting, heard on the right channel inverted.
void PoolPanning(TVoice& v, const TSampleHeader& h) {
  if (h.Panning == -128) {
    v.Panning = 128;
    v.PanFlags = 2;
  } else {
    // Moves the signed panning to an unsigned one centred on 128: 0 becomes 128 and -127 becomes
    // 1.
    v.Panning = static_cast<std::uint8_t>(h.Panning + 128);
    v.PanFlags = 0;
  }
}

// Leaves RestartData as it is, which is why DetachSample has to clear that pointer separately. The
// callers hold the audio lock.
void Silence(TVoice& v) {
  v.Instrument = 0;
  v.Sample = 0;
  v.Data = nullptr;
  v.Position = 0;
  v.PositionFraction = 0;
}

// Rewinds the voice but leaves it without data; the caller sets Data once it has found a playable
// sample. A caller that returns before that leaves the voice silent.
void StartSample(TVoice& v) {
  v.Flags = static_cast<std::uint8_t>((v.Flags & ~(kVoiceQuickRamp | kVoiceReverse)) | kVoiceTrigger);
  v.Data = nullptr;
  v.Position = 0;
  v.PositionFraction = 0;
  // Only the low byte of the vibrato and tremolo positions restarts with the note; the high byte
  // is carried over.
  v.VibratoPos &= 0xFF00;
  v.TremoloPos &= 0xFF00;
  v.TremorCount = 0;
  v.TremorState = 0;
}

// The instrument's start state of envelopes, fade-out, auto-vibrato and filter.
void ResetInstrumentState(TVoice& v, int instrument) {
  // The panning code overwrites PanFlags, so this function has to run after it for the voice's own
  // surround bit to survive.
  if (v.Surround & 1) v.PanFlags |= 1;
  v.FadeVolume = 32768;
  v.VolEnvPos = v.PanEnvPos = v.PitchEnvPos = v.FilterEnvPos = 0;
  v.Flags &= ~kVoiceKeyOff;
  v.AutoVibratoDepth = 0;
  v.AutoVibratoPos = 0;
  // Instrument 0 is passed for the preview sample, which has no instrument settings to read and
  // gets no fade-out.
  if (instrument == 0) {
    v.FadeSpeed = 0;
    return;
  }
  const TInstrument& ins = Instruments[instrument];
  if (ins.KindFlags & kInstrumentFilterOn) {
    v.FilterTargetFreq = InstrumentFilters[instrument].Frequency;
    v.FilterTargetReso = InstrumentFilters[instrument].Resonance;
    v.FilterAttack = ins.Attack;
    v.FilterDecay = ins.Decay;
  }
  v.FadeSpeed = ins.Fadeout;
}

// Volume column values below 16 carry no volume and give 128; from 16 up the offset is removed, so
// 80 gives 64.
int PluginVolume(const NoteCell& c) {
  return c.Volume < 16 ? 128 : c.Volume - 16;
}
// Panning is stored one higher so that 0 can mean empty: 1 gives 0, and 129 gives the centre, 128.
int PluginPanning(const NoteCell& c) {
  return c.Panning == 0 ? 128 : c.Panning - 1;
}

// The sample a note of the instrument plays: module mode a pool sample, FT2 mode one of the instrument's.
int NoteSample(int instrument, int note) {
  const int entry = Instruments[instrument].NoteMap[note - 1];
  if (FT2Mode) return entry;
  return InstrumentSamples[instrument][entry % kInstrumentSampleEntries].Sample;
}

// Type 1 compares notes, 2 samples and 3 instruments; other types, 0 included, match nothing.
bool Duplicates(const TVoice& v, int type, int note, int sample, int instrument) {
  switch (type) {
    case 1:
      return v.Note == note;
    case 2:
      return v.Sample == sample;
    case 3:
      return v.Instrument == instrument;
    default:
      return false;
  }
}

void PlayPreviewSample(TTrackVoices& block, const NoteCell& c) {
  TVoice& v = block.Voices[3];
  v.Flags &= ~(kVoiceCut | kVoiceFadeOut);
  // The mark keeps this voice in place in PushTrackVoices, and makes the mask, tempo and detach
  // functions treat it as the preview sample instead of going by its Sample number.
  v.Preview = 1;
  StartSample(v);
  constexpr std::uint8_t kPreviewInstrument = 255;
  // A loading or muted preview slot ends here with Data still null, so the previous preview stops
  // and nothing replaces it.
  if (LoadingInstrument == kPreviewInstrument || !InstrumentOn[kPreviewInstrument]) return;
  const TSampleHeader& h = Samples[kPreviewSample];
  v.Data = v.RestartData = SampleData[kPreviewSample];
  // Played at its own base note, the sample's two semitone factors in ModuleNoteStep cancel out,
  // which leaves the rate and fine factor over the mix rate.
  SetNoteStep(v, !FT2Mode && (h.Flags & kSampleSynchronised) ? SynchronisedStep(h)
                                                             : ModuleNoteStep(h, h.BaseNote, 0));
  v.Instrument = 0;
  v.SampleVolume = 128;
  // A volume column from 16 to 144 replaces the header's volume: 80 gives 64 * 256 = 16384.
  v.Volume = v.BaseVolume = (c.Volume >= 16 && c.Volume <= 144) ? (c.Volume - 16) * 256 : h.Volume;
  PoolPanning(v, h);
  ResetInstrumentState(v, 0);
}

// Handles one row's note and instrument columns separately. A note alone restarts the sample with
// the voice's instrument and keeps its volume and envelopes. An instrument alone reloads volume,
// panning and envelopes without rewinding the sample. With both, the sample is started first,
// because the reload reads the header of v.Sample.
void PlayRowNoteOn(const NoteCell& c) {
  TTrackVoices& block = VoiceBlock(MixTrack % kMaxTracks);
  TVoice& v = block.Voices[0];
  v.Preview = 0;
  if (c.Note == kPreviewNote) {
    PlayPreviewSample(block, c);
    return;
  }
  const int note = c.Note & 0x7F;
  if (note == 0 && c.Instrument == 0) return;
  CurNote = static_cast<std::uint8_t>(note);
  // An empty instrument column carries on with the voice's instrument; if that is 0 as well, the
  // check below ends the call.
  const int ins = c.Instrument != 0 ? c.Instrument : v.Instrument;
  if (!ValidInstrument(ins)) return;
  if (Instruments[ins].KindFlags & kInstrumentPlaysOutput) {
    VoiceNeighbourServices().PlayPluginNote(block, static_cast<std::uint8_t>(note),
                                            static_cast<std::uint8_t>(ins), PluginVolume(c),
                                            PluginPanning(c));
    return;
  }

  // The push comes first, so voice 1 is a copy of the note being replaced and its own settings
  // decide its fate, not those of the new instrument. The actions reach only voices 1 and up;
  // voice 0 is reused for the new note.
  if (PolyphonyOn && IsRealNote(note)) {
    PushTrackVoices();
    const int sample = NoteSample(ins, note);
    const TVoice& old = block.Voices[1];
    const int check = old.DuplicateCheck & 0x0F;
    // The low nibble is what to compare and the high nibble what to do: 0x21 means that an old
    // voice with the same note (1) gets a key-off (2).
    const auto check_action = static_cast<std::uint8_t>(old.DuplicateCheck >> 4);
    const auto new_note_action = static_cast<std::uint8_t>(old.NewNoteAction & 0x0F);
    bool old_note_handled = false;
    if (check != 0) {
      for (int i = 1; i < kVoicesPerTrack; ++i) {
        if (!Duplicates(block.Voices[i], check, note, sample, ins)) continue;
        ApplyVoiceAction(block.Voices[i], check_action);
        if (i == 1) old_note_handled = true;
      }
    }
    // When the duplicate action has dealt with voice 1, the new-note action is skipped for the
    // whole block. Otherwise it is applied to the older voices too, apart from a preview sample.
    if (!old_note_handled) {
      for (int i = 1; i < kVoicesPerTrack; ++i) {
        if (block.Voices[i].Preview != 1) ApplyVoiceAction(block.Voices[i], new_note_action);
      }
    }
  }

  // Clears what an earlier note-off or cut left behind, and any ramp still running. StartSample
  // takes kVoiceQuickRamp off again, so the flag does not last when the row starts a note.
  if (note != kNoteOff) {
    v.Flags =
        static_cast<std::uint8_t>((v.Flags & ~(kVoiceCut | kVoiceKeyOff | kVoiceFadeOut)) | kVoiceQuickRamp);
    v.RampLength = 0;
    v.RampStepLeft = v.RampStepRight = 0;
  }

  if (note != 0 && note <= kNoteOff) {
    v.Note = static_cast<std::uint8_t>(note);
    if (note == kNoteOff) {
      // Without a volume envelope there is no release to play, so the voice is cut at once; with
      // one, the key-off lets the envelope run on. FT2 mode starts the fade-out as well. The
      // return means an instrument on a note-off row does not reload the volume.
      if (ValidInstrument(v.Instrument) && VolumeEnvelopeOff(v.Instrument)) v.Flags |= kVoiceCut;
      v.Flags |= kVoiceKeyOff;
      if (FT2Mode) v.Flags |= kVoiceFadeOut;
      return;
    }
    // Comes before the mute and loading checks so that a note on a muted instrument still ends the
    // old sound.
    StartSample(v);
    if (ins == LoadingInstrument || !InstrumentOn[ins]) return;
    v.Instrument = static_cast<std::uint8_t>(ins);
    const TInstrument& instrument = Instruments[ins];
    const int sample = NoteSample(ins, note);
    if (!FT2Mode) {
      // Copied into the voice so that they travel with it when it is pushed: the low byte is the
      // new-note action, the high byte the duplicate check.
      v.NewNoteAction = static_cast<std::uint8_t>(instrument.NewNoteActions & 0xFF);
      v.DuplicateCheck = static_cast<std::uint8_t>(instrument.NewNoteActions >> 8);
      v.InstrumentFlags = instrument.KindFlags;
      v.RenderIndex = instrument.SynthByte;
      v.FilterIndex = instrument.HighPass ? 1 : 0;
      v.SampleEntry = static_cast<std::uint8_t>(instrument.NoteMap[note - 1] % kInstrumentSampleEntries);
      if (!SampleOn[sample]) return;
      const TInstrumentSample& entry = InstrumentSamples[ins][v.SampleEntry];
      v.SampleVolume = entry.Volume;
      v.Sample = static_cast<std::uint8_t>(sample);
      const TSampleHeader& h = Samples[sample];
      v.Data = v.RestartData = SampleData[sample];
      SetNoteStep(
          v, (h.Flags & kSampleSynchronised) ? SynchronisedStep(h) : ModuleNoteStep(h, note, entry.Pitch));
    } else {
      v.NewNoteAction = v.DuplicateCheck = 0;
      v.InstrumentFlags = 0;
      v.RenderIndex = v.FilterIndex = 0;
      // The note map may name a sample beyond the instrument's range; the voice then stays silent.
      if (sample >= kXMSamplesPerInstrument || !XMSampleOn[ins][sample]) return;
      v.Sample = static_cast<std::uint8_t>(sample);
      const TXMSampleHeader& h = XMSamples[ins][sample];
      v.Data = v.RestartData = XMSampleData[ins][sample];
      // E5x replaces the sample's own fine-tune for this note; the header is not changed.
      SetNoteStep(v, XMNoteStep(h, note, c.SetsFineTune ? c.FineTune : h.FineTune));
    }
  }

  // From here on the row must name an instrument; a note without one keeps the volume, panning and
  // envelope state it had.
  if (c.Instrument == 0 || !ValidInstrument(c.Instrument)) return;
  if (c.Instrument == LoadingInstrument) return;
  v.Instrument = c.Instrument;
  if (!FT2Mode) {
    const TSampleHeader& h = Samples[v.Sample];
    v.Volume = v.BaseVolume = (c.Volume >= 16 && c.Volume <= 144) ? (c.Volume - 16) * 256 : h.Volume;
    PoolPanning(v, h);
  } else {
    const int s = v.Sample % kXMSamplesPerInstrument;
    const TXMSampleHeader& h = XMSamples[v.Instrument][s];
    v.Data = v.RestartData = XMSampleData[v.Instrument][s];
    // FT2 volume steps count 512, twice the module mode's 256: column value 48 gives 32 * 512 =
    // 16384.
    v.Volume = v.BaseVolume = (c.Volume >= 16 && c.Volume <= 79) ? (c.Volume - 16) * 512 : h.Volume * 512;
    v.Panning = h.Panning;
    v.PanFlags = 0;
  }
  ResetInstrumentState(v, v.Instrument);
}

// Lets the current sample play on and sets only TargetStep, so the pitch can move there from Step.
// The voice also keeps its instrument: one named in the cell is checked and may be sent to a
// plugin, but the volume and envelopes reloaded below are those of the instrument already playing.
void PlayTonePortaNoteOn(const NoteCell& c) {
  if (c.Note == 0 && c.Instrument == 0) return;
  TTrackVoices& block = VoiceBlock(MixTrack % kMaxTracks);
  TVoice& v = block.Voices[0];
  const int note = c.Note & 0x7F;
  CurNote = static_cast<std::uint8_t>(note);
  // With no instrument on the voice there is nothing to slide from, so the cell is played as an
  // ordinary note.
  if (v.Instrument == 0 || !ValidInstrument(v.Instrument)) {
    PlayRowNoteOn(c);
    return;
  }
  v.Flags &= ~kVoiceCut;
  if (note != 0) {
    if (c.Instrument != 0) {
      if (!ValidInstrument(c.Instrument) || !InstrumentOn[c.Instrument]) return;
      if (Instruments[c.Instrument].KindFlags & kInstrumentPlaysOutput) {
        VoiceNeighbourServices().PlayPluginNote(block, static_cast<std::uint8_t>(note), c.Instrument,
                                                PluginVolume(c), PluginPanning(c));
        return;
      }
    }
    if (note == kNoteOff) {
      v.Note = kNoteOff;
      if (VolumeEnvelopeOff(v.Instrument)) v.Flags |= kVoiceCut;
      v.Flags |= kVoiceKeyOff;
      if (FT2Mode) v.Flags |= kVoiceFadeOut;
    } else if (IsRealNote(note)) {
      if (v.Instrument == LoadingInstrument || !InstrumentOn[v.Instrument]) return;
      if (!FT2Mode) {
        if (!SampleOn[v.Sample]) return;
        const int fine = InstrumentSamples[v.Instrument][v.SampleEntry % kInstrumentSampleEntries].Pitch;
        v.TargetStep = ModuleNoteStep(Samples[v.Sample], note, fine);
      } else {
        const int s = v.Sample % kXMSamplesPerInstrument;
        if (!XMSampleOn[v.Instrument][s]) return;
        const TXMSampleHeader& h = XMSamples[v.Instrument][s];
        v.TargetStep = XMNoteStep(h, note, c.SetsFineTune ? c.FineTune : h.FineTune);
      }
    }
  }
  // An instrument number restarts volume, panning, envelopes and fade-out as for a new note, but
  // the volume comes from the header; the cell's volume is not read here.
  if (c.Instrument == 0 || v.Instrument == LoadingInstrument) return;
  if (!FT2Mode) {
    const TSampleHeader& h = Samples[v.Sample];
    v.Volume = v.BaseVolume = h.Volume;
    PoolPanning(v, h);
  } else {
    const TXMSampleHeader& h = XMSamples[v.Instrument][v.Sample % kXMSamplesPerInstrument];
    v.Volume = v.BaseVolume = h.Volume * 512;
    v.Panning = h.Panning;
    v.PanFlags = 0;
  }
  const TInstrument& ins = Instruments[v.Instrument];
  v.FadeVolume = 32768;
  v.VolEnvPos = v.PanEnvPos = v.PitchEnvPos = v.FilterEnvPos = 0;
  v.Flags &= ~kVoiceKeyOff;
  v.AutoVibratoDepth = 0;
  v.AutoVibratoPos = 0;
  if (ins.KindFlags & kInstrumentFilterOn) {
    v.FilterTargetFreq = InstrumentFilters[v.Instrument].Frequency;
    v.FilterTargetReso = InstrumentFilters[v.Instrument].Resonance;
  }
  // A voice that fell silent, for instance because its track was muted, starts again from the
  // beginning of its last data. DetachSample clears RestartData for data it hands out, so a
  // detached sample cannot come back this way.
  if (v.Data == nullptr) {
    v.Data = v.RestartData;
    v.Position = 0;
    v.PositionFraction = 0;
  }
  v.FilterAttack = ins.Attack;
  v.FilterDecay = ins.Decay;
  v.FadeSpeed = ins.Fadeout;
}

// Byte-wise atomic access to the preview queue.
std::uint8_t LoadByte(std::uint8_t& b) {
  return std::atomic_ref<std::uint8_t>(b).load(std::memory_order_acquire);
}
void StoreByte(std::uint8_t& b, std::uint8_t v) {
  std::atomic_ref<std::uint8_t>(b).store(v, std::memory_order_release);
}
// Note is loaded first and stored last in StoreEntry. With acquire and release, a reader that sees
// a newly stored note also sees the track, instrument and volume written before it, so this order
// must be kept.
TPreviewNote LoadEntry(TPreviewNote& e) {
  TPreviewNote copy;
  copy.Note = LoadByte(e.Note);
  copy.Track = LoadByte(e.Track);
  copy.Instrument = LoadByte(e.Instrument);
  copy.Volume = LoadByte(e.Volume);
  copy.Zero[0] = copy.Zero[1] = 0;
  return copy;
}
void StoreEntry(TPreviewNote& e, const TPreviewNote& v) {
  StoreByte(e.Instrument, v.Instrument);
  StoreByte(e.Volume, v.Volume);
  StoreByte(e.Zero[0], 0);
  StoreByte(e.Zero[1], 0);
  StoreByte(e.Track, v.Track);
  StoreByte(e.Note, v.Note);
}

// Leaves out the drum blocks, which lie above kMaxTracks; functions that must reach them loop over
// VoiceBlocks themselves.
void ForEachTrackVoice(auto&& f) {
  for (int t = 0; t < kMaxTracks; ++t)
    for (TVoice& v : VoiceBlocks[t].Voices) f(v);
}

}  // namespace

VoiceNeighbours& VoiceNeighbourServices() {
  return *neighbours;
}
void InstallVoiceNeighbours(VoiceNeighbours* n) {
  neighbours = n != nullptr ? n : &default_neighbours;
}

// Returns sample frames per output frame. A 22050 Hz sample at its base note, with a fine factor
// of 1 and a mix rate of 44100, gives 0.5. Without a mix rate the result is 0, which SetVoiceStep
// ignores.
double ModuleNoteStep(const TSampleHeader& h, int note, int finetune) {
  if (MixRate <= 0) return 0.0;
  return static_cast<double>(h.Rate) * Fine(finetune) * Semitones(note - kNoteC4) /
         Semitones(h.BaseNote - kNoteC4) / MixRate;
}

double XMNoteStep(const TXMSampleHeader& h, int note, int finetune) {
  if (MixRate <= 0) return 0.0;
  return static_cast<double>(h.Rate) * Fine(finetune) * Semitones(note - kNoteC4 + h.RelativeNote) / MixRate;
}

// Same result as ModuleNoteStep for a C4 note: a drum cell has no note, and its pitch serves as
// the fine-tune.
double DrumHitStep(const TSampleHeader& h, int pitch) {
  if (MixRate <= 0) return 0.0;
  return static_cast<double>(h.Rate) * Fine(pitch) * Semitones(kNoteC4 - h.BaseNote) / MixRate;
}

// Fits the sample's beat to the song's, whatever the note. With 1000 frames a tick, a factor of 1,
// 6 ticks a line and 4 lines a beat, a beat is 24000 frames, so a sample with 48000 frames per
// beat gets a step of 2.
double SynchronisedStep(const TSampleHeader& h) {
  const double beat = SamplesPerTick * TempoFactor * TicksPerLine * LinesPerBeat;
  return beat > 0.0 ? h.SamplesPerBeat / beat : 0.0;
}

void PlayRowNote(const TPatternCell& cell) {
  PlayRowNoteOn(Normalise(cell));
}
void PlayRowNote(const TXMPatternCell& cell) {
  PlayRowNoteOn(Normalise(cell));
}
void PlayTonePortaNote(const TPatternCell& cell) {
  PlayTonePortaNoteOn(Normalise(cell));
}
void PlayTonePortaNote(const TXMPatternCell& cell) {
  PlayTonePortaNoteOn(Normalise(cell));
}

void PlayDrumHit(const TDrumCell& cell, std::uint16_t play_tick) {
  // Bit 7 marks a hit and the low five bits give its tick: 0x83 sounds on tick 3 and is passed
  // over on the others.
  if ((cell.Hit & 0x80) == 0 || (cell.Hit & 0x1F) != play_tick) return;
  TTrackVoices& block = DrumVoices[MixTrack % kDrumTracks];
  TVoice& v = block.Voices[0];
  // The sounding hit is copied to voice 1 before voice 0 is reset, and the cut flag goes on the
  // copy, so the new hit does not inherit it.
  if (PolyphonyOn && v.Data != nullptr) {
    CopyDrumVoice();
    block.Voices[1].Flags |= kVoiceCut;
  }
  v.Flags &= ~(kVoiceCut | kVoiceKeyOff | kVoiceFadeOut | kVoiceReverse);
  v.RampLength = 0;
  v.RampStepLeft = v.RampStepRight = 0;
  if (!InstrumentOn[0]) return;
  v.Note = static_cast<std::uint8_t>(cell.Hit & 0x1F);
  v.Data = nullptr;
  v.Position = v.PositionFraction = 0;
  v.VibratoPos = v.TremoloPos = 0;
  v.TremorCount = v.TremorState = 0;
  v.Flags |= kVoiceTrigger;
  const int sample = DrumSampleMap[MixTrack % kDrumTracks];
  if (sample >= kPoolSamples || !SampleOn[sample]) return;
  const TSampleHeader& h = Samples[sample];
  v.Sample = static_cast<std::uint8_t>(sample);
  v.SampleVolume = cell.Volume;
  DrumPitch = cell.Pitch;
  v.Data = v.RestartData = SampleData[sample];
  SetNoteStep(v, (h.Flags & kSampleSynchronised) ? SynchronisedStep(h) : DrumHitStep(h, cell.Pitch));
  v.Volume = v.BaseVolume = h.Volume;
  PoolPanning(v, h);
  v.VolEnvPos = v.PanEnvPos = v.PitchEnvPos = v.FilterEnvPos = 0;
  v.AutoVibratoDepth = v.AutoVibratoPos = 0;
  v.FadeVolume = 32768;
  v.FadeSpeed = 0;
}

// Copies from the top down, so each voice is saved before it is overwritten and the oldest is
// lost. A preview sample in voice 3 stays put, and then voice 2 is the one dropped. Voice 0 is
// left as it was, so it and voice 1 are equal until the caller starts the new note.
void PushTrackVoices() {
  TVoice* v = VoiceBlock(MixTrack % kMaxTracks).Voices;
  if (v[3].Preview == 1) {
    v[2] = v[1];
    v[1] = v[0];
    return;
  }
  v[3] = v[2];
  v[2] = v[1];
  v[1] = v[0];
}

void CopyDrumVoice() {
  TVoice* v = DrumVoices[MixTrack % kDrumTracks].Voices;
  v[1] = v[0];
}

// 0 cuts, 1 lets the voice play on, 2 releases the key and higher values start the fade-out. A
// key-off on a voice without a volume envelope becomes a cut, as for a note-off in the pattern.
void ApplyVoiceAction(TVoice& voice, std::uint8_t action) {
  switch (action) {
    case 0:
      voice.Flags |= kVoiceCut;
      break;
    case 1:
      break;
    case 2:
      if (!ValidInstrument(voice.Instrument)) break;
      if (VolumeEnvelopeOff(voice.Instrument)) voice.Flags |= kVoiceCut;
      voice.Flags |= kVoiceKeyOff;
      break;
    default:
      voice.Flags |= kVoiceFadeOut;
      break;
  }
}

void QueuePreviewNote(std::uint8_t track, std::uint8_t instrument, std::uint8_t note, int volume,
                      int off_volume) {
  // Moves the entries up from the end so that none is overwritten before it is copied; the newest
  // goes to slot 0 and a full queue loses its oldest.
  for (int i = kPreviewQueueLength - 1; i > 0; --i)
    StoreEntry(PreviewNotes[i], LoadEntry(PreviewNotes[i - 1]));
  TPreviewNote entry{track, note, 0, 0, {0, 0}};
  if (note != kNoteOff) {
    entry.Instrument = instrument;
    // Stored in the volume column's form, with 0 left for no volume. In FT2 mode a volume of 100
    // becomes 50 + 16 = 66, which the note routine turns into 50 * 512 = 25600, the same as 100 *
    // 256 in module mode.
    if (volume > 0) entry.Volume = static_cast<std::uint8_t>((FT2Mode ? volume / 2 : volume) + 16);
  } else if (off_volume > 0) {
    entry.Volume = static_cast<std::uint8_t>(off_volume + 16);
  }
  StoreEntry(PreviewNotes[0], entry);
}

bool IsPreviewNotePending(std::uint8_t track) {
  for (TPreviewNote& e : PreviewNotes) {
    if (LoadByte(e.Track) == track && LoadByte(e.Note) != 0) return true;
  }
  return false;
}

void PlayPreviewNotes() {
  for (TPreviewNote& slot : PreviewNotes) {
    const TPreviewNote e = LoadEntry(slot);
    if (e.Track == 0 && e.Note == 0) continue;
    if (e.Track < kMaxTracks) {
      // PlayRowNote finds its block through MixTrack, which is not restored afterwards.
      MixTrack = e.Track;
      if (FT2Mode) {
        PlayRowNote(TXMPatternCell{e.Note, e.Instrument, e.Volume, 0, 0});
      } else {
        PlayRowNote(TPatternCell{e.Note, e.Instrument, e.Volume, 0, 0, 0, 0});
      }
    }
    // Emptied even when the track was out of range, so a bad entry is not tried again on the next
    // call.
    StoreEntry(slot, TPreviewNote{});
  }
}

// One solo flag is enough to make the solo flags replace the on flags for all instruments. The
// inner block ends the lock before the list is refreshed, so the mixer does not wait for that.
void UpdateInstrumentMask() {
  {
    AudioLockGuard lock;
    const bool solo = std::any_of(InstrumentPlayFlags.begin(), InstrumentPlayFlags.end(),
                                  [](const TPlayFlags& f) { return f.Solo; });
    for (int i = 0; i < 256; ++i)
      InstrumentOn[i] = solo ? InstrumentPlayFlags[i].Solo : InstrumentPlayFlags[i].On;
    ForEachTrackVoice([](TVoice& v) {
      if (v.Data != nullptr && v.Instrument != 0 && !InstrumentOn[v.Instrument]) Silence(v);
    });
  }
  RefreshInstrumentList();
}

void UpdateSampleMask() {
  AudioLockGuard lock;
  if (!FT2Mode) {
    const bool solo = std::any_of(SamplePlayFlags.begin(), SamplePlayFlags.end(),
                                  [](const TPlayFlags& f) { return f.Solo; });
    for (int s = 0; s < 256; ++s) SampleOn[s] = solo ? SamplePlayFlags[s].Solo : SamplePlayFlags[s].On;
    ForEachTrackVoice([](TVoice& v) {
      // Preview voices are passed over because their Sample does not name the pool sample they
      // play.
      if (v.Data != nullptr && v.Preview != 1 && !SampleOn[v.Sample]) Silence(v);
    });
    return;
  }
  bool solo = false;
  for (const auto& flags : XMSamplePlayFlags)
    for (const TPlayFlags& f : flags) solo = solo || f.Solo;
  for (int i = 1; i <= kXMInstrumentSlots; ++i)
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      XMSampleOn[i][s] = solo ? XMSamplePlayFlags[i][s].Solo : XMSamplePlayFlags[i][s].On;
  ForEachTrackVoice([](TVoice& v) {
    if (v.Data == nullptr || !ValidInstrument(v.Instrument)) return;
    if (!XMSampleOn[v.Instrument][v.Sample % kXMSamplesPerInstrument]) Silence(v);
  });
}

void UpdateTrackMask() {
  {
    AudioLockGuard lock;
    bool solo = false;
    for (int t = 0; t < kMaxTracks; ++t) solo = solo || Tracks[t].Solo;
    if (DrumsOn)
      for (int t = kFirstDrumTrack; t < kVoiceBlocks; ++t) solo = solo || Tracks[t].Solo;
    // Solo flags on the tracks take effect only while the master track's flag is set too.
    solo = solo && Tracks[kMasterTrack].Solo;
    const int last = DrumsOn ? kVoiceBlocks : kMaxTracks;
    for (int t = 0; t < last; ++t) TrackAudible[t] = solo ? Tracks[t].Solo : Tracks[t].On;
    for (int t = 0; t < kVoiceBlocks; ++t) {
      if (TrackAudible[t]) continue;
      const int voices = t < kMaxTracks ? kVoicesPerTrack : 2;
      // Only Data is dropped. The instrument and RestartData stay, so a tone-portamento row with
      // an instrument can restart the voice once the track is audible again.
      for (int i = 0; i < voices; ++i) VoiceBlocks[t].Voices[i].Data = nullptr;
    }
    VoiceNeighbourServices().ClearEQStates();
    VoiceNeighbourServices().PauseTrackPlugins(TrackAudible);
  }
  VoiceNeighbourServices().RedrawTrackHeaders();
}

// Works out which tracks are fed by a lower-numbered track and how long the chain of tracks
// leading into each one is. If track 0 goes to 3 and 3 goes to 5, track 3 gets level 1, track 5
// level 2, and MaxRoutingLevel is 2.
void UpdateTrackRouting() {
  AudioLockGuard lock;
  TrackReceives.fill(false);
  RoutingLevel.fill(0);
  const int tracks = std::clamp<int>(TrackCount, 0, kMaxTracks);
  for (int i = 1; i < tracks; ++i) {
    for (int j = 0; j < i && !TrackReceives[i]; ++j) TrackReceives[i] = Tracks[j].Output == i;
  }
  for (int d = 1; d < kDrumTracks; ++d) {
    const int i = kFirstDrumTrack + d;
    for (int j = kFirstDrumTrack; j < i && !TrackReceives[i]; ++j) TrackReceives[i] = Tracks[j].Output == i;
  }
  MaxRoutingLevel = 0;
  auto route = [](int i) {
    const int c = Tracks[i].Output;
    // Output 0 is not a track target, and numbers past the blocks would index outside
    // RoutingLevel.
    if (c == 0 || c >= kVoiceBlocks) return;
    RoutingLevel[c] = std::max<std::uint8_t>(RoutingLevel[c], static_cast<std::uint8_t>(RoutingLevel[i] + 1));
    MaxRoutingLevel = std::max(MaxRoutingLevel, RoutingLevel[c]);
  };
  // Runs upward so that a track's level is complete before it is passed on to a higher-numbered
  // output.
  for (int i = 0; i < tracks; ++i) route(i);
  if (DrumsOn)
    for (int i = kFirstDrumTrack; i < kVoiceBlocks; ++i) route(i);
}

void ApplyTempoChange() {
  if (FT2Mode) return;
  AudioLockGuard lock;
  MixCallbacks.UpdatePluginTempo(Tempo);
  // Only synchronised samples depend on the tempo; other voices keep their step. The position is
  // not touched, so the sound carries on at the new speed without restarting.
  auto resync = [](TVoice& v) {
    if (v.Data == nullptr) return;
    const TSampleHeader& h = Samples[v.Preview == 1 ? kPreviewSample : v.Sample];
    if ((h.Flags & kSampleSynchronised) == 0) return;
    v.NoteStep = v.Step = SynchronisedStep(h);
    SetVoiceStep(v, v.Step);
  };
  const int tracks = std::clamp<int>(TrackCount, 0, kMaxTracks);
  for (int t = 0; t < tracks; ++t)
    for (TVoice& v : VoiceBlocks[t].Voices) resync(v);
  if (DrumsOn)
    for (TTrackVoices& block : DrumVoices) {
      resync(block.Voices[0]);
      resync(block.Voices[1]);
    }
}

void StopInstrumentVoices() {
  // Under the lock the mixer cannot be inside a block, so the voices are free once it returns.
  AudioLockGuard lock;
  ForEachTrackVoice([](TVoice& v) {
    if (v.Instrument == CurInstrument) {
      v.Instrument = 0;
      v.Data = nullptr;
      v.Position = v.PositionFraction = 0;
    }
  });
}

// Takes the pointer out of its table, silences the voices playing it and hands it to the caller,
// all under one lock, so no voice still refers to the data on return. The result is null for an
// empty slot or a number out of range.
std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) {
  AudioLockGuard lock;
  std::uint8_t* data = nullptr;
  auto silence_if = [](auto&& plays) {
    for (TTrackVoices& block : VoiceBlocks)
      for (TVoice& v : block.Voices)
        if (plays(v)) Silence(v);
  };
  if (sample == kPreviewSample) {
    data = std::exchange(SampleData[kPreviewSample], nullptr);
    silence_if([](const TVoice& v) { return v.Preview == 1; });
  } else if (!ft2) {
    if (sample >= kPoolSamples) return nullptr;
    data = std::exchange(SampleData[sample], nullptr);
    // Drum voices too, also while drums are off: they would sound the freed data when drums come back on.
    silence_if([sample](const TVoice& v) { return v.Preview != 1 && v.Sample == sample; });
  } else {
    if (instrument < 1 || instrument > kXMInstrumentSlots || sample >= kXMSamplesPerInstrument)
      return nullptr;
    data = std::exchange(XMSampleData[instrument][sample], nullptr);
    silence_if(
        [instrument, sample](const TVoice& v) { return v.Instrument == instrument && v.Sample == sample; });
  }
  // A silent voice keeps its last data to restart it; none may keep this one.
  if (data != nullptr) {
    for (TTrackVoices& block : VoiceBlocks)
      for (TVoice& v : block.Voices) {
        if (v.RestartData == data) v.RestartData = nullptr;
        // Compares the pointer itself, which catches voices whose sample or instrument number has
        // changed while they still play this data.
        if (v.Data == data) Silence(v);
      }
  }
  return data;
}

// Both ends change under one lock, so the mixer does not meet a new start with an old end. The
// values are stored as given, without a check against the sample's length; out-of-range sample
// numbers are ignored.
void SetSampleLoop(std::uint8_t instrument, std::uint16_t sample, bool ft2, std::uint32_t loop_start,
                   std::uint32_t loop_end) {
  AudioLockGuard lock;
  if (!ft2) {
    if (sample > kPreviewSample) return;
    Samples[sample].LoopStart = loop_start;
    Samples[sample].LoopEnd = loop_end;
    return;
  }
  if (instrument < 1 || instrument > kXMInstrumentSlots || sample >= kXMSamplesPerInstrument) return;
  XMSamples[instrument][sample].LoopStart = loop_start;
  XMSamples[instrument][sample].LoopEnd = loop_end;
}

}  // namespace sorv
