// The framework's parts without a host library: edit claims on a driven clock, parameter commands and
// program changes, the host-order map, the time converter, the parameter classes, the system helpers and
// the background thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/tests/store_folder.h"
#include "platform/system/clock.h"
#include "plugins/framework/bkg_thread.h"
#include "plugins/framework/claims.h"
#include "plugins/framework/param_reorder.h"
#include "plugins/framework/params.h"
#include "plugins/framework/settings.h"
#include "plugins/framework/sys.h"
#include "plugins/framework/time_conv.h"
#include "plugins/framework/vst2_plugin.h"

namespace {

// --- a small DSP and editor that record what reaches them ---

class LinearParam : public mppi::ParamNamed {
 public:
  explicit LinearParam(bool discrete = false, double top = 1.0) : discrete_(discrete), top_(top) {}
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  bool is_discrete() override { return discrete_; }
  // A discrete parameter rounds to the nearest whole step: with top 4, a norm of 0.6 gives
  // floor(2.4 + 0.5) = 2, and to_norm(2) is then 0.5, so the round trip snaps to the step.
  double to_value(float n) override { return discrete_ ? std::floor(n * top_ + 0.5) : n * top_; }
  float to_norm(double v) override { return static_cast<float>(v / top_); }
  void to_text(char* b, std::int32_t n, double v) override { mppi::copy_text(b, n, std::to_string(v).c_str()); }
  double from_text(const char*, bool*) override { return 0; }
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }

 private:
  bool discrete_;
  double top_;
};

// Stands in for the plug-in's signal part: it holds real parameter objects so tests can read their
// norm and value directly, and answers the remaining calls with fixed or empty results.
class FakeDsp : public mppi::DspInterface {
 public:
  // With no groups given, each parameter forms its own group, numbered like its index. Otherwise
  // groups must hold at least n entries, because it is indexed without a check. Names are P0, P1
  // and so on, which the saved-order texts rely on.
  explicit FakeDsp(int n, std::vector<int> groups = {}) {
    for (int i = 0; i < n; ++i) {
      params.push_back(std::make_unique<LinearParam>());
      params.back()->init_named(0.0, groups.empty() ? i : groups[static_cast<std::size_t>(i)], ("P" + std::to_string(i)).c_str());
    }
  }
  // The host interface passed to set_host belongs to this object from then on, so it must come
  // from new and must not be deleted elsewhere.
  ~FakeDsp() override { delete host; }
  int init() override { return 0; }
  void start() override {}
  void cleanup() override {}
  mppi::HostDspInterface* get_host() override { return host; }
  void set_host(mppi::HostDspInterface* h) override { host = h; }
  mppi::GuiInterface* get_gui() override { return nullptr; }
  void set_gui(mppi::GuiInterface*) override {}
  int get_nbr_in_pins() override { return 2; }
  // Pin 0 has two channels and pin 1 has one, so the binding has to flatten two pins into three
  // inputs: 0 and 1 from the main pin, 2 from the side pin.
  mppi::Pin get_in_pin(int p) override { return p == 0 ? mppi::Pin{"Main L", "Main R"} : mppi::Pin{"Side"}; }
  int get_nbr_out_pins() override { return 1; }
  mppi::Pin get_out_pin(int) override { return {"Out"}; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 384000; }
  void set_sample_freq(float) override {}
  int get_nbr_param() override { return static_cast<int>(params.size()); }
  mppi::NormalizedParamInterface* get_param(int i) override { return params[static_cast<std::size_t>(i)].get(); }
  void set_program_name(const char* n) override { name = n; }
  const char* get_program_name() override { return name.c_str(); }
  void set_aux_param(int, float) override {}
  void update_bank(basic::LockFreeBuffer<mppi::BankManager>&) override {}
  double get_info_num(const char* key) override { return std::strcmp(key, "plugin_version") == 0 ? version : 0; }
  std::string get_info_str(const char* key) override {
    if (std::strcmp(key, "plugin_category") == 0) return category;
    if (std::strcmp(key, "plugin_name") == 0) return "Fake";
    return {};
  }
  void update_host_info() override {}
  void set_tempo(float) override {}
  mppi::BkgThreadHandlerInterface* get_bkg_handler() override { return nullptr; }
  basic::SerializableInterface* get_chunk_serializer() override { return nullptr; }
  // Copies only as many values as both sides have, so a program shorter than the parameter list
  // leaves the remaining parameters as they were.
  void set_all_params(const mppi::ProgramSlot& p) override {
    for (int i = 0; i < p.get_nbr_values() && i < get_nbr_param(); ++i)
      params[static_cast<std::size_t>(i)]->assign_norm(p.values[static_cast<std::size_t>(i)]);
  }
  void get_all_params(mppi::ProgramSlot& p) override {
    p.values.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) p.values[i] = params[i]->norm();
  }
  void get_param_values(std::vector<float>&) override {}
  bool process_replacing(float**, float**, int, int) override { return false; }
  bool process(float**, float**, int, int) override { return false; }

  std::vector<std::unique_ptr<LinearParam>> params;
  mppi::HostDspInterface* host = nullptr;
  std::string name;
  std::string category = "effect";
  double version = 1.42;
};

struct Changed {
  int index;
  float value;
  int priority;
};

