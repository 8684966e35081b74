// plugin_probe LIBRARY RATE BLOCK TEMPO: opens one VST 2 library as the program does when it reads a
// plug-in's identity, and prints its unique id, version, name, vendor and category. The scanner runs it in
// a child process, so that a library that crashes or hangs ends only this program. Exit status 0 with the
// answer on standard output; 1 when the library could not be read; 2 for a bad command line.
#include <fcntl.h>
#include <unistd.h>

#include <cfenv>
#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/mixer_setup.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/services/library/plugin_probe.h"

namespace {

bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && ptr == end;
}

bool ParseDouble(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rate = 0;
  int block = 0;
  double tempo = 0;
  if (argc != 5 || !ParseInt(argv[2], rate) || !ParseInt(argv[3], block) || !ParseDouble(argv[4], tempo) ||
      rate <= 0 || block <= 0 || block > 1 << 20 || tempo <= 0) {
    static constexpr std::string_view kUsage = "usage: plugin_probe LIBRARY RATE BLOCK TEMPO\n";
    (void)!write(2, kUsage.data(), kUsage.size());
    return 2;
  }
  // What the library prints itself must not mix with the answer: the answer goes to a private copy of the
  // output, and the library's standard output goes nowhere.
  const int answer_fd = fcntl(1, F_DUPFD_CLOEXEC, 3);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (answer_fd < 0 || null_fd < 0 || dup2(null_fd, 1) < 0) return 1;

  fedisableexcept(FE_ALL_EXCEPT);
  sorv::MixRate = rate;
  sorv::BytesPerFrame = 4;
  sorv::BufferBytes = block * 4;
  sorv::PlayBPM = static_cast<float>(tempo);
  sorv::TempoFactor = 1.0;

  sorv::ProbedPlugin plugin;
  if (!sorv::ScanPluginInfo(argv[1], plugin.UniqueId, plugin.Name, plugin.Version, plugin.Category,
                            plugin.Vendor))
    return 1;
  if (!WriteAll(answer_fd, sorv::FormatProbeAnswer(plugin))) return 1;
  // Some libraries crash in their static destructors; the answer is out, so leave without running them.
  _exit(0);
}
