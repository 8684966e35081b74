/*
 * Builds the strip's default settings record on the first request, then hands out that same
 * record, and fills a program with a copied record and a numbered name.
 */
#include "plugins/strip/strip_settings.h"

#include <cstdio>

namespace {

StripSettings makeDefault() {
  StripSettings s{};
  s.outputGain = 1.0f;
  s.inputGain = 1.0f;
  for (int i = 0; i < 4; ++i) {
    s.bandFlags[i] = 0x80000010u;
    s.bandGain[i] = 1.0f;
  }
  // Widths are stored as four times the quality factor, so 2.8 stands for 0.7, 3.0 for 0.75 and
  // 1.5 for 0.375.
  const float frequencies[4] = {50.0f, 1000.0f, 14000.0f, 14000.0f};
  const float widths[4] = {2.8f, 3.0f, 1.5f, 1.5f};
  for (int i = 0; i < 4; ++i) {
    s.bandFrequency[i] = frequencies[i];
    s.bandWidth[i] = widths[i];
  }
  s.attackTime = 0.01f;
  s.releaseTime = 0.06f;
  s.kneeStart = 0.5f;
  s.ratio = 1.0f;
  // 10^(-6/20), the amplitude ratio of -6 dB.
  s.threshold = 0.5011872f;
  s.compressorOn = 1;
  s.autoMakeUp = 0;
  s.outputTrim = 1.0f;
  s.reserved52 = 1.0f;
  s.compressorPreset = 1;
  return s;
}

}  // namespace

const StripSettings& StripSettings_Default() {
  static const StripSettings settings = makeDefault();
  return settings;
}

void StripProgram_Init(StripProgram* program, const StripSettings& settings, int number) {
  if (!program) return;
  program->settings = settings;
  std::snprintf(program->name, sizeof program->name, "Program %i", number);
}
