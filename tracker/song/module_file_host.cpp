#include "tracker/song/module_file_host.h"

namespace sorv {

namespace {
ModuleFileHost default_host;
ModuleFileHost* installed_host = nullptr;
TrackEffectHost default_effects;
TrackEffectHost* installed_effects = nullptr;
PluginSlotHost default_plugins;
PluginSlotHost* installed_plugins = nullptr;
}  // namespace

ModuleFileHost& GetModuleFileHost() {
  return installed_host != nullptr ? *installed_host : default_host;
}

void SetModuleFileHost(ModuleFileHost* host) {
  installed_host = host;
}

}  // namespace sorv

namespace sorv {

TrackEffectHost& GetTrackEffectHost() {
  return installed_effects != nullptr ? *installed_effects : default_effects;
}
void SetTrackEffectHost(TrackEffectHost* host) {
  installed_effects = host;
}
PluginSlotHost& GetPluginSlotHost() {
  return installed_plugins != nullptr ? *installed_plugins : default_plugins;
}
void SetPluginSlotHost(PluginSlotHost* host) {
  installed_plugins = host;
}

}  // namespace sorv
