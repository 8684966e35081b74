// The three-band compressor effect: three band channels in parallel, their weighted sum scaled by the
// master volume, an optional output limiter, and input, output, band and reduction meters published as
// parameters. The editor derives from this class.
//
// Threads: parameter and program calls come from control threads while the audio thread runs blocks.
// Every parameter, working value and meter is an atomic 32-bit value; new filter designs, detector
// settings and state resets are staged and taken over by the audio thread at the start of its next block,
// so no block ever runs on half a design or has its state cleared under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/vst2/audio_effect_x.h"
#include "plugins/dynamics/three_band_channel.h"
#include "plugins/dynamics/three_band_dynamics.h"

namespace sorv::dynamics {

struct ThreeBandProgram {
  static constexpr int kValues = 47;
  ThreeBandProgram();  // the default program
  char name[24];
  std::atomic<float> values[kValues];
};

// The factory bank: 24 programs, each the default program overwritten by its own values.
void fillFactoryPrograms(ThreeBandProgram* bank);

// The editor's display converters (value 0..1 → text of at most kDisplayTextSize bytes).
constexpr int kDisplayTextSize = 24;
void masterDisplay(float value, char* text);
void outputDisplay(float value, char* text);
void thresholdDisplay(float value, char* text);
void ratioDisplay(float value, char* text);
void attackDisplay(float value, char* text);
void releaseDisplay(float value, char* text);
void cutoffDisplay(float value, char* text);

class ThreeBandCompressor : public AudioEffectX {
 public:
  static constexpr std::int32_t kPrograms = 24;
  static constexpr std::int32_t kParameters = 47;
  static constexpr std::int32_t kFirDelay = 52;
  static constexpr std::int32_t kPiece = 1024;
  enum Parameter : std::int32_t {
    kMasterVolume = 0,
    kLimiter = 1,
    kInputLeftMeter = 2,
    kInputRightMeter = 3,
    kOutputLeftMeter = 4,
    kOutputRightMeter = 5,
    kHighMute = 6,
    kMidMute = 7,
    kLowMute = 8,
    kFilterSelect = 46,
  };

  explicit ThreeBandCompressor(audioMasterCallback audioMaster);
  ~ThreeBandCompressor() override;

  void setParameter(std::int32_t index, float value) override;
  float getParameter(std::int32_t index) override;
  void process(float** inputs, float** outputs, std::int32_t frames) override;
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override;
  void setProgram(std::int32_t program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(std::int32_t index, char* label) override;
  void getParameterDisplay(std::int32_t index, char* text) override;
  void getParameterName(std::int32_t index, char* text) override;
  void setSampleRate(float rate) override;
  void suspend() override;
  void resume() override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  std::int32_t fxIdle() override;

  virtual std::int32_t getCurrentProgram();

  bool ioChangePending() const { return ioChangedPending.load(std::memory_order_relaxed); }
  float workingValue(std::int32_t index) const { return working[index].load(std::memory_order_relaxed); }
  const ThreeBandProgram& program(std::int32_t n) const { return programs[n]; }
  std::int32_t initialDelay() const { return cEffect.initialDelay; }
  // Audio side: any filter, detector or envelope state that is not zero.
  bool holdsState() const;
  const HighBand& highBand() const { return high; }
  const MidBand& midBand() const { return mid; }
  const LowBand& lowBand() const { return low; }
  const OutputLimiter& outputLimiter() const { return limiter; }

 private:
  template <bool accumulate>
  void run(float** inputs, float** outputs, std::int32_t frames);
  void store(std::int32_t index, float value);
  void changeFilterSelect(float x);
  void resetState();
  void requestReset() { resetRequests.fetch_add(1, std::memory_order_release); }
  void sendMeters(const float peaks[4]);

  alignas(32) float bandBuffers[6][kPiece];  // high L, R; mid L, R; low L, R
  alignas(32) float sumBuffers[2][kPiece];
  HighBand high;
  MidBand mid;
  LowBand low;
  OutputLimiter limiter;
  std::unique_ptr<ThreeBandProgram[]> programs;
  std::atomic<float> working[kParameters];
  std::atomic<bool> ioChangedPending{false};
  std::atomic<std::int32_t> programNumber{0};
  std::atomic<std::uint32_t> resetRequests{0};
  std::uint32_t resetsTaken = 0;
};

}  // namespace sorv::dynamics
