/*
 * Turns notes into samples: band-limited wave tables are built for a sample rate, mixed in pairs,
 * read by the oscillators and passed through distortion and filter into a bus the voices share.
 * Envelopes, glide and LFO describe themselves as straight lines (value, increment, remaining
 * steps), with one step per 8 samples; the voice walks to the nearest line end and then asks that
 * modulator for its next line. Voice::Start has to run before Voice::Render, as it starts the
 * modulators and builds the route lists that each step applies. The sound stages add to their
 * output buffers instead of overwriting them. The chorus works apart from the voices, with its own
 * LFOs and delay ring.
 */
#include "plugins/synth/synth_sound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "plugins/synth/synth_plugin.h"

namespace sorv::synth {

namespace {

constexpr double kPi = std::numbers::pi;

// The frequency of MIDI note 53 + 3 * zone: zone 0 lies at about 174.6 Hz, and each further zone
// is three semitones higher.
double ZoneFrequency(int zone) {
  return 8.175798915643707 * std::exp2((53 + 3 * zone) / 12.0);
}

// The harmonic divisors of the 30 recipes; 0: the wave has no such harmonic.
double Divisor(int wave, int h) {
  // BuildWaveSet divides by the result, so a smaller divisor makes a louder harmonic and a
  // negative one inverts it. Wave 1 gives 1, 0, -9, 0, 25 for h = 1 to 5, the series of a
  // triangle.
  const double x = h;
  auto odd = [&] { return h % 2 == 1; };
  // Scales the divisor of single harmonics, so a multiplier below 1 makes them louder: in wave 9,
  // harmonic 3 gets 3 * 0.1 = 0.3 and is ten times as strong as with plain 1/h.
  auto multiplier = [&](std::initializer_list<std::pair<int, double>> table) {
    for (const auto& [k, m] : table)
      if (k == h) return m;
    return 1.0;
  };
  switch (wave) {
    case 0:
      return h == 1 ? 1 : 0;
    case 1:
      if (!odd() || h > 255) return 0;
      return (h % 4 == 1) ? x * x : -x * x;
    case 2:
      return h <= 255 ? x : 0;
    case 3:
      return odd() && h <= 253 ? x : 0;
    case 4: {
      // Groups k = 3, 7, ..., 251: k - 2, k, k + 1.
      for (int k = 3; k <= 251; k += 4) {
        // For k = 3, harmonics 1, 3 and 4 get the divisors 1, 3 and 3, and harmonic 2 is absent; k
        // = 7 goes on with 5, 7 and 8.
        if (h == k - 2) return k - 2;
        if (h == k) return k;
        if (h == k + 1) return k;
      }
      return 0;
    }
    case 5:
      return odd() && h <= 253 ? std::sqrt(x) : 0;
    case 6:
      return !odd() && h <= 252 ? std::sqrt(x) : 0;
    case 7:
      return !odd() && h <= 252 ? x * x : 0;
    case 8:
      return !odd() && h <= 252 ? x : 0;
    case 9:
      return h <= 255 ? x * multiplier({{3, 0.1}, {10, 0.1}, {5, 0.3}, {6, 0.3}, {7, 0.5}, {9, 0.5}}) : 0;
    case 10:
      return h <= 255 ? x * multiplier({{2, 0.5}, {4, 0.3}, {6, 2}, {7, 2.5}, {9, 1.5}}) : 0;
    case 11:
      return h <= 255 ? x * multiplier({{3, 0.3}, {10, 0.3}, {5, 0.5}, {6, 0.5}, {7, 0.7}, {9, 0.7}}) : 0;
    case 12: {
      // Each k covers four neighbouring harmonics: k = 6 gives h = 1, 2, 3, 4 the divisors 1, 5,
      // 6, 6, and k = 10 goes on with h = 5.
      for (int k = 6; k <= 254; k += 4) {
        if (h == k - 5) return k - 5;
        if (h == k - 4) return k - 1;
        if (h == k - 3) return k;
        if (h == k - 2) return k;
      }
      return 0;
    }
    case 13:
      return h <= 255 ? std::sqrt(x) : 0;
    case 14:
    case 15: {
      static constexpr double kA[6] = {1.1, 1.2, 1.1, 0.9, 0.7, 0.5};
      static constexpr double kB[6] = {1.2, 1.4, 1.2, 0.8, 0.4, 0.2};
      // Six harmonics share the base g, the first of their group: for wave 14, h = 8 falls into g
      // = 7 and gets 1.2 * 7 = 8.4.
      for (int g = 1; g <= 247; g += 6)
        if (h >= g && h <= g + 5) return (wave == 14 ? kA : kB)[h - g] * g;
      return 0;
    }
    case 16:
      // Above harmonic 31 the divisor no longer follows h but dips around 40: h = 32 gives 36 and
      // h = 40 gives 4, which puts a peak into the spectrum.
      return h > 255 ? 0 : h <= 31 ? x : (std::abs(40 - h) + 1) * 4.0;
    case 17:
      return h > 255 ? 0 : h <= 31 ? x : (std::abs(50 - h) + 1) * 1.8;
    case 18: {
      if (h > 255) return 0;
      const int r = h % 8;
      return x * (r == 1 || r == 3 ? 0.7 : r == 5 || r == 7 ? 1.4 : 1.0);
    }
    case 19:
      return h > 255 ? 0 : odd() ? x : x * x;
    case 20:
      return h <= 255 ? std::pow(x, 1.25) : 0;
    case 21:
      return h <= 256 ? x * x : 0;
    case 22:
      return h > 255 ? 0 : odd() ? x * x : x;
    case 23:
      return h <= 255 ? 2 * x * x : 0;
    case 24:
      return h <= 255 ? x * x * x : 0;
    case 25:
      return h > 255 ? 0 : h <= 9 ? x : x * x;
    case 26:
      return h > 255 ? 0 : h <= 3 ? x : x * x;
    case 27:
      return h <= 8 ? x : 0;
    case 28:
      return h <= 4 ? x : 0;
    case 29:
      return h <= 2 ? x : 0;
    default:
      return 0;
  }
}

// Adds up sines per wave and zone in double precision, then scales each table by itself. The data
// lies by wave, then zone, then sample; slots past kWaveCount stay zero.
std::shared_ptr<const WaveSet> BuildWaveSet(float rate) {
  auto set = std::make_shared<WaveSet>();
  set->rate = rate;
  set->data.assign(static_cast<std::size_t>(kWaveSlots) * kZones * kWaveSize, 0.0f);
  std::vector<double> sine(kWaveSize);
  for (int i = 0; i < kWaveSize; ++i) sine[i] = std::sin(2 * kPi * i / kWaveSize);
  std::vector<double> sum(static_cast<std::size_t>(kZones) * kWaveSize);
  for (int wave = 0; wave < kWaveCount; ++wave) {
    std::fill(sum.begin(), sum.end(), 0.0);
    for (int h = 1; h <= 511; ++h) {
      const double b = Divisor(wave, h);
      if (b == 0) continue;
      // The cos² taper falls from 1 at h = 1 through 0.5 at h = 129 to almost 0 at 256, where the
      // longest recipe ends. It softens the ringing that a series cut off sharply would show.
      const double taper = std::pow(std::cos((h - 1) * kPi / 512), 2) / b;
      for (int z = 0; z < kZones; ++z) {
        // Keeps harmonics below 0.475 of the sample rate at the zone's frequency. At 44100, zone 0
        // allows h up to 118. Zone frequencies rise, so a harmonic too high for this zone is too
        // high for the later ones and the loop can stop.
        if (!(h < static_cast<int>(rate / ZoneFrequency(z) * 0.475))) break;
        double* t = sum.data() + static_cast<std::size_t>(z) * kWaveSize;
        // Harmonic h is the one sine table read h entries at a time; the mask does the wrapping
        // and so needs kWaveSize to be a power of two.
        for (int i = 0; i < kWaveSize; ++i) t[i] += taper * sine[(h * i) & (kWaveSize - 1)];
      }
    }
    for (int z = 0; z < kZones; ++z) {
      const double* t = sum.data() + static_cast<std::size_t>(z) * kWaveSize;
      double high = 0, low = 0;
      for (int i = 0; i < kWaveSize; ++i) {
        high = std::max(high, t[i]);
        low = std::min(low, t[i]);
      }
      // Takes the smaller of both factors so that the larger peak, positive or negative, lands on
      // 1 and the other stays within. The 1000 stands in where a side has no peak, so a silent
      // table stays zero without a division by zero.
      const double factor = std::min(high > 0 ? 1 / high : 1000.0, low < 0 ? -1 / low : 1000.0);
      float* out = set->data.data() + (static_cast<std::size_t>(wave) * kZones + z) * kWaveSize;
      for (int i = 0; i < kWaveSize; ++i) out[i] = static_cast<float>(t[i] * factor);
    }
  }
  return set;
}

std::int64_t Steps(double seconds, double rate) {
  const double s = seconds * rate;
  // The negated test also catches NaN and negative lengths, so a line lasts at least one step.
  // Very long times become kForever before the cast could overflow.
  if (!(s >= 1)) return 1;
  return s > 1e15 ? kForever : static_cast<std::int64_t>(s);
}

// About 2^(4x): the frequency ratio of x pitch units.
double PitchRatio(double x) {
  // The cubic approximates 2^x and is then raised to the fourth power. One pitch unit is therefore
  // four octaves or 48 semitones: x = 1 gives about 15.9 instead of 16.
  const double e = 1 + x * (0.695218770961068 + x * (0.2480732860777168 + 0.05362607007876781 * x));
  return e * e * e * e;
}

}  // namespace

// Hands out one shared set per rate. The map holds weak pointers, so a set goes away with its last
// user, except the one in last. The lock stays held while building, so a second caller waits for
// the finished set instead of building its own.
std::shared_ptr<const WaveSet> WaveSetFor(float rate) {
  static std::mutex mutex;
  static std::map<float, std::weak_ptr<const WaveSet>> built;
  static std::shared_ptr<const WaveSet> last;
  std::lock_guard lock(mutex);
  // A rate this low, zero included, counts as not usable: the caller gets the most recently built
  // set, or one for 44100 if there is none yet.
  if (rate <= 10000) {
    if (!last) last = BuildWaveSet(44100);
    return last;
  }
  if (auto found = built[rate].lock()) return found;
  auto set = BuildWaveSet(rate);
  built[rate] = set;
  last = set;
  return set;
}

int ZoneOfNote(int note) {
  if (note <= 53) return 0;
  if (note >= 113) return kZones - 1;
  // Rounds up to the zone whose reference note is not below the note: 54, 55 and 56 all give zone
  // 1, which was limited for note 56. Rounding down would let the top harmonics pass the limit.
  return (note - 53 + 2) / 3;
}

void OscMix::SetRate(float rate) {
  auto set = WaveSetFor(rate);
  // WaveSetFor returns the same object for an unchanged rate, so comparing pointers is enough to
  // save the costly remix.
  if (set == set_) return;
  set_ = std::move(set);
  Mix();
}

void OscMix::Update(const SynthModule& waves) {
  const std::array<int, 5> now{waves.GetParam(0, 1), waves.GetParam(0, 2), waves.GetParam(0, 3),
                               waves.GetParam(0, 4), waves.GetParam(0, 5)};
  if (now == params_ && set_) return;
  params_ = now;
  if (!set_) set_ = WaveSetFor(44100);
  Mix();
}

void OscMix::Mix() {
  // Without a set, or with a negative first parameter, there is nothing to mix and mixed_ stays as
  // it is.
  if (!set_ || params_[0] < 0) return;
  const int wave1 = std::clamp(params_[0], 0, kWaveCount - 1), range1 = params_[1];
  const int wave2 = std::clamp(params_[2], 0, kWaveCount - 1), range2 = params_[3];
  const double balance = params_[4] / 100.0;
  // Oscillators run at the lower of the two ranges, and the higher wave is read faster in the same
  // table. The balance is the weight of the second wave either way, so x, the weight of the low
  // one, depends on which wave is low.
  const bool firstLow = range2 >= range1;
  const double x = firstLow ? 1 - balance : balance;
  const int low = firstLow ? wave1 : wave2, high = firstLow ? wave2 : wave1;
  const int d = std::abs(range2 - range1);
  // Ranges are octaves. With ranges 0 and 2, d is 2 and the higher wave is read 4 entries at a
  // time, going round four times per period.
  const int e = std::clamp(1 << d, 1, 16);
  lowRange_ = std::min(range1, range2);
  for (int z = 0; z < kZones; ++z) {
    const float* lo = set_->Table(low, z);
    // An octave is 12 semitones or four zones, so a wave sounding d octaves higher must come from
    // 4 * d zones further up to stay band-limited.
    const float* hi = set_->Table(high, std::min(z + 4 * d, kZones - 1));
    float* out = mixed_.data() + static_cast<std::size_t>(z) * kWaveSize;
    for (int i = 0; i < kWaveSize; ++i)
      out[i] = static_cast<float>((1 - x) * hi[(i * e) & (kWaveSize - 1)] + x * lo[i]);
  }
}

// Points into mixed_ itself. Mix rewrites that memory in place, so a voice that keeps the pointer
// hears a new mix without fetching it again.
const float* OscMix::TableForNote(int note) const {
  return mixed_.data() + static_cast<std::size_t>(ZoneOfNote(std::clamp(note, 0, 127))) * kWaveSize;
}

// Envelopes.

void Envelope::NoteOn(const SynthModule& m, int row, double rate, bool stolen) {
  m_ = &m;
  row_ = row;
  rate_ = rate;
  // k_ is the key's factor on all stage times but the kill. v_ is the velocity's: it divides the
  // attack time and multiplies the later ones, hence the lower clamp, which keeps the division
  // away from zero.
  k_ = m.ApplyKeyTrack(1.0f, -m.GetParam(row, 6) / 100.0f);
  v_ = std::clamp(static_cast<double>(m.ApplyVelocity(1.0f, m.GetParam(row, 7) / 100.0f)), 1e-7, 1e6);
  // A stolen voice keeps its level and attacks from there; starting from 0 would click.
  if (!stolen) out.value = 0;
  Begin(kAttack, 1.0, k_ * m.GetParam(row, 1) / 1000.0 / v_);
}

void Envelope::Begin(Stage stage, double target, double seconds) {
  stage_ = stage;
  start_ = out.value;
  target_ = target;
  remaining_ = Steps(seconds, rate_);
  static constexpr double kCurve[] = {0.71, 0.33, 0.9, 1.0, 0.41, 1.0, 1.0};
  c_ = kCurve[stage];
  pieces_ = 1;
  piece_ = 0;
  const bool curved = m_ && m_->GetParam(row_, 9) != 0;
  // A curve is drawn as straight pieces of about 12.5 ms, at most 32. With 5512.5 steps per
  // second, n is 68, and a stage of 689 steps gets 10 pieces. Where start and target nearly agree,
  // one piece does.
  const std::int64_t n = static_cast<std::int64_t>(rate_ * 0.0125);
  if (curved && n >= 1 && stage != kHold) {
    const double ratio = (start_ + 1) / (target + 1);
    pieces_ = ratio >= 0.99 && ratio <= 1.01
                  ? 1
                  : static_cast<int>(std::clamp<std::int64_t>(
                        static_cast<std::int64_t>(static_cast<double>(remaining_) / n + 0.5), 1, 32));
  } else {
    c_ = 1.0;
  }
  StartPiece();
}

void Envelope::StartPiece() {
  ++piece_;
  const double j = static_cast<double>(piece_) / pieces_;
  // With c = 0.33 the exponent is about 3, so halfway through the stage 88 percent of the way is
  // done: fast first, then flattening. The last piece has j = 1 and ends on the target itself.
  pieceEnd_ = start_ + (target_ - start_) * (1 - std::pow(std::fabs(1 - j), 1 / c_));
  // Each piece takes its share of the steps still left, so rounding cannot add up: 689 steps in 10
  // pieces start with 68, then 621 / 9 = 69, and the last piece takes the rest.
  const std::int64_t length = std::max<std::int64_t>(1, remaining_ / (pieces_ - piece_ + 1));
  remaining_ -= length;
  out.steps = length;
  out.inc = (pieceEnd_ - out.value) / static_cast<double>(length);
}

void Envelope::Next() {
  if (stage_ == kDone || stage_ == kHold) {
    out.inc = 0;
    out.steps = kForever;
    return;
  }
  // Sets the planned end value, which removes the rounding error that the repeated increments have
  // gathered.
  out.value = pieceEnd_;
  if (piece_ < pieces_) return StartPiece();
  const double sustain = m_->GetParam(row_, 3) / 1000.0;
  const double fade = m_->GetParam(row_, 4) / 100.0;
  // Parameter 8 limits the velocity's influence on time to the attack; the later stages then run
  // with factor 1.
  const double v = m_->GetParam(row_, 8) ? 1.0 : v_;
  switch (stage_) {
    case kAttack:
      return Begin(kDecay, sustain, m_->GetParam(row_, 2) / 1000.0 * v * k_);
    case kDecay:
      // After the decay the level drifts up to 1 or down to 0, faster the larger the fade: 0.5
      // takes 9.51 seconds, 10 takes 0.01, before the velocity and key factors.
      if (fade > 0) return Begin(kFade, 1.0, (10.01 - std::fabs(fade)) * v * k_);
      if (fade < 0) return Begin(kFade, 0.0, (10.01 - std::fabs(fade)) * v * k_);
      // Without a fade the same stage runs from sustain to sustain, a flat line that lasts until
      // the note is released.
      return Begin(kFade, sustain, 99999.0);
    case kFade:
      stage_ = kHold;
      out.inc = 0;
      out.steps = kForever;
      return;
    // Release and kill end here. The zero output with endless steps keeps the voice from asking
    // again.
    default:
      stage_ = kDone;
      out = {0, 0, kForever};
      return;
  }
}

void Envelope::NoteOff() {
  // A voice that is already dying keeps its course, and an envelope that was never started has no
  // module to read times from.
  if (stage_ == kDone || stage_ == kRelease || stage_ == kKill || !m_) return;
  const double v = m_->GetParam(row_, 8) ? 1.0 : v_;
  Begin(kRelease, 0.0, k_ * v * m_->GetParam(row_, 5) / 1000.0);
}

void Envelope::Kill() {
  if (stage_ == kDone || !m_) return;
  // Five milliseconds down to 0: short enough to free the voice quickly, but still a ramp instead
  // of a jump. It also cuts a running release short.
  Begin(kKill, 0.0, 0.005);
}

// Glide.

void Glide::NoteOn(const SynthModule& m, int row, double rate, int previousNote, int note, bool otherHeld,
                   bool stolen) {
  // The distance in pitch units, 48 semitones each: from note 48 to 60 it is -0.25, so the pitch
  // starts an octave low and rises to 0. A negative previous note means there is none.
  const double u = previousNote < 0 ? 0.0 : (previousNote - note) / 48.0;
  const int mode = m.GetParam(row, 1);
  double start = 0;
  if (mode == 1) start = m.GetParam(row, 2) / 48.0;
  if (mode == 2 && otherHeld) start = u;
  // Mode 3 adds what a stolen voice still had to glide, so its pitch carries on from where it was.
  // Mode 2 glides only while another key is held, and mode 1 starts at a fixed offset.
  if (mode == 3) start = u + (stolen ? out.value : 0.0);
  start = std::clamp(start, -1.0, 1.0);
  double seconds = m.GetParam(row, 3) / 1000.0;
  // Here the set time counts for 48 semitones, which gives a constant speed: one second becomes
  // 250 ms for an octave.
  if ((mode == 2 || mode == 3) && m.GetParam(row, 4) == 1) seconds *= std::fabs(u);
  const std::int64_t steps = std::clamp<std::int64_t>(static_cast<std::int64_t>(seconds * rate + 0.5), 1,
                                                      2147482623);
  out.value = start;
  out.steps = steps;
  out.inc = -start / static_cast<double>(steps);
}

// LFOs.

double SyncNoteFactor(int index) {
  // Beats per LFO cycle for indexes -12 to 17, shifted by 13; entry 0 is not reached. Index 7
  // reads entry 20, one beat, which is 2 Hz at 120 beats per minute.
  static constexpr double kBeats[31] = {0,      96, 64,     42.6666, 48,     32,     21.3333, 24,
                                        16,     10.6666, 12, 8,   5.3333, 6,      4,       2.6666,
                                        3,      2,   1.3333, 1.5,  1,      0.6666, 0.75,    0.5,
                                        0.3333, 0.375, 0.25, 0.1666, 0.1875, 0.125, 0.0833};
  if (index <= -13 || index > 17) return 1;
  return kBeats[index + 13];
}

double LfoFrequency(const SynthModule& m, int row, double tempo) {
  const int note = m.GetParam(row, 5);
  // Sync needs a note above -13 and a plausible tempo; otherwise the free rate applies, held above
  // zero because the segment lengths divide by it.
  if (note > -13 && tempo >= 6) return tempo / (60 * SyncNoteFactor(note));
  return std::max(m.GetParam(row, 3) / 100.0, 1e-3);
}

namespace {
// The share is in percent of a cycle and the level, times 0.02, is the value reached at the
// segment's end, so 50 means 1. A share of 0 is a jump; half tells which side of the symmetry the
// segment belongs to.
struct LfoSegment {
  int share, level, half;
};
const std::vector<LfoSegment>& SegmentsOf(int waveform) {
  static const std::vector<LfoSegment> kTables[4] = {
      {{10, 30, 0}, {8, 45, 0}, {6, 50, 0}, {2, 50, 0}, {6, 45, 0}, {8, 30, 0}, {10, 0, 0},
       {10, -30, 1}, {8, -45, 1}, {6, -50, 1}, {2, -50, 1}, {6, -45, 1}, {8, -30, 1}, {10, 0, 1}},
      {{25, 50, 0}, {25, 0, 0}, {25, -50, 1}, {25, 0, 1}},
      {{0, 50, 0}, {50, 0, 0}, {50, -50, 1}},
      {{0, 50, 0}, {50, 50, 0}, {0, -50, 1}, {50, -50, 1}}};
  return kTables[std::clamp(waveform, 0, 3)];
}
}  // namespace

void LfoWave::Seed(SynthRandom& random) {
  for (auto& b : bytes_) b = static_cast<std::uint8_t>(random.Next() & 255);
}

double LfoWave::SegmentShare(int index) const {
  const LfoSegment& s = SegmentsOf(waveform_)[index];
  double share = s.share / 100.0;
  // Symmetry stretches one half of the cycle and shrinks the other without changing the total: at
  // 0.25 the halves last 0.25 and 0.75 of the cycle.
  if (symmetry_ < 0.499 || symmetry_ > 0.501) share *= s.half == 0 ? 2 * symmetry_ : 2 * (1 - symmetry_);
  return share;
}

void LfoWave::Start(int waveform, double frequency, double symmetry, double rate, double phase,
                    bool fromCurrent, SynthRandom* random) {
  waveform_ = waveform;
  frequency_ = frequency;
  symmetry_ = std::clamp(symmetry, 0.04, 0.96);
  rate_ = rate;
  skipped_ = 0;
  // Waveforms from 4 on walk through the random bytes and know no phase; a fresh start picks a
  // random place in them.
  if (waveform_ >= 4) {
    if (!fromCurrent && random) byte_ = random->Next() & 255;
    segment_ = 0;
    Segment(0, !fromCurrent);
    return;
  }
  const auto& table = SegmentsOf(waveform_);
  segment_ = 0;
  // A stolen voice ignores the phase and draws the first segment from its present value, which
  // avoids a jump.
  if (fromCurrent || phase <= 0) {
    Segment(0, !fromCurrent);
    return;
  }
  // Find the segment holding the phase and start inside it.
  double at = 0, startValue = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double share = SegmentShare(static_cast<int>(i));
    const double target = table[i].level * 0.02;
    // Jumps have no share and are passed over, but their level becomes the start of the next
    // segment. For waveform 1 and phase 0.3, segment 1 (from 1 to 0, beginning at 0.25) is found
    // with fraction 0.2, so the value is 0.8 and 80 percent of the segment remains.
    if (at + share > phase && share > 0) {
      const double fraction = (phase - at) / share;
      // segment_ names the segment that starts next.
      segment_ = static_cast<int>((i + 1) % table.size());
      const double total = rate_ / frequency_ * share;
      out.value = startValue + (target - startValue) * fraction;
      out.steps = std::max<std::int64_t>(1, static_cast<std::int64_t>(total * (1 - fraction)));
      out.inc = std::clamp((target - out.value) / static_cast<double>(out.steps), -2.0, 2.0);
      return;
    }
    at += share;
    startValue = target;
  }
  Segment(0, true);
}

