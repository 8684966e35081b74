#include "tracker/song/module_file_host.h"

namespace sorv {

namespace {
ModuleFileHost default_host;
ModuleFileHost* installed_host = nullptr;
}  // namespace

ModuleFileHost& GetModuleFileHost() {
  return installed_host != nullptr ? *installed_host : default_host;
}

void SetModuleFileHost(ModuleFileHost* host) {
  installed_host = host;
}

}  // namespace sorv
