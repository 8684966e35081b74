// The command-line switches, the debug log and the memory dumps.
#include "tracker/app/program_support.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/system/folders.h"

namespace sorv {
namespace {

// The switches and the argument list are program-wide globals, so the test empties them first and
// again at the end; otherwise flags set here would carry over into later tests.
TEST(CommandSwitches, WholeCaseSensitiveArgumentsSetTheirFlags) {
  StartupSwitches = {};
  // Exact switches are mixed with near misses: "-NOASIO" differs from its switch only in case, so
  // its flag must stay off.
  CommandArguments = {"-nomidi", "-NOASIO", "-debug", "my", "-oggexportx", "-oggexport", "-new"};
  ParseCommandSwitches();
  EXPECT_TRUE(StartupSwitches.NoMidi);
  EXPECT_FALSE(StartupSwitches.NoASIO);
  EXPECT_TRUE(StartupSwitches.Debug);
  EXPECT_TRUE(StartupSwitches.OggExport);
  EXPECT_FALSE(StartupSwitches.NoStartupMidi);
  EXPECT_TRUE(IsParsedSwitch("-usethemes"));
  EXPECT_FALSE(IsParsedSwitch("-new"));  // the start-up files' switch, not one of these
  StartupSwitches = {};
  CommandArguments.clear();
}

TEST(DebugLog, LinesGoBetweenTheDatedHeadAndTheClosingLine) {
  // The log is appended to, and regex_match has to cover the whole text, so lines left by an
  // earlier run would fail the match.
  std::filesystem::remove(DebugLogFile());
  OpenDebugLog();
  ASSERT_TRUE(DebugLogOpen());
  DebugLogLine("0000ABCD plugin.so");
  CloseDebugLog();
  EXPECT_FALSE(DebugLogOpen());
  OpenDebugLog();  // a second run appends
  CloseDebugLog();
  std::ifstream in(DebugLogFile(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The head is as wide as the closing line: 25 dashes, a space, 19 characters of date and time, a
  // space and 26 dashes make 72.
  const std::string head = "-{25} \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d -{26}\r\n";
  const std::string tail = std::string(72, '-') + "\r\n";
  EXPECT_TRUE(
      std::regex_match(text.str(), std::regex(head + "0000ABCD plugin\\.so\r\n" + tail + head + tail)))
      << text.str();
}

TEST(HexDump, ReadableBytesAreShownAndAnUnmappedPageIsNotRead) {
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* mem = static_cast<std::uint8_t*>(::mmap(nullptr, static_cast<std::size_t>(2 * page),
                                                PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(mem, MAP_FAILED);
  // Eight bytes before the page's end, so a 16-byte dump has one readable row and one row wholly
  // in the next page.
  std::uint8_t* last = mem + page - 8;
  const std::uint8_t bytes[8] = {'A', 'b', 0x01, 0x7F, 0x1F, 'z', 0x00, 0xFF};
  std::memcpy(last, bytes, 8);
  ASSERT_EQ(::munmap(mem + page, static_cast<std::size_t>(page)), 0);  // the next page is gone

  char address[32], next[32];
  std::snprintf(address, sizeof address, "%.8llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(last)));
  std::snprintf(next, sizeof next, "%.8llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(last + 8)));
  // The two groups after the dash are the same bytes as little-endian 32-bit words: 41 62 01 7F
  // becomes 7F016241. In the text column bytes below 0x20 turn into dots, while 0x7F and 0xFF go
  // through as they are.
  const std::string expected = std::string(address) +
                               " (+0000): 41 62 01 7F 1F 7A 00 FF - 7F016241 FF007A1F ; Ab.\x7f.z.\xff\r\n" +
                               next + " (+0008): ?? ?? ?? ?? ?? ?? ?? ?? - ???????? ???????? ; ????????\r\n";
  EXPECT_EQ(HexDumpText(last, 16), expected);

  const std::string file = (MakeUserFolder() / "dump.txt").string();
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  HexDumpToFile(out, last, 16);
  std::fclose(out);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected);
  ::munmap(mem, static_cast<std::size_t>(page));
}

TEST(Debugger, NoTracerMeansNoDebugger) {
  // The tests run without a tracer unless someone debugs them.
  std::ifstream status("/proc/self/status");
  std::string line;
  long tracer = 0;
  // "TracerPid:" is ten characters long, so atol starts right after it and skips the blank before
  // the number; zero means no tracer.
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) tracer = std::atol(line.c_str() + 10);
  EXPECT_EQ(ProcessIsTraced(), tracer != 0);
}

}  // namespace
}  // namespace sorv
