/*
 * Formats the parts of a crash report: text and numbers, stack traces, the list of loaded modules
 * and memory dumps. Output goes through Out, which collects it in a fixed buffer for a descriptor
 * or a memory block. PrepareWriter has to run first, because SafeRead needs its pipe and the main
 * program's file is known by the path it stores. A trace takes an instruction address through
 * ModuleOfAddress to SymbolOfAddress, which reads the module's file from disk. The static scratch
 * buffers allow one symbol search at a time.
 */
#include "tracker/shell/crash/crash_writer.h"

#define UNW_LOCAL_ONLY
#include <elf.h>
#include <fcntl.h>
#include <libunwind.h>
#include <link.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

// libiberty's demangler that hands its output to a callback and allocates nothing (its header clashes with
// glibc's basename in C++).
extern "C" int cplus_demangle_v3_callback(const char* mangled, int options,
                                          void (*callback)(const char*, size_t, void*), void* opaque);
// These repeat libiberty's own flag values, since its header is not included, and have to stay
// equal to them.
constexpr int DMGL_PARAMS = 1 << 0;
constexpr int DMGL_ANSI = 1 << 1;

namespace sorv::crash {
namespace {

int probe_read = -1;
int probe_write = -1;
// Stands in for the main program, which the loader lists with an empty name.
char exe_path[4096];

// Fixed scratch for the symbol search; the report lock keeps one user at a time.
Elf64_Shdr sections[512];
unsigned char symbol_chunk[65536];
char raw_name[1024];

std::string_view BareName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

// A full memory block keeps what it has and drops the rest; a descriptor buffer is flushed and
// filled again. No terminating zero is added.
Out& Out::Put(std::string_view text) {
  for (char c : text) {
    if (len_ == cap_) {
      if (memory_) return *this;
      Flush();
    }
    buf_[len_++] = c;
  }
  return *this;
}

// Digits are collected lowest first and then put out backwards: Hex(0x1A, 4) stores A, 1, 0, 0 and
// prints 001A.
Out& Out::Hex(std::uint64_t value, int digits, bool lower) {
  const char* set = lower ? "0123456789abcdef" : "0123456789ABCDEF";
  char tmp[17];
  int n = 0;
  do {
    tmp[n++] = set[value & 15];
    value >>= 4;
  } while (value != 0 && n < 16);
  while (n < digits && n < 16) tmp[n++] = '0';
  while (n > 0) Put(tmp[--n]);
  return *this;
}

Out& Out::Dec(std::int64_t value, int digits) {
  char tmp[24];
  int n = 0;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the smallest value defined, as its magnitude, 2 to the
  // 63rd, does not fit the signed type.
  std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < digits) tmp[n++] = '0';
  if (negative) Put('-');
  while (n > 0) Put(tmp[--n]);
  return *this;
}

// Text longer than the width is printed whole, without cutting.
Out& Out::Right(std::string_view text, int width) {
  for (int i = static_cast<int>(text.size()); i < width; ++i) Put(' ');
  return Put(text);
}

// A short write is continued, but a failed one drops the rest. The length goes back to zero either
// way, so Put finds room again and a broken descriptor cannot hold up the report.
void Out::Flush() {
  if (memory_) return;
  std::size_t done = 0;
  while (fd_ >= 0 && done < len_) {
    const ssize_t n = write(fd_, buf_ + done, len_ - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  len_ = 0;
}

void PrepareWriter() {
  if (probe_read < 0) {
    int fds[2];
    // Non-blocking ends make a full or empty pipe fail at once instead of hanging the report;
    // close-on-exec keeps them out of programs started later.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
      probe_read = fds[0];
      probe_write = fds[1];
    }
  }
  const ssize_t n = readlink("/proc/self/exe", exe_path, sizeof exe_path - 1);
  // readlink adds no terminating zero, hence the byte kept free above. On failure the path becomes
  // empty, and SymbolOfAddress turns that down.
  exe_path[n > 0 ? n : 0] = 0;
}

// The kernel checks the source of write(2) without faulting: EFAULT marks an unreadable range.
bool SafeRead(std::uintptr_t address, void* to, std::size_t count) {
  if (probe_write < 0 || count > 4096) return false;
  // Raw system calls: a sanitizer's write interceptor would object to the poisoned stack bytes it dumps.
  const long n = syscall(SYS_write, probe_write, address, count);
  if (n < 0) return false;
  std::size_t got = 0;
  // Takes out exactly what went in, even after a short write; bytes left behind would be handed to
  // the next call as its data.
  while (got < static_cast<std::size_t>(n)) {
    const long r =
        syscall(SYS_read, probe_read, static_cast<char*>(to) + got, static_cast<std::size_t>(n) - got);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  // A short count means the range ran into unreadable memory, so the bytes already copied do not
  // count as a result.
  return static_cast<std::size_t>(n) == count;
}

// Leaves `info` untouched when no loaded segment holds the address, so the caller's defaults,
// "<unknown>" and an empty path, remain.
bool ModuleOfAddress(std::uintptr_t address, ModuleInfo& info) {
  struct Search {
    std::uintptr_t Address;
    ModuleInfo* Info;
    bool Found;
  } search{address, &info, false};
  dl_iterate_phdr(
      [](dl_phdr_info* phdr, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < phdr->dlpi_phnum; ++i) {
          const ElfW(Phdr)& p = phdr->dlpi_phdr[i];
          if (p.p_type != PT_LOAD) continue;
          const std::uintptr_t start = phdr->dlpi_addr + p.p_vaddr;
          // The first test keeps the subtraction from wrapping. With start 0x1000 and size 0x200,
          // 0x11FF is inside and 0x1200 is not.
          if (s->Address < start || s->Address - start >= p.p_memsz) continue;
          s->Info->Base = phdr->dlpi_addr;
          s->Info->Path = (phdr->dlpi_name && phdr->dlpi_name[0]) ? phdr->dlpi_name : exe_path;
          // The view is the tail of a zero-terminated path, so its data can serve as a C string.
          s->Info->Name = BareName(s->Info->Path).data();
          s->Found = true;
          return 1;
        }
        return 0;
      },
      &search);
  return search.Found;
}

bool SymbolOfAddress(const ModuleInfo& module, std::uintptr_t address, char* name, std::size_t name_size,
                     std::uintptr_t& displacement) {
  if (!module.Path[0] || name_size == 0) return false;
  const int fd = open(module.Path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Symbol values are file addresses, so the load bias comes off: 0x555555555139 with base
  // 0x555555554000 looks for 0x1139.
  const std::uintptr_t target = address - module.Base;
  bool found = false;
  Elf64_Ehdr head;
  // Anything but a 64-bit ELF file with 1 to 512 section headers gives no symbol; 512 is what
  // `sections` can hold.
  if (pread(fd, &head, sizeof head, 0) == sizeof head && std::memcmp(head.e_ident, ELFMAG, SELFMAG) == 0 &&
      head.e_ident[EI_CLASS] == ELFCLASS64 && head.e_shentsize == sizeof(Elf64_Shdr) && head.e_shnum > 0 &&
      head.e_shnum <= 512 &&
      pread(fd, sections, head.e_shnum * sizeof(Elf64_Shdr), static_cast<off_t>(head.e_shoff)) ==
          static_cast<ssize_t>(head.e_shnum * sizeof(Elf64_Shdr))) {
    for (std::uint32_t kind : {SHT_SYMTAB, SHT_DYNSYM}) {
      const Elf64_Shdr* table = nullptr;
      for (int i = 0; i < head.e_shnum; ++i)
        if (sections[i].sh_type == kind) table = &sections[i];
      if (!table || table->sh_link >= head.e_shnum || table->sh_entsize != sizeof(Elf64_Sym)) continue;
      const Elf64_Shdr& strings = sections[table->sh_link];
      std::uint64_t best_value = 0, best_name = 0;
      bool have = false, contained = false;
      // An entry has 24 bytes, so a chunk holds 2730 whole entries and none is split between two
      // reads.
      const std::uint64_t per_chunk = sizeof symbol_chunk / sizeof(Elf64_Sym);
      const std::uint64_t count = table->sh_size / sizeof(Elf64_Sym);
      for (std::uint64_t first = 0; first < count && !contained; first += per_chunk) {
        const std::uint64_t n = count - first < per_chunk ? count - first : per_chunk;
        const off_t at = static_cast<off_t>(table->sh_offset + first * sizeof(Elf64_Sym));
        if (pread(fd, symbol_chunk, n * sizeof(Elf64_Sym), at) != static_cast<ssize_t>(n * sizeof(Elf64_Sym)))
          break;
        for (std::uint64_t k = 0; k < n; ++k) {
          Elf64_Sym sym;
          std::memcpy(&sym, symbol_chunk + k * sizeof(Elf64_Sym), sizeof sym);
          const int type = ELF64_ST_TYPE(sym.st_info);
          if ((type != STT_FUNC && type != STT_GNU_IFUNC) || sym.st_shndx == SHN_UNDEF ||
              sym.st_value > target)
            continue;
          // A symbol at 0x1000 of size 0x20 contains 0x1000 to 0x101F; one without a size contains
          // its own address alone.
          if (target - sym.st_value < (sym.st_size ? sym.st_size : 1)) {
            best_value = sym.st_value;
            best_name = sym.st_name;
            have = contained = true;
            break;
          }
          // Without a containing symbol the nearest one below serves (hand-written code has no sizes).
          if (!have || sym.st_value > best_value) {
            best_value = sym.st_value;
            best_name = sym.st_name;
            have = true;
          }
        }
      }
      if (!have) continue;
      // The length of the name is unknown, so up to 1023 bytes are read and the zero in the string
      // table ends it.
      const ssize_t got =
          pread(fd, raw_name, sizeof raw_name - 1, static_cast<off_t>(strings.sh_offset + best_name));
      if (got <= 0) continue;
      raw_name[got] = 0;
      struct Sink {
        char* To;
        std::size_t Size;
        std::size_t Len;
      } sink{name, name_size, 0};
      const int ok = cplus_demangle_v3_callback(
          raw_name, DMGL_PARAMS | DMGL_ANSI,
          [](const char* text, size_t len, void* data) {
            auto* s = static_cast<Sink*>(data);
            for (size_t i = 0; i < len && s->Len + 1 < s->Size; ++i) s->To[s->Len++] = text[i];
          },
          &sink);
      // The demangler refuses names that are not mangled, such as main; these are copied as they
      // are, cut to the caller's buffer.
      if (ok) {
        name[sink.Len] = 0;
      } else {
        std::size_t i = 0;
        for (; raw_name[i] && i + 1 < name_size; ++i) name[i] = raw_name[i];
        name[i] = 0;
      }
      displacement = target - best_value;
      found = true;
      break;
    }
  }
  close(fd);
  return found;
}

void WriteStackTrace(Out& out, ucontext_t* context, bool signal_frame) {
  static char symbol[1024];
  unw_cursor_t cursor;
  unw_context_t* uc = reinterpret_cast<unw_context_t*>(context);
  const int init =
      signal_frame ? unw_init_local2(&cursor, uc, UNW_INIT_SIGNAL_FRAME) : unw_init_local(&cursor, uc);
  if (init != 0) return;
  std::string_view last_module;
  for (int line = 0; line < 32; ++line) {
    unw_word_t ip = 0;
    unw_get_reg(&cursor, UNW_REG_IP, &ip);
    // A zero address belongs to no module, so the line repeats the name from the frame before, or
    // blanks when there was none.
    if (ip == 0) {
      out.Hex(0, 16).Put(' ').Right(last_module, 16).Put(" <error 0>\r\n");
    } else {
      // A return address points behind its call: look up the call itself.
      const std::uintptr_t lookup = (line == 0 && signal_frame) ? ip : ip - 1;
      ModuleInfo module;
      ModuleOfAddress(lookup, module);
      last_module = module.Name;
      std::uintptr_t displacement = 0;
      out.Hex(ip, 16).Put(' ').Right(module.Name, 16);
      // Adds back the byte taken off for the lookup: a return address 0x20 into a function is
      // searched at 0x1F and printed as 0x20.
      if (SymbolOfAddress(module, lookup, symbol, sizeof symbol, displacement))
        out.Put(' ').Put(symbol).Put(" + 0x").Hex(displacement + (ip - lookup), 1, true).Put("\r\n");
      else
        out.Put(" <no symbolic information>\r\n");
    }
    if (unw_step(&cursor) <= 0) break;
  }
}

// The number printed is the load bias; a trace address minus it is the address inside the module's
// file.
void WriteModuleList(Out& out) {
  out.Put("\r\nLoaded modules:\r\n");
  dl_iterate_phdr(
      [](dl_phdr_info* phdr, size_t, void* data) -> int {
        const char* path = (phdr->dlpi_name && phdr->dlpi_name[0]) ? phdr->dlpi_name : exe_path;
        static_cast<Out*>(data)->Put("  ").Hex(phdr->dlpi_addr, 16).Put(' ').Put(BareName(path)).Put("\r\n");
        return 0;
      },
      &out);
}

// Works in groups of eight, so a count of 12 gives two full lines, at offsets 0000 and 0008.
void WriteHexDump(Out& out, std::uintptr_t start, std::size_t count) {
  for (std::size_t offset = 0; offset < count; offset += 8) {
    const std::uintptr_t at = start + offset;
    out.Hex(at, 16).Put(" (+").Hex(offset, 4).Put("): ");
    unsigned char b[8];
    // An unreadable group prints question marks and the dump goes on, since later addresses may be
    // readable again.
    if (!SafeRead(at, b, 8)) {
      out.Put("?? ?? ?? ?? ?? ?? ?? ?? - ???????? ???????? ; ????????\r\n");
      continue;
    }
    for (int i = 0; i < 8; ++i) out.Hex(b[i], 2).Put(' ');
    std::uint32_t w0, w1;
    // The words are in machine order: on x86-64 the bytes 78 56 34 12 print as 12345678.
    std::memcpy(&w0, b, 4);
    std::memcpy(&w1, b + 4, 4);
    out.Put("- ").Hex(w0, 8).Put(' ').Hex(w1, 8).Put(" ; ");
    for (int i = 0; i < 8; ++i) out.Put(b[i] < 32 ? '.' : static_cast<char>(b[i]));
    out.Put("\r\n");
  }
}

}  // namespace sorv::crash
