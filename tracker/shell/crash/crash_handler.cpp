/*
 * Catches fault signals and std::terminate, appends a report to a file, saves the song, starts a
 * notice and lets the same signal end the process. InstallCrashHandler does the work that
 * allocates or takes locks beforehand and leaves the results in file-level buffers. OnFaultSignal
 * and OnTerminate each fill a Fault and meet in HandleFault, which runs WriteReport,
 * WriteRescueCopy and ShowNotice in that order, the risky steps after the report, and ends in
 * DieBy. When another thread faults, the main thread is asked by signal for its own trace, passed
 * over through main_trace and main_trace_state.
 */
#include "tracker/shell/crash/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

#include "platform/system/folders.h"
#include "tracker/shell/crash/crash_writer.h"
#include "tracker/song/byte_stream.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/song_model.h"

extern char** environ;

namespace sorv {
namespace {

constexpr std::array kNames{
    ExceptionName{0xC0000005, "Access violation"},
    ExceptionName{0xC000008C, "Array out of bounds"},
    ExceptionName{0x80000003, "Breakpoint"},
    ExceptionName{0x80000002, "Data misalignment"},
    ExceptionName{0xC000008D, "FP Denormal operand"},
    ExceptionName{0xC000008E, "FP Divide by zero"},
    ExceptionName{0xC000008F, "FP Inexact result"},
    ExceptionName{0xC0000090, "FP Invalid operation"},
    ExceptionName{0xC0000091, "FP Overflow"},
    ExceptionName{0xC0000092, "FP Stack check"},
    ExceptionName{0xC0000093, "FP Underflow"},
    ExceptionName{0xC000001D, "Illegal instruction"},
    ExceptionName{0xC0000006, "In page error"},
    ExceptionName{0xC0000094, "Divide by zero"},
    ExceptionName{0xC0000095, "Overflow"},
    ExceptionName{0xC0000026, "Invalid disposition"},
    ExceptionName{0xC0000025, "Noncontinuable exception"},
    ExceptionName{0xC0000096, "Privilege instruction"},
    ExceptionName{0xC00000FD, "Stack overflow"},
};
constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr std::uint32_t kStackOverflow = 0xC00000FD;
constexpr int kMaxReports = 10;
constexpr unsigned kRescueSeconds = 5;
constexpr std::array kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

bool installed = false;
pid_t main_tid = 0;
int trace_signal = 0;
std::array<struct sigaction, kFaultSignals.size()> previous_actions;
struct sigaction previous_trace_action;
std::terminate_handler previous_terminate = nullptr;
void* alternate_stack = nullptr;
constexpr std::size_t kAlternateStackBytes = 1 << 20;
long utc_offset = 0;

// The paths lie ready as C strings in fixed storage, because building a std::filesystem::path
// allocates and the fault may have struck inside malloc.
char report_path[4096];
char rescue_vq2[4096];
char rescue_xm[4096];
std::vector<std::string> notice_args;

std::atomic<int> report_count{0};
std::atomic<pid_t> report_owner{0};
int fault_signal = 0;

// The main thread's trace, written by its own handler for the faulting thread.
char main_trace[16384];
std::size_t main_trace_length = 0;
std::atomic<int> main_trace_state{0};  // 0 idle, 1 asked, 2 written

// The uncaught exception of std::terminate, copied before the report.
char terminate_text[1024];

pid_t CurrentThread() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

void Copy(char* to, std::size_t size, const std::string& text) {
  const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(to, text.data(), n);
  to[n] = 0;
}

void Sleep(long nanoseconds) {
  timespec t{0, nanoseconds};
  nanosleep(&t, nullptr);
}

// Reports of two threads come one after the other; a thread that faults inside its own report goes on.
bool LockReports() {
  const pid_t self = CurrentThread();
  if (report_owner.load() == self) return false;
  pid_t none = 0;
  // A failed exchange writes the present owner into none; without the reset to 0 the next try
  // would match that owner and take the lock from it. report_owner is not cleared after a report,
  // so a second faulting thread stays in this loop until the first has ended the process.
  while (!report_owner.compare_exchange_weak(none, self)) {
    none = 0;
    Sleep(1000000);
  }
  return true;
}

// Never returns. The default action goes in first, or the raised signal would enter OnFaultSignal
// again. Inside the handler the signal is blocked, so raise only leaves it pending and the
// unblocking delivers it. _exit is the fallback, with 139 for SIGSEGV (128 + 11).
void DieBy(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

// Local time without the time-zone machinery, which takes locks: the offset was read at install.
void WriteDateLine(crash::Out& out) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t t = now.tv_sec + utc_offset;
  std::int64_t days = t / 86400, secs = t % 86400;
  // Division truncates toward zero, so a time before 1970 leaves a negative rest: t = -1 gives
  // days 0 and secs -1, turned into day -1 and 86399.
  if (secs < 0) secs += 86400, --days;
  // Civil date from the day count (proleptic Gregorian).
  days += 719468;
  // Years are counted from 1 March, which puts the leap day last. Day 0 has become 719468: era 4,
  // doe 135080, yoe 369, doy 306, mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2);
  out.Put("------------------------- ").Dec(year, 4).Put('-').Dec(month, 2).Put('-').Dec(day, 2).Put(' ');
  out.Dec(secs / 3600, 2).Put(':').Dec(secs / 60 % 60, 2).Put(':').Dec(secs % 60, 2);
  out.Put(" --------------------------\r\n");
}

void OnTraceSignal(int, siginfo_t*, void* context) {
  // A trace signal that comes unasked, or after WriteReport gave up waiting and set the state to
  // 0, must not touch the buffer.
  if (main_trace_state.load() != 1) return;
  crash::Out out(main_trace, sizeof main_trace);
  crash::WriteStackTrace(out, static_cast<ucontext_t*>(context), true);
  main_trace_length = out.MemoryLength();
  main_trace_state.store(2);
}

struct Fault {
  std::uint32_t Code;
  std::uintptr_t Address;      // of the instruction
  std::uintptr_t DataAddress;  // the access line's, for access violations
  int AccessKind;              // 0 read, 1 write, 8 execute
  const char* Detail;          // the run-time text, or nullptr
};

void WriteReport(const Fault& fault, ucontext_t* context, bool signal_frame) {
  bool is_new = false;
  // An existing file is tried first, so that reports add up. O_EXCL lets the second open succeed
  // only when it made the file itself, and is_new then decides on the heading and the module list.
  int fd = open(report_path, O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    fd = open(report_path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    is_new = fd >= 0;
  }
  crash::Out out(fd);
  if (is_new) {
    out.Put("This file contains details about errors that occured in Sorvinaxel.\r\n");
    WriteDateLine(out);
    out.Put("Sorvinaxel 2.6.1\r\n");
    struct utsname name {};
    if (uname(&name) == 0)
      out.Put(name.sysname).Put(' ').Put(name.release).Put(' ').Put(name.version).Put(' ').Put(name.machine);
    out.Put("\r\n");
  }
  crash::ModuleInfo module;
  crash::ModuleOfAddress(fault.Address, module);
  out.Put("\r\n").Put(NameOfFaultCode(fault.Code)).Put(" (").Hex(fault.Code, 8).Put(") at address ");
  out.Hex(fault.Address, 16).Put(" in module ").Put(module.Name).Put("\r\n");
  if (fault.Code == kAccessViolation || fault.Code == kStackOverflow) {
    const char* kind = fault.AccessKind == 1 ? "write" : fault.AccessKind == 8 ? "execute" : "read";
    out.Put("Cannot ").Put(kind).Put(" memory at address ").Hex(fault.DataAddress, 16).Put("\r\n");
  }
  if (fault.Detail) out.Put(fault.Detail).Put("\r\n");
  const greg_t* r = context->uc_mcontext.gregs;
  const auto reg = [&](const char* a, int ra, const char* b, int rb) {
    out.Put(a).Hex(static_cast<std::uint64_t>(r[ra]), 16).Put("  ").Put(b);
    out.Hex(static_cast<std::uint64_t>(r[rb]), 16).Put("\r\n");
  };
  out.Put("\r\n");
  reg("RAX: ", REG_RAX, "RSI: ", REG_RSI);
  reg("RBX: ", REG_RBX, "RDI: ", REG_RDI);
  reg("RCX: ", REG_RCX, "RSP: ", REG_RSP);
  reg("RDX: ", REG_RDX, "RBP: ", REG_RBP);
  reg("R8:  ", REG_R8, "R12: ", REG_R12);
  reg("R9:  ", REG_R9, "R13: ", REG_R13);
  reg("R10: ", REG_R10, "R14: ", REG_R14);
  reg("R11: ", REG_R11, "R15: ", REG_R15);
  const std::uintptr_t rip = static_cast<std::uintptr_t>(r[REG_RIP]);
  out.Put("RIP: ").Hex(rip, 16).Put("\r\n");
  unsigned char code[16];
  // RIP itself can be the bad address, as after a call through a null pointer, so the bytes are
  // shown only when they can be read. For an int3 they begin one byte after fault.Address.
  if (crash::SafeRead(rip, code, sizeof code)) {
    out.Put("\r\nBytes at RIP:\r\n");
    for (int i = 0; i < 16; ++i) out.Hex(code[i], 2).Put(i == 15 ? "\r\n" : " ");
  }
  out.Put("\r\nStack trace:\r\n");
  crash::WriteStackTrace(out, context, signal_frame);
  // The state must be 1 before the signal goes out, or OnTraceSignal would ignore the request. The
  // wait ends after 2000 sleeps of a millisecond, about two seconds, so a main thread that has the
  // signal blocked cannot hang the report; its trace is then left out.
  if (CurrentThread() != main_tid && trace_signal != 0) {
    main_trace_state.store(1);
    if (syscall(SYS_tgkill, getpid(), main_tid, trace_signal) == 0) {
      for (int i = 0; i < 2000 && main_trace_state.load() != 2; ++i) Sleep(1000000);
      if (main_trace_state.load() == 2)
        out.Put("\r\nMain thread stack trace:\r\n").Put(std::string_view(main_trace, main_trace_length));
    }
    main_trace_state.store(0);
  }
  out.Put("\r\nStack dump:\r\n");
  crash::WriteHexDump(out, static_cast<std::uintptr_t>(r[REG_RSP]), 256);
  if (is_new) crash::WriteModuleList(out);
  out.Put(std::string_view("------------------------------------------------------------------------\r\n"));
  out.Flush();
  if (fd >= 0) close(fd);
}

// The watchdog of the rescue save: the fault's own signal, with its default action back and unblocked, sent
// by a timer, so that a save stuck on a lock the faulting code held still ends the process by that signal.
// No handler runs for it, so nothing (a sanitizer's deferred delivery included) can hold it up; a fault
// inside the save ends the process the same way.
bool StartWatchdog(int signal, timer_t& timer) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signal;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return false;
  itimerspec when{};
  when.it_value.tv_sec = kRescueSeconds;
  timer_settime(timer, 0, &when, nullptr);
  return true;
}

// The song into a temporary file renamed over the rescue copy; leaves the old copy when anything fails.
void WriteRescueCopy() {
  if (QuietFileWork) return;
  timer_t watchdog{};
  // Without a timer there is no save: a stuck one could not be ended.
  if (!StartWatchdog(fault_signal, watchdog)) return;
  QuietFileWork = true;
  std::vector<std::uint8_t> image;
  const char* target = FT2Mode ? rescue_xm : rescue_vq2;
  if (FT2Mode) {
    ByteWriter out;
    if (BuildXMImage(out)) image = out.Data();
  } else {
    image = BuildVQ2Module(ModuleFolder);
  }
  // An empty image, as after BuildXMImage answered false, must not get further: the rename would
  // replace a usable older copy with an empty file.
  if (!image.empty()) {
    std::string temporary = std::string(target) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < image.size();) {
      // write may take only part of the rest, so the loop goes on from done. A result of 0 counts
      // as failure, which rules out an endless loop.
      const ssize_t n = write(fd, image.data() + done, image.size() - done);
      ok = n > 0;
      if (ok) done += static_cast<std::size_t>(n);
    }
    // ok stands last so that a failed write does not skip fsync and close. The data has to reach
    // the disk before the rename, or a power loss could leave the final name on an incomplete
    // file.
    if (fd >= 0) ok = fsync(fd) == 0 && close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), target) != 0) unlink(temporary.c_str());
  }
  QuietFileWork = false;
  timer_delete(watchdog);
}

