// A small plug-in whose editor is a toolkit window with one control of each kind (the test editor), so
// that a host can open it: vst2host --editor.
#include <cstring>
#include <memory>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"
#include "platform/winui/winui.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/window.h"

namespace toolkit_test_plugin {

class Editor : public AEffEditor {
 public:
  explicit Editor(AudioEffect* effect) : AEffEditor(effect) {}
  ~Editor() override { Editor::close(); }
  std::int32_t getRect(ERect** rect) override {
    *rect = &rect_;
    return 1;
  }
  std::int32_t open(void* ptr) override {
    AEffEditor::open(ptr);
    winui::HWND parent = winui::AttachNativeParent(reinterpret_cast<std::uintptr_t>(ptr));
    if (!parent) return 0;
    editor_ = std::make_unique<pengui::testing::TestEditor>();
    window_ = std::make_unique<pengui::WindowWin32>(pengui::Point{300, 200});
    window_->set_background(&editor_->background);
    window_->set_controls(&editor_->group);
    editor_->background.set_position({0, 0});
    editor_->group.set_position({0, 0});
    if (window_->open(parent) != 0) {
      window_.reset();
      editor_.reset();
      return 0;
    }
    return 1;
  }
  void close() override {
    if (window_) window_->hide_and_close();
    window_.reset();
    editor_.reset();
    AEffEditor::close();
  }
  void idle() override {
    AEffEditor::idle();
    winui::RunIdle();
  }

 private:
  ERect rect_{0, 0, 200, 300};
  std::unique_ptr<pengui::testing::TestEditor> editor_;
  std::unique_ptr<pengui::WindowWin32> window_;
};

class Effect : public AudioEffectX {
 public:
  explicit Effect(audioMasterCallback master) : AudioEffectX(master, 1, 1) {
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(vst2FourCC('S', 'v', 'T', 'k'));
    canProcessReplacing();
    setEditor(new Editor(this));
  }
  void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
    for (int c = 0; c < 2; ++c) std::memcpy(outputs[c], inputs[c], sizeof(float) * static_cast<std::size_t>(frames));
  }
  bool getEffectName(char* name) override {
    std::strcpy(name, "Toolkit Test");
    return true;
  }
};

}  // namespace toolkit_test_plugin

static AEffect* createToolkitTest(audioMasterCallback master) {
  if (!master || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  return (new toolkit_test_plugin::Effect(master))->getAeffect();
}
SORV_VST2_PLUGIN_ENTRY(createToolkitTest)
