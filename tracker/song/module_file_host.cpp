/*
 * Holds the installed host for module files, track effects and plug-in slots. Each getter checks
 * its pointer on every call and falls back to a static base-class object, so callers get a usable
 * reference at any time.
 */
#include "tracker/song/module_file_host.h"

#include <limits>

#include "tracker/song/sample_formats.h"

namespace sorv {

bool ModuleFileHost::LoadLinkedSampleFile(const std::filesystem::path& file, int sample) {
  return LoadSampleFile(file, 0, static_cast<std::uint16_t>(sample), std::numeric_limits<std::int32_t>::max(),
                        false);
}

namespace {
ModuleFileHost default_host;
// The installed pointers are not owned; nothing here deletes a host.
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
  // Affects later lookups only: a reference fetched earlier still names the previous host.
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
