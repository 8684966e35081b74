// The editor side on the headless window layer: the setup menu (labels, check marks and grayed entries, MIDI
// auto-bind with a knob and a controller, setting files loaded and saved through the file dialogs with
// scripted answers, the "Conflict" question, device and NRPN entries), the preset panel (fades, store mode,
// the fade time, bank files), the parameter listeners and meta controls.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/tests/store_folder.h"
#include "platform/winui/headless.h"
#include "platform/winui/winui.h"
#include "plugins/framework/claims.h"
#include "plugins/framework/listeners.h"
#include "platform/system/clock.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/preset_mgr.h"
#include "plugins/framework/setup_mgr.h"
#include "plugins/framework/sys.h"
#include "plugins/framework/sys_dialogs.h"
#include "plugins/framework/tests/midi_rig.h"
#include "plugins/framework/vst2_midi.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/window.h"

namespace {

using namespace fw_midi_test;
namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SettingsDsp : public MidiDsp, public mppi::SettingDspMixin {
 public:
  explicit SettingsDsp(int n) : MidiDsp(n) {}
  std::string get_info_str(const char* key) override {
    if (std::strcmp(key, "plugin_name") == 0) return "Setuppy";
    if (std::strcmp(key, "manufacturer") == 0) return "Quor Belle";
    return {};
  }
  double get_info_num(const char* key) override { return std::strcmp(key, "plugin_version") == 0 ? 1.5 : 0; }
};

// The editor's host adapter over the rig's command road and MIDI manager.
class GuiHost : public mppi::HostGuiInterface {
 public:
  explicit GuiHost(Rig& r) : rig(r) { priorities.resize(8); }
  double get_info_num(const char*) override { return 0; }
  std::string get_info_str(const char* key) override {
    return std::strcmp(key, "interface_info") == 0 ? "host info" : "";
  }
  bool can_edit(int i, int p) override { return priorities.can_claim(i, 0, p); }
  bool claim_edit(int i, int p) override { return priorities.claim(i, 0, p); }
  void release_edit(int i, int p) override { priorities.release(i, p); }
  bool set_and_notify(int i, float v, int p) override {
    if (!priorities.claim(i, 0, p)) return false;
    rig.log.push_back(fmt("notify %g %.4f %g", i, v, p));
    return true;
  }
  // A program from the editor: recorded and applied, as the plug-in's command road would.
  void set_program(const mppi::ProgramSlot& program, int priority) override {
    std::string line = "program " + std::to_string(priority);
    for (float v : program.values) line += fmt(" %.2f", v);
    rig.log.push_back(line);
    if (dsp) dsp->set_program(program);
  }
  void post_bank(const mppi::BankManager& bank) override {
    ++posts;
    posted = bank;
  }
  mppi::DspInterface* dsp = nullptr;
  int posts = 0;
  mppi::BankManager posted;
  int resize_window(int, int) override { return 0; }
  std::string get_data_path() override { return {}; }
  mppi::MidiMgr* get_midi_mgr() override { return with_midi ? &rig.mgr : nullptr; }
  Rig& rig;
  bool with_midi = true;
  mppi::ParamPriorityList priorities;
};

class Gui : public mppi::GuiInterface {
 public:
  Gui(mppi::HostGuiInterface* h, mppi::DspInterface* d) : host(h), dsp(d) {}
  void init() override {}
  void set_default_state() override {}
  bool cleanup() override { return true; }
  mppi::HostGuiInterface* get_host() override { return host; }
  void set_host(mppi::HostGuiInterface* h) override { host = h; }
  mppi::DspInterface* get_dsp() override { return dsp; }
  void set_dsp(mppi::DspInterface* d) override { dsp = d; }
  void set_window(pengui::WindowInterface*) override {}
  pengui::WindowInterface* get_window() override { return nullptr; }
  void get_size(int& w, int& h) override { w = 300, h = 200; }
  void get_max_size(int& w, int& h) override { w = 300, h = 200; }
  int open(void*) override { return 0; }
  void close() override {}
  void on_param_changed(int, float, int) override {}
  void on_bank_changed(const mppi::BankManager&) override {}
  void on_tempo_changed(float) override {}
  void set_ctrl_state(int, int) override {}
  mppi::HostGuiInterface* host;
  mppi::DspInterface* dsp;
};

class RecordingSetup : public mppi::SetupMgr {
 public:
  using SetupMgr::SetupMgr;
  void error_box(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> errors;
};

// The test editor in a headless window: knobs 0 to 2 and fader 0 bound to parameters 0 to 3, the push
// button as the setup button, MIDI through the VST devices.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &winui::UseHeadlessBackend();
    host_window = winui::AttachNativeParent(backend->addHostWindow(0, 0, 300, 200));
    gui_host.dsp = &dsp;
    dsp.get_settings().init(&dsp);
    dsp.get_settings().add_client(&rig.mgr);
    rig.mgr.set_midi_in(nullptr);
    rig.mgr.set_midi_out(nullptr);
    rig.dispatcher.add_component(&vst);
    rig.mgr.open_devices();
    rig.dispatcher.open_components();
    rig.dispatcher.select_default(true);
    pengui::ControlInterface* controls[4] = {&editor.knobs[0], &editor.knobs[1], &editor.knobs[2], &editor.faders[0]};
    for (int i = 0; i < 4; ++i) {
      listeners[i].set_host(&gui_host);
      listeners[i].set_param(i, dsp.get_param(i));
      metas[i].bind(controls[i], &listeners[i]);
      metas_list.push_back(&metas[i]);
    }
    window.set_background(&editor.background);
    window.set_controls(&editor.group);
    editor.background.set_position({0, 0});
    editor.group.set_position({0, 0});
    ASSERT_EQ(window.open(host_window), 0);
  }
  void TearDown() override {
    winui::ClearScriptedAnswers();
    window.hide_and_close();
    winui::DestroyWindow(host_window);
    rig.dispatcher.close_components();
    winui::SetBackend(nullptr);
  }
  int init(RecordingSetup& menu, bool online = false) {
    return menu.init(&gui, metas_list, &editor.button, nullptr, online);
  }
  // Pops the menu up and chooses the entry (nullptr: dismisses it).
  void choose(RecordingSetup& menu, const pengui::MenuItem* item, std::vector<std::string> answers = {}) {
    winui::QueueScriptedAnswer(item ? std::to_string(item->id) : "0");
    for (const auto& a : answers) winui::QueueScriptedAnswer(a);
    menu.show();
    for (int i = 0; i < 4; ++i) winui::RunIdle();
  }