// Logs each parameter change it is told about, with the priority it came with. The log is held by
// reference and has to outlive this object.
class FakeGui : public mppi::GuiInterface {
 public:
  explicit FakeGui(std::vector<Changed>& log) : log_(log) {}
  void init() override {}
  void set_default_state() override {}
  bool cleanup() override { return true; }
  mppi::HostGuiInterface* get_host() override { return nullptr; }
  void set_host(mppi::HostGuiInterface*) override {}
  mppi::DspInterface* get_dsp() override { return nullptr; }
  void set_dsp(mppi::DspInterface*) override {}
  void set_window(pengui::WindowInterface*) override {}
  pengui::WindowInterface* get_window() override { return nullptr; }
  void get_size(int& w, int& h) override { w = h = 0; }
  void get_max_size(int& w, int& h) override { w = h = 0; }
  int open(void*) override { return 0; }
  void close() override {}
  void on_param_changed(int i, float v, int p) override { log_.push_back({i, v, p}); }
  void on_bank_changed(const mppi::BankManager&) override {}
  void on_tempo_changed(float) override {}
  void set_ctrl_state(int, int) override {}

 private:
  std::vector<Changed>& log_;
};

// The host calls the plug-in makes.
struct HostCalls {
  std::vector<std::pair<int, float>> automate;
  int updateDisplay = 0;
  int automatable = 0;
  std::string directory;
};
// The host callback is a plain function without access to the test, so the record is reached
// through this global. The Rig built last sets it, so no two Rigs should be in use at the same
// time.
HostCalls* gCalls = nullptr;

// Answers like a VST 2.4 host and records the calls that tests count. Opcodes without a case
// return 0, the usual reply of a host that does not support a request.
std::intptr_t fakeHost(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*, float opt) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterAutomate: gCalls->automate.emplace_back(index, opt); return 0;
    case audioMasterUpdateDisplay: ++gCalls->updateDisplay; return 1;
    case audioMasterGetNumAutomatableParameters: return gCalls->automatable;
    // The plug-in receives a pointer into the string's own buffer, valid only until directory is
    // next changed or destroyed.
    case audioMasterGetDirectory: return reinterpret_cast<std::intptr_t>(gCalls->directory.c_str());
    default: return 0;
  }
}

// Builds a whole plug-in around the fakes. The members calls and changed are declared before
// plugin, so they are destroyed after it and remain usable for calls made while the plug-in is
// being torn down.
struct Rig {
  explicit Rig(int n, bool withGui = false, std::vector<int> groups = {}) {
    // Set before the plug-in is constructed, since its constructor is already handed fakeHost and
    // a callback would otherwise go through a null or outdated pointer.
    gCalls = &calls;
    auto* d = new FakeDsp(n, std::move(groups));
    dsp = d;
    mppi::BankManager bank;
    bank.set_nbr_programs(2);
    // Every parameter is 0.25 in program 0 and 0.5 in program 1, so a test can tell from one value
    // which program was applied.
    for (int p = 0; p < 2; ++p) bank.use_program(p).values.assign(static_cast<std::size_t>(n), 0.25f * (p + 1));
    // The host interface and the plug-in need each other: the interface goes to the DSP first, the
    // plug-in is built around that DSP, and only then is the interface's back pointer filled in.
    auto* host = new mppi::HostDspVst2Win;
    d->set_host(host);
    plugin = std::make_unique<mppi::Vst2WinPlugin>(fakeHost, d, withGui ? new FakeGui(changed) : nullptr, nullptr,
                                                   bank, mppi::unique_id("Fake"));
    host->plugin = plugin.get();
  }
  HostCalls calls;
  std::vector<Changed> changed;
  FakeDsp* dsp;
  std::unique_ptr<mppi::Vst2WinPlugin> plugin;
};

class Claims : public ::testing::Test {
 protected:
  // The order matters: scoped is built from clock, so clock has to be constructed first and
  // destroyed last. Time in these tests moves only when a test advances it.
  sorv::VirtualClock clock;
  sorv::ScopedEngineClock scoped{clock};
};

TEST_F(Claims, PriorityAndHoldTime) {
  Rig rig(2);
  mppi::Vst2Plugin& p = *rig.plugin;
  // The claim is made at time 0 with priority 125. At 200 ms a priority of 100 is still refused,
  // and at 800 ms it gets through, so the hold has run out somewhere between the two.
  ASSERT_TRUE(p.claim_edit(0, 125));
  clock.AdvanceMilliseconds(200);
  EXPECT_FALSE(p.can_edit(0, 100));
  EXPECT_FALSE(p.set_param(0, 0.9f, 100));
  EXPECT_FLOAT_EQ(p.get_bank().use_program(0).values[0], 0.25f);  // refused: the program keeps its value
  // The bank says 0.25 but the DSP is still at 0, because init() was not called and nothing has
  // pushed program 0 into the parameters. Both must be unchanged by the refused edit.
  EXPECT_FLOAT_EQ(rig.dsp->params[0]->norm(), 0.0f);
  EXPECT_TRUE(p.can_edit(0, 125));  // the same priority always wins
  clock.AdvanceMilliseconds(600);
  EXPECT_TRUE(p.set_param(0, 0.9f, 100));
  EXPECT_FLOAT_EQ(p.get_bank().use_program(0).values[0], 0.9f);
  EXPECT_FLOAT_EQ(rig.dsp->params[0]->norm(), 0.9f);
  EXPECT_DOUBLE_EQ(rig.dsp->params[0]->value(), 0.9f);

  ASSERT_TRUE(p.claim_edit(1, 300));
  // Releasing needs the holder's own priority. A call with 299 against a claim of 300 is ignored,
  // so one party cannot end another's hold by accident.
  p.release_edit(1, 299);  // not the holder: nothing changes
  EXPECT_FALSE(p.can_edit(1, 0));
  p.release_edit(1, 300);
  EXPECT_TRUE(p.can_edit(1, 0));
}

