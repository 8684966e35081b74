// A small plug-in whose editor is a toolkit window with one control of each kind (the test editor), so
// that a host can open it: vst2host --editor.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/plugin_entry.h"
#include "platform/winui/winui.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/window.h"

namespace toolkit_test_plugin {

// Writes what the controls report to the file named by SORV_TOOLKIT_TEST_LOG, so that tests can follow
// the editor from outside: "<name> value <v> <source>", "<name> action <code> <text>", "menu <label>"; a
// pot adds "<name> glide <v> <target> <distance glided from> <time>" for its drag engine.
class Logger : public pengui::DefaultEventListener, public pengui::MenuListenerInterface {
 public:
  Logger(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  double value_changed(double v, std::int32_t source) override {
    write("%s value %.4f %d\n", name_.c_str(), v, source);
    // A control that is no PotBase logs the value line alone.
    if (auto* pot = dynamic_cast<pengui::PotBase*>(get_control()))
      write("%s glide %.9f %.9f %.9f %.6f\n", name_.c_str(), v, pot->behaviour.target, pot->behaviour.prev_distance,
            pot->behaviour.last_time);
    return v;
  }
  void on_action(std::int32_t code, pengui::MessageInterface*) override {
    auto* box = dynamic_cast<pengui::TextBox*>(get_control());
    // Controls other than a text box log an empty text.
    write("%s action %d %s\n", name_.c_str(), code, box ? box->get_text() : "");
    // A click on the right-aligned text box opens a small menu at the pointer.
    if (code == 1 && menu) {
      pengui::MenuRequest request(menu, 0, 0);
      get_control()->process_message(&request);
    }
  }
  void on_select() override { write("menu %s\n", item ? item->label.c_str() : "?"); }
  // Set on the logger of the right-aligned box alone; with a null menu a click is just a log line.
  pengui::MenuList* menu = nullptr;

 private:
  template <typename... A>
  void write(const char* format, A... args) {
    // Without a log file the loggers still answer events but write nothing.
    if (!file_) return;
    std::fprintf(file_, format, args...);
    // Flushed per line so that a process reading the file sees each event at once, while the
    // editor stays open.
    std::fflush(file_);
  }
  // Borrowed: Editor opens and closes the file, and drops its loggers before it closes it.
  std::FILE* file_;
  std::string name_;
};

// Each open() builds a new test editor, loggers and window; close() takes the window down first,
// then the controls, the loggers and the log file. The controls point to the loggers and the
// window points to the controls, so both must live until the window is gone.
class Editor : public AEffEditor {
 public:
  explicit Editor(AudioEffect* effect) : AEffEditor(effect) {}
  // Covers a host that deletes the editor without closing it; after an earlier close, this class's
  // own steps find null pointers and empty lists and do nothing.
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
    // Before the window opens, so that reports made during opening are logged too.
    attach_loggers();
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
    loggers_.clear();
    if (log_) std::fclose(log_);
    log_ = nullptr;
    AEffEditor::close();
  }
  void idle() override {
    AEffEditor::idle();
    winui::RunIdle();
  }

 private:
  void attach_loggers() {
    const char* path = std::getenv("SORV_TOOLKIT_TEST_LOG");
    // An unset or empty variable turns logging off; append mode keeps the lines of earlier
    // sessions.
    log_ = path && *path ? std::fopen(path, "a") : nullptr;
    auto& e = *editor_;
    std::pair<pengui::ControlInterface*, const char*> controls[] = {
        {&e.knobs[0], "knob0"}, {&e.knobs[1], "knob1"}, {&e.knobs[2], "knob2"}, {&e.knobs[3], "knob3"},
        {&e.faders[0], "fader0"}, {&e.faders[1], "fader1"}, {&e.switch_, "switch"}, {&e.button, "button"},
        {&e.flip, "flip"}, {&e.spin, "spin"}, {&e.centred, "text"}, {&e.right, "right"}};
    for (auto [control, name] : controls) {
      // Held by unique_ptr so that the addresses given to controls stay valid as the vector grows.
      loggers_.push_back(std::make_unique<Logger>(log_, name));
      control->set_listener(loggers_.back().get());
    }
    // The menu outlives a close, so without this a second open would list both items twice.
    menu_.clear();
    for (int i = 0; i < 2; ++i) {
      static const char* labels[] = {"One", "Two"};
      items_[i].set_label(labels[i]);
      loggers_.push_back(std::make_unique<Logger>(log_, "menu"));
      items_[i].set_listener(loggers_.back().get());
      menu_.push_back(&items_[i]);
    }
    // The cast holds because the loop above gave this box a Logger.
    static_cast<Logger*>(e.right.get_listener())->menu = &menu_;
  }

  // Order is top, left, bottom, right: 300 wide and 200 high, the same size as the window made in
  // open().
  ERect rect_{0, 0, 200, 300};
  std::FILE* log_ = nullptr;
  std::vector<std::unique_ptr<Logger>> loggers_;
  pengui::MenuList menu_;
  pengui::MenuItem items_[2];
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
  // A host that answers 0 for its version gets no plug-in; the effect argument is null because
  // none exists yet.
  if (!master || master(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  return (new toolkit_test_plugin::Effect(master))->getAeffect();
}
SORV_VST2_PLUGIN_ENTRY(createToolkitTest)
