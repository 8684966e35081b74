/*
 * Builds the synthesizer out of its modules and plays it. The constructor registers module groups,
 * then the buses and routing points that need them, and fills the automation list. While playing,
 * HandleMidi turns messages into note and controller changes, Allocate picks a slot for each new
 * note, and RenderSegment runs the sounding voices into a common sum that passes through the
 * chorus to the outputs. One index selects a voice's slot, modules and signal state alike. A
 * note-off only marks its slot as released; the slot becomes free when rendering finds the voice
 * finished, or when it is taken or killed.
 */
#include "plugins/synth/synth_plugin.h"

#include <algorithm>
#include <cstring>

namespace sorv::synth {

SynthPlugin::SynthPlugin(audioMasterCallback audioMaster, NoticeSink* notices)
    : SynthEngine(audioMaster, notices) {
  setUniqueID(kUniqueId);
  programModule_ = &program;
  channelInstrument_ = &shared;
  for (auto& v : voices) voiceSets_.push_back(&v);
  // Collects the same module from every voice, so that one group covers all of them.
  auto each = [&](auto member) {
    std::vector<SynthModule*> list;
    for (auto& v : voices) list.push_back(member(v));
    return list;
  };
  RegisterGroup({&program}, 0);
  RegisterGroup({&waves[0]}, 0);
  RegisterGroup({&waves[1]}, 1);
  RegisterGroup({&shared.chorus}, 0);
  // The chorus LFOs take the numbers 3 to 6, leaving 0 to 2 to the voice LFOs registered next.
  for (int i = 0; i < 4; ++i) RegisterGroup({&shared.chorusLfos[i]}, 3 + i);
  for (int i = 0; i < 3; ++i) RegisterGroup(each([i](InstrumentModuleSet& v) { return &v.lfos[i]; }), i);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.ampEnvelope; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.filterEnvelope; }), 1);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.glide; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.tunes[0]; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.tunes[1]; }), 1);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.distortion; }), 0);
  RegisterGroup(each([](InstrumentModuleSet& v) { return &v.filter; }), 0);
  // The voice's signal path: oscillators -> distortion -> filter -> the channel's chorus.
  ModuleGroup* tune1 = FindGroup(Tag("GOD2"), 0);
  // Both tune groups share a tag and differ only in their number. These lookups rely on the
  // registrations above having run.
  ModuleGroup* tune2 = FindGroup(Tag("GOD2"), 1);
  ModuleGroup* distortion = FindGroup(Tag("VD01"), 0);
  ModuleGroup* filter = FindGroup(Tag("VFS0"), 0);
  ModuleGroup* chorus = FindGroup(Tag("VCH0"), 0);
  // A bus is registered with the group it feeds, so the oscillators write into the bus of the
  // distortion, and so on down the path.
  Bus* oscillators = RegisterBus(distortion, 0, true);
  Bus* distorted = RegisterBus(filter, 0, true);
  Bus* voiceSum = RegisterBus(chorus, 0, false);
  RegisterRoutingPoint("Osc 0", tune1, 0, oscillators->buffer.data());
  RegisterRoutingPoint("Osc 1", tune2, 0, oscillators->buffer.data());
  RegisterRoutingPoint("Dist", distortion, 0, distorted->buffer.data());
  RegisterRoutingPoint("Fil 0", filter, 0, voiceSum->buffer.data());
  segments_.reserve(4096);  // the audio thread never allocates for its segment list
  // Rendering uses these raw pointers, so the bus buffers must not be reallocated from here on.
  oscBus_ = oscillators->buffer.data();
  distBus_ = distorted->buffer.data();
  sumBus_ = voiceSum->buffer.data();
  for (auto& v : voiceDsp_) v.Seed(random_);
  chorus_.Reset(random_);
  for (auto& m : mixes) m.SetRate(44100.0f);
  FillAutomation();
  // One stereo pair and no mono outputs match the two outputs announced to the host.
  global_.Param(0, param::kGloStereoOuts)->SetValue(1);
  global_.Param(0, param::kGloMonoOuts)->SetValue(0);
  setNumOutputs(2);
  BuildInstrumentChunk(0, 0);
  // Comes before suspend, whose KillAll asks Initialised() before it resets the note count
  // parameter.
  initialised_ = true;
  suspend();
}

