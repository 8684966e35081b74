/*
 * Each band turns a stereo block into its filtered, optionally compressed and gain-scaled share of
 * the signal, and takes peak readings on the way. Parameter writes first try the band's own corner
 * ids and otherwise fall through to the shared roles, which are kept in atomics or passed to the
 * compressor. The filter kind is only staged by a write, and takeStaged() makes it live between
 * blocks. Processing then runs filter, compressor and gain over the same output buffers, with the
 * meters read either before or after the last two.
 */
#include "plugins/dynamics/three_band_channel.h"

#include <cmath>

namespace sorv::dynamics {

namespace {

// Kept out of Ids because it is the same for all three bands, while the ids in there differ from
// band to band.
constexpr std::int32_t kFilterSelect = 46;

}  // namespace

float clampedPeak(const float* v, std::int32_t frames) {
  float p = 0.0f;
  // fmax returns the other operand when one is NaN, so a NaN sample leaves the peak as it was.
  for (std::int32_t i = 0; i < frames; ++i) p = std::fmax(p, std::fabs(v[i]));
  return p < 1.0f ? p : 1.0f;
}

BandChannel::BandChannel(const Ids& bandIds) : ids(bandIds) {}

bool BandChannel::setCommon(std::int32_t id, float x) {
  if (id == ids.compOn) {
    compOn.store(switchValue(x), std::memory_order_relaxed);
  } else if (id == ids.output) {
    outputRaw.store(x, std::memory_order_relaxed);
    // The curve runs from silence to a gain of 7: x = 0 gives 1 - 1 = 0, the default x = 1/3 gives
    // 2 - 1 = 1 (unity), and x = 1 gives 8 - 1 = 7. The raw x is stored separately so that
    // getCommon() returns what was set without inverting this.
    outputGain.store(std::pow(8.0f, x) - 1.0f, std::memory_order_relaxed);
  } else if (id == ids.thres) {
    compressor.setParameter(kBandThreshold, x);
  } else if (id == ids.ratio) {
    compressor.setParameter(kBandRatio, x);
  } else if (id == ids.attack) {
    compressor.setParameter(kBandAttack, x);
  } else if (id == ids.rel) {
    compressor.setParameter(kBandRelease, x);
  } else if (id == ids.knee) {
    compressor.setParameter(kBandKnee, x);
  } else if (id == ids.meterIo) {
    meterIo.store(switchValue(x), std::memory_order_relaxed);
  } else if (id == ids.reduct) {
    compressor.setParameter(kBandReduction, x);
  } else if (id == ids.leftMeter) {
    leftMeter.store(x, std::memory_order_relaxed);
  } else if (id == ids.rightMeter) {
    rightMeter.store(x, std::memory_order_relaxed);
  } else if (id == kFilterSelect) {
    // Does not touch liveKind, so a block in progress keeps its filter until the next
    // takeStaged().
    kind.store(x >= 0.5f ? 1 : 0, std::memory_order_relaxed);
  } else {
    return false;
  }
  return true;
}

bool BandChannel::getCommon(std::int32_t id, float& value) {
  if (id == ids.compOn)
    value = compOn.load(std::memory_order_relaxed);
  else if (id == ids.output)
    value = outputRaw.load(std::memory_order_relaxed);
  else if (id == ids.meterIo)
    value = meterIo.load(std::memory_order_relaxed);
  else if (id == ids.leftMeter)
    value = leftMeter.load(std::memory_order_relaxed);
  else if (id == ids.rightMeter)
    value = rightMeter.load(std::memory_order_relaxed);
  else if (id == ids.thres)
    value = compressor.getParameter(kBandThreshold);
  else if (id == ids.ratio)
    value = compressor.getParameter(kBandRatio);
  else if (id == ids.attack)
    value = compressor.getParameter(kBandAttack);
  else if (id == ids.rel)
    value = compressor.getParameter(kBandRelease);
  else if (id == ids.knee)
    value = compressor.getParameter(kBandKnee);
  else if (id == ids.reduct)
    value = compressor.getParameter(kBandReduction);
  else
    return false;
  return true;
}

void BandChannel::meter(float* const* output, std::int32_t frames) {
  setParameter(ids.leftMeter, clampedPeak(output[0], frames));
  setParameter(ids.rightMeter, clampedPeak(output[1], frames));
}

void BandChannel::run(float* const* input, float* const* output, std::int32_t frames) {
  filter(input, output, frames);
  // Read once, so a switch flipped during the block cannot make it metered twice or not at all.
  const bool metersAfter = meterIo.load(std::memory_order_relaxed) > 0.5f;
  if (!metersAfter) meter(output, frames);
  if (compOn.load(std::memory_order_relaxed) > 0.5f)
    compressor.process(output, output, frames);
  else
    compressor.reset();
  // The gain applies with the compressor off too, and one value holds for the whole block.
  const float g = outputGain.load(std::memory_order_relaxed);
  for (int c = 0; c < 2; ++c)
    for (std::int32_t i = 0; i < frames; ++i) output[c][i] *= g;
  if (metersAfter) meter(output, frames);
}

// ----- high and low bands -----

template <class Iir, class Fir>
EdgeBand<Iir, Fir>::EdgeBand(const Ids& bandIds, std::int32_t corner)
    : BandChannel(bandIds), cornerId(corner) {
  reset();
  setSampleRate(44100.0f);
  // Comes last so that it picks up what the sample rate call may have staged.
  takeStaged();
}

template <class Iir, class Fir>
void EdgeBand<Iir, Fir>::setSampleRate(float rate) {
  iir.setSampleRate(rate);
  fir.setSampleRate(rate);
  compressor.setSampleRate(rate);
}

template <class Iir, class Fir>
void EdgeBand<Iir, Fir>::setParameter(std::int32_t id, float x) {
  if (id == cornerId) {
    // Both kinds get the corner, whichever is live, so a later switch of kind finds it current;
    // getParameter() can therefore ask the IIR filter alone.
    iir.setParameter(id, x);
    fir.setParameter(id, x);
    return;
  }
  setCommon(id, x);
}

template <class Iir, class Fir>
float EdgeBand<Iir, Fir>::getParameter(std::int32_t id) {
  if (id == cornerId) return iir.getParameter(id);
  float v = 0.0f;
  return getCommon(id, v) ? v : 0.0f;
}

template <class Iir, class Fir>
void EdgeBand<Iir, Fir>::reset() {
  iir.reset();
  fir.reset();
  compressor.reset();
}

template <class Iir, class Fir>
void EdgeBand<Iir, Fir>::takeStaged() {
  liveKind = kind.load(std::memory_order_relaxed);
  iir.takeStaged();
  fir.takeStaged();
  compressor.takeStaged();
}

template <class Iir, class Fir>
void EdgeBand<Iir, Fir>::filter(float* const* input, float* const* output, std::int32_t frames) {
  if (usesIir())
    iir.process(input, output, frames);
  else
    fir.process(input, output, frames);
}

// The template's members are defined in this .cpp, so other files can link only against the pairs
// instantiated here; a new pair needs its own line.
template class EdgeBand<IirHighpass, FirHighpass>;
template class EdgeBand<IirLowpass, FirLowpass>;

HighBand::HighBand() : EdgeBand({9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, kHighpassCornerId) {}

// The eighth and ninth values are meterIo and reduct, so 43 stands before 42 here; the high band
// has them in rising order, 17 and 18.
LowBand::LowBand() : EdgeBand({34, 36, 37, 38, 39, 40, 41, 43, 42, 44, 45}, kLowpassCornerId) {}

// ----- mid band -----

namespace {
constexpr std::int32_t kMidUpper = 22, kMidLower = 23;
}

MidBand::MidBand() : BandChannel({21, 24, 25, 26, 27, 28, 29, 31, 30, 32, 33}) {
  reset();
  setSampleRate(44100.0f);
  takeStaged();
}

void MidBand::setSampleRate(float rate) {
  iirUpper.setSampleRate(rate);
  iirLower.setSampleRate(rate);
  fir.setSampleRate(rate);
  compressor.setSampleRate(rate);
}

void MidBand::setParameter(std::int32_t id, float x) {
  if (id == kMidUpper) {
    // The band's upper edge is a low-pass corner and its lower edge a high-pass corner, so the
    // band's ids 22 and 23 are translated to the ids the filters know.
    iirUpper.setParameter(kLowpassCornerId, x);
    fir.setParameter(kLowpassCornerId, x);
  } else if (id == kMidLower) {
    iirLower.setParameter(kHighpassCornerId, x);
    fir.setParameter(kHighpassCornerId, x);
  } else {
    setCommon(id, x);
  }
}

float MidBand::getParameter(std::int32_t id) {
  if (id == kMidUpper) return iirUpper.getParameter(kLowpassCornerId);
  if (id == kMidLower) return iirLower.getParameter(kHighpassCornerId);
  float v = 0.0f;
  return getCommon(id, v) ? v : 0.0f;
}

void MidBand::reset() {
  iirUpper.reset();
  iirLower.reset();
  fir.reset();
  compressor.reset();
}

void MidBand::takeStaged() {
  liveKind = kind.load(std::memory_order_relaxed);
  iirUpper.takeStaged();
  iirLower.takeStaged();
  fir.takeStaged();
  compressor.takeStaged();
}

void MidBand::filter(float* const* input, float* const* output, std::int32_t frames) {
  if (usesIir()) {
    iirUpper.process(input, output, frames);
    // Runs in place on the low-pass result, so it must come second; reading input here would
    // discard the upper edge.
    iirLower.process(output, output, frames);
  } else {
    fir.process(input, output, frames);
  }
}

}  // namespace sorv::dynamics
