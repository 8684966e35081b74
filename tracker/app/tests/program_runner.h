// Starting VQ2 as a program in a private home (settings, per-user files, the lock's runtime folder) and
// reading what it wrote.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/shell/settings/program_settings.h"

extern char** environ;

namespace sorv::app_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A private home for one program run: settings, per-user files and the runtime folder of the lock.
class ProgramHome {
 public:
  ProgramHome() {
    char name[] = "/tmp/sorv-vq2-XXXXXX";
    root_ = ::mkdtemp(name);
    fs::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    fs::create_directories(root_ / "user");
    fs::create_directories(root_ / "vst");
  }
  ~ProgramHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }
  std::map<std::string, std::string> Environment() const {
    // The plug-in folder is an empty one of the home: a first start scans it instead of the machine's.
    return {{"SORVINAXEL_REGISTRY_DIR", (root_ / "settings").string()},
            {"SORVINAXEL_USER_DIR", (root_ / "user").string()},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()},
            {"VST_PATH", (root_ / "vst").string()}};
  }

 private:
  fs::path root_;
};

inline pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides,
                   const fs::path& output = {}) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : overrides) env[k] = v;
  std::vector<std::string> flat;
  for (const auto& [k, v] : env) flat.push_back(k + "=" + v);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!output.empty()) {
      FILE* f = std::fopen(output.c_str(), "w");
      if (f) {
        ::dup2(fileno(f), 1);
        ::dup2(fileno(f), 2);
      }
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : flat) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// The exit status, or -1 when the process did not end in time (it is then killed).
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

inline int RunProgram(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {},
                      std::chrono::milliseconds limit = 60s, const fs::path& output = {}) {
  return WaitFor(Spawn(args, env, output), limit);
}

inline std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    ::pclose(p);
  }
  return text;
}

inline bool Available(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Interleaved 16-bit samples of a PCM WAV file and its channel count.
inline std::vector<std::int16_t> ReadWav16(const fs::path& file, int& channels, int& rate) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::int16_t> samples;
  channels = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id(bytes.data() + at, 4);
    size = static_cast<std::uint32_t>(std::min<std::size_t>(size, bytes.size() - at - 8));
    if (id == "fmt ") {
      std::uint16_t c;
      std::memcpy(&c, bytes.data() + at + 10, 2);
      std::memcpy(&rate, bytes.data() + at + 12, 4);
      channels = c;
    } else if (id == "data") {
      samples.resize(size / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

inline double Rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (std::int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// Runs `write` on the settings of `home` (the store folder moved there meanwhile), as a previous run would
// have saved them.
inline void WithSettingsOf(const ProgramHome& home, const std::function<void()>& write) {
  const char* saved = std::getenv("SORVINAXEL_REGISTRY_DIR");
  const std::string old = saved ? saved : "";
  ::setenv("SORVINAXEL_REGISTRY_DIR", (home.Root() / "settings").c_str(), 1);
  ResetSettingsToDefaults();
  LoadSettings();
  VSTPluginFolders = {(home.Root() / "vst").string(), "", ""};
  write();
  SaveSettings();
  CloseSettingsKeys();
  ResetSettingsToDefaults();
  ::setenv("SORVINAXEL_REGISTRY_DIR", old.c_str(), 1);
}

}  // namespace sorv::app_test
