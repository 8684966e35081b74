// Options that make the test host look like another host: the product text it answers and outputs it
// and inputs it reports as not connected.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace sorv::vst2host {

struct HostIdentity {
  std::string product;                          // empty: the host's own product text
  std::vector<std::int32_t> unconnected;        // output pins answered as not connected
  std::vector<std::int32_t> unconnectedInputs;  // input pins answered as not connected
};

// Takes --host-product TEXT, --unconnected-input N and --unconnected-output N. Answers true when `arg` was
// one of them (then `error` tells whether its value was bad); `value` hands out the next argument.
template <class NextValue>
bool parseIdentityOption(const std::string& arg, NextValue value, HostIdentity& identity, std::string& error);

// The answer to opcode when the identity decides it; false leaves the call to the plain host.
bool answerIdentity(const HostIdentity& identity, std::int32_t opcode, std::int32_t index,
                    std::intptr_t value, void* ptr, std::intptr_t& result);

template <class NextValue>
bool parseIdentityOption(const std::string& arg, NextValue value, HostIdentity& identity,
                         std::string& error) {
  if (arg == "--host-product") {
    const char* v = value();
    if (!v)
      error = "--host-product needs a text";
    else
      identity.product = v;
    return true;
  }
  if (arg == "--unconnected-input" || arg == "--unconnected-output") {
    const char* v = value();
    char* end = nullptr;
    const long n = v ? std::strtol(v, &end, 10) : -1;
    if (!v || *end || n < 0 || n > 1024)
      error = arg + " needs 0..1024";
    else
      (arg == "--unconnected-input" ? identity.unconnectedInputs : identity.unconnected)
          .push_back(static_cast<std::int32_t>(n));
    return true;
  }
  return false;
}

}  // namespace sorv::vst2host