TEST_F(Claims, HostProgramChangeWhileTheEditorHoldsAParameter) {
  Rig rig(3, true);
  mppi::Vst2Plugin& p = *rig.plugin;
  ASSERT_TRUE(p.claim_edit(1, 250));
  // Drops whatever was logged during construction and the claim, so the size checked below counts
  // only the notifications of the program change.
  rig.changed.clear();
  p.setProgram(1);
  EXPECT_FLOAT_EQ(rig.dsp->params[1]->norm(), 0.5f);  // the DSP takes the program's value
  ASSERT_EQ(rig.changed.size(), 2u);                  // but the held control is not moved
  EXPECT_EQ(rig.changed[0].index, 0);
  EXPECT_EQ(rig.changed[1].index, 2);
  // Program changes reach the editor with priority 200, which is below the 250 that holds
  // parameter 1. That is why only parameters 0 and 2 are logged.
  EXPECT_EQ(rig.changed[1].priority, 200);
  EXPECT_TRUE(rig.calls.automate.empty());  // a host program change is not reported back to it
  // The clock has not moved since the program change, so priority 0 can succeed here only because
  // the change gave up its own claims, not because they expired.
  EXPECT_TRUE(p.can_edit(0, 0));           // released after
  EXPECT_FALSE(p.can_edit(1, 100));
}

// With an editor the new value can be shown there, so the host is told only of the automation.
// Without one, the host's own display has to be refreshed as well. In both cases exactly one
// automation call is expected.
TEST_F(Claims, NotifyParamAsksForADisplayUpdateOnlyWithoutEditor) {
  for (bool withGui : {false, true}) {
    Rig rig(2, withGui);
    rig.plugin->set_and_notify(1, 0.5f, 50);
    ASSERT_EQ(rig.calls.automate.size(), 1u);
    EXPECT_EQ(rig.calls.automate[0], std::make_pair(1, 0.5f));
    EXPECT_EQ(rig.calls.updateDisplay, withGui ? 0 : 1) << withGui;
  }
}

TEST(Vst2Binding, AutomationGroupsFollowTheHostsLimit) {
  struct Case {
    int limit;
    std::vector<int> groups;
    int expected;
  };
  // The limit counts parameters, but the result is the last group that fits whole. A limit of 3
  // over groups 0, 0, 1, 1 would split group 1, so the answer is 0. A limit of 0, or one too small
  // for even the first group, as 1 is for 4, 4, 5, gives the huge number that excludes nothing.
  for (const Case& c : {Case{0, {0, 1, 2}, 999999999}, Case{2, {0, 1, 2}, 1}, Case{3, {0, 0, 1, 1}, 0},
                        Case{1, {4, 4, 5}, 999999999}, Case{9, {0, 1, 2}, 2}}) {
    Rig rig(static_cast<int>(c.groups.size()), false, c.groups);
    // Set after the Rig is built, when the fake still answered 0, so the expected limit cannot
    // come from anything asked during construction.
    rig.calls.automatable = c.limit;
    rig.plugin->resume();
    EXPECT_EQ(rig.plugin->get_automation_limit(), c.expected) << c.limit;
    // A parameter is automatable when its group is at or below the limit. With groups 0, 0, 1, 1
    // and limit 0 the last parameter is in group 1 and is refused.
    const bool lastAutomatable = c.groups.back() <= c.expected;
    EXPECT_EQ(rig.plugin->canParameterBeAutomated(static_cast<int>(c.groups.size()) - 1), lastAutomatable);
  }
}

