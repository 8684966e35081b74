// A temporary installation for the ReWire link tests: a private runtime folder and settings store, the
// program folder with the ReWire library and a "VQ2" that starts `modtool panel` on a small song, the
// device entry; and readers for what rewire-mixer prints and writes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace sorv::rewire_test {

namespace fs = std::filesystem;

// Low byte first on any machine, so 0x0104 is stored as 04 01. Bits above the sixteenth are
// dropped.
inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An XM song of two tracks at speed 6 and 125 BPM (4 lines per beat): orders 0 1 (or only 0), patterns of
// `rows` rows; track 0 plays C-4 at row 0, E-4 at row 8 and G-4 at pattern 1's row 0, track 1 C-5 at row 4
// and B-4 at pattern 1's row 2, on a looped 64-frame sine.
inline std::vector<std::uint8_t> TestSong(unsigned rows = 16, unsigned orders = 2) {
  std::vector<std::uint8_t> b;
  // Fixed-width text field: shorter text is padded with zeros, longer text is cut.
  auto text = [&](const std::string& t, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b.push_back(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
  };
  text("Extended Module: ", 17);
  text("link song", 20);
  b.push_back(0x1A);
  text("FastTracker v2.00", 20);
  Put16(b, 0x0104);
  // The header size counts from this field itself: 4 bytes, the eight 16-bit words (16) and the
  // 256-byte order table.
  Put32(b, 276);
  // In order: song length, restart position, tracks, patterns, instruments, the linear frequency
  // flag, speed and tempo.
  for (unsigned v : {orders, 0u, 2u, 2u, 1u, 1u, 6u, 125u}) Put16(b, v);
  // The order table always holds 0 and 1, followed by zeros. With `orders` at 1 only the first
  // entry is played, though both patterns are still written.
  b.push_back(0);
  b.push_back(1);
  b.resize(b.size() + 254, 0);
  // Keyed by row and track. Notes count from 1 at C-0, so C-4 is 4 x 12 + 1 = 49 and E-4 is 53. A
  // note at or beyond `rows` is never looked up.
  const std::map<std::pair<unsigned, unsigned>, std::uint8_t> notes[2] = {
      {{{0, 0}, 49}, {{8, 0}, 53}, {{4, 1}, 61}}, {{{0, 0}, 56}, {{2, 1}, 60}}};
  for (int p = 0; p < 2; ++p) {
    std::vector<std::uint8_t> data;
    for (unsigned row = 0; row < rows; ++row) {
      for (unsigned ch = 0; ch < 2; ++ch) {
        auto it = notes[p].find({row, ch});
        if (it == notes[p].end()) {
          // A set top bit marks a packed cell whose low bits tell which fields follow: 0x80 has
          // none, 0x83 has note and instrument. Pattern 0 with 16 rows takes 29 x 1 + 3 x 3 = 38
          // bytes.
          data.push_back(0x80);
        } else {
          for (std::uint8_t v : {std::uint8_t{0x83}, it->second, std::uint8_t{1}}) data.push_back(v);
        }
      }
    }
    // The pattern header is 4 + 1 + 2 + 2 = 9 bytes. It holds the packed size, so the cells are
    // built before it is written.
    Put32(b, 9);
    b.push_back(0);
    Put16(b, rows);
    Put16(b, static_cast<unsigned>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
  }
  const std::size_t start = b.size();
  Put32(b, 263);
  text("ins", 22);
  b.push_back(0);
  Put16(b, 1);
  Put32(b, 40);
  // Pads the instrument header to the 263 bytes it declares. The zeros include the note map, which
  // sends every note to sample 0.
  b.resize(start + 263, 0);
  // Length, loop start and loop length in bytes, which are frames here because the sample is
  // 8-bit.
  Put32(b, 64);
  Put32(b, 0);
  Put32(b, 64);
  for (std::uint8_t v : {48, 0, 1, 128, 0, 0}) b.push_back(v);  // volume, finetune, forward loop, panning
  text("smp", 22);
  int previous = 0;
  for (int i = 0; i < 64; ++i) {
    const int v = static_cast<int>(std::lround(60 * std::sin(2 * M_PI * i / 64)));
    // XM stores each sample as its difference from the one before: 0, 6, 12, 17 become 0, 6, 6, 5.
    // Falling values wrap modulo 256.
    b.push_back(static_cast<std::uint8_t>((v - previous) & 0xFF));
    previous = v;
  }
  return b;
}

// One line of the mixer's JSON output, searched as plain text. The quotes and colon around the key
// keep "frame" from matching "frames"; the first match counts.
struct Line {
  std::string Text;
  bool Has(const std::string& key) const { return Text.find("\"" + key + "\":") != std::string::npos; }
  long long Int(const std::string& key) const {
    const std::size_t at = Text.find("\"" + key + "\":");
    // The 3 skips two quotes and the colon. -999999 stands for a missing key, so it differs from a
    // real 0.
    return at == std::string::npos ? -999999 : std::atoll(Text.c_str() + at + key.size() + 3);
  }
  std::string Value(const std::string& key) const {
    const std::size_t at = Text.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 3;
    // For an array the search for the end starts at its closing bracket, so the commas inside do
    // not cut it: "a":[1,2],"b":3 gives [1,2] for a. Quotes around a string value stay in the
    // result.
    const std::size_t end = Text.find_first_of(",}", Text[from] == '[' ? Text.find(']', from) : from);
    return Text.substr(from, end - from);
  }
};

struct MixerRun {
  // Stays -1 when the program could not be started or did not exit normally.
  int Status = -1;
  std::vector<Line> Lines;
  std::string All;
  // The block lines and the event lines.
  std::vector<Line> Blocks() const {
    std::vector<Line> out;
    for (const auto& l : Lines)
      if (l.Has("block") && l.Has("frames")) out.push_back(l);
    return out;
  }
  std::vector<Line> Events() const {
    std::vector<Line> out;
    for (const auto& l : Lines)
      if (l.Has("event")) out.push_back(l);
    return out;
  }
  bool Said(const std::string& text) const { return All.find(text) != std::string::npos; }
};

struct Stereo {
  std::vector<float> Left, Right;
  std::size_t Frames() const { return Left.size(); }
};

// A float WAV of rewire-mixer or the 16-bit WAV of modtool render, as samples of 1/32768.
inline Stereo ReadWav(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Stereo s;
  // Skips the 12 bytes of RIFF, file size and WAVE. After that each chunk has a 4-byte name and a
  // 4-byte length.
  std::size_t i = 12;
  unsigned format = 0;
  while (i + 8 <= d.size()) {
    std::uint32_t n = 0;
    std::memcpy(&n, &d[i + 4], 4);
    // The format tag, where 3 means float samples. It is used at the data chunk, so the fmt chunk
    // must come first, as WAV requires.
    if (std::memcmp(&d[i], "fmt ", 4) == 0) format = static_cast<unsigned char>(d[i + 8]);
    if (std::memcmp(&d[i], "data", 4) == 0) {
      // Caps the length at what the file really holds, in case the header claims more.
      const std::size_t bytes = std::min<std::size_t>(n, d.size() - i - 8);
      const char* p = &d[i + 8];
      if (format == 3) {
        for (std::size_t k = 0; k + 8 <= bytes; k += 8) {
          float l, r;
          std::memcpy(&l, p + k, 4);
          std::memcpy(&r, p + k + 4, 4);
          // Brings floats to the 16-bit scale, 0.5 to 16384, so that both kinds of file can be
          // compared directly.
          s.Left.push_back(l * 32768.0f);
          s.Right.push_back(r * 32768.0f);
        }
      } else {
        for (std::size_t k = 0; k + 4 <= bytes; k += 4) {
          std::int16_t l, r;
          std::memcpy(&l, p + k, 2);
          std::memcpy(&r, p + k + 2, 2);
          s.Left.push_back(l);
          s.Right.push_back(r);
        }
      }
      break;
    }
    i += 8 + n;
  }
  return s;
}

// The first frame from `from` on where either side is not silent; -1 when none.
inline long FirstSound(const Stereo& s, std::size_t from = 0) {
  for (std::size_t i = from; i < s.Frames(); ++i)
    if (s.Left[i] != 0.0f || s.Right[i] != 0.0f) return static_cast<long>(i);
  return -1;
}

// Returns what the command writes to standard output. The exit status is dropped, and a command
// that could not be started gives an empty string.
inline std::string RunQuietly(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  ::pclose(pipe);
  return out;
}

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/sorv-rewire-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "run");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    fs::create_directory(dir_ / "settings");
    fs::create_directory(dir_ / "inst");
    fs::create_symlink(REWIRE_LIBRARY, dir_ / "inst" / "ReWire.so");
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir_ / "settings").c_str(), 1);
    // The environment is set before the first registry call and is inherited by the programs
    // started later. It applies to the whole process and is not restored; the next SetUp
    // overwrites it.
    reg::Key key;
    ASSERT_EQ(reg::CreateKey(reg::Root::LocalMachine, "Software\\Pelkwist\\Sorvinaxel", key),
              reg::Status::Ok);
    ASSERT_EQ(reg::SetString(key, "Path", (dir_ / "inst").string()), reg::Status::Ok);
    ASSERT_EQ(
        reg::CreateKey(reg::Root::LocalMachine, "Software\\Propellerhead Software\\ReWire\\Sorvinaxel", key),
        reg::Status::Ok);
    ASSERT_EQ(reg::SetString(key, "Device Path", DEVICE_LIBRARY), reg::Status::Ok);
    // Comes after the folders are made, since it also writes the VQ2 script into inst.
    UseSong(TestSong());
  }
  void TearDown() override {
    std::error_code ignored;
    // With the error code a failed removal does not throw out of the teardown.
    fs::remove_all(dir_, ignored);
  }

  void UseSong(const std::vector<std::uint8_t>& bytes) {
    song_ = dir_ / "song.xm";
    std::ofstream(song_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Rewrites the script without options, so a test that wants both must call SetPanelOptions
    // after UseSong.
    SetPanelOptions("");
  }
  // What the installed "VQ2" passes to `modtool panel` after the song.
  void SetPanelOptions(const std::string& options) {
    const fs::path vq2 = dir_ / "inst" / "VQ2";
    // exec lets modtool take over the shell's process, and with it the process id. The paths are
    // quoted, while the options are not, so the shell splits them into separate arguments.
    std::ofstream(vq2) << "#!/bin/sh\nexec '" << MODTOOL_PATH << "' panel '" << song_.string() << "' "
                       << options << "\n";
    fs::permissions(vq2, fs::perms::owner_all);
  }

  MixerRun Mixer(const std::string& arguments, const std::string& out = "mix") {
    MixerRun run;
    const std::string command = std::string(MIXER_PATH) + " --out '" + (dir_ / out).string() + "' " +
                                arguments + " 2>'" + (dir_ / "mixer-errors.txt").string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.All.append(buf, n);
    // pclose waits for the mixer to end, so its output files can be read once Mixer has returned.
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(run.All);
    std::string line;
    while (std::getline(lines, line)) run.Lines.push_back({line});
    return run;
  }
  Stereo Pair(int k, const std::string& out = "mix") {
    return ReadWav(dir_ / (out + "-pair" + std::to_string(k) + ".wav"));
  }

  Stereo Render(int rate) {
    // The rate is part of the name, so renders at different rates can exist side by side.
    const fs::path wav = dir_ / ("render-" + std::to_string(rate) + ".wav");
    RunQuietly(std::string(MODTOOL_PATH) + " render '" + song_.string() + "' '" + wav.string() + "' --rate " +
               std::to_string(rate) + " >/dev/null 2>&1");
    return ReadWav(wav);
  }

  fs::path dir_;
  fs::path song_;
};

// The largest difference between two stretches of audio, in steps of the 16-bit scale.
inline float MaxDifference(const Stereo& a, std::size_t a_from, const Stereo& b, std::size_t b_from,
                           std::size_t frames) {
  // The caller must make sure that both stretches have `frames` frames from their start on, as
  // nothing here checks it. The result for 0 frames is 0.
  float worst = 0.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    worst = std::max(worst, std::fabs(a.Left[a_from + i] - b.Left[b_from + i]));
    worst = std::max(worst, std::fabs(a.Right[a_from + i] - b.Right[b_from + i]));
  }
  return worst;
}

}  // namespace sorv::rewire_test