void LfoWave::Segment(double speed, bool restartCycle) {
  // Speed works in octaves, two per unit: speed 1 makes segments a quarter as long.
  const double scale = std::exp2(-2 * speed);
  if (waveform_ >= 4) {
    // Random waveforms use eight bytes per cycle. Waveform 4 draws lines between them, the others
    // hold each value.
    const double steps = rate_ / (8 * frequency_) * scale;
    out.steps = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::min(steps, 3e9)), 1, 2147482623);
    const double target = bytes_[byte_] / 255.0 * 2 - 1;
    byte_ = (byte_ + 1) & 255;
    if (waveform_ == 4) {
      out.inc = (target - out.value) / static_cast<double>(out.steps);
    } else {
      out.value = target;
      out.inc = 0;
    }
    return;
  }
  const auto& table = SegmentsOf(waveform_);
  const int count = static_cast<int>(table.size());
  for (;;) {
    // Each cycle begins at 0 again, which keeps rounding errors from building up. Only the first
    // segment after a start from the current value is spared.
    if (segment_ == 0 && restartCycle) out.value = 0;
    restartCycle = true;
    const double target = table[segment_].level * 0.02;
    const std::int64_t steps =
        static_cast<std::int64_t>(std::min(rate_ / frequency_ * scale * SegmentShare(segment_), 3e9));
    segment_ = (segment_ + 1) % count;
    // Segments shorter than a step apply their level at once and the loop goes on. If a whole
    // round has been skipped, the cycle is too short to draw, and holding the value for 8 steps
    // ends the loop.
    if (steps < 1) {
      out.value = target;
      if (++skipped_ >= count) {
        skipped_ = 0;
        out.inc = 0;
        out.steps = 8;
        return;
      }
      continue;
    }
    skipped_ = 0;
    out.steps = steps;
    out.inc = std::clamp((target - out.value) / static_cast<double>(steps), -2.0, 2.0);
    return;
  }
}

