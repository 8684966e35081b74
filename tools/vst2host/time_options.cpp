/*
 * Finds the tempo that holds at a frame and parses the text of a tempo change.
 */
#include "tools/vst2host/time_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace sorv::vst2host {

double tempoAtFrame(const HostOptions& options, std::int64_t frame) {
  double tempo = options.tempo;
  std::int64_t from = -1;
  // The list may be in any order: the latest change at or before the frame wins, and of two at the
  // same frame the later entry. With 120 and changes (100, 90) and (50, 140), frame 60 gives 140.
  for (const auto& [at, bpm] : options.tempoChanges)
    if (at <= frame && at >= from) {
      tempo = bpm;
      from = at;
    }
  return tempo;
}

bool parseTempoChange(const char* text, std::int64_t& frame, double& bpm) {
  if (!text) return false;
  const char* colon = std::strchr(text, ':');
  if (!colon || colon == text) return false;
  const std::string head(text, colon);
  char* end = nullptr;
  errno = 0;
  const long long f = std::strtoll(head.c_str(), &end, 10);
  if (errno || *end || f < 0) return false;
  errno = 0;
  const double b = std::strtod(colon + 1, &end);
  // The negated test also refuses NaN.
  if (errno || *end || colon[1] == '\0' || !(b > 0)) return false;
  frame = f;
  bpm = b;
  return true;
}

}  // namespace sorv::vst2host
