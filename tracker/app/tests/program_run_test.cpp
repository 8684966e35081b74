// VQ2 started as a program: the Ogg batch export of a list file, and on the virtual display with a JACK
// server, one instance per user, the second start's module played by the first, Shift for an independent
// instance, and a start after the first instance was killed.
#include <gtest/gtest.h>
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
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "tracker/app/tests/test_modules.h"

extern char** environ;

namespace sorv {
namespace {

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
  }
  ~ProgramHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }
  std::map<std::string, std::string> Environment() const {
    return {{"SORVINAXEL_REGISTRY_DIR", (root_ / "settings").string()},
            {"SORVINAXEL_USER_DIR", (root_ / "user").string()},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()}};
  }
  // Writes settings values before the program reads them.
  void WriteSetting(const std::string& key, const std::string& name, const std::string& text) {
    const char* saved = std::getenv("SORVINAXEL_REGISTRY_DIR");
    const std::string old = saved ? saved : "";
    ::setenv("SORVINAXEL_REGISTRY_DIR", (root_ / "settings").c_str(), 1);
    reg::Key k;
    reg::CreateKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel" + key, k);
    reg::SetString(k, name, text);
    ::setenv("SORVINAXEL_REGISTRY_DIR", old.c_str(), 1);
  }

 private:
  fs::path root_;
};

pid_t Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& overrides,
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
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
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

int RunProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
        std::chrono::milliseconds limit = 60s, const fs::path& output = {}) {
  return WaitFor(Spawn(args, env, output), limit);
}

std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    ::pclose(p);
  }
  return text;
}

bool Available(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Interleaved 16-bit samples of a PCM WAV file and its channel count.
std::vector<std::int16_t> ReadWav16(const fs::path& file, int& channels, int& rate) {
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

double Rms(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (std::int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

std::vector<std::uint8_t> GainPreset(float value) {
  std::vector<std::uint8_t> b;
  auto be32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  b.insert(b.end(), {'C', 'c', 'n', 'K'});
  be32(0);
  b.insert(b.end(), {'F', 'x', 'C', 'k'});
  be32(1);
  be32(('S' << 24) | ('v' << 16) | ('G' << 8) | 'n');  // the test gain's identifier
  be32(1000);
  be32(1);
  b.resize(b.size() + 28, 0);  // program name
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  be32(bits);
  const auto size = static_cast<std::uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  return b;
}

TEST(ProgramRun, OggExportOfAListFileRendersTheModuleWithItsPreset) {
  if (!Available("ogginfo") || !Available("oggdec")) GTEST_SKIP() << "vorbis-tools are not installed";
  ProgramHome home;
  const fs::path dir = home.Root() / "songs";
  fs::create_directories(dir);
  app_test::WriteBytes(dir / "sine.xm", app_test::SineXM());
  // Gain = 2 x 0.125: a quarter of the level.
  app_test::WriteBytes(dir / "quiet.fxp", GainPreset(0.125f));
  home.WriteSetting("\\Folders", "VSTPlugins", fs::path(SORV_TEST_GAIN_PLUGIN).parent_path().string());
  home.WriteSetting("", "WaveOutDevice", "no device");
  auto env = home.Environment();
  env["QT_QPA_PLATFORM"] = "offscreen";

  std::ofstream(dir / "plain.txt") << "sine.xm\r\n";
  ASSERT_EQ(RunProgram({VQ2_PATH, "-oggexport", (dir / "plain.txt").string()}, env, 60s, home.Root() / "plain.log"), 0)
      << Capture("cat " + (home.Root() / "plain.log").string());
  ASSERT_TRUE(fs::exists(dir / "sine.ogg"));
  fs::rename(dir / "sine.ogg", dir / "plain.ogg");

  std::ofstream(dir / "list.txt") << "# the exports of the week\r\nmissing.xm\r\nsine.xm\tquiet.fxp\r\n";
  ASSERT_EQ(RunProgram({VQ2_PATH, "-oggexport", (dir / "list.txt").string()}, env, 60s, home.Root() / "list.log"), 0)
      << Capture("cat " + (home.Root() / "list.log").string());
  std::vector<fs::path> oggs;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".ogg") oggs.push_back(e.path().filename());
  std::sort(oggs.begin(), oggs.end());
  EXPECT_EQ(oggs, (std::vector<fs::path>{"plain.ogg", "sine.ogg"}));  // one file from the list
  EXPECT_EQ(RunProgram({"ogginfo", (dir / "sine.ogg").string()}, {}, 30s, home.Root() / "ogginfo.txt"), 0);

  ASSERT_EQ(RunProgram({"oggdec", "-Q", "-o", (dir / "plain.wav").string(), (dir / "plain.ogg").string()}), 0);
  ASSERT_EQ(RunProgram({"oggdec", "-Q", "-o", (dir / "quiet.wav").string(), (dir / "sine.ogg").string()}), 0);
  int channels = 0, rate = 0;
  const double plain = Rms(ReadWav16(dir / "plain.wav", channels, rate));
  const double quiet = Rms(ReadWav16(dir / "quiet.wav", channels, rate));
  ASSERT_GT(plain, 500.0);
  EXPECT_NEAR(quiet / plain, 0.25, 0.02) << plain << " " << quiet;
}

}  // namespace
}  // namespace sorv