// Binds fixed slot numbers to module parameters. Randomise picks its parameters by these numbers,
// so moving a slot changes what it alters. Voice parameters are bound through the first voice's
// modules only.
void SynthPlugin::FillAutomation() {
  InstrumentModuleSet& v0 = voices[0];
  // The flag is set for slots 92 and 93 alone, which point at the same parameters as slots 53 and
  // 54.
  auto set = [&](int index, const char* name, SynthModule* module, int p, int row = -1, bool flag = false) {
    automation_[index] = {index, name, row, 0, module, p, flag};
  };
  // Every slot first gets a placeholder without a module, so numbers not assigned below remain
  // defined.
  for (int i = 0; i < kAutomationLength; ++i) set(i, "-", nullptr, -1);
  static const char* const kWaveNames[10] = {
      "Osc 1 Wave 1",  "Osc 2 Wave 1",  "Osc 1 Wave 2",  "Osc 2 Wave 2", "Osc 1 Range 1",
      "Osc 2 Range 1", "Osc 1 Range 2", "Osc 2 Range 2", "Osc 1 Mix",    "Osc 2 Mix"};
  static const int kWaveParams[5] = {1, 3, 2, 4, 5};
  // Odd and even entries alternate between the two oscillators: i = 5 takes waves[1] and parameter
  // 2, "Osc 2 Range 1".
  for (int i = 0; i < 10; ++i) set(i, kWaveNames[i], &waves[i % 2], kWaveParams[i / 2]);
  set(10, "Filter Type", &program, 89);
  set(11, "Filter Cutoff", &v0.filter, 3);
  set(12, "Filter Resonance", &v0.filter, 4);
  set(13, "Filter Env-Depth", &program, 81);
  set(14, "Filter Env Mode", &program, 90);
  static const char* const kEnvNames[10] = {
      "Amp-Env Attack",  "Fil-Env Attack", "Amp-Env Decay", "Fil-Env Decay",   "Amp-Env Sustain",
      "Fil-Env Sustain", "Amp-Env Fade",   "Fil-Env Fade",  "Amp-Env Release", "Fil-Env Release"};
  // Amplifier and filter envelope alternate in the same way: i = 3 fills slot 18 with parameter 2
  // of the filter envelope, its decay.
  for (int i = 0; i < 10; ++i)
    set(15 + i, kEnvNames[i], i % 2 ? &v0.filterEnvelope : &v0.ampEnvelope, 1 + i / 2);
  static const char* const kLfoNames[4] = {"LFO 1 Attack", "LFO 1 Wave", "LFO 1 Frequency", "LFO 1 Sync"};
  static const int kLfoParams[4] = {7, 2, 3, 5};
  // Each setting takes three slots, one per LFO. The jump from 31 to 37 leaves 34 to 36 for the
  // mono switches, which belong to the program module. Slots named "reserved" are still bound to
  // the second and third LFO.
  static const int kLfoBase[4] = {25, 28, 31, 37};
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < 3; ++l)
      set(kLfoBase[k] + l, l ? "reserved" : kLfoNames[k], &v0.lfos[l], kLfoParams[k]);
  for (int l = 0; l < 3; ++l) set(34 + l, l ? "reserved" : "LFO 1 Mono", &program, 92 + l);
  static const char* const kAmountNames[4] = {"Mod Amount 1", "Mod Amount 2", "Mod Amount 3", "Mod Amount 4"};
  for (int i = 0; i < 4; ++i) set(40 + i, kAmountNames[i], &program, 28 + i);
  set(44, "Main Volume", &program, 2);
  set(45, "Glide Time", &v0.glide, 3);
  set(46, "Glide Mode", &v0.glide, 1);
  set(47, "Glide Bend", &v0.glide, 2);
  set(48, "Glide Time/Rate", &v0.glide, 4);
  set(49, "Detune", &program, 86);
  set(50, "Osc Balance", &program, 87);
  set(51, "Precision", &program, 88);
  set(52, "Voices", &program, 95);
  set(53, "Spread", &program, 91);
  set(54, "Chorus Wet", &shared.chorus, 6);
  set(55, "Chorus Time", &shared.chorus, 2);
  set(56, "Chorus Rate", &shared.chorus, 4);
  set(57, "Drive", &v0.distortion, 2);
  set(62, "-", &midi_, param::kMidiOnOff, 0);
  set(66, "-", &global_, param::kGloTune, 0);
  // From here on the name "-" does not mean an empty slot, as these entries do have a module and a
  // parameter.
  for (int i = 0; i < 3; ++i) set(69 + i, "-", &program, 76 + i);
  for (int i = 0; i < 4; ++i) set(72 + i, "-", &program, 4 + i);
  for (int i = 0; i < 4; ++i) set(76 + i, "-", &program, 52 + i);
  set(80, "-", &program, param::kPrgName);
  set(81, "-", &program, param::kLoadPath);
  set(82, "-", &program, param::kSavePath);
  set(87, "-", &system_, param::kSysKnobMode, 0);
  set(89, "-", &global_, param::kGloGenerationRange, 0);
  set(91, "-", &channel_, param::kChPitchBend);
  set(92, "-", &program, 91, -1, true);
  set(93, "-", &shared.chorus, 6, -1, true);
}

