// Runs the delay library in vst2host child processes on signals the tests make, and reads back what it
// rendered and the metadata printed after the render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vst2host/wav.h"

namespace delay_test {

using sorv::vst2host::Audio;

struct HostResult {
  int exitCode = -1;
  std::string out, err;
  Audio audio;
};

// vst2host Kestrowan_vst2win.so [args] (--input IN --output OUT when there is an input). Keeps the output
// as `keep` (a path) when one is given.
HostResult runHost(const Audio* input, const std::vector<std::string>& args, const std::string& keep = {});

// "--param" "INDEX=VALUE" pairs of normalized values.
void addParam(std::vector<std::string>& args, int index, double normalized);

Audio stereo(std::vector<float> left, std::vector<float> right, std::uint32_t rate = 44100);
std::vector<float> impulse(std::size_t frames, std::size_t at, float value);
std::vector<float> sine(std::size_t frames, double frequency, double amplitude, double rate = 44100);
std::vector<float> noise(std::size_t frames, float amplitude, unsigned seed);

// The JSON text of parameter `index`'s field ("name", "label", "display").
std::string parameterField(const std::string& json, int index, const std::string& field);

}  // namespace delay_test
