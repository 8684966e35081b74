// First-chance reports of "-debug": the program's own __cxa_throw stands in front of the run time's (symbol
// interposition, no code is patched), reports the exception into the debug log and throws it on.
#include <dlfcn.h>
#include <ucontext.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

#include <cxxabi.h>

#include "tracker/shell/crash/crash_handler.h"
#include "tracker/shell/crash/crash_writer.h"

namespace sorv {
namespace {

// Negative means no reports. It is atomic because any thread may throw while the log is being set.
std::atomic<int> first_chance_fd{-1};
std::mutex report_mutex;
// A throw during a report on the same thread, say from what(), would lock report_mutex a second
// time; this flag lets it pass unreported.
thread_local bool reporting = false;

void ReportFirstChance(void* object, std::type_info* type, std::uintptr_t address) {
  const int fd = first_chance_fd.load();
  if (fd < 0 || reporting) return;
  reporting = true;
  {
    std::lock_guard lock(report_mutex);
    // Declared after the lock, so its destructor flushes the text before another thread can start
    // its report.
    crash::Out out(fd);
    crash::ModuleInfo module;
    crash::ModuleOfAddress(address, module);
    out.Put("\r\n* ").Put(kRunTimeExceptionName).Put(" (").Hex(kRunTimeExceptionCode, 8).Put(") at address ");
    out.Hex(address, 16).Put(" in module ").Put(module.Name).Put("\r\n");
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    out.Put("* Exception class ").Put(status == 0 && name ? name : type->name());
    std::free(name);
    void* adjusted = object;
    // Asks the run time whether a handler for std::exception would catch this type, and moves
    // `adjusted` to that base object, which may lie elsewhere in the thrown one.
    if (typeid(std::exception).__do_catch(type, &adjusted, 1))
      out.Put(": ").Put(static_cast<const std::exception*>(adjusted)->what());
    out.Put("\r\n\r\nStack trace:\r\n");
    ucontext_t context;
    getcontext(&context);
    crash::WriteStackTrace(out, &context, false);
    out.Put("------------------------------------------------------------------------\r\n");
  }
  reporting = false;
}

}  // namespace

// The writer is prepared before the descriptor is published, so a throw that sees it finds the
// pipe ready.
void SetFirstChanceLog(int fd) {
  crash::PrepareWriter();
  first_chance_fd.store(fd);
}

}  // namespace sorv

namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*)) {
  using Throw = void (*)(void*, std::type_info*, void (*)(void*));
  // RTLD_NEXT finds the definition behind this one; a plain lookup could return this function and
  // recurse.
  static Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  sorv::ReportFirstChance(object, type, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  next(object, type, destructor);
  std::abort();
}
}  // namespace __cxxabiv1
