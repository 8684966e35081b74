#pragma once
// modtool's VST side: the repeatable --vst DIR option (the three VST folders of the settings) and the plug-in
// host installed for the commands that load modules.
#include <cstdint>

namespace sorv::modtool {

// Takes every "--vst DIR" pair out of argv. False when an option lacks its folder or more than three are
// given.
bool TakeVstOptions(int& argc, char** argv);

// Installs the plug-in slots for the module readers and writers, and closes every plug-in when it goes out
// of scope.
class PluginHostScope {
 public:
  PluginHostScope();
  ~PluginHostScope();
  PluginHostScope(const PluginHostScope&) = delete;
  PluginHostScope& operator=(const PluginHostScope&) = delete;
};

// The engine's plug-in hooks for an offline render at `rate` (after InstallRenderEngine, before the module
// loads, so that its plug-ins open at that rate).
void InstallPluginRenderHooks(std::int32_t rate);

}  // namespace sorv::modtool