TEST(Vst2Binding, CategoriesPinsAndDataPath) {
  struct Cat {
    const char* text;
    VstPlugCategory category;
  };
  for (const Cat& c : {Cat{"", kPlugCategEffect}, Cat{"effect", kPlugCategEffect}, Cat{"hybrid", kPlugCategEffect},
                       Cat{"instrument", kPlugCategSynth}, Cat{"analyser", kPlugCategAnalysis},
                       Cat{"other", kPlugCategUnknown}}) {
    Rig rig(1);
    // The text changes after the plug-in was built, so the category has to be asked from the DSP
    // at the time of the call. An empty text and "hybrid" both count as an effect, and an unknown
    // word gives the unknown category.
    rig.dsp->category = c.text;
    EXPECT_EQ(rig.plugin->getPlugCategory(), c.category) << c.text;
  }
  Rig rig(1);
  EXPECT_EQ(rig.plugin->getAeffect()->numInputs, 3);
  EXPECT_EQ(rig.plugin->getAeffect()->numOutputs, 1);
  VstPinProperties pin{};
  // Channel 2 lies past the two channels of the main pin, so it resolves to the mono side pin and
  // carries no stereo flag. Channel 1 is the right half of the main pin and does.
  ASSERT_TRUE(rig.plugin->getInputProperties(2, &pin));
  EXPECT_STREQ(pin.label, "Side");
  EXPECT_EQ(pin.flags, kVstPinIsActive);
  ASSERT_TRUE(rig.plugin->getInputProperties(1, &pin));
  EXPECT_STREQ(pin.label, "Main R");
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  EXPECT_FALSE(rig.plugin->getInputProperties(3, &pin));

  rig.plugin->set_key_path("Quor Belle\\Fake VST2");
  // One trailing separator of either kind is dropped before the key path is joined on, and the
  // backslash inside the key path becomes a slash, so all three spellings lead to the same folder.
  for (const char* dir : {"/opt/vst", "/opt/vst/", "/opt/vst\\"}) {
    rig.calls.directory = dir;
    EXPECT_EQ(rig.plugin->get_data_path(), "/opt/vst/Quor Belle/Fake VST2") << dir;
  }
  rig.calls.directory.clear();  // no folder from the host: the library's own
  EXPECT_EQ(rig.plugin->get_plugin_dir(), sys::get_directory(sys::get_module_instance()));
}

TEST(Vst2Binding, InitTakesProgramZeroAndTheEditorGetsTheTempoLater) {
  Rig rig(2);
  ASSERT_EQ(rig.plugin->init(), 0);
  EXPECT_FLOAT_EQ(rig.dsp->params[1]->norm(), 0.25f);
  // The DSP returns no chunk serializer, and the plug-in is then expected not to tell the host
  // that it stores its programs as chunks.
  EXPECT_EQ(rig.plugin->getAeffect()->flags & effFlagsProgramChunks, 0);  // no extra bytes
  rig.plugin->post_tempo(133.0);
  rig.plugin->post_tempo(140.0);  // a newer tempo replaces one not yet shown
  // Taking the tempo also clears it: 140 is returned once, and the following 0 means that nothing
  // is waiting. The earlier 133 is never delivered.
  EXPECT_EQ(rig.plugin->take_pending_tempo(), 140.0);
  EXPECT_EQ(rig.plugin->take_pending_tempo(), 0.0);
}

TEST(Params, NumberedNames) {
  class Tap : public mppi::ParamNumbered {
   public:
    void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
    double to_value(float n) override { return n; }
    float to_norm(double v) override { return static_cast<float>(v); }
    void to_text(char* b, std::int32_t n, double) override { mppi::copy_text(b, n, ""); }
    double from_text(const char*, bool*) override { return 0; }
    void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, "Tap "); }
    void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " Level"); }
  } tap;
  // The second argument is both the parameter's index and the number placed between prefix and
  // suffix.
  tap.init_numbered(0.5, 3, 2);
  char name[32];
  tap.get_name(name, sizeof name);
  EXPECT_STREQ(name, "Tap 3 Level");
  // The length includes the terminating zero, so 6 leaves room for five characters.
  tap.get_name(name, 6);
  EXPECT_STREQ(name, "Tap 3");
  EXPECT_EQ(tap.index(), 3);
}

TEST(Vst2Binding, VendorVersionDigits) {
  // Each decimal digit of the version takes four bits: 1.42 becomes 0x142, which is 256 + 64 + 2 =
  // 322, and 1.05 becomes 0x105 = 261. A plain multiplication by 100 would give 142 and 105.
  for (const auto& [version, expected] : {std::pair{1.42, 322}, {2.0, 512}, {1.05, 261}, {0.99, 153}}) {
    Rig rig(1);
    rig.dsp->version = version;
    EXPECT_EQ(rig.plugin->getVendorVersion(), expected) << version;
  }
}

TEST(Vst2Binding, OutOfRangeIndexesAreNeutral) {
  Rig rig(2);
  rig.plugin->setParameter(2, 0.5f);
  rig.plugin->setParameter(-1, 0.5f);
  EXPECT_EQ(rig.plugin->getParameter(2), 0.0f);
  char text[64] = "unchanged";
  rig.plugin->getParameterName(5, text);
  EXPECT_STREQ(text, "unchanged");
  VstParameterProperties props{};
  EXPECT_FALSE(rig.plugin->getParameterProperties(2, &props));
  // In VST 2 a null text is the host's way of asking whether text entry is supported at all, so
  // the answer is true and no value changes.
  EXPECT_TRUE(rig.plugin->string2parameter(0, nullptr));
  EXPECT_FALSE(rig.plugin->copyProgram(2));
  EXPECT_TRUE(rig.plugin->copyProgram(1));
}

// --- host order ---

