/*
 * Answers the host queries that the identity options decide, a product text and pins reported as
 * unconnected, and returns false with `result` untouched for everything else.
 */
#include "tools/vst2host/host_identity.h"

#include <algorithm>
#include <cstdio>

#include "platform/vst2/vst2_abi.h"

namespace sorv::vst2host {

bool answerIdentity(const HostIdentity& identity, std::int32_t opcode, std::int32_t index,
                    std::intptr_t value, void* ptr, std::intptr_t& result) {
  if (opcode == audioMasterGetProductString && !identity.product.empty()) {
    // The copy is cut to fit kVstMaxProductStrLen, closing zero included; with a null `ptr`
    // nothing is written, but the answer is still 1.
    if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxProductStrLen, "%s", identity.product.c_str());
    result = 1;
    return true;
  }
  // Pin queries answer 0 for a connected pin; value 1 asks about an output.
  if (opcode == audioMasterPinConnected && value != 0 &&
      std::find(identity.unconnected.begin(), identity.unconnected.end(), index) !=
          identity.unconnected.end()) {
    result = 1;
    return true;
  }
  // Value 0 asks about an input, so input 1 and output 1 are looked up in separate lists.
  if (opcode == audioMasterPinConnected && value == 0 &&
      std::find(identity.unconnectedInputs.begin(), identity.unconnectedInputs.end(), index) !=
          identity.unconnectedInputs.end()) {
    result = 1;
    return true;
  }
  return false;
}

}  // namespace sorv::vst2host