void LfoWave::Next(double speed) {
  Segment(speed, true);
}

void Lfo::NoteOn(const SynthModule& m, int row, double rate, double tempo, bool stolen, double sharedPhase,
                 bool useShared, SynthRandom& random) {
  m_ = &m;
  row_ = row;
  rate_ = rate;
  const double phase = useShared ? sharedPhase : m.GetParam(row, 11) / 100.0;
  // The wave goes on from the value last heard and the fade is not reset, so a stolen voice
  // continues without a break.
  if (stolen) wave_.out.value = out.value;
  wave_.Start(m.GetParam(row, 2), LfoFrequency(m, row, tempo), m.GetParam(row, 10) / 100.0, rate, phase,
              stolen, &random);
  if (!stolen) fade_.value = 0;
  FadeStage(0);
  Publish();
}

void Lfo::FadeStage(int stage) {
  // Delay towards 0, attack towards 1, decay towards 0 ("oo" holds), then 0.
  for (fadeStage_ = stage; fadeStage_ < 3; ++fadeStage_) {
    const double target = fadeStage_ == 1 ? 1.0 : 0.0;
    if (fadeStage_ == 2 && m_->Param(row_, 8)->IsInfinite()) {
      fade_.inc = 0;
      fade_.steps = kForever;
      return;
    }
    const double seconds = m_->GetParam(row_, 6 + fadeStage_) / 1000.0;
    const double steps = seconds * rate_;
    // A stage of no length sets its end value and falls through to the next: with no delay and no
    // attack the LFO is at full depth from the first step.
    if (steps < 1) {
      fade_.value = target;
      continue;
    }
    fade_.steps = static_cast<std::int64_t>(steps);
    fade_.inc = (target - fade_.value) / static_cast<double>(fade_.steps);
    return;
  }
  fade_.value = 0;
  fade_.inc = 0;
  fade_.steps = kForever;
}

