#pragma once
// Small Standard MIDI File builder and a reader of the reference dump (midicsv) for the MIDI tests.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::test {

class SmfTrack {
 public:
  SmfTrack& Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes);
  SmfTrack& On(std::uint32_t delta, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity = 100) {
    return Event(delta, {static_cast<std::uint8_t>(0x90 | channel), key, velocity});
  }
  SmfTrack& Off(std::uint32_t delta, std::uint8_t channel, std::uint8_t key) {
    return Event(delta, {static_cast<std::uint8_t>(0x80 | channel), key, 0});
  }
  SmfTrack& Meta(std::uint32_t delta, std::uint8_t type, std::string_view data);
  SmfTrack& End(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A file with a header announcing `tracks.size()` tracks (or `announced` when given).
std::vector<std::uint8_t> BuildSmf(std::uint16_t division, const std::vector<SmfTrack>& tracks,
                                   std::optional<std::uint16_t> announced = std::nullopt);

// One line of the reference dump: track, time, record type and the fields after it.
struct CsvRecord {
  int Track = 0;
  long long Time = 0;
  std::string Type;
  std::vector<std::string> Fields;
};

// The path of a program on PATH, or empty.
std::filesystem::path FindProgram(std::string_view name);

// Runs midicsv on a file; nullopt when it fails.
std::optional<std::vector<CsvRecord>> DumpWithMidicsv(const std::filesystem::path& midi_file);

// A fresh folder for test files, removed by its destructor.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace sorv::test
