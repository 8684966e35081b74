/*
 * Copies a folder tree and records, in a list inside each folder it fills, the names it put there,
 * so that a later run can remove those and leave other files standing. CopyFolder and
 * RemoveListedFiles are the two halves: both handle one folder per call and recurse, and they meet
 * only in the list's format. A copy error does not stop the walk; it goes into the CopyReport
 * handed down through the recursion. The other functions total and format sizes, measure the
 * target's free space, choose the mode and make the uninstaller copy.
 */
#include "installer/setup_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sorv::setup {

namespace fs = std::filesystem;

namespace {

// The names of a folder in name order, those starting with "." left out.
std::vector<std::string> VisibleNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives no names, so callers treat it like an empty one. The sort
  // below makes the order of copying and listing repeatable.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Copies one file over whatever stands at `to` (a link there is replaced, not written through).
bool CopyOneFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // The copy is built beside its destination and renamed at the end, so `to` keeps its old content
  // until the new one is complete. Being in the same folder keeps the rename within one file
  // system.
  const fs::path temporary = to.string() + ".part";
  ::unlink(temporary.c_str());
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write may take less than it was given: of 65536 bytes it may accept 40000, and the next
    // round then sends the other 25536.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok) break;
  }
  ::close(in);
  // A write error may be reported only at close, so this result counts before the rename.
  if (::close(out) != 0) ok = false;
  // A folder of that name cannot be replaced by a file: that counts as a failed copy too.
  if (ok && IsRealFolder(to)) ok = false;
  if (ok && ::rename(temporary.c_str(), to.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::string FixedText(double value, int decimals, char decimal_point) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  if (decimal_point != '.') std::replace(s.begin(), s.end(), '.', decimal_point);
  return s;
}

// Below 100 of a unit the text has two decimals, from there on none; KB changes to MB at 1048576.
// With 102912 bytes, which are 100.5 KB, round_whole gives "101 KB" and cutting gives "100 KB".
std::string FormatSize(std::int64_t v, bool english, char decimal_point, bool round_whole) {
  const char* kb = english ? " KB" : " Ko";
  const char* mb = english ? " MB" : " Mo";
  if (v < 102400) return FixedText(static_cast<double>(v) / 1024.0, 2, decimal_point) + kb;
  if (v < 1048576) {
    if (round_whole) return FixedText(std::round(static_cast<double>(v) / 1024.0), 0, decimal_point) + kb;
    return std::to_string(v / 1024) + kb;
  }
  if (v < 104857600) return FixedText(static_cast<double>(v) / 1048576.0, 2, decimal_point) + mb;
  if (round_whole) return FixedText(std::round(static_cast<double>(v) / 1048576.0), 0, decimal_point) + mb;
  return std::to_string(v / 1048576) + mb;
}

}  // namespace

bool IsRealFolder(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

void CreateFolder(const fs::path& folder, CopyReport& report) {
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) report.FolderError = errno;
}