  sorv::reg::testing::TempStoreFolder store;
  winui::HeadlessBackend* backend = nullptr;
  winui::HWND host_window = nullptr;
  Rig rig{6};
  SettingsDsp dsp{6};
  mppi::Vst2MidiDevSelComp vst;
  GuiHost gui_host{rig};
  Gui gui{&gui_host, &dsp};
  pengui::testing::TestEditor editor;
  pengui::WindowWin32 window{{300, 200}};
  mppi::ListenerBase listeners[4];
  mppi::MetaControl metas[4];
  std::vector<mppi::MetaControl*> metas_list;
};

std::vector<std::string> labels(const pengui::MenuList& list) {
  std::vector<std::string> out;
  for (const auto* n : list.children) out.push_back(n->label);
  return out;
}

TEST_F(Setup, EntriesLabelsChecksAndGrayed) {
  RecordingSetup menu(true, true);
  ASSERT_EQ(init(menu, false), 0);
  menu.update_entries();
  EXPECT_EQ(labels(menu.get_root()),
            (std::vector<std::string>{"About...", "Quor Belle on the web", "Product info...", "Updates...",
                                      "Documentation...", "Presets...", "Settings", "Load...", "Save...",
                                      "Autoload [Undefined]", "Enhanced mouse mode", "MIDI", "Auto-bind",
                                      "Input device", "Output device", "Old erroneous nrpn behaviour"}));
  EXPECT_TRUE(menu.updates.grayed);
  EXPECT_FALSE(menu.auto_bind_item.grayed);
  EXPECT_EQ(labels(menu.in_menu), (std::vector<std::string>{"None", "VST MIDI In interface"}));
  EXPECT_EQ(labels(menu.out_menu), (std::vector<std::string>{"None", "VST MIDI Out interface"}));
  auto* vst_in = static_cast<pengui::MenuItem*>(menu.in_menu.children[1]);
  EXPECT_TRUE(vst_in->checked);
  EXPECT_FALSE(menu.nrpn.checked);  // the rig runs the standard order
  rig.mgr.get_options().nrpn_mode = 0;
  // A 70-character path shows its last 61 characters.
  const std::string path = "/" + std::string(59, 'p') + "/x.cfg.txt";
  ASSERT_EQ(path.size(), 70u);
  menu.get_autoload()->set_file(path);
  menu.get_autoload()->set_enabled(true);
  menu.update_entries();
  EXPECT_EQ(menu.autoload.label, "Autoload [..." + path.substr(9) + "]");
  EXPECT_TRUE(menu.autoload.checked);
  EXPECT_TRUE(menu.nrpn.checked);
  EXPECT_EQ(mppi::SetupMgr::autoload_label("/short.cfg.txt", true), "Autoload [/short.cfg.txt]");
  const std::string p63(63, 'a'), p64(64, 'a');
  EXPECT_EQ(mppi::SetupMgr::autoload_label(p63, true), "Autoload [" + p63 + "]");
  EXPECT_EQ(mppi::SetupMgr::autoload_label(p64, true), "Autoload [..." + p64.substr(3) + "]");

  // Without a MIDI manager: the MIDI entries grayed, the device menus empty; no web entries when not offered.
  gui_host.with_midi = false;
  RecordingSetup plain(false, true);
  ASSERT_EQ(init(plain), 0);
  EXPECT_TRUE(plain.auto_bind_item.grayed);
  EXPECT_TRUE(plain.nrpn.grayed);
  EXPECT_EQ(plain.in_menu.get_nbr_children(), 0);
  EXPECT_EQ(plain.out_menu.get_nbr_children(), 0);
  EXPECT_EQ(labels(plain.get_root()).at(1), "Settings");
}

