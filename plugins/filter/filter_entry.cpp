// Library entry of the filter: builds the plug-in from the older framework's parts and the filter's DSP root.
#include <dlfcn.h>

#include "platform/vst2/plugin_entry.h"
#include "plugins/filter/gui/pomraddle_gui.h"
#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/framework/sys.h"
#include "plugins/framework/vst2_editor.h"
#include "plugins/framework/vst2_plugin.h"

namespace sklenvoy {
namespace {

// The library's own file, kept once when it is loaded, for its resources and its folder.
__attribute__((constructor)) void remember_module() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&remember_module), &info) && info.dli_fname)
    sys::set_module_instance(info.dli_fname);
}

AEffect* create(audioMasterCallback audioMaster) {
  if (!audioMaster) return nullptr;
  const std::intptr_t version = audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
  mppi::BankManager bank;
  if (version == 0) return nullptr;
  mppi::MidiMgr::set_default_nrpn_mode(0);
  PomraddleDsp* dsp = nullptr;
  PomraddleGui* gui = nullptr;
  mppi::HostGuiVst2Win* gui_host = nullptr;
  mppi::Vst2WinPlugin* plugin = nullptr;
  try {
    dsp = new PomraddleDsp;
    auto* host = new mppi::HostDspVst2Win;
    dsp->set_host(host);  // the DSP owns its host adapter
    gui = new PomraddleGui;
    gui_host = new mppi::HostGuiVst2Win;
    if (mppi::read_bank_resource("static_presets", bank) != 0) throw -1;
    mppi::Vst2WinPlugin::set_editor_factory(&mppi::Vst2WinEditor::create);
    // From here the plug-in object owns the DSP and the editor (with its host adapter), also when its
    // constructor fails.
    PomraddleDsp* owned = dsp;
    dsp = nullptr;
    PomraddleGui* owned_gui = gui;
    gui = nullptr;
    owned_gui->set_host(gui_host);
    mppi::HostGuiVst2Win* editor_host = gui_host;
    gui_host = nullptr;
    plugin = new mppi::Vst2WinPlugin(audioMaster, owned, owned_gui, owned, bank, mppi::unique_id("QBsk"));
    host->plugin = plugin;
    editor_host->plugin = plugin;
    owned->set_gui(owned_gui);
    owned_gui->set_dsp(owned);
  } catch (...) {
    delete plugin;
    delete dsp;
    delete gui;
    delete gui_host;
    return nullptr;
  }
  try {
    plugin->set_key_path("Quor Belle\\Sklenvoy VST2");
    if (plugin->init() != 0) {
      // Stored settings that cannot be applied leave the defaults; the plug-in still opens.
    }
    plugin->start();
    plugin->setProgram(0);
  } catch (...) {
    delete plugin;
    return nullptr;
  }
  return plugin->getAeffect();
}

}  // namespace
}  // namespace sklenvoy

SORV_VST2_PLUGIN_ENTRY(sklenvoy::create)