TEST(ParamReorder, LoadFillsEveryGap) {
  FakeDsp dsp(4);
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> items;
    std::vector<int> to_dsp;
  };
  // Position is the host's index, the leading number the DSP's. In the first case slots 0 and 1
  // take 3 and 0, slot 2 keeps its own index, and slot 3, whose index is used up, gets the
  // leftover 1. Repeated, unreadable, negative or too large numbers count as gaps, and entries
  // past the parameter count are ignored. The result is always a full permutation.
  const std::vector<Case> cases = {
      {"two given", {"3_a", "0_b"}, {3, 0, 2, 1}},
      {"duplicate", {"1_a", "1_b", "0_c"}, {1, 2, 0, 3}},
      {"longer than the count", {"3", "2", "1", "0", "4", "0"}, {3, 2, 1, 0}},
      {"not texts and no numbers", {std::nullopt, "x_1", " +2_y", "-1"}, {0, 1, 2, 3}},
      {"out of range", {"7_a", "2_b"}, {0, 2, 1, 3}},
  };
  for (const Case& c : cases) {
    mppi::ParamReorder map;
    map.init(&dsp);
    map.load_list(c.items);
    std::vector<int> got(map.to_dsp.begin(), map.to_dsp.end());
    EXPECT_EQ(got, c.to_dsp) << c.what;
    // The two tables have to be exact inverses. If one were changed alone, the host would write to
    // one parameter and read back another.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map.to_external(map.to_internal(i)), i) << c.what;
  }
  mppi::ParamReorder map;
  map.init(&dsp);
  // Indexes outside the map pass through unchanged, which leaves the range check to whoever uses
  // the result.
  for (int outside : {-1, 4}) {
    EXPECT_EQ(map.to_internal(outside), outside);
    EXPECT_EQ(map.to_external(outside), outside);
  }
  map.load_list({"1", "0"});
  // Saved entries carry the name after the number for the reader's benefit. Loading accepts a bare
  // number too, as the list given here shows.
  EXPECT_EQ(map.saved_list(), (std::vector<std::string>{"1_P1", "0_P0", "2_P2", "3_P3"}));
}

TEST(ParamReorder, SavedAndLoadedAsASetting) {
  FakeDsp dsp(3);
  mppi::ParamReorder map;
  map.init(&dsp);
  map.load_list({"2", "0"});
  basic::SettingMgrInterface mgr;
  mgr.add_client(&map);
  const std::string path = ::testing::TempDir() + "/reorder.cfg.txt";
  ASSERT_EQ(mgr.save(path), 0);
  // Opened in binary so the carriage returns reach the comparison on every platform. The expected
  // text also ends without a line break after the closing brace.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "Default =\r\n{\r\n   parameter_reorder_map = { 2_P2 0_P0 1_P1 }\r\n}");
  mppi::ParamReorder back;
  back.init(&dsp);
  basic::SettingMgrInterface other;
  other.add_client(&back);
  ASSERT_EQ(other.load(path), 0);
  EXPECT_EQ(back.to_dsp, map.to_dsp);
  // The file lists only the DSP index of each host slot, so a matching to_host shows that loading
  // rebuilds the inverse table as well.
  EXPECT_EQ(back.to_host, map.to_host);
}

// --- time converter ---

