/*
 * Implements the behaviour common to the modules, lays out their parameter tables and passes
 * settings and note events on to groups of modules. A module first binds to a table through
 * BindTable; whichever finds the holder empty creates the table and has its definer fill row 0.
 * Once a table and an engine are in place, StartVoice selects a row and works out the factors that
 * ApplyKeyTrack and ApplyVelocity use later. The setters write to the table, which other modules
 * may share, and then notify only the module they were called on.
 */
#include "plugins/synth/synth_module.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sorv::synth {

// Index -1 tells ParamChanged that the row as a whole has changed rather than one parameter.
// Without a table there is nothing to restore and no notice is sent.
void SynthModule::ResetToDefaults() {
  if (!table_) return;
  for (int row = 0; row < table_->Rows(); ++row) {
    table_->ResetRow(row);
    ParamChanged(row, -1);
  }
}

// The holder owns the table while the module keeps a bare pointer, so the holder must outlive the
// use of each module bound to it. A module without a definition returns with table_ unchanged.
void SynthModule::BindTable(std::unique_ptr<SynthParamTable>& holder) {
  if (!definition_) return;
  if (!holder) {
    holder = std::make_unique<SynthParamTable>(definition_->tag, kChannels, definition_->params);
    table_ = holder.get();
    // Row 0 has to be defined before CopyFirstRow takes it as its source. Modules that find the
    // holder filled never reach this step, so binding another voice does not overwrite values
    // already edited.
    if (table_->Ready() && !table_->RowsCopied()) {
      definition_->define(table_->Row(0));
      table_->CopyFirstRow();
    }
    return;
  }
  table_ = holder.get();
}

// Row, note and velocity are clamped first, so callers may pass raw numbers. If the table or
// engine is missing, the call returns before touching any state, and the row, factors and outputs
// of the previous voice remain.
void SynthModule::StartVoice(int row, int note, int velocity, bool) {
  row = ClampChannel(row);
  note = std::clamp(note, 0, 127);
  velocity = std::clamp(velocity, 0, 127);
  if (!table_ || !engine_) return;
  activeRow_ = row;
  note_ = note;
  velocity_ = velocity;
  // Twelve semitones above the centre give 12 / 96 = 0.125, and the factor 8 in ApplyKeyTrack
  // turns that into exactly one octave.
  keyTrackFactor_ = static_cast<float>(note - keyCentre_) / 96.0f;
  // Velocity 0 to 127 becomes x from -2 to about 2. The cubic approximates 2^(x/4) and its fourth
  // power 2^x, so the factor runs from about 0.25, through 1 near velocity 64, to about 4.
  const double x = velocity * 0.031496 - 2.0;
  const double e = 1.0 + x * (0.173804692740267 + x * (0.0155045803798573 + 0.000837907344980747 * x));
  velocityFactor_ = static_cast<float>(e * e * e * e);
  // The row's buffers must be fetched here, because once a voice has started SetOutputLink
  // refreshes output_ only for the active row.
  output_[0] = rowOutputs_[row][0];
  output_[1] = rowOutputs_[row][1];
  voiceActive_ = true;
}

// The derived values are stored before SampleRateChanged runs, so an override can already read
// them. Both divisions need a nonzero rate; ModuleSet::SetSampleRate turns away zero and negative
// ones.
void SynthModule::SetSampleRate(float rate) {
  sampleRate_ = rate;
  inverseRate_ = 1.0f / rate;
  doubleInverseRate_ = 2.0f / rate;
  SampleRateChanged();
}

// Only the lowest bit of the index counts, so 2 addresses slot 0 again. Slot 1 alone decides
// oneInput_, whatever slot 0 holds.
void SynthModule::SetInputLink(int index, float* buffer) {
  input_[index & 1] = buffer;
  oneInput_ = input_[1] == nullptr;
}

void SynthModule::SetOutputLink(int row, int index, float* buffer) {
  row = ClampChannel(row);
  rowOutputs_[row][index & 1] = buffer;
  // Until the first voice starts, activeRow_ is -1 and a link for any row goes straight to
  // output_, so the last one set wins. Afterwards links for other rows just wait in rowOutputs_.
  if (row == activeRow_ || activeRow_ < 0) output_[index & 1] = buffer;
  sharedOutput_ = output_[0] == output_[1];
}