TEST_F(Setup, AutoBindFollowsTheKnobTouchedLast) {
  for (int mode : {1, 0}) {
    rig.mgr.get_options().autobind_mode = mode;
    rig.mgr.reset_map();
    rig.mgr.clear_learned();  // what the other mode learned is no news here
    RecordingSetup menu(false, true);
    ASSERT_EQ(init(menu), 0);
    choose(menu, &menu.auto_bind_item);
    menu.update_entries();
    EXPECT_TRUE(menu.auto_bind_item.checked);
    EXPECT_EQ(menu.auto_bind_item.label, "Auto-bind [now select a parameter]");
    // Nothing touched: a controller learns nothing.
    rig.feed({{0xB0, 21, 64}});
    EXPECT_EQ(rig.mgr.find_key(2), mppi::controller_key(99, 2));
    // Press the third knob (centre 130, 30), then CC 20 arrives.
    backend->click(130, 30);
    winui::RunIdle();
    menu.update_entries();
    EXPECT_EQ(menu.auto_bind_item.label, "Auto-bind [target : P2]");
    rig.log.clear();
    rig.feed({{0xB0, 20, 127}});
    EXPECT_EQ(rig.mgr.find_key(2), mppi::controller_key(20, 0)) << mode;
    EXPECT_EQ(rig.log, std::vector<std::string>{fmt("set 2 %.5f 125", 127 * 128 / 16383.0)});
    // Mode 1 stays armed; mode 0 made its one binding and shows auto-bind off.
    menu.update_entries();
    EXPECT_EQ(menu.auto_bind_item.checked, mode == 1) << mode;
    choose(menu, mode == 1 ? &menu.auto_bind_item : nullptr);
    EXPECT_EQ(rig.mgr.get_learn_param(), -1);
  }
}

