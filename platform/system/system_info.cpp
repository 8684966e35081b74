#include "platform/system/system_info.h"

#include <dlfcn.h>

#include <system_error>

namespace sorv {

std::string SystemErrorText(int error) {
  return std::generic_category().message(error);
}

std::filesystem::path ModuleFileOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  std::error_code ec;
  // The main program is reported by the name it was started with; make it a whole path.
  auto path = std::filesystem::canonical(info.dli_fname, ec);
  if (ec) {
    path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::path(info.dli_fname);
  }
  return path;
}

}  // namespace sorv