// After the report and the rescue copy, so allocating is allowed again; the text is taken now, in the
// language the program was set to meanwhile.
void ShowNotice() {
  const std::string text(Text(TextKey::CrashNoticeText));
  const std::string line = text + "\n";
  if (write(STDERR_FILENO, line.data(), line.size()) < 0) return;
  if (notice_args.empty()) return;
  std::vector<std::string> args = notice_args;
  args.push_back(text);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete before this loop: a later
  // push_back could move them.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  // argv[0] is taken as a path, without a search in PATH. The child is not waited for, as it has
  // to outlive this process, which DieBy ends next.
  posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ);
}

void HandleFault(int signal, const Fault& fault, ucontext_t* context, bool signal_frame) {
  // LockReports answers false only to a thread already inside a report, for instance when the save
  // ends in std::terminate; the process then dies at once, without a second report.
  if (!LockReports()) DieBy(signal);
  fault_signal = signal;
  // When the fault struck during quiet file work, only the report is written, with neither rescue
  // copy nor notice. The flag is read up front because WriteRescueCopy changes it.
  const bool quiet = QuietFileWork;
  if (report_count.fetch_add(1) + 1 < kMaxReports) {
    WriteReport(fault, context, signal_frame);
    if (!quiet) {
      WriteRescueCopy();
      ShowNotice();
    }
  }
  DieBy(signal);
}