// With amount 1 the value doubles for each octave above the key centre: note 72 over centre 60
// gives 2^(1 * 0.125 * 8) = 2. Amount 0 leaves it unchanged, and a negative amount reverses the
// direction.
float SynthModule::ApplyKeyTrack(float value, float amount) const {
  return value * std::exp2(amount * keyTrackFactor_ * 8.0f);
}

// Positive amounts multiply and negative ones divide, which makes them mirror images: with a
// velocity factor of 4, amount 1 gives value * 4 and amount -1 gives value / 4. The clamp also
// turns negative results into 0.
float SynthModule::ApplyVelocity(float value, float amount) const {
  const float b = (velocityFactor_ - 1.0f) * amount;
  const float result = amount > 0 ? value * (b + 1.0f) : value / (1.0f - b);
  return std::clamp(result, 0.0f, 1e9f);
}

// The check relies on the order of the kind enumerators from kRange to kSwitch. Zero is returned
// for other kinds and for missing parameters, so it cannot be told apart from a stored 0.
int SynthModule::GetParam(int row, int index) const {
  const SynthParam* p = Param(row, index);
  return p && p->Kind() >= kRange && p->Kind() <= kSwitch ? p->Value() : 0;
}

// ParamChanged comes after the write so that an override reads the new value. Other modules bound
// to the same table share that value but get no call. A missing parameter is skipped without
// notice.
void SynthModule::SetParam(int row, int index, int value) {
  if (SynthParam* p = Param(row, index)) {
    p->SetValue(value);
    ParamChanged(row, index);
  }
}

void SynthModule::SetPosition(int row, int index, float position) {
  if (SynthParam* p = Param(row, index)) {
    p->SetFromPosition(position);
    ParamChanged(row, index);
  }
}

void SynthModule::SetText(int row, int index, const char* text) {
  if (SynthParam* p = Param(row, index)) {
    p->SetText(text);
    ParamChanged(row, index);
  }
}

float SynthModule::Position(int row, int index) const {
  const SynthParam* p = Param(row, index);
  return p ? p->Position() : 0.0f;
}

