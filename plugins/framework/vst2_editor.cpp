/*
 * Passes the host's editor calls on to the GUI part. open attaches to the host's parent window and
 * lets the GUI open inside it; opened remembers whether that worked, so that close and the
 * destructor close the GUI only then. Tempo changes are polled: idle notices a pending value and
 * posts an update, and update takes the value and hands it to the GUI.
 */
#include "plugins/framework/vst2_editor.h"

#include <cmath>

#include "platform/winui/winui.h"
#include "plugins/framework/vst2_plugin.h"
#include "plugins/toolkit/window.h"

namespace mppi {

Vst2WinEditor::Vst2WinEditor(Vst2WinPlugin* p, GuiInterface* g) : AEffEditor(p), plugin(p), gui(g) {
  gui->set_window(new pengui::WindowWin32(pengui::Point{100, 100}));
  plugin->setEditor(this);
}

Vst2WinEditor::~Vst2WinEditor() {
  if (opened) Vst2WinEditor::close();
}

AEffEditor* Vst2WinEditor::create(Vst2WinPlugin* plugin, GuiInterface* gui) { return new Vst2WinEditor(plugin, gui); }

std::int32_t Vst2WinEditor::getRect(ERect** out) {
  try {
    int w = 0, h = 0;
    HostGuiInterface* host = gui->get_host();
    if (host && std::fabs(host->get_info_num("can_resize_window")) >= 1e-9)
      gui->get_max_size(w, h);
    else
      gui->get_size(w, h);
    rect = ERect{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)};
    *out = &rect;
    return 1;
  } catch (...) {
    *out = nullptr;
    return 0;
  }
}

std::int32_t Vst2WinEditor::open(void* ptr) {
  AEffEditor::open(ptr);
  try {
    winui::HWND parent = winui::AttachNativeParent(reinterpret_cast<std::uintptr_t>(ptr));
    if (!parent) return 0;
    opened = gui->open(parent) == 0;
    return opened ? 1 : 0;
  } catch (...) {
    systemWindow = ptr;
    return 1;
  }
}

void Vst2WinEditor::close() {
  try {
    if (opened) gui->close();
  } catch (...) {
  }
  opened = false;
  AEffEditor::close();
}

// Posting comes before AEffEditor::idle so that the tempo can be delivered in the same call. The
// value is only looked at here; update removes it.
void Vst2WinEditor::idle() {
  // The tempo the audio thread left for the editor.
  if (plugin->get_pending_tempo() > 0) postUpdate();
  AEffEditor::idle();
  winui::RunIdle();
}

void Vst2WinEditor::update() {
  const double tempo = plugin->take_pending_tempo();
  if (tempo > 0) {
    try {
      gui->on_tempo_changed(static_cast<float>(tempo));
    } catch (...) {
    }
  }
}

}  // namespace mppi