void Lfo::Publish() {
  // The output is wave times fade, drawn as one line up to the end of whichever finishes first. If
  // both rise from 0 to 1 over 100 steps, the line rises by 0.01 per step and does not follow the
  // curve of the true product. published_ keeps the length for Advance.
  const std::int64_t length = std::max<std::int64_t>(1, std::min(wave_.out.steps, fade_.steps));
  const double now = std::clamp(wave_.out.value, -1.0, 1.0) * std::clamp(fade_.value, -0.01, 1.01);
  const double w = std::clamp(wave_.out.value + wave_.out.inc * static_cast<double>(length), -1.0, 1.0);
  const double f = std::clamp(fade_.value + fade_.inc * static_cast<double>(length), -0.01, 1.01);
  out.value = now;
  out.steps = published_ = length;
  out.inc = (w * f - now) / static_cast<double>(length);
}

void Lfo::Advance(std::int64_t steps) {
  wave_.out.value += wave_.out.inc * static_cast<double>(steps);
  fade_.value += fade_.inc * static_cast<double>(steps);
  wave_.out.steps -= steps;
  fade_.steps -= steps;
}

void Lfo::Next(double speed) {
  // The published segment ran out: advance the wave and the fade by its length.
  Advance(published_);
  if (wave_.out.steps < 1) wave_.Next(speed);
  if (fade_.steps < 1) FadeStage(fadeStage_ + 1);
  Publish();
}