namespace {

// Takes place 0, so the definers calling it put their own parameters from 1 upward.
void Version(SynthParam* row, int defaultValue = 200) {
  row[0].InitRange("Version", "", 0, 200, 9900, 2, defaultValue);
}

// Choice texts are one string cut into entries of fixed width, so the padding blanks matter. Here
// the width is 8 and values 0 to 29 need 30 entries; value 2 starts at character 16 and reads
// Sawtooth.
constexpr const char* kWaves =
    "Sine    TriangleSawtoothSquare1 Square2 Square3 Organ1  Organ2  Organ3  Spectra1Spectra2Spectra3Spectra4"
    "RichSaw1RichSaw2RichSaw3RichSaw4SawSpec1SawSpec2VintSaw1VintSaw2VintSaw3SawBass1SawBass2SawBass3SawBass4"
    "SawBass5SawBass6SawBass7SawBass8";
// Five entries of 3 characters serve the values -2 to 2, so value 0 selects the third, 8".
constexpr const char* kRanges = "32\"16\" 8\" 4\" 2\"";
constexpr const char* kLfoWaves = "Sine  TriangSawtooSquareNoise Sam&Ho";
// The note values of the LFO cycle, -13 to 17; the simple LFO writes its "Off" entry left-aligned.
constexpr const char* kNoteValueTail =
    "16/1*16/1 16/1T 8/1* 8/1  8/1T 4/1* 4/1  4/1T 2/1* 2/1  2/1T 1/1* 1/1  1/1T 1/2* 1/2  1/2T"
    " 1/4* 1/4  1/4T 1/8* 1/8  1/8T1/16*1/16 1/16T1/32*1/32 1/32T";
// The strings are static so that the returned pointers stay valid. Each holds 31 entries of 5
// characters for -13 to 17: value -13 is Off, and value 7 is entry 20 counted from 0, which reads
// 1/4.
const char* NoteValues(bool simple) {
  static const std::string full = std::string(" Off ") + kNoteValueTail;
  static const std::string simpleText = std::string("Off  ") + kNoteValueTail;
  return simple ? simpleText.c_str() : full.c_str();
}
constexpr const char* kVoices = " 1  2  3  4  5  6  7  8 all";
// The first entry belongs to value -1, so value v starts at character (v + 1) * 16. Velocity, the
// fourth entry, therefore has value 2 and starts at 48.
constexpr const char* kModSources =
    "      - - -     Note played (lg)Note played (ln)Velocity        Aftertouch(poly)Aftertouch(mono)"
    "Pitch Wheel     Modulation WheelBreathControllerFoot Controller ExpressionContr CC16 Controller "
    "CC17 Controller CC18 Controller CC19 Controller Amp Envelope    Filter Envelope LFO 1           ";
constexpr const char* kModDestinations =
    "      - - -     Amplitude Osc 1 Amplitude Osc 2 Pitch Osc 1     Pitch Osc 2     Symmetry Osc 1  "
    "Symmetry Osc 2  Cutoff Filter   Resonance FilterMain Amplitude  Main Pitch      ModulationDepth1"
    "ModulationDepth2LFO 1 Speed     ";
constexpr const char* kKnobModes = "Circular Linear ";

void DefineOscTune(SynthParam* r) {
  Version(r);
  r[1].InitSwitch("S0 On/Off", 1);
  r[2].InitRange("Cent", "cent", 0, -100, 100, 0, 0);
  r[3].InitRange("Octave", "", 0, -2, 7, 0, 0);
  r[4].InitRange("Semitone", "", 0, -11, 11, 0, 0);
  r[5].InitSwitch("Track", 1);
}

void DefineOscWave(SynthParam* r) {
  Version(r, 300);
  r[1].InitChoice("Wave 1", "", 0, 29, 8, 0, kWaves);
  r[2].InitChoice("Range 1", "", -2, 2, 3, 0, kRanges);
  r[3].InitChoice("Wave 2", "", 0, 29, 8, 0, kWaves);
  r[4].InitChoice("Range 2", "", -2, 2, 3, 0, kRanges);
  r[5].InitRange("Balance", "0..100", 0, 0, 100, 0, 50);
}

// Unlike the other definers, this one does not call Version and leaves place 0 unfilled.
void DefineProgram(SynthParam* r) {
  r[1].InitText("PrgName", false);
  r[2].InitLevel("Main Vol.", -18, 9, -30);
  r[3].InitNote("Scal.Centr", 24, 108, 0, 60);
  // The 24 modulation slots are stored as three blocks, not as triples: sources at 4 to 27,
  // amounts at 28 to 51, destinations at 52 to 75. Slot 5 thus uses places 9, 33 and 57.
  for (int k = 0; k < 24; ++k) {
    r[4 + k].InitChoice("Mod.Source", "", -1, 16, 16, -1, kModSources);
    r[28 + k].InitRange("Mod.Amount", "", 0, -10000, 10000, 4, 0, 5);
    r[52 + k].InitChoice("Mod.Dest.", "", -1, 12, 16, -1, kModDestinations);
  }
  r[76].InitSwitch("DMVol", 1);
  r[77].InitSwitch("DMVel", 1);
  r[78].InitSwitch("DMWh ", 1);
  r[79].InitText("Preset Save Path", false);
  r[80].InitText("Preset Load Path", false);
  r[81].InitRange("EnvDepth0", "", 0, 0, 100, 2, 100);
  r[82].InitSwitch("PE to Osc 0 On", 0);
  r[83].InitSwitch("PE to Osc 1 On", 0);
  r[84].InitSwitch("Glide Retrig AmpEnv", 0);
  r[85].InitSwitch("Glide Retrig FilEnv", 0);
  r[86].InitRange("Detune", "cent", 5.0f, 0, 1000, 1, 0);
  r[87].InitRange("Osc Bal", "", 0, 0, 100, 2, 50);
  r[88].InitRange("Exactness", "%", 0, 90, 100, 2, 100);
  r[89].InitChoice("Fil Type", "", 0, 3, 4, 0, "LP12LP24BP12HP12");
  r[90].InitSwitch("Fil Inv", 0);
  r[91].InitRange("Spread", "cent", 4.0f, 0, 2000, 2, 0);
  r[92].InitSwitch("LFO 0 Mono ", 0);
  r[93].InitSwitch("LFO 1 Mono ", 0);
  r[94].InitSwitch("LFO 2 Mono ", 0);
  // Values 1 to 8 are voice counts, and 9 selects the entry "all", which is the default and
  // carries the kInfiniteAtMax flag.
  r[95].InitChoice("Voices", "", 1, 9, 3, 9, kVoices);
  r[95].SetFlag(kInfiniteAtMax);
}

void DefineEnvelope(SynthParam* r) {
  Version(r);
  r[1].InitRange("A Time", "sec", 4.0f, 1, 10000, 3, 1);
  r[2].InitRange("D Time", "sec", 4.0f, 1, 10000, 3, 1);
  r[3].InitRange("S Level", "0..1", 0, 0, 1000, 3, 1000);
  r[4].InitRange("F Time", "sec", 0, -1000, 1000, 2, 0);
  r[5].InitRange("R Time", "sec", 4.0f, 4, 10000, 3, 4);
  r[6].InitRange("Pitch Scal", "%", 0, -100, 100, 0, 0);
  r[7].InitRange("Veloc.Scal", "%", 0, -100, 100, 0, 0);
  r[8].InitSwitch("Velocity Attack", 1);
  r[9].InitSwitch("Log Decay", 1);
}

// Fills only the places that both LFO kinds have, 0 to 5 and 10. Symmetry stays at 10 in both, so
// one number works for either table.
void DefineLfoCommon(SynthParam* r, const char* noteValues, int noteDefault) {
  Version(r);
  r[1].InitSwitch("S0 On/Off", 1);
  r[2].InitChoice("Waveform", "", 0, 5, 6, 1, kLfoWaves);
  r[3].InitRange("Frequency", "Hz", 4.0f, 4, 3200, 2, 100);
  r[4].InitSwitch("Sync", 1);
  r[5].InitChoice("Frequency", "Notes", -13, 17, 5, noteDefault, noteValues);
  r[10].InitRange("Symmetry", "%", 0, 4, 96, 2, 50);
}

void DefineLfo(SynthParam* r) {
  DefineLfoCommon(r, NoteValues(false), 7);
  r[6].InitRange("Delay", "sec", 4.0f, 0, 10000, 3, 0, 4);
  r[7].InitRange("Attack", "sec", 4.0f, 0, 10000, 3, 0, 4);
  // The upper bound is one above the 10000 of Delay and Attack. That extra value is the default,
  // and kInfiniteAtMax marks it as the infinite setting.
  r[8].InitRange("Decay", "sec", 4.0f, 0, 10001, 3, 10001, 4);
  r[8].SetFlag(kInfiniteAtMax);
  r[11].InitRange("Phase", "%", 0, 0, 99, 2, 0);
  r[12].InitRange("KeyTrack", "%", 0, -100, 100, 0, 0);
}

void DefineSimpleLfo(SynthParam* r) {
  DefineLfoCommon(r, NoteValues(true), -13);
}

void DefineGlide(SynthParam* r) {
  Version(r);
  r[1].InitChoice("Glide Mode", "", 0, 3, 4, 0, "Off BendHeld On ");
  r[2].InitRange("Bend", "semi", 0, -48, 48, 0, 0);
  r[3].InitRange("Time", "sec", 4.0f, 1, 1200, 3, 30);
  r[4].InitChoice("Const", "", 0, 1, 4, 0, "TimeRate");
}

void DefineMidi(SynthParam* r) {
  Version(r);
  r[1].InitSwitch("On/Off", 0);
  // Each assignment takes two neighbouring places, even for Ch+Ctrl and odd for Ins+Edit: pair 0
  // uses 2 and 3, pair 127 uses 256 and 257. Both halves start at -1, below their other values.
  for (int i = 0; i < param::kMidiPairs; ++i) {
    r[2 + 2 * i].InitRange("Ch+Ctrl", "", 0, -1, 1600127, 0, -1);
    r[3 + 2 * i].InitRange("Ins+Edit", "", 0, -1, 992047, 0, -1);
  }
}

void DefineGlobal(SynthParam* r) {
  Version(r);
  r[1].InitRange("Edit Ins", "", 0, 0, kChannels - 1, 0, 0);
  r[2].InitSwitch("Undo/Redo", 0);
  r[3].InitRange("Glo Tune", "", 0, 4153, 4662, 1, 4400);
  r[4].InitSwitch("CCAssignActive", 0);
  r[5].InitSwitch("NoteDisplayType", 0);
  r[6].InitRange("CPU Load", "%", 0, 0, 1000, 1, 0);
  r[7].InitRange("SRFactor", "", 0, 10, 100, 2, 100);
  r[8].InitRange("VelCurve", "", 0, 0, 9, 0, 5);
  r[9].InitSwitch("Automatik 1", 0);
  r[10].InitRange("keyboard", "", 0, 0, 1000000, 0, 0);
  r[11].InitRange("Stereo Outs", "", 0, 0, 1, 0, 1);
  r[12].InitRange("Mono Outs", "", 0, 0, 1, 0, 0);
  r[13].InitChoice("RM Ins MPD", "", 0, 2, 5, 0, "Pan  LevelTune ");
  r[14].InitChoice("Cir/Lin Knob Movement", "", 0, 1, 8, 0, kKnobModes);
  r[15].InitSwitch("NotePoly", 0);
  r[16].InitRange("Generation Range", "%", 4.0f, 0, 100, 2, 5);
  r[17].InitText("ECS Save Path", false);
  r[18].InitText("ECS Load Path", false);
}

// Place 9 is left undefined, while the later numbers still match the constants in param.
void DefineChannel(SynthParam* r) {
  Version(r);
  r[1].InitRange("Program", "", 0, 0, 0, 0, 0);
  r[2].InitSwitch("Unused", 1);
  r[3].InitRange("Output", "", 0, 0, 0, 0, 0);
  r[4].InitSwitch("Mute", 0);
  r[5].InitSwitch("Solo", 0);
  r[6].InitRange("NotesOn", "", 0, 0, 8, 0, 0);
  // The entry width is 1 here, so each character of the text is a choice of its own: value 2 shows
  // P.
  r[7].InitChoice("Choke", "", 0, 7, 1, 0, "0XPN1234");
  r[8].InitChannel("InsChIdx", 0, 16, 16);
  r[10].InitSwitch("Edited", 0);
  r[11].InitSwitch("Legato", 0);
  r[12].InitRange("Pitch Bend Amount", "semitones", 0, 1, 24, 0, 2);
  r[13].InitChoice("Unused", "", 1, 9, 3, 9, kVoices);
}

void DefineSystem(SynthParam* r) {
  Version(r);
  r[1].InitChoice("Cir/Lin Knob Movement", "", 0, 1, 8, 1, kKnobModes);
}

void DefineChorus(SynthParam* r) {
  Version(r);
  r[1].InitSwitch("OffOn", 1);
  r[2].InitRange("Chorus Time", "ms", 4.0f, 1, 500, 2, 200);
  r[3].InitRange("Chorus TimeSpread", "%", 0, 0, 90, 2, 30);
  r[4].InitRange("Chorus Speed", "Hz", 4.0f, 20, 4000, 3, 200);
  r[5].InitRange("Chorus SpeedSpread", "%", 0, 0, 90, 2, 30);
  r[6].InitRange("Chorus Wet", "%", 0, 0, 100, 2, 60);
  r[7].InitRange("Chorus Mode", "", 0, 0, 1, 0, 0);
  r[8].InitSwitch("Invert Signal", 0);
}

void DefineDistortion(SynthParam* r) {
  Version(r);
  r[1].InitSwitch("S0 On/Off", 1);
  r[2].InitRange("Intense", "%", 0, 0, 100, 2, 0);
  r[3].InitChoice("Type ", "", 0, 2, 6, 0, "Hard  Soft  Modula");
}

void DefineFilter(SynthParam* r) {
  Version(r);
  r[1].InitSwitch("OffOn", 1);
  // These values start at 1 and follow another order than "Fil Type" in the program table. BP12 is
  // 5 here but 2 there, so a type has to be translated between the two, not copied.
  r[2].InitChoice("Type ", "", 1, 8, 4, 1, "LP12LP24HP12HP24BP12BP24BR12BR24");
  r[3].InitRange("Cutoff", "", 4.0f, 40, 20000, 0, 20000);
  r[4].InitRange("Resonance", "", 0, 0, 100, 0, 0);
  r[5].InitRange("RoutBal", "", 0, -100, 100, 2, 0);
  r[6].InitRange("Cut KeyF", "", 0, 0, 100, 2, 0);
}

}  // namespace

