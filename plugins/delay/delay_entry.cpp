// Library entry of the delay: builds the plug-in from the framework's parts, the delay's DSP root and its
// editor.
#include <memory>

#include "platform/vst2/plugin_entry.h"
#include "plugins/delay/algo.h"
#include "plugins/delay/gui/kestrowan_gui.h"
#include "plugins/framework/vst2_editor.h"
#include "plugins/framework/vst2_plugin.h"

namespace dravelin {
namespace {

AEffect* create(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  const std::intptr_t version = audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  mppi::BankManager bank;
  if (version == 0) return nullptr;
  Algo* dsp = nullptr;
  KestrowanGui* gui = nullptr;
  mppi::HostDspVst2Win* dsp_host = nullptr;
  mppi::HostGuiVst2Win* gui_host = nullptr;
  mppi::Vst2WinPlugin* plugin = nullptr;
  try {
    dsp = new Algo;
    dsp_host = new mppi::HostDspVst2Win;
    gui = new KestrowanGui;
    gui_host = new mppi::HostGuiVst2Win;
    if (mppi::read_bank_resource("static_presets", bank) != 0) throw -1;
    mppi::Vst2WinPlugin::set_editor_factory(&mppi::Vst2WinEditor::create);
    // From here the plug-in object owns the DSP and the editor (and they their adapters), also when its
    // constructor fails.
    Algo* owned_dsp = dsp;
    KestrowanGui* owned_gui = gui;
    dsp = nullptr;
    gui = nullptr;
    owned_dsp->set_host(dsp_host);
    dsp_host = nullptr;
    owned_gui->set_host(gui_host);
    mppi::HostGuiVst2Win* editor_host = gui_host;
    gui_host = nullptr;
    owned_gui->set_dsp(owned_dsp);
    plugin = new mppi::Vst2WinPlugin(audioMaster, owned_dsp, owned_gui, nullptr, bank, mppi::unique_id("DrVn"));
    static_cast<mppi::HostDspVst2Win*>(owned_dsp->get_host())->plugin = plugin;
    editor_host->plugin = plugin;
    owned_dsp->set_gui(owned_gui);
  } catch (...) {
    delete plugin;
    delete dsp;
    delete gui;
    delete dsp_host;
    delete gui_host;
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