void OnFaultSignal(int signal, siginfo_t* info, void* raw) {
  auto* context = static_cast<ucontext_t*>(raw);
  const greg_t* r = context->uc_mcontext.gregs;
  Fault fault{};
  const auto data = reinterpret_cast<std::uintptr_t>(info->si_addr);
  fault.Code = FaultCodeOfSignal(signal, info->si_code, data, static_cast<std::uintptr_t>(r[REG_RSP]));
  fault.Address = static_cast<std::uintptr_t>(r[REG_RIP]);
  fault.DataAddress = data;
  const greg_t error = r[REG_ERR];
  // The x86 page-fault error code has bit 4 for an instruction fetch and bit 1 for a write: 6
  // gives 1 (write), 4 gives 0 (read), 20 gives 8 (execute).
  fault.AccessKind = (error & 16) ? 8 : (error & 2) ? 1 : 0;
  // int3 leaves RIP behind the breakpoint; the fault is at the breakpoint itself.
  if (signal == SIGTRAP && info->si_code == SI_KERNEL) fault.Address -= 1;
  if (signal == SIGABRT) fault.Detail = "The program was aborted.";
  HandleFault(signal, fault, context, true);
}

void OnTerminate() {
  std::string text = "Uncaught exception";
  if (std::type_info* type = abi::__cxa_current_exception_type()) {
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    text += " ";
    text += status == 0 && name ? name : type->name();
    std::free(name);
    try {
      // Rethrowing gives access to the object behind the type: a std::exception adds its what(),
      // as in "Uncaught exception std::runtime_error: disk full", while other types show only
      // their name.
      throw;
    } catch (const std::exception& e) {
      text += ": ";
      text += e.what();
    } catch (...) {
    }
  } else {
    text = "std::terminate was called without an exception.";
  }
  Copy(terminate_text, sizeof terminate_text, text);
  static ucontext_t context;
  // No signal delivered a context here, so the registers in the report are those of this call.
  // HandleFault ends the process, as a terminate handler must not return.
  getcontext(&context);
  Fault fault{};
  fault.Code = kRunTimeExceptionCode;
  fault.Address = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
  fault.Detail = terminate_text;
  HandleFault(SIGABRT, fault, &context, false);
}

}  // namespace

