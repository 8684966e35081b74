/*
 * Gives setup tests a folder of their own and a clean environment. The fixture makes the folder in
 * SetUp and deletes it in TearDown, so a test puts its files below root_. An EnvironmentGuard has
 * to be built before the test changes the variables, because it restores what it read at
 * construction.
 */
#pragma once
// A temporary folder per test, removed afterwards, and small file helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorv::setup::test {

inline std::filesystem::path MakeTempFolder() {
  const char* base = std::getenv("SORVINAXEL_TEST_TMP");
  // An unset and an empty variable both fall back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/setup-test-XXXXXX";
  // mkdtemp writes the final name over the X characters in place, so the pattern must be a mutable
  // string.
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives environment variables back their values (or their absence) when it goes.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& name : names_) {
      // Absent and empty are kept apart: nullopt leads to unsetenv, "" to setenv.
      const char* value = std::getenv(name.c_str());
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~EnvironmentGuard() {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (saved_[i]) {
        ::setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(names_[i].c_str());
      }
    }
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> saved_;
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
};

}  // namespace sorv::setup::test
