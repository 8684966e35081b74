#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

#include "tracker/song/byte_stream.h"
#include "tracker/song/tests/ogg_test_support.h"

extern char** environ;

namespace sorv::testing {

bool ToolAvailable(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
      return true;
  return false;
}

std::optional<ToolRun> RunTool(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  char output_name[] = "/tmp/sorv_tool_XXXXXX";
  const int out = ::mkstemp(output_name);
  if (out < 0) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, out, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  std::optional<ToolRun> run;
  if (spawned == 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(output_name, std::ios::binary);
    run = ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  }
  ::unlink(output_name);
  return run;
}

std::vector<std::int16_t> TestSignal(int channels, std::uint32_t rate, std::size_t frames, double hz,
                                     double peak) {
  std::vector<std::int16_t> out;
  out.reserve(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    out.push_back(static_cast<std::int16_t>(std::lround(peak * std::sin(2 * std::numbers::pi * hz * t))));
    if (channels == 2)
      out.push_back(
          static_cast<std::int16_t>(std::lround(peak / 2 * std::sin(2 * std::numbers::pi * 2 * hz * t))));
  }
  return out;
}

void WriteWav(const std::filesystem::path& file, int channels, std::uint32_t rate,
              const std::vector<std::int16_t>& samples) {
  ByteWriter w;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  w.Bytes("RIFF");
  w.U32LE(36 + data_bytes);
  w.Bytes("WAVEfmt ");
  w.U32LE(16);
  w.U16LE(1);
  w.U16LE(static_cast<std::uint16_t>(channels));
  w.U32LE(rate);
  w.U32LE(rate * static_cast<std::uint32_t>(channels) * 2);
  w.U16LE(static_cast<std::uint16_t>(channels * 2));
  w.U16LE(16);
  w.Bytes("data");
  w.U32LE(data_bytes);
  for (std::int16_t s : samples) w.I16LE(s);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(w.Data().data()), static_cast<std::streamsize>(w.Data().size()));
}

std::optional<WavContents> ReadWav(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(file, bytes, error)) return std::nullopt;
  ByteReader in(bytes);
  if (!in.MagicIs("RIFF")) return std::nullopt;
  in.Skip(4);
  if (!in.MagicIs("WAVE")) return std::nullopt;
  WavContents wav;
  while (in.CanRead(8)) {
    const std::uint32_t id = in.U32BE();
    const std::uint32_t size = in.U32LE();
    ByteReader chunk = in.Sub(size);
    if (in.Failed()) {
      // The decoder tool writes an oversized data length when it streams; take what is there.
      in = ByteReader(bytes);
      break;
    }
    if (id == 0x666D7420) {  // "fmt "
      chunk.Skip(2);
      wav.Channels = chunk.U16LE();
      wav.Rate = chunk.U32LE();
    } else if (id == 0x64617461) {  // "data"
      while (chunk.CanRead(2)) wav.Samples.push_back(chunk.I16LE());
    }
    if (size & 1) in.Skip(1);
  }
  if (wav.Channels == 0) return std::nullopt;
  return wav;
}

double Rms(const std::vector<std::int16_t>& values, std::size_t first, std::size_t stride) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = first; i < values.size(); i += stride, ++n) sum += double(values[i]) * values[i];
  return n ? std::sqrt(sum / n) : 0.0;
}

}  // namespace sorv::testing
