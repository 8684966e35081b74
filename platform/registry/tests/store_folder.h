#pragma once
// A private, empty store folder for one test: SORVINAXEL_REGISTRY_DIR points into it while the object lives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sorv::reg::testing {

class TempStoreFolder {
 public:
  TempStoreFolder() {
    const char* base = std::getenv("SORVINAXEL_TEST_TMP");
    std::string pattern =
        (std::filesystem::path(base && *base ? base : "/tmp") / "sorv-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no temporary folder";
    root_ = pattern;
    folder_ = root_ / "config";
    ::setenv("SORVINAXEL_REGISTRY_DIR", folder_.c_str(), 1);
  }
  ~TempStoreFolder() {
    ::unsetenv("SORVINAXEL_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempStoreFolder(const TempStoreFolder&) = delete;
  TempStoreFolder& operator=(const TempStoreFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file(const char* name) const { return folder_ / name; }

 private:
  std::filesystem::path root_;
  std::filesystem::path folder_;
};

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace sorv::reg::testing
