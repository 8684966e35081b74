/*
 * Connects file operations with the user interface: it keeps the installed editor views, shows
 * status, cursor and messages through the module file host, and writes images and reads file
 * times.
 */
#include "tracker/song/file_work.h"

#include <chrono>
#include <system_error>

#include "tracker/song/byte_stream.h"

namespace sorv {

namespace {
SongFileViews default_views;
// Not owned here; while it is null, FileViews answers with default_views.
SongFileViews* installed_views = nullptr;
}  // namespace

SongFileViews& FileViews() {
  return installed_views != nullptr ? *installed_views : default_views;
}

void SetFileViews(SongFileViews* views) {
  installed_views = views;
}

FileWorkStatus::FileWorkStatus(TextKey format, const std::filesystem::path& file) {
  ModuleFileHost& host = GetModuleFileHost();
  host.SetBusyCursor(true);
  host.SetStatusText(FormatText(format, file.filename().string()));
}

FileWorkStatus::~FileWorkStatus() {
  ModuleFileHost& host = GetModuleFileHost();
  // Undoes the constructor's two steps in reverse order.
  host.RestoreStatusText();
  host.SetBusyCursor(false);
}

void ShowRefusal(const FileRefusal& refusal) {
  GetModuleFileHost().ShowMessage(Text(refusal.Text), refusal.Icon, true);
}

bool WriteFileImage(const std::filesystem::path& file, const std::vector<std::uint8_t>& image) {
  std::string error;
  if (WriteFileReplacing(file, image, error)) return true;
  GetModuleFileHost().ShowMessage(Text(TextKey::WriteErrorText), MessageIcon::Error, true);
  return false;
}

std::int64_t FileWriteTime(const std::filesystem::path& file) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  // The error_code overload reports a missing file without throwing.
  if (ec) return 0;
  // The epoch of file_clock is up to the library, so the time is moved to the system clock before
  // its seconds are counted.
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

}  // namespace sorv
