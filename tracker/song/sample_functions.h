#pragma once
// The built-in sample functions of the sample-process menu (normalise, reverse, fade in and out, resample,
// delay one channel) and the table SampleProcesses through which the menu and extensions reach them.
#include <array>
#include <cstdint>
#include <string_view>

namespace sorv {

// Index: the entry's index; Instrument, Sample: the current sample (CurInstrument, CurSample); Data: its
// frames; Length in bytes; SelStart, SelEnd: the selection in frames (0 and the frame count without one);
// BytesPerSample 1 or 2, Channels 1 or 2. Values are signed and frames interleaved. Returns 0.
using SampleProcessRoutine = std::int32_t (*)(std::int32_t index, std::int32_t instrument,
                                              std::int32_t sample, std::uint8_t* data, std::int32_t length,
                                              std::int32_t sel_start, std::int32_t sel_end,
                                              std::int32_t bytes_per_sample, std::int32_t channels);

inline constexpr std::uint32_t kProcessNotForStereo = 1u << 1;
inline constexpr std::uint32_t kProcessNotForMono = 1u << 2;

struct TSampleProcess {
  SampleProcessRoutine Routine;  // nil: the item does nothing
  std::uint32_t Flags;
};

inline constexpr int kSampleProcessGroups = 8;
inline constexpr int kSampleProcessesPerGroup = 64;
// [group][entry]; the menu uses group 0.
extern std::array<std::array<TSampleProcess, kSampleProcessesPerGroup>, kSampleProcessGroups> SampleProcesses;

inline constexpr int kNormalizeProcess = 0;
inline constexpr int kReverseProcess = 1;
inline constexpr int kFadeInProcess = 2;
inline constexpr int kFadeOutProcess = 3;
inline constexpr int kResampleProcess = 4;
inline constexpr int kDelayProcess = 5;
inline constexpr int kBuiltInSampleProcesses = 6;
// The menu's own (French) texts of the built-in entries, menu tags 0 to 5.
inline constexpr std::array<std::string_view, kBuiltInSampleProcesses> kSampleProcessMenuTexts = {
    "Normaliser", "Renverser", "Fondu en début", "Fondu en fin", "Rééchantilloner", "Délai"};

void InitSampleProcesses();

// fxpopupPopup: the entry is offered for a sample of that many channels.
bool SampleProcessOffered(int index, int channels);
// processClick: runs entry `index` of group 0 on the current sample (CurInstrument and CurSample, in FT2 mode
// the current instrument's sample) with the sample editor's selection (start equal to end: none).
void RunSampleProcess(int index, std::uint32_t sel_start, std::uint32_t sel_end);

std::int32_t NormalizeSample(std::int32_t index, std::int32_t instrument, std::int32_t sample,
                             std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                             std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels);
std::int32_t ReverseSample(std::int32_t index, std::int32_t instrument, std::int32_t sample,
                           std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                           std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels);
// Index 2 fades in, 3 fades out.
std::int32_t FadeSample(std::int32_t index, std::int32_t instrument, std::int32_t sample, std::uint8_t* data,
                        std::int32_t length, std::int32_t sel_start, std::int32_t sel_end,
                        std::int32_t bytes_per_sample, std::int32_t channels);
// Asks the new rate (5000 to 96000 Hz, 65535 in FT2 mode, at most 16 times the old) and resamples the whole
// sample, its loop points with it.
std::int32_t ResampleSample(std::int32_t index, std::int32_t instrument, std::int32_t sample,
                            std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                            std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels);
// Asks the delay (frames, at most 44100) and the channel of a stereo sample, and delays that channel.
std::int32_t DelaySampleChannel(std::int32_t index, std::int32_t instrument, std::int32_t sample,
                                std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                                std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels);

// A positive number as integer frames (high 32 bits) and a 32-bit binary fraction, taken from its bits.
std::uint64_t DoubleToFixed32(double x);

}  // namespace sorv
