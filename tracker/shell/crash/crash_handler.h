#pragma once
// The crash handler: a fault that nothing caught (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT or
// std::terminate) appends a report to crash.txt in the per-user folder, writes a rescue copy of the song
// (crash.vq2, or crash.xm in FT2 mode) and tells the user; then the process ends by the same signal.
//
// Until the report is written the handler does only async-signal-safe work: fixed buffers prepared at
// install, write(2), libunwind's local unwinder, symbols read from each object's ELF symbol table with
// pread(2). Only then does it save the song, under a watchdog alarm, since the saver allocates and may wait
// on a lock that the faulting code held.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace sorv {

struct ExceptionName {
  std::uint32_t Code;
  std::string_view Name;
};
// The fault codes and their names, searched in this order.
std::span<const ExceptionName> ExceptionNames();
// The name of the faults that the table does not hold: aborts and uncaught C++ exceptions.
inline constexpr std::string_view kRunTimeExceptionName = "Run-time exception";
inline constexpr std::uint32_t kRunTimeExceptionCode = 0xE0000001;

// The code of a signal, from its number, si_code, the fault address, the stack pointer and the page-fault
// error code.
std::uint32_t FaultCodeOfSignal(int signal, int si_code, std::uintptr_t address,
                                std::uintptr_t stack_pointer);
std::string_view NameOfFaultCode(std::uint32_t code);

// The files the handler leaves behind, in the per-user folder.
std::filesystem::path CrashReportFile();
std::filesystem::path CrashRescueFile(bool ft2);

// Called once by the program on its user-interface thread, which becomes the main thread of the reports.
// With a tracer attached nothing is installed, so that the debugger sees the faults. `notice_command`, when
// not empty, is started (argument vector, no shell) after the rescue copy with CrashNoticeText as its last
// argument, so that the notice window opens in a fresh process; stderr gets the notice in any case.
void InstallCrashHandler(bool debugger_attached, std::span<const std::string> notice_command = {});
// Gives the calling thread an alternate signal stack of its own, so that a stack overflow on it is reported
// too (the installing thread has one already). Threads that the program starts call it first.
void PrepareCrashHandlerThread();
// Puts the previous handlers back; called once after the message loop.
void RemoveCrashHandler();
bool CrashHandlerInstalled();

// "-debug": every C++ exception thrown from now on is reported into the log file descriptor with "* " before
// any handler sees it, whether it is then caught or not. -1 stops the reports.
void SetFirstChanceLog(int fd);

// The memory dump of the reports: 8 bytes a line from `start`, unreadable lines shown as "??".
// Async-signal-safe.
void HexDumpToFile(int fd, std::uintptr_t start, std::size_t count);

// True when crash.txt or a rescue copy is waiting for the crash report dialog.
bool CrashFilesExist();

}  // namespace sorv