std::span<const ExceptionName> ExceptionNames() {
  return kNames;
}

std::string_view NameOfFaultCode(std::uint32_t code) {
  for (const ExceptionName& e : kNames)
    if (e.Code == code) return e.Name;
  return kRunTimeExceptionName;
}

std::uint32_t FaultCodeOfSignal(int signal, int si_code, std::uintptr_t address,
                                std::uintptr_t stack_pointer) {
  switch (signal) {
    // With stack_pointer 0x7FFF00010000, address 0x7FFF0000FFF8 lies 8 bytes away and gives the
    // stack overflow, while address 0 lies far off and gives the access violation. A distance of
    // exactly 65536 is already an access violation.
    case SIGSEGV:
      // A fault this close to the stack pointer is the guard page of a stack that ran out (the frame being
      // built may reach a little above the new stack pointer).
      if ((address > stack_pointer ? address - stack_pointer : stack_pointer - address) < 65536)
        return kStackOverflow;
      return kAccessViolation;
    case SIGBUS:
      return si_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGFPE:
      switch (si_code) {
        case FPE_INTDIV:
          return 0xC0000094;
        case FPE_INTOVF:
          return 0xC0000095;
        case FPE_FLTDIV:
          return 0xC000008E;
        case FPE_FLTOVF:
          return 0xC0000091;
        case FPE_FLTUND:
          return 0xC0000093;
        case FPE_FLTRES:
          return 0xC000008F;
        case FPE_FLTINV:
          return 0xC0000090;
        case FPE_FLTSUB:
          return 0xC000008C;
        default:
          return 0xC0000090;
      }
    case SIGILL:
      return (si_code == ILL_PRVOPC || si_code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGTRAP:
      return 0x80000003;
    default:
      return kRunTimeExceptionCode;
  }
}

std::filesystem::path CrashReportFile() {
  return UserFolder() / "crash.txt";
}
std::filesystem::path CrashRescueFile(bool ft2) {
  return UserFolder() / (ft2 ? "crash.xm" : "crash.vq2");
}

bool CrashFilesExist() {
  std::error_code ec;
  return std::filesystem::exists(CrashReportFile(), ec) ||
         std::filesystem::exists(CrashRescueFile(false), ec) ||
         std::filesystem::exists(CrashRescueFile(true), ec);
}

void InstallCrashHandler(bool debugger_attached, std::span<const std::string> notice_command) {
  if (installed) return;
  main_tid = CurrentThread();
  if (debugger_attached) return;
  MakeUserFolder();
  Copy(report_path, sizeof report_path, CrashReportFile().string());
  Copy(rescue_vq2, sizeof rescue_vq2, CrashRescueFile(false).string());
  Copy(rescue_xm, sizeof rescue_xm, CrashRescueFile(true).string());
  notice_args.assign(notice_command.begin(), notice_command.end());
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  utc_offset = local.tm_gmtoff;
  crash::PrepareWriter();
  report_count.store(0);

  // After a stack overflow the normal stack has no room left for a handler; SA_ONSTACK below moves
  // the handler onto this block.
  alternate_stack = malloc(kAlternateStackBytes);
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = kAlternateStackBytes;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFaultSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // While one fault is handled the others are blocked too. A further hardware fault in the handler
  // then makes the kernel end the process instead of nesting handlers.
  for (int s : kFaultSignals) sigaddset(&action.sa_mask, s);
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i)
    sigaction(kFaultSignals[i], &action, &previous_actions[i]);
  trace_signal = SIGRTMIN + 4;
  struct sigaction trace {};
  trace.sa_sigaction = OnTraceSignal;
  trace.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&trace.sa_mask);
  sigaction(trace_signal, &trace, &previous_trace_action);
  previous_terminate = std::set_terminate(OnTerminate);
  installed = true;
}