TEST_F(Setup, SettingFilesThroughTheDialogs) {
  RecordingSetup menu(false, true);
  ASSERT_EQ(init(menu), 0);
  const fs::path dir = store.folder() / "files";
  fs::create_directories(dir);
  rig.mgr.bind_param(1, 74, 0);
  // Save to a new name: the filter's extension is added, the autoload remembers the file.
  choose(menu, &menu.save, {(dir / "mine").string()});
  const fs::path saved = dir / "mine.cfg.txt";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(menu.get_autoload()->get_file(), saved.string());
  const std::string first = slurp(saved);
  EXPECT_NE(first.find("id_1 = cc_74"), std::string::npos) << first;
  // Onto an existing file: Cancel on "Conflict" writes nothing and keeps the autoload file.
  const fs::path other = dir / "other.cfg.txt";
  std::ofstream(other) << "keep";
  rig.mgr.bind_param(1, 75, 0);
  choose(menu, &menu.save, {other.string(), "IDCANCEL"});
  EXPECT_EQ(slurp(other), "keep");
  EXPECT_EQ(menu.get_autoload()->get_file(), saved.string());
  // OK replaces it.
  choose(menu, &menu.save, {other.string(), "IDOK"});
  EXPECT_NE(slurp(other).find("id_1 = cc_75"),
            std::string::npos);
  EXPECT_EQ(menu.get_autoload()->get_file(), other.string());
  // Loading the first file brings CC 74 back; a cancelled dialog does nothing; a bad file ends in the error.
  choose(menu, &menu.load, {saved.string()});
  EXPECT_EQ(rig.mgr.find_key(1), mppi::controller_key(74, 0));
  EXPECT_EQ(menu.get_autoload()->get_file(), saved.string());
  choose(menu, &menu.load, {""});
  EXPECT_TRUE(menu.errors.empty());
  const fs::path bad = dir / "bad.cfg.txt";
  std::ofstream(bad) << "Other_config_section = { }";
  choose(menu, &menu.load, {bad.string()});
  ASSERT_EQ(menu.errors.size(), 1u);
  EXPECT_EQ(menu.errors[0].rfind("Can't load configuration file\n" + bad.string() + "\n\nCode ", 0), 0u)
      << menu.errors[0];
  EXPECT_EQ(menu.get_autoload()->get_file(), saved.string());
}

TEST_F(Setup, DeviceAndNrpnEntries) {
  RecordingSetup menu(false, true);
  ASSERT_EQ(init(menu), 0);
  choose(menu, static_cast<pengui::MenuItem*>(menu.in_menu.children[0]));
  EXPECT_EQ(rig.dispatcher.get_selected_in(), -1);
  EXPECT_FALSE(vst.get_midi_in().is_active());
  menu.update_entries();
  EXPECT_TRUE(static_cast<pengui::MenuItem*>(menu.in_menu.children[0])->checked);
  // The NRPN entry checked (mode 0): choosing it writes "1" and unchecks it.
  rig.mgr.set_key_path("Setuppy");
  rig.mgr.get_options().nrpn_mode = 0;
  menu.update_entries();
  ASSERT_TRUE(menu.nrpn.checked);
  choose(menu, &menu.nrpn);
  std::string text;
  sys::PersistentKeyList("Quor Belle/Setuppy", false).read_string("NRPN Compatibility", text);
  EXPECT_EQ(text, "1");
  EXPECT_FALSE(menu.nrpn.checked);
  EXPECT_EQ(rig.mgr.get_options().nrpn_mode, 1);
}