void SynthPlugin::setSampleRate(float rate) {
  SynthEngine::setSampleRate(rate);
  shared.SetSampleRate(rate);
  // The mixes keep a rate of their own, set to 44100 in the constructor, and have to be told of
  // each change.
  for (auto& m : mixes) m.SetRate(rate);
}

// Voices and chorus start afresh on each resume. The startup preset is loaded only if neither a
// bank nor that preset came before, as it would otherwise replace the current sound.
void SynthPlugin::resume() {
  SynthEngine::resume();
  KillAll();
  chorus_.Reset(random_);
  if (!bankLoaded_ && !startupPresetDone_)
    LoadPresetFolder("FreeBrenwickFx", nullptr, "FreeBrenwickLoadPresetPath");
}

void SynthPlugin::Command(int type, int a, int b) {
  if (type == 5 || type == 6) {
    std::string last;
    // Stepping starts from the last path stored by OnParamChanged; without one, nothing is loaded.
    if (ReadSettingString("BrenwickLoadPresetPath", last)) StepPreset(81, type == 5 ? 1 : 0, last);
  } else if (type == 30) {
    Randomise();
  } else if (type == 31) {
    if (editorCommand) editorCommand(type);
  } else if (type == 42) {
    ClearLearnedAssignment();
  }
  (void)a;
  (void)b;
  Refresh();
}

// The generation range sets how far the sound moves. At 50, g is 0.5 and about a third of the
// parameters get an entirely new position, while the rest are nudged from where they are. At 0 the
// nudge has no size and the values stay.
void SynthPlugin::Randomise() {
  const float g = static_cast<float>(global_.GetParam(0, param::kGloGenerationRange)) / 100.0f;
  // The order finishes the first LFO before the second and third. Slots left out, such as the
  // filter envelope mode in 14 and the main volume in 44, are never randomised.
  static const int kOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                               15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28, 31, 37,
                               26, 29, 32, 38, 27, 30, 33, 39, 40, 41, 42, 43, 49, 50};
  for (int index : kOrder) {
    const ParamRef ref = FindAutomationParam(index);
    // A slot that does not resolve to the current channel ends the whole pass, so later entries
    // keep their values.
    if (!ref.module || ref.row != currentChannel_) break;
    SynthParam* p = ref.module->Param(ref.row, ref.param);
    if (random_.Unit() < 0.666f * g) {
      p->SetFromPosition(random_.Unit());
    } else {
      const float position = p->Position(), r = random_.Unit();
      // The step is scaled by the room left on its side, which keeps the position within 0..1.
      // With g = 0.5 and position 0.4, r = 0.75 gives 0.55 and r = 0.25 gives 0.3.
      p->SetFromPosition(r >= 0.5f ? position + (r - 0.5f) * 2 * g * (1 - position)
                                   : position - position * g * (0.5f - r) * 2);
    }
    // SetFromPosition changes only the parameter itself, so the module has to be notified
    // separately.
    ref.module->ParamChanged(ref.row, ref.param);
  }
}