TEST(BeatTimeConv, TextsBothWays) {
  mppi::BeatTimeConv conv;
  EXPECT_STREQ(conv.get_unit_label(), "ms");
  EXPECT_EQ(conv.get_tempo(), 120.0);
  struct Out {
    int unit;
    double seconds;
    int chars;
    const char* text;
  };
  // Unit 0 is seconds, 1 beats and 2 milliseconds. At 120 BPM a beat lasts 0.5 s, so 0.75 s is 1.5
  // beats, "1 1/2", and 0.4995 s is 0.999 beats, which rounds to "1". The width excludes the
  // terminating zero. 5000 s is 10000 beats, too wide for 3 characters, and gives an empty text
  // instead of a cut and misleading number.
  for (const Out& c : {Out{1, 0.125, 6, "1/4"}, Out{1, 0.75, 6, "1 1/2"}, Out{1, 1.0, 6, "2"}, Out{1, 0.4995, 6, "1"},
                       Out{1, 0.0, 6, "0"}, Out{2, 0.5, 6, "500.00"}, Out{0, 2.0, 6, "2.0000"},
                       Out{1, 5000.0, 3, ""}, Out{1, 500.0, 5, "1000"}}) {
    conv.set_unit(c.unit);
    char buffer[16];
    conv.to_text(buffer, c.seconds, c.chars);
    EXPECT_STREQ(buffer, c.text) << c.unit << " " << c.seconds;
  }
  struct In {
    int unit;
    const char* text;
    bool ok;
    double seconds;
  };
  // A unit in the text overrides the one selected. In beats, "3 4" reads as the fraction 3/4, or
  // 0.375 s, while "1 3/4" is 1.75 beats, or 0.875 s, and "1/2/3" is taken as 1 plus 2/3. A zero
  // denominator, a negative number and an empty text fail.
  for (const In& c : {In{1, "250 ms", true, 0.25}, In{0, "250 ms", true, 0.25}, In{1, "2 s", true, 2.0},
                      In{1, "3/4", true, 0.375}, In{1, "3 4", true, 0.375}, In{1, "1 3/4", true, 0.875},
                      In{1, "1/2/3", true, (1.0 + 2.0 / 3) * 0.5}, In{1, "3/0", false, 0},
                      In{2, "-1", false, 0}, In{2, "", false, 0}, In{1, "2 beats", true, 2.0}}) {
    conv.set_unit(c.unit);
    bool ok = false;
    const double v = conv.from_text(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    // After a failure the returned number has no meaning, so only the flag is checked.
    if (c.ok) {
      EXPECT_NEAR(v, c.seconds, 1e-12) << c.text;
    }
  }
}

// --- parameters ---

TEST(Params, LfoParameters) {
  mppi::BeatTimeConv conv;
  conv.set_unit(1);
  mppi::ParamLfoPer<1> period;
  // Until init runs, the parameter reports index -1 and zero for value and norm, so an unset one
  // can be recognised and read without harm.
  EXPECT_EQ(period.index(), -1);
  EXPECT_EQ(period.value(), 0.0);
  EXPECT_EQ(period.norm(), 0.0f);
  period.init(1.0, 7, "Feedback", &conv);
  // The range of 1/64 to 256 beats spans 14 doublings, from 2^-6 to 2^8, and the norm is linear in
  // them. One beat is 2^0, six doublings above the bottom, hence 6/14.
  EXPECT_FLOAT_EQ(period.norm(), 6.0f / 14.0f);
  EXPECT_EQ(period.index(), 7);
  EXPECT_DOUBLE_EQ(period.to_value(0.0f), 1.0 / 64);
  EXPECT_DOUBLE_EQ(period.to_value(1.0f), 256.0);
  char name[64];
  period.get_name(name, sizeof name);
  EXPECT_STREQ(name, "Feedback LFO Per");
  period.get_name(name, 5);
  EXPECT_STREQ(name, "Feed");
  period.get_name(name, 1);
  EXPECT_STREQ(name, "");
  struct Typed {
    const char* text;
    double beats;
  };
  // Typed values outside the range are pulled to its ends and still count as understood: 1000
  // beats becomes 256 and 0 becomes 1/64. At 120 BPM, 500 ms is exactly one beat.
  for (const Typed& t : {Typed{"1000", 256.0}, Typed{"500 ms", 1.0}, Typed{"0", 1.0 / 64}}) {
    bool ok = false;
    EXPECT_DOUBLE_EQ(period.from_text(t.text, &ok), t.beats) << t.text;
    EXPECT_TRUE(ok);
  }

  mppi::ParamLfoDepth depth;
  depth.init_named(0, 1, "Feedback");
  char text[32];
  // The depth is shown in percent with four digits kept, so the number of decimals falls as the
  // value grows: 50.00 but 100.0.
  depth.to_text(text, sizeof text, 1.0);
  EXPECT_STREQ(text, "100.0");
  depth.to_text(text, sizeof text, 0.5);
  EXPECT_STREQ(text, "50.00");
  bool ok = false;
  EXPECT_DOUBLE_EQ(depth.from_text("150", &ok), 1.0);
  EXPECT_TRUE(ok);
  ok = false;
  depth.from_text("much", &ok);
  EXPECT_FALSE(ok);

  mppi::ParamLfoWf wf;
  wf.init_named(0, 1, "Feedback");
  EXPECT_TRUE(wf.is_discrete());
  wf.to_text(text, sizeof text, wf.to_value(0.05f));
  EXPECT_STREQ(text, "Sine");
  wf.to_text(text, sizeof text, wf.to_value(0.95f));
  EXPECT_STREQ(text, "Red Noise");
  ok = false;
  // Waveforms can be shown as text but not typed in, so even a valid name is turned down.
  wf.from_text("Sine", &ok);
  EXPECT_FALSE(ok);
  wf.get_name(text, sizeof text);
  EXPECT_STREQ(text, "Feedback LFO WF");
  EXPECT_EQ(wf.dest.name, "Feedback LFO WF");
  EXPECT_EQ(wf.dest.owner, &wf);
  // The depth parameter was created just before the waveform one, so its destination id may be at
  // most one lower.
  EXPECT_GT(depth.dest.id, wf.dest.id - 2);
}

TEST(Params, ModulationOffsetsTheEffectiveValue) {
  mppi::ParamLfoDepth p;
  p.init_named(0.8, 0, "Mix");
  p.update_mod();  // no link
  EXPECT_EQ(p.mod(), 0.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(-1)), 0.8f);
  mppi::ModSource source;
  source.value = 1.0f;
  mppi::ModLink link{&source};
  p.dest.link = &link;
  p.set_curve(13);
  p.set_amount(0.5f);
  p.update_mod();
  EXPECT_FLOAT_EQ(p.mod(), 0.5f);
  // The setting 0.8 plus the offset 0.5 would be 1.3, so the effective value stops at the top of
  // the range. The -1 means no particular voice.
  EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(-1)), 1.0f);  // clamped at to_value(1)
  EXPECT_FLOAT_EQ(p.norm(), 0.8f);                             // the setting stays
  p.reset_mod();
  EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(-1)), 0.8f);
}

// A level with one modulation value per voice, read back through the modulated value.
class VoiceLevel : public mppi::MultiModParam, public mppi::MidiAutoParam {
 public:
  void init(double v, std::int32_t group) override {
    MultiModParam::init(v, group);
    update();
  }
  void get_name(char* buffer, std::int32_t length) override { mppi::copy_text(buffer, length, "Level"); }
  void get_label(char* buffer, std::int32_t length) override { mppi::copy_text(buffer, length, ""); }
  // Value and norm are the same number here, so the expected results below are simply the setting
  // plus the modulation.
  double to_value(float n) override { return n; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* buffer, std::int32_t length, double) override { mppi::copy_text(buffer, length, ""); }
  double from_text(const char*, bool*) override { return 0; }
};