TEST_F(Setup, ListenersAndMetaControls) {
  // A user change goes to the plug-in with the control's priority and comes back unchanged.
  EXPECT_DOUBLE_EQ(listeners[0].filter_set_value(0.123456789, 200), 0.123456789);
  EXPECT_EQ(rig.log.back(), "notify 0 0.1235 200");
  // A parameter claimed by a higher source refuses the control's change: nothing is sent.
  rig.log.clear();
  gui_host.priorities.claim(1, 0, 300);
  EXPECT_FALSE(editor.knobs[1].set_value(0.9, 200));
  EXPECT_TRUE(rig.log.empty());
  // update shows the parameter's value through the listeners with source 1, sending nothing.
  gui_host.priorities.release(1, 300);
  dsp.get_param(2)->assign_norm(0.25f);
  metas[2].update();
  EXPECT_DOUBLE_EQ(editor.knobs[2].get_value(), 0.25);
  EXPECT_TRUE(rig.log.empty());
  EXPECT_EQ(metas[2].get_param(), dsp.get_param(2));
  struct Jump : mppi::WebSiteJumpInterface {
    const char* build_url(int) override { return ""; }
  } jump;
  EXPECT_EQ(jump.get_action(2), "");
  EXPECT_EQ(jump.get_action(3), "action=update");
  EXPECT_EQ(jump.get_action(4), "action=preset");
  EXPECT_EQ(jump.get_action(5), "action=documentation");
}

TEST(FileSelector, DefaultExtension) {
  struct Case {
    std::vector<sys::FileSelector::Filter> filters;
    std::string chosen, expected;
  };
  for (const Case& c : {Case{{{"Settings", "*.cfg.txt"}}, "/a/b/mine", "/a/b/mine.cfg.txt"},
                        Case{{{"Settings", "*.cfg.txt"}}, "/a/b.c/mine", "/a/b.c/mine.cfg.txt"},
                        Case{{{"Settings", "*.cfg.txt"}}, "/a/mine.txt", "/a/mine.txt"},
                        Case{{{"Banks", "*.qbpb;*.fxb"}}, "/a/bank", "/a/bank.qbpb"},
                        Case{{{"All files", "*.*"}}, "/a/name", "/a/name"}}) {
    sys::FileSelector selector;
    selector.set_filter_list(c.filters);
    EXPECT_EQ(selector.with_default_extension(c.chosen), c.expected) << c.chosen;
  }
}

TEST(MakerWebAddress, APerUserValueWithOurDefault) {
  sorv::reg::testing::TempStoreFolder store;
  const std::string first = sys::get_maker_web_address();
  EXPECT_EQ(first.rfind("https://", 0), 0u);
  sys::PersistentKeyList("Quor Belle", false).write_string("Web Address", "https://example.org/qb");
  EXPECT_EQ(sys::get_maker_web_address(), "https://example.org/qb");
}

// A preset panel of two programs on the test editor's controls: the push button and the switch choose the
// programs, the flip-flop is the store button, the last knob and fader load and save the bank, the first
// fader sets the fade time and the centred text box shows it. Parameter 1 is discrete.
class Presets : public Setup {
 protected:
  void SetUp() override {
    Setup::SetUp();
    dsp.params[1]->discrete = true;
    numbers[0] = &editor.button;
    numbers[1] = &editor.switch_;
    ASSERT_EQ(panel.init(&gui, nullptr, numbers, &editor.flip, &editor.knobs[3], &editor.faders[1], &editor.faders[0],
                         &editor.centred, nullptr),
              0);
    panel.get_mem().set_store_mode(0);  // the test editor's flip-flop starts on
    rig.log.clear();
  }
  void advance(int ms) {
    for (int step = 0; step < ms; step += 10) {
      backend->advance(10);
      clock.AdvanceMilliseconds(10);
      winui::RunIdle();
    }
  }
  void type_time(const char* text) {
    editor.centred.set_text(text);
    editor.centred.get_listener()->on_action(2, nullptr);
  }
  std::vector<std::string> programs() const {
    std::vector<std::string> out;
    for (const auto& l : rig.log)
      if (l.rfind("program ", 0) == 0) out.push_back(l);
    return out;
  }
  sorv::VirtualClock clock;
  sorv::ScopedEngineClock scoped{clock};
  pengui::ControlInterface* numbers[2] = {};
  mppi::PresetManager panel{2};
};

