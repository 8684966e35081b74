/*
 * Tests the crash handler from outside, by running the crash_child program, letting it commit a
 * real fault and examining what it leaves behind. RunChild starts it with a user folder of its own
 * and returns the wait status; the tests then read crash.txt, the rescue copy and the notice from
 * the test's folder. Trace lines are parsed and checked against addr2line, and rescued songs are
 * compared with the saved module by loading both into this process, which changes its global song.
 * Two further tests call the handler's functions directly.
 */
#include "tracker/shell/crash/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

extern char** environ;

namespace sorv {
namespace {

namespace fs = std::filesystem;

// A file that is missing gives an empty string, so callers can poll for one that is still to be
// written.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns standard output alone; a command whose error output matters has to redirect it. The
// result is empty when no pipe can be opened.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  pclose(pipe);
  return out;
}

// Puts a backslash before regex characters, so "(C0000005)" becomes "\(C0000005\)" and matches
// literally instead of forming a group.
std::string Escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The search moves on by one character, so overlapping hits count: "--" occurs twice in "---".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class CrashChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test runs side by side out of each other's files.
    folder_ = fs::temp_directory_path() / ("sorv-crash-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "user");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The child's wait status.
  int RunChild(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    // The inherited values are left out before new ones are added, because with a name present
    // twice the earlier entry could win.
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (v.rfind("SORVINAXEL_USER_DIR=", 0) != 0 && v.rfind("ASAN_OPTIONS=", 0) != 0 &&
          v.rfind("UBSAN_OPTIONS=", 0) != 0 && v.rfind("TSAN_OPTIONS=", 0) != 0)
        env.push_back(v);
    }
    env.push_back("SORVINAXEL_USER_DIR=" + (folder_ / "user").string());
    // The sanitizers leave the faults to the handler under test.
    env.push_back(
        "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:"
        "detect_leaks=0:use_sigaltstack=0");
    env.push_back(
        "UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");
    // The rescue save allocates inside the handler on purpose, after the report.
    env.push_back("TSAN_OPTIONS=report_signal_unsafe=0");
    std::vector<std::string> all{SORV_CRASH_CHILD};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers refer to the strings in `all` and `env`, so neither vector may change from
    // here until the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The -1 reads as neither signalled nor exited, so the callers' assertions fail on it.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  fs::path UserFile(const std::string& name) const { return folder_ / "user" / name; }

  fs::path folder_;
};

// The image the song would be saved as, after loading `file` into a fresh song.
std::vector<std::uint8_t> SongImageOf(const fs::path& file, bool ft2) {
  // Loads into the global song and builds its image again, so two files compare by their song and
  // not by their raw bytes. An empty result means that loading or building failed.
  if (!AudioLock) CreateAudioLocks();
  FT2Mode = ft2;
  InitModuleData();
  if (!LoadModuleFile(file, false)) return {};
  if (!ft2) return BuildVQ2Module(ModuleFolder);
  ByteWriter out;
  return BuildXMImage(out) ? out.Data() : std::vector<std::uint8_t>{};
}

struct TraceLine {
  std::uint64_t Pc;
  std::string Module, Symbol;
};
// Reads from the heading to the first blank line. A line without a symbol still gives an entry,
// with address 0, so positions and the count match the report.
std::vector<TraceLine> TraceAfter(const std::string& report, const std::string& heading) {
  std::vector<TraceLine> lines;
  const std::size_t at = report.find(heading);
  if (at == std::string::npos) return lines;
  std::istringstream in(report.substr(at + heading.size()));
  std::string line;
  // Module names are right-aligned, hence the run of blanks. "0000555555555139      crash_child
  // main + 0x14" gives the address, "crash_child" and "main".
  const std::regex form("([0-9A-F]{16}) +(\\S+) (.*) \\+ 0x[0-9a-f]+\r?");
  while (std::getline(in, line) && line != "\r") {
    std::smatch m;
    if (std::regex_match(line, m, form))
      lines.push_back({std::stoull(m[1], nullptr, 16), m[2], m[3]});
    else
      lines.push_back({0, "", ""});
  }
  return lines;
}

struct FaultRow {
  const char* Fault;
  const char* Module;  // its extension chooses the mode
  int Signal;
  const char* Exception;  // name and code as the exception line has them
  const char* Extra;      // a further line of the report, or ""
  const char* Bytes;      // how the bytes at RIP begin, or ""
  const char* Function;   // the function the trace must name
  // MainTrace holds for faults on a second thread, where the report adds the main thread's stack.
  bool MainTrace, Rescue;
};

// Function names are compared as prefixes, so an entry may stop at the opening bracket. The
// "quiet" row is the one that expects a report without a rescue copy.
const FaultRow kRows[] = {
    {"read0", "song.vq2", SIGSEGV, "Access violation (C0000005)",
     "Cannot read memory at address 0000000000000000", "", "crashchild::ReadAtZero()", false, true},
    {"write_ro", "song.vq2", SIGSEGV, "Access violation (C0000005)", "Cannot write memory at address ", "",
     "crashchild::WriteReadOnlyPage()", false, true},
    {"sigbus", "song.vq2", SIGBUS, "In page error (C0000006)", "", "", "crashchild::ReadPastTruncatedFile(",
     false, true},
    {"div0", "song.xm", SIGFPE, "Divide by zero (C0000094)", "", "F7 F1", "crashchild::DivideByZero()", false,
     true},
    {"ud2", "song.vq2", SIGILL, "Illegal instruction (C000001D)", "", "0F 0B",
     "crashchild::IllegalInstruction()", false, true},
    {"int3", "song.xm", SIGTRAP, "Breakpoint (80000003)", "", "90", "crashchild::Breakpoint()", false, true},
    {"abort", "song.vq2", SIGABRT, "Run-time exception (E0000001)", "The program was aborted.", "",
     "crashchild::Abort()", false, true},
    {"throw", "song.vq2", SIGABRT, "Run-time exception (E0000001)",
     "Uncaught exception std::runtime_error: nobody catches this", "", "crashchild::ThrowUncaught()", false,
     true},
    {"recurse", "song.vq2", SIGSEGV, "Stack overflow (C00000FD)", "", "", "crashchild::Recurse(int)", false,
     true},
    {"thread", "song.xm", SIGSEGV, "Access violation (C0000005)",
     "Cannot read memory at address 0000000000000000", "", "crashchild::ReadAtZero()", true, true},
    {"thread_recurse", "song.vq2", SIGSEGV, "Stack overflow (C00000FD)", "", "", "crashchild::Recurse(int)",
     true, true},
    {"quiet", "song.vq2", SIGSEGV, "Access violation (C0000005)", "", "", "crashchild::ReadAtZero()", false,
     false},
};

TEST_F(CrashChildTest, EachFaultEndsTheChildWithItsReportAndRescueCopy) {
  for (const FaultRow& row : kRows) {
    SCOPED_TRACE(row.Fault);
    // An old crash.txt would be appended to without the head lines, so the user folder starts
    // empty for the next row.
    fs::remove_all(folder_ / "user");
    fs::create_directories(folder_ / "user");
    const fs::path module = folder_ / row.Module;
    const bool ft2 = module.extension() == ".xm";
    const int status = RunChild({row.Fault, module.string()});
    // The child has to die by the original signal; an ordinary exit would mean that the handler
    // swallowed the fault or that the child failed earlier.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), row.Signal);

    const std::string report = ReadText(UserFile("crash.txt"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.rfind("This file contains details about errors that occured in Sorvinaxel.\r\n", 0), 0u);
    EXPECT_NE(report.find("\r\nSorvinaxel 2.6.1\r\nLinux "), std::string::npos);
    const std::regex exception_line("\r\n" + Escaped(row.Exception) +
                                    " at address ([0-9A-F]{16}) in module \\S+\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(report, m, exception_line)) << report;
    const std::uint64_t fault_address = std::stoull(m[1], nullptr, 16);
    if (*row.Extra) {
      EXPECT_NE(report.find(row.Extra), std::string::npos);
    }
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nRAX: [0-9A-F]{16}  RSI: [0-9A-F]{16}\r\n")));
    EXPECT_TRUE(std::regex_search(report, std::regex("\r\nR11: [0-9A-F]{16}  R15: [0-9A-F]{16}\r\n")));
    std::smatch rip;
    ASSERT_TRUE(std::regex_search(report, rip, std::regex("\r\nRIP: ([0-9A-F]{16})\r\n")));
    // The report names the int3 itself, while the saved instruction pointer is one byte further
    // on, as the instruction is one byte long.
    if (std::string(row.Fault) == "int3") {
      EXPECT_EQ(fault_address + 1, std::stoull(rip[1], nullptr, 16));
    }
    ASSERT_TRUE(std::regex_search(report, m,
                                  std::regex("\r\nBytes at RIP:\r\n((?:[0-9A-F]{2} ){15}[0-9A-F]{2})\r\n")));
    // Checks for a prefix; a row with no expected bytes passes with whatever is there.
    EXPECT_EQ(m[1].str().rfind(row.Bytes, 0), 0u) << m[1];
    EXPECT_NE(report.find("\r\nStack dump:\r\n"), std::string::npos);

    // The trace names the function, and addr2line agrees from the module's base.
    const std::vector<TraceLine> trace = TraceAfter(report, "\r\nStack trace:\r\n");
    ASSERT_FALSE(trace.empty());
    EXPECT_LE(trace.size(), 32u);
    // The faulting function need not be the first line: after an abort, library frames stand above
    // it and are passed over.
    std::size_t k = 0;
    while (k < trace.size() && trace[k].Symbol.rfind(row.Function, 0) != 0) ++k;
    ASSERT_LT(k, trace.size()) << report;
    EXPECT_EQ(trace[k].Module, "crash_child");
    ASSERT_TRUE(std::regex_search(report, m, std::regex("\r\n  ([0-9A-F]{16}) crash_child\r\n")));
    const std::uint64_t base = std::stoull(m[1], nullptr, 16);
    char offset[32];
    // Later lines hold return addresses, so one byte comes off to land in the call: 0x555555555200
    // with base 0x555555554000 becomes 0x11ff. The first line is the faulting instruction itself
    // and stays exact.
    std::snprintf(offset, sizeof offset, "0x%llx",
                  static_cast<unsigned long long>(trace[k].Pc - (k == 0 ? 0 : 1) - base));
    // With -f the first line of the output is the function name, which has to equal the one the
    // report found itself.
    const std::string where = Output("addr2line -f -C -e " + std::string(SORV_CRASH_CHILD) + " " + offset);
    EXPECT_EQ(where.substr(0, where.find('\n')), trace[k].Symbol);

    const std::vector<TraceLine> main_trace = TraceAfter(report, "\r\nMain thread stack trace:\r\n");
    // A fault on the main thread must not produce the second trace.
    EXPECT_EQ(!main_trace.empty(), row.MainTrace);
    if (row.MainTrace) {
      bool names_main = false;
      for (const TraceLine& line : main_trace) names_main |= line.Symbol == "main";
      EXPECT_TRUE(names_main) << report;
    }

    const fs::path rescue = UserFile(ft2 ? "crash.xm" : "crash.vq2");
    EXPECT_EQ(fs::exists(rescue), row.Rescue);
    EXPECT_FALSE(fs::exists(UserFile(ft2 ? "crash.vq2" : "crash.xm")));
    if (row.Rescue && fs::exists(rescue)) {
      // The rescue copy holds the user's song, so nobody but the owner may read or write it.
      EXPECT_EQ(fs::status(rescue).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
      // The rescued song must give the same image as the module the child had loaded; the check
      // for emptiness keeps two failed loads from passing as equal.
      const std::vector<std::uint8_t> before = SongImageOf(module, ft2);
      const std::vector<std::uint8_t> rescued = SongImageOf(rescue, ft2);
      ASSERT_FALSE(before.empty());
      EXPECT_EQ(rescued, before);
      if (ft2) {
        // A separate player has to accept the rescued XM file too and show the title set by the
        // child.
        EXPECT_NE(Output("openmpt123 --info " + rescue.string() + " 2>&1").find("rescue me"),
                  std::string::npos);
      }
    }
  }
  // The comparisons above changed the global song and mode, so both are put back for the tests
  // that follow in this process.
  FT2Mode = false;
  InitModuleData();
}

// Two children share one crash.txt. The introduction, version and module list must appear once,
// while the closing line of 72 dashes appears for both faults, in the order they happened.
TEST_F(CrashChildTest, ASecondFaultAppendsWithoutTheHeadLines) {
  const std::string module = (folder_ / "song.vq2").string();
  ASSERT_TRUE(WIFSIGNALED(RunChild({"read0", module})));
  ASSERT_TRUE(WIFSIGNALED(RunChild({"div0", module})));
  const std::string report = ReadText(UserFile("crash.txt"));
  EXPECT_EQ(Count(report, "This file contains details"), 1);
  EXPECT_EQ(Count(report, "\r\nSorvinaxel 2.6.1\r\n"), 1);
  EXPECT_EQ(Count(report, "\r\nLoaded modules:\r\n"), 1);
  EXPECT_EQ(Count(report, std::string(72, '-') + "\r\n"), 2);
  EXPECT_LT(report.find("Access violation"), report.find("Divide by zero"));
  EXPECT_EQ(fs::status(UserFile("crash.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CrashChildTest, AStuckRescueSaveEndsByTheWatchdog) {
  // Opening a pipe for writing waits for a reader that never comes.
  ASSERT_EQ(mkfifo(UserFile("crash.vq2.tmp").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  const int status = RunChild({"read0", (folder_ / "song.vq2").string()});
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  // The limit is generous; it tells a save that was cut short from one that would wait forever.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The report is there although the save never finished, so it has to be written before the save
  // begins.
  EXPECT_NE(ReadText(UserFile("crash.txt")).find("Access violation"), std::string::npos);
  EXPECT_FALSE(fs::exists(UserFile("crash.vq2")));
}

TEST_F(CrashChildTest, TheNoticeOpensInAFreshProcess) {
  const fs::path notice = folder_ / "notice.txt";
  ASSERT_TRUE(WIFSIGNALED(RunChild({"read0", (folder_ / "song.vq2").string(), notice.string()})));
  // The notice process can still be running after the child has died, so the file is polled for up
  // to 100 times 20 ms, about two seconds.
  for (int i = 0; i < 100 && ReadText(notice).empty(); ++i) usleep(20000);
  EXPECT_EQ(
      ReadText(notice),
      "An unexpected error occured. A crash file has been created and will be loaded the next time you run "
      "Sorvinaxel.");
}

TEST_F(CrashChildTest, DebugSwitchReportsACaughtExceptionWithAStar) {
  const fs::path log = folder_ / "debug.txt";
  const int status = RunChild({"caught", (folder_ / "song.vq2").string(), log.string()});
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 0 shows that the exception, once reported, still reached its handler in the child.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string text = ReadText(log);
  EXPECT_NE(text.find("\r\n* Run-time exception (E0000001) at address "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n* Exception class std::invalid_argument: caught here\r\n"), std::string::npos);
  EXPECT_NE(text.find("crashchild::CaughtException()"), std::string::npos);
  // A caught exception belongs in the debug log and must not leave a crash report for the next
  // start.
  EXPECT_FALSE(fs::exists(UserFile("crash.txt")));
}

// Compares the SIGSEGV action before and after the call, so a handler set without being recorded
// as installed would show as well.
TEST(CrashHandlerTest, NothingIsInstalledWhileTraced) {
  struct sigaction before {
  }, after{};
  sigaction(SIGSEGV, nullptr, &before);
  InstallCrashHandler(true);
  EXPECT_FALSE(CrashHandlerInstalled());
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(before.sa_sigaction, after.sa_sigaction);
  RemoveCrashHandler();
}

// The two SIGSEGV cases differ in the distance to the stack pointer: 0x7ffcfff8 lies 8 bytes below
// 0x7ffd0000 and counts as a stack overflow, while address 0 is far away and is an access
// violation.
TEST(CrashHandlerTest, SignalCodesChooseTheName) {
  struct Case {
    int Signal, Code;
    std::uintptr_t Address, Sp;
    std::string_view Name;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0, 0x7ffd0000, "Access violation"},
      {SIGSEGV, SEGV_MAPERR, 0x7ffcfff8, 0x7ffd0000, "Stack overflow"},
      {SIGBUS, BUS_ADRALN, 0x1001, 0, "Data misalignment"},
      {SIGBUS, BUS_ADRERR, 0x1000, 0, "In page error"},
      {SIGFPE, FPE_INTDIV, 0, 0, "Divide by zero"},
      {SIGFPE, FPE_FLTDIV, 0, 0, "FP Divide by zero"},
      {SIGILL, ILL_PRVOPC, 0, 0, "Privilege instruction"},
      {SIGILL, ILL_ILLOPN, 0, 0, "Illegal instruction"},
      {SIGTRAP, SI_KERNEL, 0, 0, "Breakpoint"},
      {SIGABRT, SI_TKILL, 0, 0, kRunTimeExceptionName},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameOfFaultCode(FaultCodeOfSignal(c.Signal, c.Code, c.Address, c.Sp)), c.Name) << c.Signal;
}

}  // namespace
}  // namespace sorv
