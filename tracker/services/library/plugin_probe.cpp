/*
 * Runs a helper program on one plug-in library and turns the five lines it prints into a
 * ProbedPlugin. RunPluginProbe spawns the child with its standard output on a pipe, collects the
 * text until end of file or a deadline, reaps the child and hands the text to ParseProbeAnswer.
 * FormatProbeAnswer writes the same form, so the two have to change together. A crash, a time-out,
 * a bad exit code or malformed text each end in an empty result.
 */
#include "tracker/services/library/plugin_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

extern char** environ;

namespace sorv {

namespace {

// FormatProbeAnswer spells these keys itself, in the same order; a new key has to go into both.
constexpr std::string_view kKeys[5] = {"id=", "version=", "name=", "vendor=", "category="};
// The longest well-formed answer is far shorter: 32 bytes of keys, two numbers of 11, three texts
// of 256 and five newlines make 827.
constexpr std::size_t kAnswerLimit = 4096;

// A newline inside a name would split its line and void the whole answer, so control characters
// become spaces: "Gain\nPro" is sent as "Gain Pro".
std::string CleanText(std::string text) {
  if (text.size() > kProbeTextLimit) text.resize(kProbeTextLimit);
  // Without the cast, bytes from 128 up would be negative where char is signed and count as
  // control characters.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

bool ParseInt32(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars reports a value beyond 32 bits as an error; the comparison with end refuses
  // trailing text such as "12x".
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // Only the form the probe writes: no leading zeros, no "-0".
  return error == std::errc() && ptr == end && std::to_string(value) == text;
}

bool IsCleanText(std::string_view text) {
  if (text.size() > kProbeTextLimit) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

}  // namespace

std::string FormatProbeAnswer(const ProbedPlugin& plugin) {
  std::string answer;
  answer += "id=" + std::to_string(plugin.UniqueId) + "\n";
  answer += "version=" + std::to_string(plugin.Version) + "\n";
  answer += "name=" + CleanText(plugin.Name) + "\n";
  answer += "vendor=" + CleanText(plugin.Vendor) + "\n";
  answer += "category=" + CleanText(plugin.Category) + "\n";
  return answer;
}

std::optional<ProbedPlugin> ParseProbeAnswer(std::string_view text) {
  std::string_view values[5];
  for (int k = 0; k < 5; ++k) {
    // The last line needs its newline too, so an answer cut off in the middle is refused.
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.starts_with(kKeys[k])) return std::nullopt;
    values[k] = line.substr(kKeys[k].size());
    if (!IsCleanText(values[k])) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  ProbedPlugin plugin;
  if (!ParseInt32(values[0], plugin.UniqueId) || !ParseInt32(values[1], plugin.Version)) return std::nullopt;
  plugin.Name = values[2];
  plugin.Vendor = values[3];
  plugin.Category = values[4];
  return plugin;
}

std::optional<ProbedPlugin> RunPluginProbe(const std::filesystem::path& probe, const std::string& library,
                                           const ProbeHostValues& host, std::chrono::milliseconds limit) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the probe; it gets only the copy that dup2 puts on
  // descriptor 1.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, so that a time-out also ends whatever the library started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  char tempo[32];
  std::snprintf(tempo, sizeof tempo, "%.6f", host.Tempo);
  std::vector<std::string> arguments = {probe.string(), library, std::to_string(host.Rate),
                                        std::to_string(host.BlockSize), tempo};
  std::vector<char*> argv;
  // The pointers are taken once arguments is complete, since growing that vector could move the
  // strings.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_t child = -1;
  const int spawned = posix_spawn(&child, probe.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While the parent held this write end, read would never report end of file.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return std::nullopt;
  }

  std::string output;
  bool complete = false;
  bool overflow = false;
  // A fixed end point, so that interrupted calls and small reads don't lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{pipe_fds[0], POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[1024];
    const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      complete = true;  // the probe closed its output: it has ended or is ending
      break;
    }
    output.append(buffer, static_cast<std::size_t>(got));
    // Leaving here keeps complete false, so the child is killed below rather than waited for.
    if (output.size() > kAnswerLimit) {
      overflow = true;
      break;
    }
  }
  close(pipe_fds[0]);

  int status = 0;
  bool exited = false;
  if (complete) {
    // The output is closed at exit; give the probe the rest of its time to be reaped.
    while (std::chrono::steady_clock::now() < deadline) {
      // WNOHANG keeps a probe that closed its output but hangs on exit within the same deadline.
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        exited = true;
        break;
      }
      if (done < 0 && errno != EINTR) break;
      usleep(1000);
    }
  }
  if (!exited) {
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    // Even a killed child has to be reaped, or it would stay behind as a zombie.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  if (overflow || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return ParseProbeAnswer(output);
}

}  // namespace sorv
