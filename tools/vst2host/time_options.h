#pragma once
// The host's tempo over the render: the fixed tempo, changed by --tempo-at from given frames on.
#include <cstdint>

#include "tools/vst2host/plugin_host.h"

namespace sorv::vst2host {

double tempoAtFrame(const HostOptions& options, std::int64_t frame);
// FRAME:BPM; false when the text is not of that form (frame >= 0, BPM > 0).
bool parseTempoChange(const char* text, std::int64_t& frame, double& bpm);

}  // namespace sorv::vst2host