void Lfo::Retime(double delta) {
  // Changes the speed in mid-line: wave and fade are first brought up to the present step, then
  // the rest of the wave segment is scaled towards the same target. A delta of 0.5 halves the
  // remaining steps; the fade keeps its own time.
  const std::int64_t elapsed = published_ - out.steps;
  if (elapsed < 0 || !m_) return;
  const double value = out.value;
  Advance(elapsed);
  ModOut& w = wave_.out;
  if (w.steps >= 1) {
    const double target = w.value + w.inc * static_cast<double>(w.steps);
    w.steps = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(w.steps) * std::exp2(-2 * delta)));
    w.inc = std::clamp((target - w.value) / static_cast<double>(w.steps), -2.0, 2.0);
  }
  if (fade_.steps < 1) FadeStage(fadeStage_ + 1);
  Publish();
  const double target = out.value + out.inc * static_cast<double>(out.steps);
  // Publish has computed a fresh start value; putting back the one last heard and aiming at the
  // new end avoids a step in the output.
  out.value = value;
  out.inc = (target - value) / static_cast<double>(out.steps);
}

void Lfo::Stretch() {
  // Next and Retime count by published_, so it has to grow along with the lines or wave and fade
  // would fall behind the output.
  ++published_;
  out.Stretch();
  wave_.out.Stretch();
  if (fade_.steps < kForever) fade_.Stretch();
}

// Oscillators.

void Oscillator::Start(const SynthModule& tune, int row, const OscMix& mix, const TuningTable* tuning,
                       double rate, int note, bool stolen) {
  // Parameter 5 lets the pitch follow the key; without it the base is note 24 whatever key is
  // played. Octaves and semitones are added here, and parameter 2 adds cents in the line below.
  const int base = (tune.GetParam(row, 5) ? note : 24) + 12 * tune.GetParam(row, 3) + tune.GetParam(row, 4);
  const double frequency = tuning ? tuning->Frequency(static_cast<float>(base + tune.GetParam(row, 2) / 100.0))
                                  : 440.0;
  const int r = mix.LowRange();
  increment_ = frequency / rate * kWaveSize * std::exp2(r);
  // The table is chosen an octave above the base note plus the mix's lower range, so it comes from
  // a higher zone with fewer harmonics.
  tableNote_ = std::clamp(base + 12 + 12 * r, 12, 115);
  for (int s = 0; s < 5; ++s) {
    zoneStep_[s] = 0;
    table_[s] = mix.TableForNote(tableNote_);
    if (!stolen) {
      phase_[s] = 0;
      last_[s] = 0;
    }
  }
}

void Oscillator::RenderOne(int sub, float* out, int n, const float* pitch, const float* amplitude,
                           const float* symmetry, const OscMix& mix, double factor) {
  double phase = phase_[sub];
  float last = last_[sub];
  const float* table = table_[sub];
  // One table read serves two samples, so rate is the phase step of a pair. The sample in between
  // is the mean of the last and the new value.
  double rate = 0, s = 1, a = 0;
  auto value = [&](double ph) {
    // Symmetry bends the phase: the first half of the period reads s * 512 entries and the second
    // half the rest. With s = 0.5 the first half covers a quarter of the table; s = 1 leaves the
    // wave as it is.
    const double q = ph < 512 ? s * ph : (ph - 512) * (2 - s) + 512 * s;
    const int i = static_cast<int>(q);
    const double f = q - i;
    const float x0 = table[i & (kWaveSize - 1)], x1 = table[(i + 1) & (kWaveSize - 1)];
    return static_cast<float>((x0 + (x1 - x0) * f) * a);
  };
  for (int j = 0; j < n; j += 2) {
    if (j % 16 == 0) {
      // Controls come once per 8 samples but are read every 16, so every second entry is used.
      const int step = (j / 16) * 2;
      const double p = pitch[step];
      a = amplitude[step];
      s = std::clamp(static_cast<double>(symmetry[step]), 0.01, 1.99);
      // One pitch unit spans 16 zones of three semitones. The slight excess over 16 keeps a
      // rounding error from missing an exact zone border: 1/16 gives 1.0006, thus 1.
      const int k = static_cast<int>(p * 16.01);
      if (k != zoneStep_[sub]) {
        zoneStep_[sub] = k;
        table = table_[sub] = mix.TableForNote(std::clamp(tableNote_ + 3 * k, 0, 127));
      }
      rate = PitchRatio(p) * increment_ * 2 * factor;
    }
    if (phase >= kWaveSize) phase -= kWaveSize;
    if (j + 1 < n) {
      const float v = value(phase);
      out[j] += (v + last) * 0.5f;
      out[j + 1] += v;
      last = v;
      phase += rate;
    } else {
      // With an odd n the last sample stands alone. phase belongs to the second sample of a pair,
      // so the wave is read half a step earlier.
      double ph = phase - rate * 0.5;
      if (ph < 0) ph += kWaveSize;
      const float v = value(ph);
      out[j] += v;
      phase += rate;
    }
  }
  phase_[sub] = std::fmod(phase, kWaveSize);
  last_[sub] = last;
}

void Oscillator::Render(float* out, int n, const float* pitch, const float* amplitude, const float* symmetry,
                        const OscMix& mix, double spread) {
  if (spread <= 0.001) return RenderOne(0, out, n, pitch, amplitude, symmetry, mix, 1.0);
  // Five copies around the centre, each with its own phase: at spread 1 the outermost are about 2
  // cents off. BlockSetup lowers the level to make up for the sum.
  const double factors[5] = {1 + 0.0011 * spread, 1 + 0.00056 * spread, 1, 1 - 0.0006 * spread,
                             1 - 0.00117 * spread};
  for (int sub = 0; sub < 5; ++sub) RenderOne(sub, out, n, pitch, amplitude, symmetry, mix, factors[sub]);
}

// Filter.

