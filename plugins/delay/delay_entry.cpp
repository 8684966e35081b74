// Library entry of the delay: builds the plug-in from the framework's parts and the delay's DSP root.
#include <memory>

#include "platform/vst2/plugin_entry.h"
#include "plugins/delay/algo.h"
#include "plugins/framework/vst2_plugin.h"

namespace dravelin {
namespace {

AEffect* create(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  const std::intptr_t version = audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  mppi::BankManager bank;
  if (version == 0) return nullptr;
  Algo* dsp = nullptr;
  mppi::Vst2WinPlugin* plugin = nullptr;
  try {
    dsp = new Algo;
    auto* host = new mppi::HostDspVst2Win;
    dsp->set_host(host);  // the DSP owns its host adapter
    if (mppi::read_bank_resource("static_presets", bank) != 0) throw -1;
    // From here the plug-in object owns the DSP, also when its constructor fails.
    Algo* owned = dsp;
    dsp = nullptr;
    plugin = new mppi::Vst2WinPlugin(audioMaster, owned, nullptr, nullptr, bank, mppi::unique_id("DrVn"));
    host->plugin = plugin;
  } catch (...) {
    delete plugin;
    delete dsp;
    return nullptr;
  }
  try {
    plugin->set_key_path("Quor Belle\\Dravelin VST2");
    if (plugin->init() != 0) {
      // Stored settings that cannot be applied leave the defaults; the plug-in still opens.
    }
    plugin->start();
  } catch (...) {
    delete plugin;
    return nullptr;
  }
  return plugin->getAeffect();
}

}  // namespace
}  // namespace dravelin

SORV_VST2_PLUGIN_ENTRY(dravelin::create)
