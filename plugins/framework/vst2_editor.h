#pragma once
// The VST editor of a framework plug-in: an AEffEditor that hosts the editor part's toolkit window inside the
// host's X11 window and pumps the window layer on the host's idle calls.
#include <cstdint>
#include <memory>

#include "platform/vst2/audio_effect.h"
#include "plugins/framework/interfaces.h"

namespace pengui {
class WindowWin32;
}

namespace mppi {

class Vst2WinPlugin;

class Vst2WinEditor : public AEffEditor {
 public:
  // Makes the window (100 x 100) and hands it to the editor part, which keeps it; becomes the plug-in's editor.
  Vst2WinEditor(Vst2WinPlugin* plugin, GuiInterface* gui);
  ~Vst2WinEditor() override;
  // The factory the plug-in object uses (Vst2WinPlugin::set_editor_factory).
  static AEffEditor* create(Vst2WinPlugin* plugin, GuiInterface* gui);

  std::int32_t getRect(ERect** rect) override;
  // ptr: the host's X11 window id.
  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void update() override;
  bool is_open() const { return opened; }

 private:
  Vst2WinPlugin* plugin;
  GuiInterface* gui;
  ERect rect{0, 0, 0, 0};
  bool opened = false;
};

}  // namespace mppi
