#include "platform/system/opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace sorv {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Starts xdg-open with its one argument. The handler it starts may live as long as the page is open, so the
// child is waited for on a thread of its own instead of by the caller.
bool Launch(const std::string& argument) {
  std::string program = "xdg-open";
  std::string arg = argument;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
  std::size_t rest = 0;
  if (StartsWithNoCase(address, "http://")) {
    rest = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    rest = 8;
  } else {
    return false;
  }
  if (rest >= address.size() || address[rest] == '/') return false;  // no host
  for (char c : address) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool OpenAddress(std::string_view address) {
  return IsOpenableAddress(address) && Launch(std::string(address));
}

bool OpenMailAddress(std::string_view address) {
  if (!StartsWithNoCase(address, "mailto:") || address.size() == 7) return false;
  for (char c : address) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return Launch(std::string(address));
}

bool OpenFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) return false;
  // An absolute path never starts with "-", which the opener would take for an option.
  const auto absolute = std::filesystem::absolute(file, ec);
  return !ec && Launch(absolute.string());
}

}  // namespace sorv