TEST_F(Presets, AProgramButtonFadesInTenStepsOverASecond) {
  EXPECT_STREQ(editor.centred.get_text(), "1");  // the default fade time
  mppi::ProgramSlot target = panel.get_bank().use_program(1);
  target.values = {1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
  panel.get_bank().set_program(1, target);
  panel.get_number(1).on_action(0, nullptr);
  ASSERT_TRUE(panel.get_number(1).is_fading());
  advance(1500);
  const std::vector<std::string> steps = programs();
  ASSERT_EQ(steps.size(), 10u) << testing::PrintToString(steps);
  // Priority 140; the discrete parameter 1 jumps at once, the others move with the fade's position.
  EXPECT_EQ(steps.front(), "program 140 0.10 1.00 0.05 0.00 0.00 0.00");
  EXPECT_EQ(steps[4], "program 140 0.50 1.00 0.25 0.00 0.00 0.00");
  EXPECT_EQ(steps.back(), "program 140 1.00 1.00 0.50 0.00 0.00 0.00");
  EXPECT_FALSE(panel.get_number(1).is_fading());
  EXPECT_EQ(panel.get_ref().cur_program, 1);
}

TEST_F(Presets, FadeTimeFromTheTextBoxAndAZeroFade) {
  struct Case {
    const char* typed;
    const char* shown;
    double seconds;
  };
  for (const Case& c : {Case{"150", "99", 99.0}, Case{"-3", "0", 0.0}, Case{"word", "0", 0.0}, Case{"2.4", "2", 2.4}}) {
    type_time(c.typed);
    EXPECT_STREQ(editor.centred.get_text(), c.shown) << c.typed;
    EXPECT_NEAR(panel.get_time_fader().fade_time, c.seconds, 1e-9) << c.typed;
  }
  type_time("0");
  panel.get_number(0).on_action(0, nullptr);
  advance(50);
  EXPECT_TRUE(programs().empty()) << "the first step comes with the first tick";
  advance(200);
  EXPECT_EQ(programs().size(), 1u);
}

TEST_F(Presets, StoreModeStoresTheCurrentStateWithoutAFade) {
  dsp.get_param(0)->assign_norm(0.75f);
  panel.get_mem().set_store_mode(1);
  ASSERT_TRUE(panel.get_mem().is_store_mode());
  const int posts = gui_host.posts;
  panel.get_number(1).on_action(0, nullptr);
  EXPECT_FLOAT_EQ(panel.get_bank().use_program(1).values[0], 0.75f);
  EXPECT_EQ(gui_host.posts, posts + 1);
  EXPECT_FLOAT_EQ(gui_host.posted.use_program(1).values[0], 0.75f);
  EXPECT_FALSE(panel.get_mem().is_store_mode());
  EXPECT_EQ(panel.get_ref().cur_program, 1);
  advance(500);
  EXPECT_TRUE(programs().empty());
}

TEST_F(Presets, BankFilesSavedLoadBackStrictlyAndByteExact) {
  const fs::path dir = store.folder() / "banks";
  fs::create_directories(dir);
  mppi::ProgramSlot p = panel.get_bank().use_program(0);
  p.set_name("Bright");
  p.values[0] = 0.3f;
  panel.get_bank().set_program(0, p);
  auto press = [&](pengui::ControlInterface& c, std::vector<std::string> answers) {
    for (const auto& a : answers) winui::QueueScriptedAnswer(a);
    c.get_listener()->on_action(0, nullptr);
    for (int i = 0; i < 4; ++i) winui::RunIdle();
  };
  press(editor.faders[1], {(dir / "first").string()});
  const fs::path first = dir / "first.pbk";
  ASSERT_TRUE(fs::exists(first));
  const std::string bytes = slurp(first);
  // Change the bank, load the file back: the programs return and the bank goes to the plug-in.
  p.values[0] = 0.9f;
  panel.get_bank().set_program(0, p);
  const int posts = gui_host.posts;
  press(editor.knobs[3], {first.string()});
  EXPECT_FLOAT_EQ(panel.get_bank().use_program(0).values[0], 0.3f);
  EXPECT_EQ(gui_host.posts, posts + 1);
  press(editor.faders[1], {(dir / "second.pbk").string()});
  EXPECT_EQ(slurp(dir / "second.pbk"), bytes);
  // Cancel on "Conflict" leaves the file as it was.
  p.values[0] = 0.1f;
  panel.get_bank().set_program(0, p);
  press(editor.faders[1], {first.string(), "IDCANCEL"});
  EXPECT_EQ(slurp(first), bytes);
  // A bank of another size is refused whole (strict) and the bank stays.
  mppi::BankManager three;
  three.set_nbr_programs(3);
  for (int i = 0; i < 3; ++i) three.use_program(i).values.assign(6, 0.5f);
  ASSERT_EQ(mppi::save_bank_file((dir / "three.pbk").string(), three), 0);
  press(editor.knobs[3], {(dir / "three.pbk").string(), "IDOK"});
  EXPECT_EQ(panel.get_bank().get_nbr_programs(), 2);
  EXPECT_FLOAT_EQ(panel.get_bank().use_program(0).values[0], 0.1f);
}

TEST_F(Presets, AMissingFactoryBankIsReported) {
  // Controls of its own, outside the window, that outlive the second panel.
  pengui::PushButton one, two, store_button, load_button, save_button;
  pengui::Fader fader;
  pengui::TextBox display;
  pengui::ControlInterface* own[2] = {&one, &two};
  mppi::PresetManager other(2);
  EXPECT_EQ(other.init(&gui, nullptr, own, &store_button, &load_button, &save_button, &fader, &display, "no_such_bank"),
            -1);
  EXPECT_FLOAT_EQ(other.get_bank().use_program(1).values[0], dsp.get_param(0)->norm());
}

TEST_F(Presets, PresetMenuAndNameBox) {
  const char* names[2] = {"Bright", "Dark"};
  for (int i = 0; i < 2; ++i) {
    mppi::ProgramSlot p = panel.get_bank().use_program(i);
    p.set_name(names[i]);
    panel.get_bank().set_program(i, p);
  }
  mppi::PresetSelectorListener& selector = panel.get_selector_listener();
  editor.spin.set_listener(&selector);
  selector.name_box = &editor.right;
  selector.build_menu();
  EXPECT_EQ(labels(selector.get_menu()), (std::vector<std::string>{"Load preset", " 1 - Bright", " 2 - Dark"}));
  // Choosing "2 - Dark" loads program index 1 and shows its name.
  winui::QueueScriptedAnswer(std::to_string(static_cast<pengui::MenuItem*>(selector.get_menu().children[2])->id));
  editor.spin.get_listener()->on_action(0, nullptr);
  for (int i = 0; i < 4; ++i) winui::RunIdle();
  EXPECT_EQ(panel.get_ref().cur_program, 1);
  EXPECT_STREQ(editor.right.get_text(), "Dark");
  EXPECT_TRUE(selector.is_fading());
  panel.get_mem().set_store_mode(1);
  selector.build_menu();
  EXPECT_EQ(selector.get_menu().children[0]->label, "Store preset");
  EXPECT_TRUE(static_cast<pengui::MenuItem*>(selector.get_menu().children[2])->checked);
  EXPECT_FALSE(static_cast<pengui::MenuItem*>(selector.get_menu().children[1])->checked);
  panel.get_mem().set_store_mode(0);
  // The name box renames the current program in the editor's bank and the DSP, and posts nothing.
  editor.centred.set_listener(&panel.get_name_listener());
  editor.centred.set_text("Mellow");
  const int posts = gui_host.posts;
  editor.centred.get_listener()->on_action(2, nullptr);
  EXPECT_STREQ(panel.get_bank().use_program(1).get_name(), "Mellow");
  EXPECT_STREQ(dsp.get_program_name(), "Mellow");
  EXPECT_EQ(gui_host.posts, posts);
}

}  // namespace
