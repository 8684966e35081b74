// Builds a small song, saves and loads it, installs the crash handler and commits the real fault named on its
// command line: crash_child <fault> <module file>. The module's extension chooses module or FT2 mode.
// "caught" instead reports a caught exception into the log file named by the third argument and exits 0.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tracker/shell/crash/crash_handler.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace crashchild {

// Kept out of line so the function has its own frame for the trace to name. The assembly forces
// the load, which a compiler could drop or change as a plain null read.
__attribute__((noinline)) void ReadAtZero() {
  int value;
  asm volatile("movl (%1), %0" : "=r"(value) : "r"(static_cast<long>(0)) : "memory");
}

__attribute__((noinline)) void WriteReadOnlyPage() {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  asm volatile("movl $1, (%0)" : : "r"(page) : "memory");
}

__attribute__((noinline)) void ReadPastTruncatedFile(const char* folder) {
  const std::string path = std::string(folder) + "/truncated.bin";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (ftruncate(fd, 8192) != 0) std::exit(2);
  void* map = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
  // The mapping outlives the cut, but no file data stands behind it any more, so the read raises
  // SIGBUS instead of SIGSEGV.
  if (ftruncate(fd, 0) != 0) std::exit(2);
  int value;
  asm volatile("movl (%1), %0" : "=r"(value) : "r"(static_cast<char*>(map) + 4096) : "memory");
}

__attribute__((noinline)) void DivideByZero() {
  // Divides 1 in edx:eax by 0 in ecx. The instruction pointer stays on the divl, whose bytes F7 F1
  // the handler test looks for.
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\txorl %%edx, %%edx\n\tdivl %%ecx"
               :
               :
               : "eax", "ecx", "edx");
}

__attribute__((noinline)) void IllegalInstruction() {
  asm volatile("ud2\n\tnop");
}

// int3 traps after it has run, so the instruction pointer already stands on the nop, the byte 90
// that the test expects.
__attribute__((noinline)) void Breakpoint() {
  asm volatile("int3\n\tnop");
}

__attribute__((noinline)) void Abort() {
  std::abort();
  asm volatile("nop");
}

__attribute__((noinline)) void ThrowUncaught() {
  throw std::runtime_error("nobody catches this");
}

volatile bool stop_recursion = false;

// The volatile flag keeps the end of the recursion open for the compiler, and the addition after
// the call prevents a tail call, so the stack really grows by more than 512 bytes a level.
__attribute__((noinline)) int Recurse(int depth) {
  if (stop_recursion) return 0;
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void CaughtException() {
  try {
    throw std::invalid_argument("caught here");
  } catch (const std::exception&) {
  }
}

}  // namespace crashchild

namespace {

// Leaves a song that can be recognised after a rescue: the title is "rescue me" and the first byte
// of the first 16 rows counts from 49 to 64.
void MakeSong(bool ft2) {
  using namespace sorv;
  CreateAudioLocks();
  FT2Mode = ft2;
  TrackCount = 8;
  InitModuleData();
  FT2Mode = ft2;
  if (ft2) ResetModule(kResetAll);
  BuildSampleHeaderPointers(ft2);
  ModuleTitle = "rescue me";
  SongLength = 2;
  OrderList[1] = 0;
  for (int row = 0; row < 16; ++row) PatternData[0][row * RowBytes + 0] = static_cast<std::uint8_t>(49 + row);
}

}  // namespace

// The exit codes tell failures apart: 2 for arguments, 3 for saving, 4 for loading, and 1 when the
// fault is unknown or did not end the process.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string fault = argv[1];
  const std::string module = argv[2];
  const bool ft2 = module.size() > 3 && module.substr(module.size() - 3) == ".xm";
  MakeSong(ft2);
  if (!(ft2 ? sorv::SaveXMModule(module) : sorv::SaveVQ2Module(module))) return 3;
  if (!sorv::LoadModuleFile(module, false)) return 4;
  // A fourth argument names a file that the notice process writes the notice into.
  std::vector<std::string> notice;
  // The shell takes the word after the script as $0, here the file name, so the text to write has
  // to follow it as $1.
  if (argc > 3 && fault != "caught") notice = {"/bin/sh", "-c", "printf '%s' \"$1\" > \"$0\"", argv[3]};
  sorv::InstallCrashHandler(false, notice);
  const std::string folder = module.substr(0, module.find_last_of('/'));
  if (fault == "caught") {
    // This case needs the third argument as the log's path.
    const int fd = open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0600);
    sorv::SetFirstChanceLog(fd);
    crashchild::CaughtException();
    return 0;
  }
  if (fault == "read0") crashchild::ReadAtZero();
  if (fault == "write_ro") crashchild::WriteReadOnlyPage();
  if (fault == "sigbus") crashchild::ReadPastTruncatedFile(folder.c_str());
  if (fault == "div0") crashchild::DivideByZero();
  if (fault == "ud2") crashchild::IllegalInstruction();
  if (fault == "int3") crashchild::Breakpoint();
  if (fault == "abort") crashchild::Abort();
  if (fault == "throw") crashchild::ThrowUncaught();
  if (fault == "recurse") return crashchild::Recurse(0);
  if (fault == "thread") {
    std::thread other(crashchild::ReadAtZero);
    // While main waits here its frame stays on the main thread's stack, where the test looks for
    // it in the second trace.
    other.join();
  }
  if (fault == "thread_recurse") {
    std::thread other([] {
      // Alternate signal stacks belong to one thread, and an overflowed stack has no room for a
      // handler, so the thread prepares itself before it recurses.
      sorv::PrepareCrashHandlerThread();
      crashchild::Recurse(0);
    });
    other.join();
  }
  if (fault == "quiet") {
    // With this flag set the test expects the report but no rescue copy.
    sorv::QuietFileWork = true;
    crashchild::ReadAtZero();
  }
  return 1;
}