void CopyFolder(const fs::path& target, const fs::path& source, CopyReport& report) {
  const std::vector<std::string> names = VisibleNames(source);
  // An empty source folder gets no list in the target. RemoveListedFiles then finds nothing to do
  // there, and its caller's rmdir takes the folder.
  if (names.empty()) return;
  const fs::path list_file = target / kUninstallList;
  // Appended to, so that a second installation adds its names after the first one's. O_NOFOLLOW: a link put
  // in place of the list is not written through.
  const int list = ::open(list_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  for (const std::string& name : names) {
    if (list >= 0) {
      // The name is listed before its copy is tried, so an interrupted copy is still known to the
      // uninstaller. Names listed twice or never copied do no harm, since removal passes over what
      // is missing.
      const std::string entry = name + '\r';
      if (::write(list, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size())) {
        report.FailedFiles.push_back(list_file);
      }
    }
    const fs::path from = source / name;
    const fs::path to = target / name;
    std::error_code ec;
    // This test follows links, so a linked folder in the source arrives as a real folder with its
    // contents.
    if (fs::is_directory(from, ec)) {
      CreateFolder(to, report);
      CopyFolder(to, from, report);
    } else if (!CopyOneFile(from, to)) {
      report.FailedFiles.push_back(to);
    }
  }
  if (list >= 0) {
    ::close(list);
  } else {
    report.FailedFiles.push_back(list_file);
  }
}

void RemoveFolderWhenEmpty(const fs::path& folder) {
  // rmdir itself refuses a folder that still holds something, so no separate test for emptiness is
  // needed.
  if (IsRealFolder(folder)) ::rmdir(folder.c_str());
}

void RemoveListedFiles(const fs::path& folder) {
  const fs::path list_file = folder / kUninstallList;
  const std::optional<std::string> text = ReadWholeFile(list_file);
  if (!text) return;
  std::size_t start = 0;
  // "VQ2\rSongs\r" gives "VQ2", "Songs" and an empty tail, which the test below drops. A last name
  // without its end byte is still taken.
  while (start <= text->size()) {
    std::size_t end = text->find('\r', start);
    if (end == std::string::npos) end = text->size();
    const std::string entry = text->substr(start, end - start);
    start = end + 1;
    // An entry names something directly in this folder: nothing with a separator, a NUL or a leading dot
    // (which takes in "." and "..") is taken.
    if (entry.empty() || entry[0] == '.' || entry.find('/') != std::string::npos ||
        entry.find('\0') != std::string::npos) {
      continue;
    }
    const fs::path item = folder / entry;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(item, ec);
    if (ec || st.type() == fs::file_type::not_found) continue;
    if (st.type() == fs::file_type::directory) {
      // The sub-folder is emptied by its own list first; the rmdir after it fails, and the folder
      // stays, when unlisted files remain.
      RemoveListedFiles(item);
      ::rmdir(item.c_str());
    } else {
      ::unlink(item.c_str());
    }
  }
  ::unlink(list_file.c_str());
}

void AddFolderSize(const fs::path& folder, std::int32_t& size) {
  for (const std::string& name : VisibleNames(folder)) {
    const fs::path item = folder / name;
    std::error_code ec;
    if (fs::is_directory(item, ec)) {
      AddFolderSize(item, size);
      continue;
    }
    const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      // The count is 32 bits wide; it wraps as such a count does rather than overflowing.
      size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size) +
                                       static_cast<std::uint32_t>(st.st_size));
    }
    ::close(fd);
  }
}

std::string FormatFreeSpace(std::int64_t bytes, bool english, char decimal_point) {
  return FormatSize(bytes, english, decimal_point, true);
}

std::string FormatNeededSpace(std::int64_t bytes, bool english, char decimal_point) {
  return FormatSize(bytes, english, decimal_point, false);
}

TargetSpace MeasureTarget(const fs::path& target) {
  fs::path at = target.is_absolute() ? target : fs::absolute(target);
  std::error_code ec;
  while (!fs::is_directory(at, ec)) {
    // The root is its own parent, so without this stop the climb would never end when no folder
    // can be found.
    if (!at.has_relative_path()) break;
    at = at.parent_path();
  }
  struct statvfs st {};
  if (::statvfs(at.c_str(), &st) != 0) return {};
  if (st.f_flag & ST_RDONLY) return {};
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize bytes.
  return {true, static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize)};
}

bool IsUninstallMode(std::string_view program_file, std::span<const std::string> arguments) {
  // Only the file name counts, not its folders. A copy named "VQUn42" by MakeUninstallerCopy gives
  // "VQUN", so it starts in uninstall mode without an argument.
  std::string name = fs::path(program_file).filename().string().substr(0, 4);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "VQUN") return true;
  return !arguments.empty() && arguments[0] == "-uninstall";
}

std::string MakeUninstallerCopy(const fs::path& program, const fs::path& folder, std::mt19937& random,
                                bool& made) {
  std::uniform_int_distribution<int> draw(0, 9999);
  made = false;
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string number = std::to_string(draw(random));
    const fs::path copy = folder / (std::string(kUninstallerPrefix) + number);
    const int in = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) continue;
    // O_EXCL makes a name already in use fail here, and the next attempt draws another number.
    const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out < 0) {
      ::close(in);
      continue;
    }
    bool ok = true;
    char buffer[65536];
    for (ssize_t got; (got = ::read(in, buffer, sizeof buffer)) != 0;) {
      if (got < 0 || ::write(out, buffer, static_cast<std::size_t>(got)) != got) {
        ok = false;
        break;
      }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (ok) {
      made = true;
      return number;
    }
    ::unlink(copy.c_str());
  }
  return std::to_string(draw(random));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF is one line end, so "a\r\nb\n" gives "a" and "b". Blank lines between others are kept,
    // but a final line end adds none.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::optional<std::string> ReadWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sorv::setup
