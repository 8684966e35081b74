/*
 * Keeps a borrowed pointer to the installed library and falls back to one that answers nullptr.
 */
#include "tracker/shell/file_commands/module_library.h"

namespace sorv {

namespace {
ModuleLibrary no_rows;
ModuleLibrary* installed = nullptr;
}  // namespace

ModuleLibrary& ModuleDatabase() {
  return installed != nullptr ? *installed : no_rows;
}

void SetModuleDatabase(ModuleLibrary* library) {
  installed = library;
}

}  // namespace sorv
