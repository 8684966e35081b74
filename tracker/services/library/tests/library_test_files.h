#pragma once
// Test helpers: a temporary folder and running a command line for its output.
#include <filesystem>
#include <string>

namespace sorv::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Standard output of a shell command.
std::string CommandOutput(const std::string& command);
// `sqlite3 FILE SQL` as the command-line shell prints it.
std::string SqliteShell(const std::filesystem::path& file, const std::string& sql);
std::string Quoted(const std::string& text);
std::string FileBytes(const std::filesystem::path& file);

}  // namespace sorv::test