void SvFilter::Process(const float* in, float* out, int n, int type, bool on, double rate, const float* cutoff,
                       const float* resonance, const float* level) {
  // At such low rates the filter adds nothing, so the voice is silent.
  if (rate <= 22000) return;
  const double k = std::clamp(44100.0 / rate, 0.1, 1.0);
  for (int start = 0, step = 0; start < n; start += 8, ++step) {
    const double c = std::clamp(static_cast<double>(cutoff[step]), 0.0, 1.0);
    // The polynomial approximates 2^(x/4), so f is about 2^(10 * (c - 1)): a range of ten octaves
    // that reaches about 1 at c = 1. k lowers it at higher rates, to half at 88200.
    const double x = 10 * c - 5;
    const double p = 1 + x * (0.174502948013078 + x * (0.0157739370387826 + 0.00082312050791077 * x));
    const double f = p * p * p * p / 32 * k;
    const double r = std::clamp(resonance[step] * 0.9, 0.0, 0.9);
    // This is (1 - r)², from 1 without resonance down to 0.01 at the limit of 0.9, so the damping
    // never reaches zero.
    const double damping = 1 - r * (2 - r);
    const double g = f * (2 - f);
    // The level moves in a ramp over 8 samples from where the last call stopped, which prevents
    // zipper noise and clicks between blocks.
    const double levelStep = (level[step] - level_) / 8;
    const int end = std::min(n, start + 8);
    if (!on) {
      for (int i = start; i < end; ++i) {
        level_ += levelStep;
        out[i] += static_cast<float>(level_ * in[i]);
      }
      continue;
    }
    for (int i = start; i < end; ++i) {
      level_ += levelStep;
      const double h1 = in[i] - l1_ - damping * b1_;
      b1_ += g * h1;
      l1_ += g * b1_;
      double y = 0;
      // Odd types use one stage, even types send the matching output of the first (low, high, band
      // or notch) through a second stage of the same kind. Resonance acts in the first only; the
      // second has fixed damping.
      if (type % 2 == 0) {
        const double input2 = type == 2 ? l1_ : type == 4 ? h1 : type == 6 ? b1_ : h1 + l1_;
        const double h2 = input2 - l2_ - b2_;
        b2_ += g * h2;
        l2_ += g * b2_;
        y = type == 2 ? l2_ : type == 4 ? h2 : type == 6 ? b2_ : h2 + l2_;
      } else {
        y = type == 1 ? l1_ : type == 3 ? h1 : type == 5 ? b1_ : h1 + l1_;
      }
      out[i] += static_cast<float>(level_ * y);
    }
  }
}

void Distort(const float* in, float* out, int n, int type, double a) {
  if (type == 0) {
    // At amount 0 the signal passes unchanged; at 1 the curve is about 0.38 * x / |x|, nearly a
    // hard clip. The 1.001 keeps the divisor above zero for silent input.
    const double q = std::pow(a, 0.25);
    for (int i = 0; i < n; ++i) {
      const double x = in[i];
      out[i] += static_cast<float>(x * (1 - q + 0.38 * q / ((1.001 - q) + std::fabs(x))));
    }
  } else if (type == 1) {
    for (int i = 0; i < n; ++i) {
      const double x = in[i];
      // The curve folds loud input back: at full amount 0.5 becomes 0.75, but 1 becomes 0.5.
      out[i] += static_cast<float>(a * (x * ((1 - std::fabs(x)) * 4 + 1)) * 0.5 + (1 - a) * x);
    }
  } else {
    // No module of this build feeds Modula's gain and amount: without them the signal passes.
    for (int i = 0; i < n; ++i) out[i] += in[i];
  }
}

// Chorus.

void Chorus::Reset(SynthRandom& random) {
  for (auto& l : lfos_) l.Seed(random);
  ring_.fill(0.0f);
  write_ = 100;
  position_.fill(0);
  speed_.fill(1);
  // A negative speed makes the next Update start the LFOs; later changes only set their frequency,
  // so the movement goes on without a jump.
  speedHz_ = -1;
  mode_ = -1;
  substep_ = 0;
}

void Chorus::Update(const SynthModule& m, int row, double rate) {
  const double s = m.GetParam(row, 4) / 1000.0;
  const double spread = m.Position(row, 5);
  if (s != speedHz_ || spread != speedSpread_ || rate != rate_) {
    const bool first = speedHz_ < 0;
    speedHz_ = s;
    speedSpread_ = spread;
    rate_ = rate;
    const double f[3] = {s, s * (1 - spread), s * (1 + spread)};
    for (int i = 0; i < 3; ++i) {
      if (first) {
        // Process moves these LFOs once per 8 samples, hence rate / 8.
        lfos_[i].Start(1, std::max(f[i], 1e-3), 0.5, rate / 8, 0, false, nullptr);
      } else {
        lfos_[i].SetFrequency(std::max(f[i], 1e-3));
      }
    }
  }
  // Parameter 2 is in hundredths of a millisecond, turned into samples: 500 at 44100 gives 220.5.
  const double t = m.GetParam(row, 2) / 100.0 * rate * 0.001;
  const double timeSpread = m.GetParam(row, 3) / 100.0;
  t1_ = t;
  t2_ = t * (1 + 1.25 * timeSpread);
  t3_ = t * (1 - 1.45 * timeSpread);
  wet_ = m.GetParam(row, 6) / 100.0 * (m.GetParam(row, 8) ? -1 : 1);
  const int mode = m.GetParam(row, 7);
  if (mode != mode_) {
    mode_ = mode;
    // The two extra taps begin at the first tap's place and drift to their own delays from there.
    position_[2] = position_[3] = position_[0];
  }
}

void Chorus::Process(const float* in, float* left, float* right, int n) {
  const bool four = mode_ == 1;
  const bool shared = left == right;
  const double w = std::fabs(wet_);
  // With one buffer for both sides the two sums land on top of each other, so the gain is halved.
  // More wet signal lowers it further, as more taps add up.
  const double b = shared ? (four ? 0.5 - 0.3 * w : 0.5 - 0.25 * w) : (four ? 1 - 0.6 * w : 1 - 0.5 * w);
  for (int i = 0; i < n; ++i) {
    if (substep_ == 0) {
      double v[3];
      for (int l = 0; l < 3; ++l) {
        ModOut& o = lfos_[l].out;
        o.value += o.inc;
        if (--o.steps < 1) lfos_[l].Next(0);
        v[l] = o.value;
      }
      const double W = static_cast<double>(write_);
      const double targets[4] = {W - (1 + 0.66666 * v[0]) * t1_, W - (1 - 0.66666 * v[0]) * t1_,
                                 W - (1 - 0.75 * v[1]) * t2_, W - (1 + 0.75 * v[2]) * t3_};
      // Taps do not jump to their delay but change reading speed, between 0.8 and 1.25, so a new
      // delay is heard as a short bend instead of a click. At rest the speed is 1, which leaves a
      // tap 8 samples behind its target.
      for (int k = 0; k < 4; ++k) speed_[k] = std::clamp((targets[k] - position_[k]) / 8, 0.8, 1.25);
    }
    substep_ = (substep_ + 1) & 7;
    const float dry = in[i];
    ring_[static_cast<std::size_t>(write_ % 2048)] = dry;
    ++write_;
    double tap[4];
    for (int k = 0; k < 4; ++k) {
      const double pos = position_[k];
      const double fl = std::floor(pos);
      const std::int64_t idx = static_cast<std::int64_t>(fl);
      const double f = pos - fl;
      // Positions can be negative soon after a reset, when the delay is longer than what has been
      // written; the double modulo keeps the index in the ring.
      const float x0 = ring_[static_cast<std::size_t>(((idx % 2048) + 2048) % 2048)];
      const float x1 = ring_[static_cast<std::size_t>((((idx + 1) % 2048) + 2048) % 2048)];
      tap[k] = x0 + (x1 - x0) * f;
      position_[k] += speed_[k];
    }
    if (four) {
      left[i] += static_cast<float>((wet_ * (tap[0] + tap[2]) + dry) * b);
      right[i] += static_cast<float>((wet_ * (tap[1] + tap[3]) + dry) * b);
    } else {
      left[i] += static_cast<float>((wet_ * tap[0] + dry) * b);
      right[i] += static_cast<float>((wet_ * tap[1] + dry) * b);
    }
  }
  if (write_ > 1000000) {
    // Moves the counters back by a multiple of 2048, so ring places and delays stay the same while
    // the positions keep their fractional precision. 1000001 becomes 2625.
    const std::int64_t moved = (write_ % 2048) + 2048 - write_;
    write_ += moved;
    for (auto& p : position_) p += static_cast<double>(moved);
  }
}

