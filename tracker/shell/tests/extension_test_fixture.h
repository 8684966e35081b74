#pragma once
// A pair of Extensions folders in a fresh temporary folder, the engine's feature tables reset, and the log
// that the test extensions write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tracker/engine/effect_commands.h"
#include "tracker/engine/resampling.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/extension_host.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {

class ExtensionTestFixture : public testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("sorv-extensions-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "program");
    std::filesystem::create_directories(root_ / "user");
    log_ = root_ / "log.txt";
    setenv("SORV_TEST_EXTENSION_LOG", log_.c_str(), 1);
    InitSampleFormats();
    ExportFormatTable = {};
    InitTrackEffects();
    ClearEffectCommands();
    InitResampling();
    TrackCount = 16;
  }
  void TearDown() override {
    UnloadExtensions();
    InitResampling();
    unsetenv("SORV_TEST_EXTENSION_LOG");
    std::filesystem::remove_all(root_);
  }

  std::vector<std::filesystem::path> Folders() const { return {root_ / "program", root_ / "user"}; }

  // Copies `library` to `path` inside folder 0 (program) or 1 (user); an empty library writes a text file.
  void Place(int folder, const std::string& path, const std::string& library) {
    const std::filesystem::path target = Folders()[folder] / path;
    std::filesystem::create_directories(target.parent_path());
    if (library.empty()) {
      std::ofstream(target) << "not a library\n";
    } else {
      std::filesystem::copy_file(library, target);
    }
  }

  std::vector<std::string> ReadLog() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  void ClearLog() const { std::filesystem::remove(log_); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
  std::filesystem::path log_;
};

}  // namespace sorv