TEST(Params, PerVoiceModulation) {
  VoiceLevel p;
  p.set_nbr_voices(4);
  p.init(0.5, 0);
  EXPECT_EQ(p.get_nbr_voices(), 4);  // kept through init
  EXPECT_EQ(p.dest.name, "Level");
  mppi::ModSource source;
  mppi::ModLink link{&source};
  p.dest.link = &link;
  p.set_amount(1.0f);  // curve 0: the source value itself
  struct Step {
    std::int32_t voice;
    float x;
    float shared, v0, v2, v3, v9;  // get_mod for no voice, voices 0, 2, 3 and one beyond the count
  };
  // A source with a voice number updates that voice and the shared value, leaving the other voices
  // alone: after voice 2 gets 0.25 and voice 0 gets 0.5, voice 2 still reads 0.25. Voice 9 is
  // beyond the four voices, so only the shared value changes, and reading voice 9 falls back to
  // it. Voice -1 writes to all of them.
  for (const Step& s : {Step{2, 0.25f, 0.25f, 0, 0.25f, 0, 0.25f}, Step{0, 0.5f, 0.5f, 0.5f, 0.25f, 0, 0.5f},
                        Step{9, 0.125f, 0.125f, 0.5f, 0.25f, 0, 0.125f},
                        Step{-1, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f, 0.75f}}) {
    source.voice = s.voice;
    source.value = s.x;
    p.update_mod();
    EXPECT_FLOAT_EQ(p.get_mod(-1), s.shared) << s.voice;
    EXPECT_FLOAT_EQ(p.get_mod(0), s.v0) << s.voice;
    EXPECT_FLOAT_EQ(p.get_mod(2), s.v2) << s.voice;
    EXPECT_FLOAT_EQ(p.get_mod(3), s.v3) << s.voice;
    EXPECT_FLOAT_EQ(p.get_mod(9), s.v9) << s.voice;
    EXPECT_FLOAT_EQ(p.mod(), s.shared) << s.voice;
    // The setting is 0.5, so the last step, with 0.75, would reach 1.25 and is held at 1.
    EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(-1)), std::min(1.0f, 0.5f + s.shared)) << s.voice;
  }
  source.voice = 2;
  source.value = 0.25f;
  p.update_mod();
  EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(2)), 0.75f);
  EXPECT_FLOAT_EQ(static_cast<float>(p.get_value(3)), 0.5f);  // no modulation reached voice 3
  EXPECT_FLOAT_EQ(p.norm(), 0.5f);
  p.reset_mod();
  for (std::int32_t v : {-1, 0, 2, 3}) EXPECT_EQ(p.get_mod(v), 0.0f) << v;

  struct Count {
    std::int32_t asked, kept;
  };
  // A count below 1 becomes 1, so there is always one voice to read.
  for (const Count& c : {Count{1, 1}, Count{0, 1}, Count{-3, 1}, Count{16, 16}}) {
    p.set_nbr_voices(c.asked);
    EXPECT_EQ(p.get_nbr_voices(), c.kept) << c.asked;
    EXPECT_EQ(p.get_mod(c.kept - 1), 0.0f) << c.asked;
  }
  // Found from the parameter base, as the plug-in core finds modulated parameters.
  mppi::NormalizedParamInterface* base = &p;
  EXPECT_NE(dynamic_cast<mppi::MultiModParam*>(base), nullptr);
  mppi::ParamLfoDepth single;
  // An ordinary modulated parameter must not pass for a per-voice one, or the cast could not be
  // used to tell the two kinds apart.
  base = &single;
  EXPECT_EQ(dynamic_cast<mppi::MultiModParam*>(base), nullptr);
}

TEST(Params, ResponseCurves) {
  struct Case {
    int curve;
    double x, y;
  };
  // Curve 0 returns its input. Curves 13, 22 and 25 start at -1, so they cover both signs: for
  // curve 16, 0.25 stretches to 2 * 0.25 - 1 = -0.5, and the expected -0.25 is its square with the
  // sign kept.
  for (const Case& c : {Case{0, 0.3, 0.3}, Case{1, 0.5, 0.75}, Case{3, 0.5, 0.25}, Case{5, 0.5, 0.5},
                        Case{9, 0.6, 0.5}, Case{12, 13.0 / 128, 1.0 / 12}, Case{13, 0.0, -1.0},
                        Case{16, 0.25, -0.25}, Case{22, 0.0, -1.0}, Case{25, 0.0, -1.0}, Case{26, 0.5, 0.0}}) {
    EXPECT_NEAR(mppi::response_curve(c.curve, c.x), c.y, 1e-12) << c.curve;
  }
}

// --- system helpers ---