// The voice.

void Voice::Start(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch, int note, int velocity,
                  bool stolen, bool otherHeld) {
  const int row = 0;
  const double rate = p.Rate();
  const double stepRate = rate / 8;
  note_ = note;
  velocity_ = velocity;
  const ProgramModule& program = p.program;
  // Parameter 88 at 100 gives x = 0 and thus identical notes; lower values let each note deviate
  // at random in pitch, symmetry, level, cutoff and resonance.
  const double x = 1 - program.GetParam(row, 88) / 100.0;
  SynthRandom& random = p.Random();
  pitchDev_ = static_cast<float>(random.Unit() * x * 0.02);
  symDev_ = static_cast<float>(x * random.Unit());
  ampFactor_ = static_cast<float>(1 - x * random.Unit() * 2.5);
  cutDev_ = static_cast<float>(x * random.Unit() * 0.6);
  resDev_ = static_cast<float>(x * random.Unit());
  const float linear = note / 127.0f * 2 - 1;
  sources_[1] = linear;
  // The key as a source, once linear from -1 to 1 and once with a squared curve that is flat in
  // the middle.
  sources_[0] = std::clamp(linear * std::fabs(linear) * 2, -1.0f, 1.0f);
  const float h = p.Global().Position(0, param::kGloVelCurve);
  // Blends an exponential and a linear velocity curve. Velocity 127 gives 1 in both; velocity 107
  // gives 0 in the exponential one and about 0.69 in the linear.
  sources_[2] = (h * std::exp2((velocity - 127) * 0.05f) + (1 - h) * velocity / 127.0f) * 2 - 1;
  sources_[3] = 0;
  // A new note starts at the wheel's present bend; only later wheel moves slide.
  bendTarget_ = bent_ = ch.wheel * (p.Channel().GetParam(row, param::kChPitchBend) / 48.0);
  bendInc_ = 0;
  carried_ = 0;
  // Tell the set about the note before the envelopes start: they call ApplyKeyTrack and
  // ApplyVelocity without passing a note or velocity.
  set.NoteOn(row, note, velocity, stolen);
  amp_.NoteOn(set.ampEnvelope, row, stepRate, stolen);
  fil_.NoteOn(set.filterEnvelope, row, stepRate, stolen);
  glide_.NoteOn(set.glide, row, stepRate, ch.lastNote, note, otherHeld, stolen);
  const bool mono = program.GetParam(row, param::kLfo0Mono) != 0;
  lfo1_.NoteOn(set.lfos[0], row, stepRate, p.Tempo(), stolen, ch.lfoPhase[0], mono, random);
  lfoSpeed_ = 0;
  for (int o = 0; o < 2; ++o)
    osc_[o].Start(set.tunes[o], row, p.mixes[o], &p.Tuning(), rate, note, stolen);
  filter_.Start();
  BuildRoutes(p);
}

// Sorts the modulation routes into four lists, by block or step rate and by multiplying or adding.
// The entries point into this voice, so they fit no copy of it, and route changes take effect when
// this runs again.
void Voice::BuildRoutes(SynthPlugin& p) {
  const ProgramModule& program = p.program;
  int source[24], target[24], level[24] = {};
  for (int k = 0; k < 24; ++k) {
    source[k] = program.GetParam(0, param::kModSource + k);
    target[k] = program.GetParam(0, param::kModDest + k);
  }
  // A route that feeds an amount (targets 10 to 12) must run before the route using it, so it gets
  // a level one higher, and higher levels are listed first. If route 5 aims at 10, it gets level 1
  // while route 0 has 0. The fixed 16 passes also end circular routes.
  for (int pass = 0; pass < 16; ++pass)
    for (int k = 0; k < 24; ++k)
      level[k] = target[k] >= 10 && target[k] <= 12 ? level[target[k] - 10] + 1 : 0;
  static const float kZero = 0.0f;
  std::array<int, 4> fill{};
  for (auto& list : lists_) list.fill({});
  const int top = *std::max_element(level, level + 24);
  for (int l = top; l >= 0; --l) {
    for (int k = 0; k < 24; ++k) {
      if (level[k] != l || source[k] < 0 || target[k] < 0 || source[k] > 16 || target[k] > 12) continue;
      // Sources 14 to 16 are the envelopes and the LFO, which change within a block; the others
      // hold still for a block and are applied once.
      const bool stepRate = source[k] >= 14;
      const int t = target[k];
      const bool multiply = t <= 1 || t == 4 || t == 5 || t == 7 || t == 8 || t == 10 || t == 11;
      const int which = (stepRate ? 2 : 0) + (multiply ? 0 : 1);
      if (fill[which] >= 24) continue;
      // Routes 0 and 1 read their amount from dest_, where other routes may have changed it; 2 and
      // 3 use the plain setting. From route 4 on the amount is 0, which changes nothing whether
      // multiplied or added.
      const float* amount = k == 0 ? &dest_[10] : k == 1 ? &dest_[11] : k < 4 ? &amounts_[k] : &kZero;
      lists_[which][fill[which]++] = {&sources_[source[k]], amount, &dest_[t]};
    }
  }
}

void Voice::ApplyMultiply(const RouteList& list) {
  for (const Route& r : list) {
    if (!r.source) break;
    *r.destination *= 1 + *r.source * *r.amount;
  }
}

void Voice::ApplyAdd(const RouteList& list) {
  for (const Route& r : list) {
    if (!r.source) break;
    *r.destination += *r.source * *r.amount;
  }
}

void Voice::UpdateSources(const ChannelState& ch) {
  sources_[4] = ch.pressure;
  sources_[5] = ch.wheel;
  sources_[6] = ch.modWheel;
  sources_[7] = ch.breath;
  sources_[8] = ch.foot;
  sources_[9] = ch.expression;
  for (int i = 0; i < 4; ++i) sources_[10 + i] = ch.cc[i];
  sources_[14] = static_cast<float>(amp_.out.value);
  sources_[15] = static_cast<float>(fil_.out.value);
  sources_[16] = static_cast<float>(lfo1_.out.value);
}