namespace {

// A thread's own alternate stack, given back when the thread ends (a thread inside a report never ends: the
// process does).
struct ThreadStack {
  void* block = nullptr;
  // The stack is switched off before it is freed, or a late signal on this thread would run on
  // released memory.
  ~ThreadStack() {
    if (!block) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    free(block);
  }
};

}  // namespace

void PrepareCrashHandlerThread() {
  static thread_local ThreadStack own;
  // Before InstallCrashHandler this does nothing, so a thread that called too early has to call
  // again. A second call on a prepared thread keeps the first stack.
  if (!installed || own.block || CurrentThread() == main_tid) return;
  own.block = malloc(kAlternateStackBytes);
  if (!own.block) return;
  stack_t stack{};
  stack.ss_sp = own.block;
  stack.ss_size = kAlternateStackBytes;
  sigaltstack(&stack, nullptr);
}

// Has to run on the thread that installed, since sigaltstack works on the calling thread only:
// elsewhere the freed block would stay the installing thread's signal stack. The handlers go back
// first, so that none of them starts on the block once it is freed.
void RemoveCrashHandler() {
  if (!installed) return;
  for (std::size_t i = 0; i < kFaultSignals.size(); ++i)
    sigaction(kFaultSignals[i], &previous_actions[i], nullptr);
  sigaction(trace_signal, &previous_trace_action, nullptr);
  std::set_terminate(previous_terminate);
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  free(alternate_stack);
  alternate_stack = nullptr;
  installed = false;
}

bool CrashHandlerInstalled() {
  return installed;
}

void HexDumpToFile(int fd, std::uintptr_t start, std::size_t count) {
  crash::Out out(fd);
  crash::WriteHexDump(out, start, count);
}

}  // namespace sorv