TEST(Sys, PathsAndTexts) {
  EXPECT_EQ(sys::get_directory("C:\\banks\\mine.qbpb"), "C:\\banks");
  // Both kinds of separator count on every platform, and a doubled one before the file name is
  // removed entirely. A bare file name has an empty directory.
  EXPECT_EQ(sys::get_directory("/opt/vst//x.so"), "/opt/vst");
  EXPECT_EQ(sys::get_directory("x.so"), "");
  EXPECT_EQ(sys::get_file_name("a/b\\c.qbpb"), "c.qbpb");
  int year, month, day;
  // The text has the form of the compiler's __DATE__, where a single-digit day is padded with a
  // space. Month and day come back counted from zero, so February 3 gives 1 and 2, while the year
  // is unchanged.
  basic::parse_build_date("Feb  3 2005", year, month, day);
  EXPECT_EQ(year, 2005);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 2);
  char buffer[4];
  basic::strncpy_0(buffer, "abcdef", 4);
  EXPECT_STREQ(buffer, "abc");
  // The text to look for comes first. "feedback " is nine characters long, so the match is at 9.
  // An empty search text matches at the start.
  EXPECT_EQ(basic::find_no_case("LFO", "feedback lfo"), 9);
  EXPECT_EQ(basic::find_no_case("", "x"), 0);
  EXPECT_EQ(basic::find_no_case("y", "x"), -1);
  EXPECT_TRUE(basic::equal_no_case("static_presets", "STATIC_PRESETS"));
  EXPECT_FALSE(basic::equal_no_case("static", "static_presets"));
  EXPECT_EQ(sys::open_url("file:///etc/passwd"), -1);
  EXPECT_EQ(sys::open_url("javascript:alert(1)"), -1);
  EXPECT_TRUE(sys::file_exists(sys::get_module_instance()));
}

TEST(Sys, ResourcesMatchWithoutCase) {
  // Registration keeps the pointer, as the address comparison below shows, and nothing here
  // removes the entry again. The bytes therefore have to be static to stay valid after this test.
  static const std::uint8_t data[] = {1, 2, 3};
  sys::register_resource("QBPB", "MY_BANK", data, sizeof data);
  std::size_t size = 0;
  EXPECT_EQ(sys::get_resource("qbpb", "my_bank", &size), data);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(sys::get_resource("QBPB", "other", &size), nullptr);
  // A failed lookup also resets the size, so a size from an earlier success cannot be taken for
  // this one.
  EXPECT_EQ(size, 0u);
  mppi::BankManager bank;
  // The three bytes are found despite the different case, so the error is about their content, not
  // about a resource that does not exist.
  EXPECT_EQ(mppi::read_bank_resource("My_Bank", bank), mppi::kBankNoMagic);
}

TEST(Sys, PersistentKeyList) {
  sorv::reg::testing::TempStoreFolder store;
  // With false the key is only opened, not created, so a key that does not exist is reported by an
  // exception from the constructor.
  EXPECT_THROW(sys::PersistentKeyList("Quor Belle/Nothing", false), std::runtime_error);
  {
    sys::PersistentKeyList keys("Quor Belle//Dravelin/", true);
    // 1023 characters is the longest text accepted; one more is refused, not shortened.
    EXPECT_EQ(keys.write_string("a", std::string(1023, 'x')), 0);
    EXPECT_EQ(keys.write_string("b", std::string(1024, 'x')), -1);
    // The explicit length is needed to get the zero byte into the string; without it the text
    // would end at "x". Such a text is refused because a reader would see only its first part.
    EXPECT_EQ(keys.write_string("c", std::string("x\0y", 3)), -1);
    std::string out = "old";
    EXPECT_EQ(keys.read_string("b", out), -1);
    // A failed read empties the output, so the caller's old text cannot pass for the stored value.
    EXPECT_EQ(out, "");
    EXPECT_EQ(keys.read_string("a", out), 0);
    EXPECT_EQ(out.size(), 1023u);
  }
  sorv::reg::Key key;
  // Reads the entry without the class, which shows where it really lives: under Software of the
  // current user, with slashes turned into backslashes and the doubled and trailing ones dropped.
  ASSERT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Software\\Quor Belle\\Dravelin", key),
            sorv::reg::Status::Ok);
  std::string text;
  EXPECT_EQ(sorv::reg::QueryString(key, "a", 2048, text), sorv::reg::Status::Ok);
  sys::PersistentKeyList again("Quor Belle/Dravelin", false);
  std::string out;
  EXPECT_EQ(again.read_string("a", out), 0);
}

// --- background thread ---

class CountingHandler : public mppi::BkgThreadHandlerInterface {
 public:
  explicit CountingHandler(std::atomic<int>& steps) : steps_(steps) {}
  void run_step() override {
    ++steps_;
  }

 private:
  // Atomic because the background thread increments it while the test thread reads it.
  std::atomic<int>& steps_;
};

TEST(BkgThread, StopsAndJoinsBeforeItsHandlerGoes) {
  // Lives outside the block so the count can still be read after the thread object has been
  // destroyed.
  std::atomic<int> steps{0};
  {
    mppi::BkgThreadWin32 thread;
    EXPECT_EQ(thread.start(), -1);  // no handler
    auto handler = std::make_unique<CountingHandler>(steps);
    thread.set_handler(handler.get());
    ASSERT_EQ(thread.start(), 0);
    while (steps.load() < 2) std::this_thread::yield();
    thread.stop();
    EXPECT_FALSE(thread.is_running());
    const int after = steps.load();
    // If stop() returned without waiting for the thread, further steps would show up during this
    // pause and change the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(steps.load(), after);
    ASSERT_EQ(thread.start(), 0);  // and again, then destroyed while running
  }
  const int final = steps.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(steps.load(), final);
}

}  // namespace
