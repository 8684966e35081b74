/*
 * Gives registry tests a store folder of their own and raw access to its files. TempStoreFolder
 * picks the path and sets the variable; the folder appears when the store or WriteText first
 * creates it. Both text helpers work in binary mode, so comparisons are exact to the byte.
 */
#pragma once
// A private, empty store folder for one test: SORVINAXEL_REGISTRY_DIR points into it while the object lives.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/system/tests/temp_folder.h"

namespace sorv::reg::testing {

class TempStoreFolder {
 public:
  TempStoreFolder() : folder_(temp_.path() / "config"), env_("SORVINAXEL_REGISTRY_DIR", folder_.string()) {}

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file(const char* name) const { return folder_ / name; }

 private:
  // The order of these members matters: folder_ is built from temp_ and env_ from folder_, and
  // env_ is destroyed first.
  sorv::testing::TempFolder temp_;
  std::filesystem::path folder_;
  sorv::testing::ScopedEnv env_;
};

// A file that cannot be opened reads as an empty text.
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
