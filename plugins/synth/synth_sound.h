// The sound of the synthesizer: the additive wave set, the oscillators, the filter, distortion and chorus
// kernels, the modulators (envelopes, LFOs, glide), the voice with its control steps and modulation routing,
// and the voice allocator with the channel's MIDI state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/synth/synth_module.h"
#include "plugins/synth/synth_support.h"

namespace sorv::synth {

inline constexpr int kWaveSize = 1024;
inline constexpr int kZones = 21;
inline constexpr int kWaveSlots = 31;
inline constexpr int kWaveCount = 30;
inline constexpr int kBusFrames = 512;
inline constexpr int kMaxSteps = kBusFrames / 8 + 2;

// 30 waves of 21 band-limited tables each, for one sample rate. A set is never changed after it is built:
// instances at other rates get sets of their own, so a rebuild never touches tables that are being read.
struct WaveSet {
  float rate = 0;
  std::vector<float> data;
  const float* Table(int wave, int zone) const {
    return data.data() + (static_cast<std::size_t>(wave) * kZones + static_cast<std::size_t>(zone)) * kWaveSize;
  }
};
// The set for a sample rate above 10000 Hz, built on first use and shared while anyone holds it; at lower
// rates the last set built stays in use.
std::shared_ptr<const WaveSet> WaveSetFor(float rate);
// The zone a note's table comes from: the zone at or above the note (zone z plays note 53 + 3z).
int ZoneOfNote(int note);

// One oscillator's two waves mixed into its own tables (the wave module's parameters of row 0).
class OscMix {
 public:
  // Takes the set of the rate and mixes again when the rate's set differs from the one mixed from.
  void SetRate(float rate);
  // Mixes again when the module's parameters differ from the last mix.
  void Update(const SynthModule& waves);
  const float* TableForNote(int note) const;
  int LowRange() const { return lowRange_; }
  const WaveSet* Set() const { return set_.get(); }

 private:
  void Mix();
  std::shared_ptr<const WaveSet> set_;
  std::array<int, 5> params_{-99, -99, -99, -99, -99};
  std::vector<float> mixed_ = std::vector<float>(static_cast<std::size_t>(kZones) * kWaveSize);
  int lowRange_ = 0;
};

// A modulator's published output: the value, its increment per 8-sample step and the steps to its next
// breakpoint.
struct ModOut {
  double value = 0, inc = 0;
  std::int64_t steps = 1;
  // One more step for the running segment, reaching the same target at the same time.
  void Stretch() {
    if (steps <= 0) return;
    inc *= static_cast<double>(steps) / static_cast<double>(steps + 1);
    ++steps;
  }
};
inline constexpr std::int64_t kForever = std::int64_t(1) << 40;

class Envelope {
 public:
  void NoteOn(const SynthModule& m, int row, double rate, bool stolen);
  void NoteOff();
  void Kill();
  void Next();
  bool Finished() const { return stage_ == kDone; }
  ModOut out;

 private:
  enum Stage { kAttack, kDecay, kFade, kHold, kRelease, kKill, kDone };
  void Begin(Stage stage, double target, double seconds);
  void StartPiece();
  const SynthModule* m_ = nullptr;
  int row_ = 0;
  double rate_ = 5512.5, k_ = 1, v_ = 1;
  Stage stage_ = kDone;
  double start_ = 0, target_ = 0, c_ = 1, pieceEnd_ = 0;
  int pieces_ = 1, piece_ = 0;
  std::int64_t remaining_ = 0;
};

class Glide {
 public:
  void NoteOn(const SynthModule& m, int row, double rate, int previousNote, int note, bool otherHeld,
              bool stolen);
  void Next() { out = {0, 0, kForever}; }
  ModOut out{0, 0, kForever};
};

// The wave of an LFO (table, noise or sample-and-hold), without fade. Also the chorus's simple LFOs.
class LfoWave {
 public:
  void Seed(SynthRandom& random);
  // Starts the cycle at `phase` (0..1) or, for a stolen voice, from the current value.
  void Start(int waveform, double frequency, double symmetry, double rate, double phase, bool fromCurrent,
             SynthRandom* random);
  void Next(double speed);
  void SetFrequency(double frequency) { frequency_ = frequency; }
  ModOut out;

 private:
  void Segment(double speed, bool restartCycle);
  double SegmentShare(int index) const;
  int waveform_ = 1, segment_ = 0, skipped_ = 0;
  double frequency_ = 1, symmetry_ = 0.5, rate_ = 5512.5;
  std::array<std::uint8_t, 256> bytes_{};
  int byte_ = 0;
};

class Lfo {
 public:
  void Seed(SynthRandom& random) { wave_.Seed(random); }
  void NoteOn(const SynthModule& m, int row, double rate, double tempo, bool stolen, double sharedPhase,
              bool useShared, SynthRandom& random);
  void Next(double speed);
  void Stretch();
  // The speed offset changed by `delta` while a segment runs: the rest of the wave's segment is re-timed.
  void Retime(double delta);
  ModOut out;

