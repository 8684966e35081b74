// The strip's one settings record: 280 bytes, seventy 32-bit words, little-endian. It is the VST chunk, the
// body of every program, what the editor's controls write and what the engine derives its coefficients from.
// The switch words are integers kept in 32-bit slots beside the floats and are compared as integers.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct StripSettings {
  std::uint32_t reserved0[8];
  std::uint32_t flags;  // bit 0: bypass; the other bits are kept as they are
  std::uint32_t reserved9[5];
  float outputGain;
  std::uint32_t reserved15[9];
  std::int32_t eqBypass;
  float inputGain;
  std::int32_t detectorBeforeEq;
  std::int32_t eqInDetectorOnly;
  std::uint32_t bandFlags[4];  // bit 31: the band works
  float bandFrequency[4];
  float bandGain[4];
  float bandWidth[4];  // four times the section's quality factor
  float attackTime;    // words 44 to 46 are rewritten from the preset at every coefficient computation
  float releaseTime;
  float kneeStart;
  float ratio;
  float threshold;
  std::int32_t compressorOn;
  std::int32_t autoMakeUp;  // only 1 switches the make-up gain on
  float outputTrim;
  float reserved52;
  std::int32_t compressorPreset;  // 0 Soft, 1 Medium, 2 Hard, others a fourth set
  std::uint32_t reserved54[16];
};
#pragma pack(pop)

static_assert(sizeof(StripSettings) == 280);
static_assert(offsetof(StripSettings, flags) == 32);
static_assert(offsetof(StripSettings, outputGain) == 56);
static_assert(offsetof(StripSettings, eqBypass) == 96);
static_assert(offsetof(StripSettings, bandFlags) == 112);
static_assert(offsetof(StripSettings, bandWidth) == 160);
static_assert(offsetof(StripSettings, attackTime) == 176);
static_assert(offsetof(StripSettings, threshold) == 192);
static_assert(offsetof(StripSettings, compressorPreset) == 212);

constexpr std::uint32_t kStripBypassFlag = 1u;
constexpr std::uint32_t kStripBandActive = 0x80000000u;

// The library's default record.
const StripSettings& StripSettings_Default();

// One of the sixteen programs; in memory only.
struct StripProgram {
  StripSettings settings;
  char name[128];
};

// A copy of `settings` named "Program <number>".
void StripProgram_Init(StripProgram* program, const StripSettings& settings, int number);
