#pragma once
// A fresh song with recording stand-ins for the services, the file host and the editor views, a scratch
// folder and the built-in sample formats, for the tests of the sample, pattern, instrument and envelope
// files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/file_work.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/tests/module_file_fakes.h"

namespace sorv::testing {

class RecordingViews : public SongFileViews {
 public:
  std::vector<std::string> Calls;
  AutomationViewRange View{};
  std::optional<std::string> InputAnswer;
  std::optional<DelayAnswer> DelayReply;
  std::vector<std::string> Questions;

  void ClampCursorRow() override { Calls.push_back("ClampCursorRow"); }
  void inbrtChange() override { Calls.push_back("inbrtChange"); }
  void snbrtChange() override { Calls.push_back("snbrtChange"); }
  void xsnbrtChange() override { Calls.push_back("xsnbrtChange"); }
  void ShowEnvelopeSettings(int mode) override {
    Calls.push_back("ShowEnvelopeSettings(" + std::to_string(mode) + ")");
  }
  void DrawEnvelope(int a, int b, int c) override {
    Calls.push_back("DrawEnvelope(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) +
                    ")");
  }
  AutomationViewRange AutomationView() override { return View; }
  std::optional<std::string> InputText(std::string_view caption, std::string_view prompt,
                                       std::string_view preset) override {
    Questions.push_back(std::string(caption) + "|" + std::string(prompt) + "|" + std::string(preset));
    return InputAnswer;
  }
  std::optional<DelayAnswer> AskDelay(std::string_view caption) override {
    Questions.push_back(std::string(caption));
    return DelayReply;
  }
};

// A good file image with one byte changed, for the tables of damaged files.
inline std::vector<std::uint8_t> WithByte(std::vector<std::uint8_t> bytes, std::size_t at,
                                          std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

class SampleFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateAudioLocks();
    SuspendCount = 0;
    FT2Mode = false;
    TrackCount = 16;
    Language = kLanguageEnglish;
    ApplyLanguageTexts(kLanguageEnglish);
    InitModuleData();
    InitSampleFormats();
    SetFileViews(&views);
    services.Clear();
    host.Calls.clear();
  }
  void TearDown() override {
    SetFileViews(nullptr);
    FT2Mode = false;
    Language = kLanguageEnglish;
    ApplyLanguageTexts(kLanguageEnglish);
    ResetModule(kResetAll);
    FreeAudioLocks();
  }
  std::filesystem::path File(const std::string& name) const { return folder.Path() / name; }

  OptionServices services;
  ModuleFileFakes host;
  RecordingViews views;
  ScratchFolder folder;
};

// Gives pool sample `sample` (module mode) or sample `sample` of instrument `instrument` (FT2 mode) the data,
// with a header of that layout: rate, width and channels as given, volume and loop left at zero.
void PutPoolSample(int sample, const std::vector<std::uint8_t>& data, int bytes_per_sample, int channels,
                   std::uint32_t rate);
void PutXMSample(int instrument, int sample, const std::vector<std::uint8_t>& data, int bytes_per_sample,
                 int channels, std::uint16_t rate);
std::vector<std::uint8_t> PoolSampleData(int sample);
std::vector<std::uint8_t> XMSampleBytes(int instrument, int sample);
// Little-endian 16-bit values as bytes.
std::vector<std::uint8_t> Words(std::initializer_list<int> values);

}  // namespace sorv::testing
