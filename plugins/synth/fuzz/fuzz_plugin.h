// A synthesizer object for the readers' fuzz targets: no host beyond the version answer.
#pragma once

#include <memory>

#include "plugins/synth/synth_plugin.h"

namespace synth_fuzz {

inline std::intptr_t QuietHost(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

class QuietNotices : public sorv::synth::NoticeSink {
 public:
  void Post(const std::string&, const std::string&) override {}
};

inline sorv::synth::SynthPlugin& Plugin() {
  static QuietNotices notices;
  static auto plugin = std::make_unique<sorv::synth::SynthPlugin>(QuietHost, &notices);
  return *plugin;
}

}  // namespace synth_fuzz
