/*
 * Works out where files live from environment variables first and system calls second, with
 * fallbacks in a fixed order. The program folder is found once and kept in shared state under a
 * mutex, while the user and runtime folders are worked out anew on each call. FindProgramFile
 * joins the two sides: it tries UserFolder, then ProgramFolder, and creates neither.
 */
#include "platform/system/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace sorv {

namespace {

std::mutex program_folder_mutex;
fs::path program_folder;

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* user = ::getpwuid(::getuid());
  return user ? fs::path(user->pw_dir) : fs::path("/");
}

// An absolute folder named by an environment variable; relative values are ignored, as the XDG rules say.
std::optional<fs::path> FolderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

}  // namespace

fs::path ProgramFolder() {
  std::lock_guard lock(program_folder_mutex);
  // An empty path means not looked up yet, so setting an empty folder makes the next call look it
  // up again.
  if (program_folder.empty()) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    program_folder = ec ? fs::current_path(ec) : exe.parent_path();
  }
  return program_folder;
}

void SetProgramFolder(const fs::path& folder) {
  std::lock_guard lock(program_folder_mutex);
  program_folder = folder;
}

fs::path UserFolder() {
  if (const char* dir = std::getenv("SORVINAXEL_USER_DIR"); dir && *dir) return fs::path(dir);
  if (auto data = FolderFromEnvironment("XDG_DATA_HOME")) return *data / "Sorvinaxel";
  return HomeFolder() / ".local" / "share" / "Sorvinaxel";
}

fs::path MakeUserFolder() {
  const fs::path folder = UserFolder();
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return folder;
  // create_directories also returns false when the folder is already there, for instance made by
  // another process since the test above, so only a folder still missing counts as failure.
  if (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)) return {};
  fs::permissions(folder, fs::perms::owner_all, ec);
  return folder;
}

std::optional<fs::path> FindProgramFile(std::string_view name) {
  std::error_code ec;
  for (const fs::path& folder : {UserFolder(), ProgramFolder()}) {
    fs::path file = folder / fs::path(name);
    if (fs::exists(file, ec)) return file;
  }
  return std::nullopt;
}

fs::path RuntimeFolder() {
  if (auto runtime = FolderFromEnvironment("XDG_RUNTIME_DIR")) return *runtime;
  std::error_code ec;
  // mkdir also fails when an earlier run left the folder, so its result is ignored and lstat
  // decides. lstat does not follow a symbolic link, so a link here is refused.
  const fs::path folder = fs::temp_directory_path(ec) / ("sorvinaxel-" + std::to_string(::getuid()));
  ::mkdir(folder.c_str(), S_IRWXU);
  struct stat st {};
  // Someone else's folder, or one that others may write into, could hand us a planted lock file.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return {};
  }
  return folder;
}

}  // namespace sorv