void Voice::BlockSetup(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch) {
  const int row = 0;
  const ProgramModule& program = p.program;
  for (int k = 0; k < 4; ++k) amounts_[k] = program.Param(row, param::kModAmount + k)->Scaled();
  const float bal = program.GetParam(row, 87) / 100.0f;
  const float detune = program.GetParam(row, 86) / 10.0f;
  const bool spread = program.GetParam(row, 91) / 100.0 > 0.001;
  dest_[0] = (1 - bal) * ampFactor_ * 0.5f;
  // Five detuned copies add up when spread is on, hence the factor 0.3. A balance of 0.25 gives
  // the oscillators 0.375 and 0.125, before the random level factor.
  dest_[1] = bal * ampFactor_ * 0.5f * (spread ? 0.3f : 1.0f);
  // The oscillators are detuned in opposite directions: a detune of 1 is 1/1200 pitch unit, 4
  // cents each way.
  dest_[2] = pitchDev_ + detune / 1200.0f;
  dest_[3] = -pitchDev_ - detune / 1200.0f;
  dest_[4] = dest_[5] = 1 - symDev_;
  dest_[6] = cutDev_;
  dest_[7] = set.filter.GetParam(row, 4) / 100.0f + resDev_;
  dest_[8] = program.Param(row, 2)->LevelGain() * 0.7f * (ch.volume + 1) * (sources_[2] + 1);
  dest_[9] = p.PitchOffset();
  dest_[10] = amounts_[0];
  dest_[11] = amounts_[1];
  dest_[12] = 0;
  UpdateSources(ch);
  // The multiplying list comes first because it holds the routes into the amounts dest_[10] and
  // dest_[11], which adding routes may read.
  ApplyMultiply(lists_[0]);
  ApplyAdd(lists_[1]);
  snapshot_ = dest_;
  const double target = ch.wheel * (p.Channel().GetParam(row, param::kChPitchBend) / 48.0);
  if (target != bendTarget_) {
    bendTarget_ = target;
    // Spreads the bend over rate / 110.25 steps, 400 at 44100. With 8 samples per step that is
    // about 73 ms at any rate.
    bendInc_ = std::fabs(target - bent_) * (110.25 / p.Rate());
  }
}

void Voice::Step(SynthPlugin&, int index, double cutoffControl, double depth, bool invert) {
  amp_.out.value += amp_.out.inc;
  fil_.out.value += fil_.out.inc;
  glide_.out.value += glide_.out.inc;
  lfo1_.out.value += lfo1_.out.inc;
  // Starts each step from the block's values; without this the step-rate routes would pile up from
  // step to step.
  dest_ = snapshot_;
  if (lists_[2][0].source || lists_[3][0].source) {
    sources_[14] = static_cast<float>(amp_.out.value);
    sources_[15] = static_cast<float>(fil_.out.value);
    sources_[16] = static_cast<float>(lfo1_.out.value);
    ApplyMultiply(lists_[2]);
    ApplyAdd(lists_[3]);
  }
  // Smooths the cutoff with a time constant of about 500 steps, some 90 ms at 44100, so that
  // turning the knob does not crackle.
  smoothedCutoff_ = 0.002 * cutoffControl + 0.998 * smoothedCutoff_;
  const double cutoff = smoothedCutoff_ + dest_[6];
  // The envelope moves the cutoff within the room that is left: with cutoff 0.4 and depth 0.5 its
  // peak reaches 0.7, or 0.2 when inverted. It cannot push past the end of the range by itself.
  const double envAmount = invert ? -(cutoff * depth) : (1 - cutoff) * depth;
  if (bent_ < bendTarget_) bent_ = std::min(bendTarget_, bent_ + bendInc_);
  if (bent_ > bendTarget_) bent_ = std::max(bendTarget_, bent_ - bendInc_);
  const double pitch = bent_ + glide_.out.value + dest_[9];
  a1_[index] = dest_[0];
  p1_[index] = static_cast<float>(pitch + dest_[2]);
  s1_[index] = dest_[4];
  a2_[index] = dest_[1];
  p2_[index] = static_cast<float>(pitch + dest_[3]);
  s2_[index] = dest_[5];
  cut_[index] = static_cast<float>(envAmount * fil_.out.value + cutoff);
  res_[index] = dest_[7];
  lev_[index] = static_cast<float>(amp_.out.value * dest_[8]);
}

void Voice::Render(SynthPlugin& p, InstrumentModuleSet& set, const ChannelState& ch, int n) {
  const int row = 0;
  BlockSetup(p, set, ch);
  // One control point more than n / 8, so a partial group of 8 samples has its own value too. The
  // control arrays need room for it: 65 points for 512 frames.
  const int total = n / 8 + 1;
  // The extra point lets the modulators run ahead by 8 - n % 8 samples. Once more than 8 have
  // gathered, a stretch pays back one step: with n = 60 the count goes 4, 8, then 12, which
  // stretches and leaves 4.
  carried_ += 8 - n % 8;
  if (carried_ > 8) {
    carried_ -= 8;
    amp_.out.Stretch();
    glide_.out.Stretch();
    fil_.out.Stretch();
    lfo1_.Stretch();
  }
  // The filter's cutoff control: the "Cutoff" tracked by key, on a log scale of 8 octaves.
  const double cutoffHz =
      set.filter.ApplyKeyTrack(set.filter.GetParam(row, 3) / 20000.0f, set.filter.GetParam(row, 6) / 100.0f);
  // 20000 Hz gives 1, each octave below takes off 1/8, so 10000 Hz gives 0.875. The floor keeps
  // the logarithm finite at 0.
  const double cutoffControl = 1 - std::log2(1 / std::max(0.001, cutoffHz)) / 8;
  const double depth = p.program.GetParam(row, 81) / 100.0;
  const bool invert = p.program.GetParam(row, 90) != 0;
  int done = 0;
  while (done < total) {
    // Runs only as far as the shortest line, so no modulator steps past its end. The minimum of 1
    // below guarantees that the loop moves on.
    std::int64_t run = std::min({amp_.out.steps, glide_.out.steps, fil_.out.steps, lfo1_.out.steps,
                                 static_cast<std::int64_t>(total - done)});
    run = std::max<std::int64_t>(run, 1);
    for (std::int64_t i = 0; i < run; ++i) Step(p, done + static_cast<int>(i), cutoffControl, depth, invert);
    done += static_cast<int>(run);
    amp_.out.steps -= run;
    glide_.out.steps -= run;
    fil_.out.steps -= run;
    lfo1_.out.steps -= run;
    const float speed = std::clamp(dest_[12], -2.0f, 2.0f);
    // A changed speed bends the running line at once; if the line has just ended, the Next call
    // further down draws the new one at that speed.
    if (speed != lfoSpeed_ && lfo1_.out.steps >= 1) {
      lfo1_.Retime(speed - lfoSpeed_);
      lfoSpeed_ = speed;
    }
    if (amp_.out.steps < 1) amp_.Next();
    if (glide_.out.steps < 1) glide_.Next();
    if (fil_.out.steps < 1) fil_.Next();
    if (lfo1_.out.steps < 1) {
      lfoSpeed_ = std::clamp(dest_[12], -2.0f, 2.0f);
      lfo1_.Next(lfoSpeed_);
    }
  }
  // The stages add to their buses, so the oscillator and distortion buses have to be silent on
  // entry, or their old content would go through this voice's filter. SumBus gathers the voices.
  float* oscBus = p.OscBus();
  float* distBus = p.DistBus();
  osc_[0].Render(oscBus, n, p1_.data(), a1_.data(), s1_.data(), p.mixes[0], 0);
  osc_[1].Render(oscBus, n, p2_.data(), a2_.data(), s2_.data(), p.mixes[1], p.program.GetParam(row, 91) / 100.0);
  Distort(oscBus, distBus, n, set.distortion.GetParam(row, param::kDistType),
          set.distortion.GetParam(row, 2) / 100.0);
  filter_.Process(distBus, p.SumBus(), n, set.filter.GetParam(row, param::kFilterTypeParam),
                  set.filter.GetParam(row, 1) != 0, p.Rate(), cut_.data(), res_.data(), lev_.data());
}

}  // namespace sorv::synth