// The two path parameters act as commands: setting the save path writes a preset file and setting
// a non-empty load path reads one. The filter type is passed on to the filter modules.
void SynthPlugin::OnParamChanged(int row, SynthModule* module, int p) {
  SynthEngine::OnParamChanged(row, module, p);
  if (module != &program) return;
  if (p == param::kSavePath) {
    WriteFxp(program.Param(row, p)->Text());
  } else if (p == param::kLoadPath) {
    // Text() returns a reference into the parameter, so a copy keeps the path intact whatever
    // loading does to it.
    const std::string path = program.Param(row, p)->Text();
    if (!path.empty()) {
      WriteSettingString("BrenwickLoadPresetPath", path);
      if (!ReadFxp(path)) PostError("Load Error", "This fxp file seems to be not valid for this instrument!");
    }
  } else if (p == param::kFilType) {
    // The program's choice is translated to the filter module's own numbering, so choice 2 becomes
    // type 5. Clamping keeps the index inside the table.
    static const int kTypes[4] = {1, 2, 5, 3};
    const int type = kTypes[std::clamp(program.GetParam(row, p), 0, 3)];
    for (auto& v : voices) v.filter.Param(row, param::kFilterTypeParam)->SetValue(type);
  }
}

}  // namespace sorv::synth

namespace sorv::synth {

// The channel's sound: voices, the chorus, MIDI handling and the voice allocator.

void SynthPlugin::suspend() {
  SynthEngine::suspend();
  KillAll();
}

int SynthPlugin::SoundingVoices() const {
  int n = 0;
  for (const auto& s : slots_) n += s.state != 0;
  return n;
}

// State 0 is free, 1 held and 2 released but still sounding. The counts follow each change: a note
// raises sounding and held, its release lowers held, and its end lowers sounding. Changing a
// slot's state elsewhere would put the counts out of step, and Allocate depends on them.
void SynthPlugin::SetState(int slot, int state) {
  VoiceSlot& s = slots_[slot];
  ChannelState& ch = midiState_;
  const int from = s.state;
  if (from == 0 && state == 1) {
    // Has to be read before held is raised, or no key would ever count as the first.
    ch.firstKey = ch.held == 0;
    ++ch.sounding;
    ++ch.held;
  } else if (from == 1 && state == 1) {
    ch.firstKey = false;
  } else if (from == 1 && state == 2) {
    --ch.held;
  } else if (from == 1 && state == 0) {
    --ch.sounding;
    --ch.held;
  } else if (from == 2 && state == 0) {
    --ch.sounding;
  } else if (from == 2 && state == 1) {
    // A released slot is still part of sounding, so taking it over raises only held.
    ch.firstKey = ch.held == 0;
    ++ch.held;
  }
  s.state = state;
  if (state == 0) {
    s.channel = -1;
    s.note = -1;
  }
  ch.sounding = std::max(ch.sounding, 0);
  ch.held = std::max(ch.held, 0);
}

// Returns a slot already switched to held, or -1 if none can be had. The stolen flag tells the
// caller whether the slot was still in use.
int SynthPlugin::Allocate(int note, int velocity, bool& stolen) {
  const int channel = 0;
  ChannelState& ch = midiState_;
  stolen = true;
  // The earliest slot of a kind: released ones by their note-off, held ones by their note-on.
  auto earliest = [&](int state, bool sameNote, bool anyChannel) {
    int best = -1;
    for (int i = 0; i < kVoices; ++i) {
      const VoiceSlot& s = slots_[i];
      if (s.state != state || (!anyChannel && s.channel != channel) || (sameNote && s.note != note)) continue;
      const std::int64_t t = state == 2 ? s.offTime : s.onTime;
      const std::int64_t bt = best < 0 ? 0 : state == 2 ? slots_[best].offTime : slots_[best].onTime;
      if (best < 0 || t < bt) best = i;
    }
    return best;
  };
  // The limit may have dropped since the last note. With six voices sounding and a limit of four,
  // two are freed at once, released ones before held ones.
  while (ch.sounding > ch.limit) {
    int s = earliest(2, false, false);
    if (s < 0) s = earliest(1, false, false);
    if (s < 0) break;
    SetState(s, 0);
  }
  int slot = -1;
  if (ch.sounding < ch.limit) {
    for (int i = 0; i < kVoices && slot < 0; ++i)
      if (slots_[i].state == 0) slot = i;
    if (slot >= 0) stolen = false;
  }
  if (slot < 0) {
    // Each rule reads state, same note, any channel. A released voice goes before a held one, and
    // within each state a voice on the same note goes first. The last two rules drop the channel
    // condition.
    const std::array<std::array<int, 3>, 6> rules{
        {{2, 1, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 1}, {1, 0, 1}}};
    for (const auto& r : rules) {
      slot = earliest(r[0], r[1] != 0, r[2] != 0);
      if (slot >= 0) break;
    }
  }
  if (slot < 0) return -1;
  VoiceSlot& s = slots_[slot];
  if (s.state == 0 && stolen) stolen = false;
  SetState(slot, 1);
  s.channel = channel;
  s.note = note;
  s.velocity = velocity;
  // The clock counts note events rather than time, so no two stamps are equal and the earliest
  // slot is unambiguous.
  s.onTime = ++clock_;
  s.offTime = -1;
  return slot;
}

// Without a valid tempo from the host the last one stays in force. Modules are told only when the
// tempo differs.
void SynthPlugin::RefreshTempo() {
  const VstTimeInfo* info = getTimeInfo(kVstTempoValid);
  if (!info || !(info->flags & kVstTempoValid) || !(info->tempo > 0)) return;
  const float tempo = static_cast<float>(info->tempo);
  if (tempo == tempo_) return;
  tempo_ = tempo;
  for (auto& g : groups_)
    for (SynthModule* m : g->members) m->SetTempo(tempo);
}

void SynthPlugin::NoteOn(int note, int velocity) {
  const int row = 0;
  if (channel_.GetParam(row, param::kChMute) || (soloChannel_ >= 0 && soloChannel_ != row)) return;
  RefreshTempo();
  for (int o = 0; o < 2; ++o) mixes[o].Update(waves[o]);
  const int voicesParam = program.GetParam(row, 95);
  // The voice limit is read anew for each note, and the infinite setting means all slots.
  midiState_.limit = program.Param(row, 95)->IsInfinite() ? kVoices : std::clamp(voicesParam, 1, kVoices);
  bool stolen = false;
  const int slot = Allocate(note, velocity, stolen);
  if (slot < 0) return;
  channel_.Param(row, param::kChNotesOn)->SetValue(midiState_.sounding);
  // The very first note has no predecessor and counts as its own. The member takes the new note
  // only after Start, which therefore still sees the previous one.
  if (midiState_.lastNote < 0) midiState_.lastNote = note;
  voiceDsp_[slot].Start(*this, voices[slot], midiState_, note, velocity, stolen, midiState_.held > 1);
  midiState_.lastNote = note;
}

// Releases one slot per call, so a note struck twice needs two note-offs. The slot stays occupied
// and its velocity now holds the release velocity.
void SynthPlugin::NoteOff(int note, int velocity) {
  for (int i = 0; i < kVoices; ++i) {
    VoiceSlot& s = slots_[i];
    if (s.state != 1 || s.channel != 0 || s.note != note) continue;
    SetState(i, 2);
    s.offTime = ++clock_;
    s.velocity = velocity;
    voices[i].NoteOff();
    voiceDsp_[i].NoteOff();
    return;
  }
}

void SynthPlugin::ReleaseAll() {
  // NoteOff takes the lowest held slot with that note. Earlier slots are already released at this
  // point, so that is slot i itself.
  for (int i = 0; i < kVoices; ++i)
    if (slots_[i].state == 1 && slots_[i].channel == 0) NoteOff(slots_[i].note, 0);
}

// Resets controllers, pedal and counts but carries the shared LFO state over, so those LFOs do not
// jump. The slots are cleared directly rather than through SetState, because the counts have just
// been reset with the rest.
void SynthPlugin::KillAll() {
  const std::array<double, 3> phases = midiState_.lfoPhase, increments = midiState_.lfoIncrement;
  const std::array<int, 3> switches = midiState_.lfoSwitch;
  midiState_ = ChannelState{};
  midiState_.lfoPhase = phases;
  midiState_.lfoIncrement = increments;
  midiState_.lfoSwitch = switches;
  for (int i = 0; i < kVoices; ++i) {
    if (slots_[i].state == 1) {
      voices[i].NoteOff();
      voiceDsp_[i].NoteOff();
    }
    slots_[i] = VoiceSlot{};
  }
  if (Initialised()) channel_.Param(0, param::kChNotesOn)->SetValue(0);
}

void SynthPlugin::ControlChange(int controller, int value) {
  ChannelState& ch = midiState_;
  // Most controllers map to -1..1, with the middle near 0. The modulation wheel runs from 0 to 1,
  // and volume from -1 to 0, so that full volume is 0.
  const float b = value / 127.0f;
  switch (controller) {
    case 1:
      ch.modWheel = b;
      break;
    case 2:
      ch.breath = 2 * b - 1;
      break;
    case 4:
      ch.foot = 2 * b - 1;
      break;
    case 7:
      ch.volume = b - 1;
      break;
    case 11:
      ch.expression = 2 * b - 1;
      break;
    case 16:
    case 17:
    case 18:
    case 19:
      ch.cc[controller - 16] = 2 * b - 1;
      break;
    case 64: {
      // Lifting the pedal below 32 plays back the note-offs stored while it was down. The list is
      // moved out and emptied first, so the next pedal press starts with none.
      if (ch.sustain && value < 32) {
        const std::vector<int> kept = std::move(ch.pedal);
        ch.pedal.clear();
        for (int note : kept) NoteOff(note, 0);
      }
      ch.sustain = value >= 32;
      break;
    }
    default:
      break;
  }
}

void SynthPlugin::HandleMidi(int, const std::uint8_t* message) {
  // Every message counts as MIDI channel 1.
  const int status = message[0] & 0xf0, d1 = message[1] & 127, d2 = message[2] & 127;
  if (status < 0x80 || status == 0xf0 || !AcceptsMidiChannel(0)) return;
  ChannelState& ch = midiState_;
  switch (status) {
    case 0x90:
      // In MIDI a note-on with velocity 0 is a note-off, hence the fall through.
      if (d2 > 0) {
        NoteOn(d1, d2);
        break;
      }
      [[fallthrough]];
    case 0x80:
      // With the pedal down the note-off is only stored, so the slot stays held and is stolen
      // later than released ones.
      if (ch.sustain && ch.pedal.size() < 24) {
        ch.pedal.push_back(d1);
      } else {
        // A full pedal list releases the note at once rather than leaving it held for good.
        NoteOff(d1, d2);
      }
      break;
    case 0xa0:
      for (int i = 0; i < kVoices; ++i)
        if (slots_[i].state != 0 && slots_[i].channel == 0 && slots_[i].note == d1) {
          voiceDsp_[i].SetAftertouch(d2 / 127.0f * 2 - 1);
          break;
        }
      break;
    case 0xb0:
      // Controllers from 123 up silence the channel's notes. The pedal state is cleared too, or
      // stored note-offs could release notes struck afterwards.
      if (d1 < 123) {
        ControlChange(d1, d2);
      } else {
        ReleaseAll();
        ch.sustain = false;
        ch.pedal.clear();
      }
      ApplyControlChange(0, d1, d2, static_cast<double>(clock_));
      break;
    case 0xc0:
      // Held notes are released before the new program is selected.
      ReleaseAll();
      SelectProgram(0, d1);
      break;
    case 0xd0:
      ch.pressure = d1 / 127.0f * 2 - 1;
      break;
    case 0xe0:
      // The two data bytes form a 14-bit number: 64 and 0 make 8192, the centre, and give 0.
      ch.wheel = (d2 * 128 + d1) / 8192.0f - 1;
      break;
    default:
      break;
  }
}

// Works out the phase step per sample for the LFOs that all voices share. A switched-off LFO gets
// step 0 and stands still.
void SynthPlugin::UpdateSharedLfos() {
  for (int l = 0; l < 3; ++l) {
    const int on = program.GetParam(0, param::kLfo0Mono + l);
    double increment = 0;
    if (on) {
      const SynthModule& m = voices[0].lfos[l];
      const int noteValue = m.GetParam(0, 5);
      double f = m.GetParam(0, 3) / 100.0;
      // When synced, the tempo replaces the frequency: 120 with a factor of 1 gives 2 cycles per
      // second. Tempos from 6 to 10 are treated as 120, and lower ones leave the free frequency in
      // place.
      if (noteValue > -13 && tempo_ > 10) f = tempo_ / (60 * SyncNoteFactor(noteValue));
      else if (noteValue > -13 && tempo_ >= 6) f = 2 / SyncNoteFactor(noteValue);
      increment = f / Rate();
      if (m.GetParam(0, 2) >= 4) increment /= 32;
    }
    // Switching an LFO on or off restarts its phase; otherwise the phase runs on across segments.
    if (on != midiState_.lfoSwitch[l]) {
      midiState_.lfoSwitch[l] = on;
      midiState_.lfoPhase[l] = 0;
    }
    midiState_.lfoIncrement[l] = increment;
  }
}

// The segment must fit the silence buffer and the buses, as nothing here limits frames.
void SynthPlugin::RenderSegment(float* const* outputs, int frames) {
  const int row = 0;
  for (int o = 0; o < 2; ++o) mixes[o].Update(waves[o]);
  UpdateSharedLfos();
  std::memcpy(sumBus_, silence_.data(), sizeof(float) * frames);
  const int pairs = StereoOuts();
  // Output numbers count stereo pairs first, then mono outputs. With one pair, 0 selects outputs 0
  // and 1, and 1 would select output 2, which exists only with more than two outputs. Without a
  // target the voices still run, but nothing is written.
  const int o = channel_.GetParam(row, param::kChOutput);
  float* left = nullptr;
  float* right = nullptr;
  if (o < pairs) {
    left = outputs[2 * o];
    right = outputs[2 * o + 1];
  } else if (o + pairs < cEffect.numOutputs) {
    left = right = outputs[o + pairs];
  }
  bool sounding = false;
  for (int i = 0; i < kVoices; ++i) {
    if (slots_[i].state == 0 || slots_[i].channel != row) continue;
    // The oscillator and distortion buses are cleared for each voice, while the sum is cleared
    // once before the loop because it gathers all of them.
    std::memcpy(oscBus_, silence_.data(), sizeof(float) * frames);
    std::memcpy(distBus_, silence_.data(), sizeof(float) * frames);
    voiceDsp_[i].Render(*this, voices[i], midiState_, frames);
    // The slot is freed only after rendering, and the voice's last segment still counts as
    // sounding.
    if (voiceDsp_[i].Finished()) {
      SetState(i, 0);
      channel_.Param(row, param::kChNotesOn)->SetValue(midiState_.sounding);
    }
    sounding = true;
  }
  // The chorus keeps running for a tenth of a second after the last voice, 4410 samples at 44100,
  // so its delayed signal is not cut off.
  if (sounding) chorusTail_ = static_cast<std::int64_t>(Rate() * 0.1);
  if ((sounding || chorusTail_ > 0) && left && right) {
    chorus_.Update(shared.chorus, row, Rate());
    chorus_.Process(sumBus_, left, right, frames);
  }
  if (!sounding) chorusTail_ -= frames;
  for (int l = 0; l < 3; ++l) {
    // The phases advance after the loop, so every voice of this segment starts from the same
    // phase. Wrapping keeps them below 1.
    midiState_.lfoPhase[l] += frames * midiState_.lfoIncrement[l];
    while (midiState_.lfoPhase[l] >= 1) midiState_.lfoPhase[l] -= 1;
  }
}

}  // namespace sorv::synth