 private:
  void FadeStage(int stage);
  void Publish();
  void Advance(std::int64_t steps);
  std::int64_t published_ = 1;
  LfoWave wave_;
  ModOut fade_;
  int fadeStage_ = 3;
  const SynthModule* m_ = nullptr;
  int row_ = 0;
  double rate_ = 5512.5;
};

// The LFO frequency: the note value against the tempo when synced, else "Frequency".
double LfoFrequency(const SynthModule& m, int row, double tempo);
double SyncNoteFactor(int index);

// The oscillator renderer of one voice (five sub-oscillators for the spread form).
class Oscillator {
 public:
  void Start(const SynthModule& tune, int row, const OscMix& mix, const TuningTable* tuning, double rate,
             int note, bool stolen);
  // Renders n samples added into out, reading the step arrays (pitch units, amplitude, symmetry).
  void Render(float* out, int n, const float* pitch, const float* amplitude, const float* symmetry,
              const OscMix& mix, double spread);

 private:
  void RenderOne(int sub, float* out, int n, const float* pitch, const float* amplitude, const float* symmetry,
                 const OscMix& mix, double factor);
  double increment_ = 0;
  int tableNote_ = 60;
  std::array<double, 5> phase_{};
  std::array<float, 5> last_{};
  std::array<int, 5> zoneStep_{};
  std::array<const float*, 5> table_{};
};

// The state-variable filter with the voice's amplifier.
class SvFilter {
 public:
  void Start() { *this = SvFilter{}; }
  // type 1..8 ("Type "); off: only the level is applied. Silent when the rate is 22000 Hz or below.
  void Process(const float* in, float* out, int n, int type, bool on, double rate, const float* cutoff,
               const float* resonance, const float* level);

 private:
  double l1_ = 0, b1_ = 0, l2_ = 0, b2_ = 0, level_ = 0;
};

// Distortion of type 0 Hard, 1 Soft, 2 Modula (without its control inputs Modula passes the signal).
void Distort(const float* in, float* out, int n, int type, double intensity);

class Chorus {
 public:
  void Reset(SynthRandom& random);
  void Update(const SynthModule& m, int row, double rate);
  // Adds the processed voice sum into left and right (which may be one buffer).
  void Process(const float* in, float* left, float* right, int n);

 private:
  std::array<float, 2048> ring_{};
  std::int64_t write_ = 100;
  std::array<double, 4> position_{}, speed_{};
  double t1_ = 0, t2_ = 0, t3_ = 0, wet_ = 0;
  int mode_ = -1, substep_ = 0;
  std::array<LfoWave, 3> lfos_;
  double speedHz_ = -1, speedSpread_ = -1, rate_ = 44100;
};

class SynthPlugin;

// The channel's MIDI state (one channel in this build).
struct ChannelState {
  float pressure = 0, wheel = 0, modWheel = 0, breath = 0, foot = 0, expression = 0, volume = 0;
  std::array<float, 4> cc{};
  int sounding = 0, held = 0, limit = 12, lastNote = -1;
  bool firstKey = false, sustain = false;
  std::vector<int> pedal;
  std::array<double, 3> lfoPhase{}, lfoIncrement{};
  std::array<int, 3> lfoSwitch{-1, -1, -1};
  int savedMute = 0;
};

struct VoiceSlot {
  int state = 0;  // 0 free, 1 held, 2 released
  int channel = -1, note = -1, velocity = 0;
  std::int64_t onTime = 0, offTime = -1;
};

class Voice {
 public:
  void Seed(SynthRandom& random) { lfo1_.Seed(random); }
  void Start(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch, int note, int velocity,
             bool stolen, bool otherHeld);
  void NoteOff() {
    amp_.NoteOff();
    fil_.NoteOff();
  }
  void Kill() {
    amp_.Kill();
    fil_.Kill();
  }
  void SetAftertouch(float value) { sources_[3] = value; }
  // Renders n <= 512 frames into the voice sum through the plug-in's buses.
  void Render(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch, int n);
  bool Finished() const { return amp_.Finished(); }

 private:
  struct Route {
    const float* source = nullptr;
    const float* amount = nullptr;
    float* destination = nullptr;
  };
  using RouteList = std::array<Route, 25>;
  void BuildRoutes(SynthPlugin& p);
  void BlockSetup(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch);
  static void ApplyMultiply(const RouteList& list);
  static void ApplyAdd(const RouteList& list);
  void Step(SynthPlugin& p, int index, double cutoffControl, double depth, bool invert);
  void UpdateSources(const ChannelState& ch);

  Envelope amp_, fil_;
  Lfo lfo1_;
  Glide glide_;
  std::array<Oscillator, 2> osc_;
  SvFilter filter_;
  std::array<float, 17> sources_{};
  std::array<float, 13> dest_{}, snapshot_{};
  std::array<float, 4> amounts_{};
  std::array<RouteList, 4> lists_{};  // block multiply, block add, step multiply, step add
  double bent_ = 0, bendTarget_ = 0, bendInc_ = 0, smoothedCutoff_ = 0;
  float pitchDev_ = 0, symDev_ = 0, ampFactor_ = 1, cutDev_ = 0, resDev_ = 0, lfoSpeed_ = 0;
  int carried_ = 0, note_ = 60, velocity_ = 100;
  std::array<float, kMaxSteps> a1_{}, p1_{}, s1_{}, a2_{}, p2_{}, s2_{}, cut_{}, res_{}, lev_{};
};

}  // namespace sorv::synth