// The count must be at least the highest place the definer fills plus one, since BindTable sizes
// the table with it and the definer indexes the row directly. DefineOscTune ends at r[5], hence 6.
const ModuleDefinition kOscTuneDefinition{Tag("GOD2"), 6, DefineOscTune};
const ModuleDefinition kOscWaveDefinition{Tag("TM01"), 6, DefineOscWave};
const ModuleDefinition kProgramDefinition{Tag("SYG2"), 96, DefineProgram};
const ModuleDefinition kEnvelopeDefinition{Tag("ME03"), 10, DefineEnvelope};
const ModuleDefinition kLfoDefinition{Tag("ML01"), 13, DefineLfo};
// The simple LFO keeps the numbering of the full one; the places it lacks stay undefined.
const ModuleDefinition kSimpleLfoDefinition{Tag("ML02"), 11, DefineSimpleLfo};
const ModuleDefinition kGlideDefinition{Tag("MRG0"), 5, DefineGlide};
const ModuleDefinition kMidiDefinition{Tag("ECS1"), 2 + 2 * param::kMidiPairs, DefineMidi};
const ModuleDefinition kGlobalDefinition{Tag("SYG0"), 19, DefineGlobal};
const ModuleDefinition kChannelDefinition{Tag("SYG1"), 14, DefineChannel};
const ModuleDefinition kSystemDefinition{Tag("SYPS"), 2, DefineSystem};
const ModuleDefinition kChorusDefinition{Tag("VCH0"), 9, DefineChorus};
const ModuleDefinition kDistortionDefinition{Tag("VD01"), 4, DefineDistortion};
const ModuleDefinition kFilterDefinition{Tag("VFS0"), 7, DefineFilter};

