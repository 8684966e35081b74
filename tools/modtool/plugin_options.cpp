/*
 * Takes plug-in folders from the command line, holds the plug-in slots open for a scope, and gives
 * the engine plug-in neighbours for a render. The folders go into a global list, so they must be
 * parsed first. Slot messages go to standard error.
 */
#include "tools/modtool/plugin_options.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "tracker/engine/engine_globals.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_hooks.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/track_equaliser.h"
#include "tracker/engine/transport.h"
#include "tracker/engine/voices.h"

namespace sorv::modtool {

namespace {

class ConsoleSlotServices : public PluginSlotServices {
 public:
  void RecordMissingPlugin(std::uint32_t unique_id, const std::string& file_name) override {
    std::fprintf(stderr, "missing plug-in %s (id %u)\n", file_name.c_str(), unique_id);
  }
  void ShowError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

ConsoleSlotServices console_services;

}  // namespace

// Kept arguments slide down over removed pairs: modtool --vst D info (argc 4) becomes modtool info
// (argc 2). On false, argc is unchanged but some folders may already be set.
bool TakeVstOptions(int& argc, char** argv) {
  int kept = 1;
  std::size_t folders = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--vst") {
      argv[kept++] = argv[i];
      continue;
    }
    if (i + 1 >= argc || folders >= VSTPluginFolders.size()) return false;
    VSTPluginFolders[folders++] = argv[++i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return true;
}

PluginHostScope::PluginHostScope() {
  InstallPluginSlotServices(&console_services);
  InitPluginSlots();
  InstallPluginHooks();
}

PluginHostScope::~PluginHostScope() {
  // Closed while the console services are still installed, so a message raised here can still be
  // shown.
  DonePluginSlots();
  InstallPluginSlotServices(nullptr);
}

void InstallPluginRenderHooks(std::int32_t rate) {
  // Static, because the engine goes on using these objects after the function returns.
  static PluginPlayerNeighbours player;
  static PluginVoiceNeighbours voices;
  static PluginEqualiserNeighbours equaliser;
  static PluginEngineServices engine;
  InstallPlayerNeighbours(&player);
  InstallVoiceNeighbours(&voices);
  InstallEqualiserNeighbours(&equaliser);
  InstallTransport(&engine);
  InstallPluginHooks();
  MixRate = rate;
}

}  // namespace sorv::modtool
