/*
 * Parses one automation event from text. Each number must end exactly at its separator, and out is
 * written once all three have passed, so a refused text leaves it unchanged.
 */
#include "tools/vst2host/render_events.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace sorv::vst2host {

bool parseParamAt(const char* text, ParamAt& out) {
  if (!text) return false;
  const char* colon = std::strchr(text, ':');
  const char* eq = colon ? std::strchr(colon, '=') : nullptr;
  if (!colon || !eq || colon == text || eq == colon + 1 || eq[1] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long frame = std::strtoll(text, &end, 10);
  if (errno || end != colon || frame < 0) return false;
  const long index = std::strtol(colon + 1, &end, 10);
  if (errno || end != eq || index < 0) return false;
  const double v = std::strtod(eq + 1, &end);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (errno || *end || !(v >= 0.0 && v <= 1.0)) return false;
  out = {frame, static_cast<std::int32_t>(index), static_cast<float>(v)};
  return true;
}

}  // namespace sorv::vst2host