void ModuleSet::SetSampleRate(float rate) {
  // Modules divide by the rate, so zero and negative values stop here and the former rate stays in
  // force.
  if (rate <= 0) return;
  for (auto* m : places_)
    if (m) m->SetSampleRate(rate);
}
void ModuleSet::SetTempo(float tempo) {
  for (auto* m : places_)
    if (m) m->SetTempo(tempo);
}
void ModuleSet::Hook0() {
  for (auto* m : places_)
    if (m) m->Hook0();
}
void ModuleSet::Hook1() {
  for (auto* m : places_)
    if (m) m->Hook1();
}
void ModuleSet::ResetToDefaults() {
  for (auto* m : places_)
    if (m) m->ResetToDefaults();
}
// Index -1 stands for the whole row, as in ResetToDefaults. The row is clamped here because
// ParamChanged overrides receive it directly.
void ModuleSet::ParamChangedAll(int row) {
  for (auto* m : places_)
    if (m) m->ParamChanged(ClampChannel(row), -1);
}
// Empty places and disabled modules are skipped. The row goes on unclamped, since StartVoice
// limits it itself.
void ModuleSet::NoteOn(int row, int note, int velocity, bool stolen) {
  for (auto* m : places_)
    if (m && m->Enabled()) m->NoteOn(row, note, velocity, stolen, false);
}
// Like NoteOn and Kill, this reaches enabled modules only, whereas settings such as rate and tempo
// also go to disabled ones.
void ModuleSet::NoteOff() {
  for (auto* m : places_)
    if (m && m->Enabled()) m->NoteOff();
}
void ModuleSet::Kill() {
  for (auto* m : places_)
    if (m && m->Enabled()) m->Kill();
}

// The places point at the set's own members: the chorus at 0 and its LFOs at 1 to 4. The members
// cannot be copied, so neither can the set, and the pointers never refer to another object.
SharedModuleSet::SharedModuleSet() {
  Set(0, &chorus);
  for (int i = 0; i < 4; ++i) Set(1 + i, &chorusLfos[i]);
}

InstrumentModuleSet::InstrumentModuleSet() {
  int place = 0;
  // The list order is the broadcast order: LFOs at 0 to 2, envelopes at 3 and 4, glide at 5, tunes
  // at 6 and 7, then distortion and filter. On a note the modulators are thus started before the
  // sound modules.
  for (SynthModule* m :
       std::initializer_list<SynthModule*>{&lfos[0], &lfos[1], &lfos[2], &ampEnvelope, &filterEnvelope,
                                           &glide, &tunes[0], &tunes[1], &distortion, &filter})
    Set(place++, m);
}

}  // namespace sorv::synth
