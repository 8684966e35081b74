#pragma once
// The pieces of a crash report that must stay async-signal-safe: a fixed output buffer over a file
// descriptor or a memory block, reads that survive bad addresses, the module of an address, symbols from ELF
// symbol tables and stack walks with libunwind. Used by the crash handler and the first-chance reports.
#include <sys/types.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sorv::crash {

// Formatted output into a fixed buffer; flushed with write(2) when it fills, or kept in memory.
class Out {
 public:
  explicit Out(int fd) : fd_(fd), buf_(own_), cap_(sizeof own_) {}
  Out(char* memory, std::size_t capacity) : fd_(-1), buf_(memory), cap_(capacity), memory_(true) {}
  ~Out() { Flush(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  Out& Put(std::string_view text);
  Out& Put(char c) { return Put(std::string_view(&c, 1)); }
  // Upper-case hexadecimal with at least `digits` digits; lower case when `lower`.
  Out& Hex(std::uint64_t value, int digits, bool lower = false);
  Out& Dec(std::int64_t value, int digits = 0);
  // The text right-aligned in `width` characters.
  Out& Right(std::string_view text, int width);
  void Flush();
  std::size_t MemoryLength() const { return len_; }

 private:
  int fd_;
  char own_[4096];
  char* buf_;
  std::size_t cap_;
  std::size_t len_ = 0;
  bool memory_ = false;
};

// Prepares what the async-signal-safe parts need (the probe pipe, the program's path). Called at install.
void PrepareWriter();
// Copies `count` bytes from `address` when they are all readable.
bool SafeRead(std::uintptr_t address, void* to, std::size_t count);

struct ModuleInfo {
  std::uintptr_t Base = 0;  // the load bias: file addresses + Base = run-time addresses
  const char* Path = "";    // full path, "" when unknown
  const char* Name = "<unknown>";
};
// The module that holds `address`; false when none does.
bool ModuleOfAddress(std::uintptr_t address, ModuleInfo& info);
// Symbol of a run-time address from the module file's .symtab (else .dynsym), demangled; false when none.
bool SymbolOfAddress(const ModuleInfo& module, std::uintptr_t address, char* name, std::size_t name_size,
                     std::uintptr_t& displacement);
// At most 32 trace lines from the context; `signal_frame` when it is the context of a signal.
void WriteStackTrace(Out& out, ucontext_t* context, bool signal_frame);
// "\r\nLoaded modules:\r\n" and one line per object.
void WriteModuleList(Out& out);
void WriteHexDump(Out& out, std::uintptr_t start, std::size_t count);

}  // namespace sorv::crash
