#pragma once
// Small XM and XI file builders and recording fakes of the prompt service for the XM and XI tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tracker/song/byte_stream.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/song_services.h"
#include "tracker/song/tests/midi_test_support.h"

namespace sorv::test {

struct XMSampleDraft {
  std::vector<int> Values;  // signed 8- or 16-bit sample values
  bool Sixteen = false;
  std::uint32_t LoopStart = 0;   // frames
  std::uint32_t LoopLength = 0;  // frames
  std::uint8_t LoopType = 0;
  std::uint8_t Volume = 64;
  std::int8_t FineTune = 0;
  std::uint8_t Panning = 128;
  std::int8_t RelativeNote = 0;
  std::string Name;
  // Overrides the length field (bytes) without changing the data that follows.
  std::optional<std::uint32_t> LengthField;
};

struct XMEnvelopeDraft {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Points;  // at most 12 are stored
  std::optional<std::uint8_t> CountField;
  std::uint8_t Sustain = 0;
  std::uint8_t LoopStart = 0;
  std::uint8_t LoopEnd = 0;
  std::uint8_t Type = 0;
};

struct XMInstrumentDraft {
  std::string Name;
  std::vector<XMSampleDraft> Samples;
  std::optional<std::uint16_t> SampleCountField;
  std::optional<std::uint32_t> HeaderSize;             // default 263 with samples, 33 without
  std::optional<std::uint32_t> HeaderSizeField;        // only the field, the header keeps its size
  std::uint32_t SampleHeaderSize = 40;                 // the field; the headers written are this long
  std::optional<std::uint32_t> SampleHeaderSizeField;  // only the field
  std::array<std::uint8_t, 96> NoteMap{};
  XMEnvelopeDraft Volume;
  XMEnvelopeDraft Panning;
  std::array<std::uint8_t, 4> Vibrato{};
  std::uint16_t Fadeout = 0;
};

struct XMCell {
  int Row = 0;
  int Track = 0;
  std::uint8_t Note = 0, Instrument = 0, Volume = 0, Effect = 0, Param = 0;
};

struct XMPatternDraft {
  std::uint16_t Rows = 64;
  std::vector<std::uint8_t> Packed;
};

// Packs cells in the XM packing for `tracks` tracks and `rows` rows.
std::vector<std::uint8_t> PackXMCells(int rows, int tracks, const std::vector<XMCell>& cells);

struct XMFileDraft {
  std::string Id = "Extended Module: ";
  std::string Title;
  std::string Tracker = "FastTracker v2.00";
  std::optional<std::array<std::uint8_t, 20>> TrackerBytes;
  std::uint32_t HeaderSize = 276;
  std::optional<std::uint32_t> HeaderSizeField;  // only the field, the header keeps its size
  std::uint16_t SongLength = 1;
  std::uint16_t Restart = 0;
  std::uint16_t Channels = 4;
  std::optional<std::uint16_t> PatternCountField;
  std::optional<std::uint16_t> InstrumentCountField;
  std::uint16_t Flags = 1;
  std::uint16_t Tempo = 6;
  std::uint16_t Bpm = 125;
  std::vector<std::uint8_t> Orders{0};
  std::vector<XMPatternDraft> Patterns;
  std::vector<XMInstrumentDraft> Instruments;
};

std::vector<std::uint8_t> BuildXM(const XMFileDraft& draft);

struct XIFileDraft {
  std::string Id = "Extended Instrument: ";
  XMInstrumentDraft Instrument;
};
std::vector<std::uint8_t> BuildXI(const XIFileDraft& draft);

// The XM delta coding of sample values, as the files store them.
std::vector<std::uint8_t> DeltaCode(const std::vector<int>& values, bool sixteen);

// Records what the readers and writers show; questions are answered from a queue (No when it is empty).
class RecordingHost : public ModuleFileHost, public ShellServices {
 public:
  RecordingHost();
  ~RecordingHost() override;
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  struct Message {
    std::string Text;
    MessageIcon Icon;
  };
  std::vector<Message> Messages;
  std::vector<std::string> Questions;
  std::deque<bool> Answers;
  std::vector<std::string> StatusTexts;
  int Restores = 0;
  int InstrumentRefreshes = 0;

  void ShowMessage(std::string_view text, MessageIcon icon, bool owned) override;
  void SetStatusText(std::string_view text) override { StatusTexts.emplace_back(text); }
  void RestoreStatusText() override { ++Restores; }
  bool AskYesNo(std::string_view question) override;
  void inbrtChange() override { ++InstrumentRefreshes; }

  bool Showed(std::string_view text) const;
};

// The song model reset to an empty FT2-mode song, the way the program starts one.
void ResetSongForTest(bool ft2);

// Writes test files into a fresh folder and reads saved ones back, with the recording host installed.
class FileWorkTest : public ::testing::Test {
 protected:
  explicit FileWorkTest(std::string default_name) : default_name_(std::move(default_name)) {}

  std::filesystem::path Write(const std::vector<std::uint8_t>& bytes, const std::string& name = {}) {
    const std::filesystem::path path = folder_.Path() / (name.empty() ? default_name_ : name);
    WriteFile(path, bytes);
    return path;
  }
  std::vector<std::uint8_t> ReadBack(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadWholeFile(path, bytes, error)) << error;
    return bytes;
  }

  RecordingHost host_;
  TempFolder folder_;

 private:
  std::string default_name_;
};

}  // namespace sorv::test
