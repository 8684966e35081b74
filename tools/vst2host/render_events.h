#pragma once
// Events between render blocks: parameter automation (--param-at) and a suspend and resume of the plug-in
// (--suspend-at). A block that would pass an event's frame is cut there, so the event comes exactly at it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace sorv::vst2host {

struct ParamAt {
  std::int64_t frame = 0;
  std::int32_t index = 0;
  float value = 0.0f;
};

struct RenderEvents {
  std::vector<ParamAt> params;
  std::vector<std::int64_t> suspends;
  bool empty() const { return params.empty() && suspends.empty(); }
};

// FRAME:INDEX=VALUE (frame and index >= 0, value 0..1).
bool parseParamAt(const char* text, ParamAt& out);

// Takes --param-at and --suspend-at. Answers true when `arg` was one of them (then `error` tells whether its
// value was bad); `value` hands out the next argument.
template <class NextValue>
bool parseRenderEventOption(const std::string& arg, NextValue value, RenderEvents& events,
                            std::string& error) {
  if (arg == "--param-at") {
    ParamAt p;
    if (!parseParamAt(value(), p))
      error = "--param-at needs FRAME:INDEX=VALUE (value 0..1)";
    else
      events.params.push_back(p);
    return true;
  }
  if (arg == "--suspend-at") {
    const char* v = value();
    char* end = nullptr;
    const long long f = v ? std::strtoll(v, &end, 10) : -1;
    if (!v || !*v || *end || f < 0)
      error = "--suspend-at needs a frame >= 0";
    else
      events.suspends.push_back(f);
    return true;
  }
  return false;
}

}  // namespace sorv::vst2host
