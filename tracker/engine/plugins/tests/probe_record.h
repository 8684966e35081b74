#pragma once
// What the probe plug-in records of the host's calls, read by the tests in the same process through the
// probe's vendor-specific call.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst2/vst2_abi.h"

namespace sorv_probe {

inline constexpr std::int32_t kRecordRequest = vst2FourCC('P', 'r', 'b', 'R');

struct ProbeRecord {
  std::vector<std::string> Calls;
  std::vector<std::vector<float>> Inputs;         // the inputs of the latest process call
  std::vector<std::pair<int, float>> Parameters;  // every setParameter
  int ProcessCalls = 0;
  int EventsSeen = 0;
};

// The record of an opened probe, or nullptr for another plug-in.
inline ProbeRecord* RecordOf(AEffect* effect) {
  ProbeRecord* record = nullptr;
  if (effect != nullptr) effect->dispatcher(effect, effVendorSpecific, kRecordRequest, 0, &record, 0.0f);
  return record;
}

}  // namespace sorv_probe
