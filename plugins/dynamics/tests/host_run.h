// Runs the dynamics libraries in vst2host child processes on WAV files the tests write, and reads back what
// they rendered and the metadata printed after the render.
#pragma once

#include <string>
#include <vector>

#include "tools/vst2host/wav.h"

namespace dynamics_test {

using sorv::vst2host::Audio;

std::string pluginPath(const std::string& name);  // one of the six libraries of this build

struct HostResult {
  int exitCode = -1;
  std::string out, err;
  Audio audio;  // what the plug-in rendered (empty without input)
};

// vst2host PLUGIN [args] --input IN --output OUT --info; without input only the arguments and --info.
HostResult runHost(const std::string& plugin, const Audio* input, const std::vector<std::string>& args);

// A field ("display", "value", "name") of parameter index in the metadata JSON; empty when absent.
std::string parameterField(const std::string& json, int index, const std::string& field);
double parameterValue(const std::string& json, int index);
// A top-level field's raw JSON text.
std::string topField(const std::string& json, const std::string& field);

Audio channels(std::vector<std::vector<float>> data);
std::vector<float> constant(std::size_t frames, float value);
// White noise in -amplitude..amplitude, the same for a seed on every run.
std::vector<float> noise(std::size_t frames, float amplitude, unsigned seed);
// Sine steps of period 44 samples (the crest falls on a sample), one per level in dB, each `frames` long.
std::vector<float> steppedSine(const std::vector<double>& levelsDb, std::size_t frames);

}  // namespace dynamics_test
