/*
 * Keeps the state the program body sets up at start, and writes the debug log and memory dumps.
 * The argument list has to be filled before the switches are parsed, and the switches parsed
 * before the body decides whether to open the log. One file handle carries the log's state: while
 * it is null, lines are dropped and closing does nothing. Dumps read memory through a probe that
 * reports failure instead of faulting.
 */
#include "tracker/app/program_support.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/system/folders.h"

namespace sorv {

TStartupSwitches StartupSwitches;
std::vector<std::string> CommandArguments;
bool DebuggerAttached = false;

namespace {

struct SwitchEntry {
  std::string_view name;
  bool TStartupSwitches::*flag;
};
// Both switch functions read this table, so a new switch needs an entry here and a larger array
// size.
constexpr std::array<SwitchEntry, 8> kSwitches{{
    {"-nomidi", &TStartupSwitches::NoMidi},
    {"-nostartupmidi", &TStartupSwitches::NoStartupMidi},
    {"-nodirectsound", &TStartupSwitches::NoDirectSound},
    {"-noasio", &TStartupSwitches::NoASIO},
    {"-nosse", &TStartupSwitches::NoSSE},
    {"-usethemes", &TStartupSwitches::UseThemes},
    {"-debug", &TStartupSwitches::Debug},
    {"-oggexport", &TStartupSwitches::OggExport},
}};

std::FILE* debug_log = nullptr;

// Copies the bytes through the kernel, which answers EFAULT for memory that is not mapped readable instead
// of faulting this process.
bool ProbeRead(const void* address, std::uint8_t* out, std::size_t count) {
  iovec local{out, count};
  iovec remote{const_cast<void*>(address), count};
  const ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
  if (got == static_cast<ssize_t>(count)) return true;
  // Just a kernel without the call goes on to the pipe; a partial read or another error is final.
  if (got >= 0 || errno != ENOSYS) return false;
  // Without process_vm_readv: a pipe's write reports EFAULT the same way.
  int fds[2];
  if (::pipe(fds) != 0) return false;
  // The order matters: when the write fails the read is skipped, since reading the empty pipe
  // would wait for ever with its write end still open. The 8 bytes HexDumpLine asks for fit in a
  // new pipe, so the write does not block.
  const bool ok = ::write(fds[1], address, count) == static_cast<ssize_t>(count) &&
                  ::read(fds[0], out, count) == static_cast<ssize_t>(count);
  ::close(fds[0]);
  ::close(fds[1]);
  return ok;
}

std::string HexDumpLine(std::uintptr_t address, std::size_t offset) {
  std::uint8_t b[8];
  char line[160];
  if (!ProbeRead(reinterpret_cast<const void*>(address), b, sizeof b)) {
    std::snprintf(line, sizeof line,
                  "%.8llX (+%.4zX): ?? ?? ?? ?? ?? ?? ?? ?? - ???????? ???????? ; ????????\r\n",
                  static_cast<unsigned long long>(address), offset);
    return line;
  }
  // The words are read in the machine's order: on a little-endian one the bytes 01 02 03 04 show
  // as 04030201.
  std::uint32_t w0, w1;
  std::memcpy(&w0, b, 4);
  std::memcpy(&w1, b + 4, 4);
  char text[9];
  // Control bytes become dots, so a zero does not cut the text short.
  for (int i = 0; i < 8; ++i) text[i] = b[i] < 32 ? '.' : static_cast<char>(b[i]);
  text[8] = 0;
  std::snprintf(line, sizeof line,
                "%.8llX (+%.4zX): %.2X %.2X %.2X %.2X %.2X %.2X %.2X %.2X - %.8X %.8X ; %s\r\n",
                static_cast<unsigned long long>(address), offset, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                b[7], w0, w1, text);
  return line;
}

}  // namespace

bool IsParsedSwitch(std::string_view argument) {
  for (const auto& s : kSwitches)
    if (s.name == argument) return true;
  return false;
}

void ParseCommandSwitches() {
  for (const std::string& argument : CommandArguments)
    for (const auto& s : kSwitches)
      if (s.name == argument) StartupSwitches.*(s.flag) = true;
}

bool ProcessIsTraced() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is 10 characters long and atol skips the tab after it; a process without a tracer
    // has 0 there.
    if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
  }
  return false;
}

std::filesystem::path DebugLogFile() {
  return UserFolder() / "debug.txt";
}

bool DebugLogOpen() {
  return debug_log != nullptr;
}

int DebugLogDescriptor() {
  return debug_log ? fileno(debug_log) : -1;
}

void OpenDebugLog() {
  if (debug_log) return;
  MakeUserFolder();
  const std::string file = DebugLogFile().string();
  // r+b opens an existing log without emptying it, so earlier sessions stay; w+b then creates a
  // file that is not there yet.
  debug_log = std::fopen(file.c_str(), "r+b");
  if (debug_log) {
    std::fseek(debug_log, 0, SEEK_END);
  } else {
    debug_log = std::fopen(file.c_str(), "w+b");
  }
  if (!debug_log) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(
      debug_log, "------------------------- %.4d-%.2d-%.2d %.2d:%.2d:%.2d --------------------------\r\n",
      local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::fflush(debug_log);
}

void DebugLogLine(std::string_view text) {
  if (!debug_log) return;
  std::fwrite(text.data(), 1, text.size(), debug_log);
  std::fputs("\r\n", debug_log);
  // Flushed line by line, so what was logged survives a crash of the program right after.
  std::fflush(debug_log);
}

void CloseDebugLog() {
  if (!debug_log) return;
  std::fputs(std::string(72, '-').c_str(), debug_log);
  std::fputs("\r\n", debug_log);
  std::fclose(debug_log);
  debug_log = nullptr;
}

std::string HexDumpText(const void* start, std::size_t count) {
  std::string text;
  const auto base = reinterpret_cast<std::uintptr_t>(start);
  // A last partial group still gets a full line: a count of 20 gives offsets 0, 8 and 16, the last
  // showing bytes 16 to 23.
  for (std::size_t offset = 0; offset < count; offset += 8) {
    try {
      text += HexDumpLine(base + offset, offset);
    } catch (...) {
      // A line that cannot be made is written empty.
    }
  }
  return text;
}

void HexDumpToFile(std::FILE* file, const void* start, std::size_t count) {
  if (!file) return;
  const std::string text = HexDumpText(start, count);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

}  // namespace sorv
