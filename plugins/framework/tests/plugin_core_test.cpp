// The DSP's inherited parts: the setting manager's section, the settings autoload in the settings store,
// the shared parameter pointer, the LFO list and the plain lists, and the default program fade.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/registry/registry.h"
#include "platform/registry/tests/store_folder.h"
#include "plugins/framework/dsp_primitives.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/sys.h"

namespace {

// Exercises what a DSP inherits from PluginInternal and SettingDspMixin, through a stub that gives
// fixed answers to the host-facing calls. Its version, name and manufacturer feed the section
// name, the version line and the store path that the two settings tests compare. Its parameter
// count and lookup forward to the registered list, which the later tests fill with add_param,
// add_lfo and the plain-list calls and empty again with clear_params. The last test lends the stub
// to a program-loading strategy, which blends two slots. Each test builds its own stub, so no test
// depends on another's registrations.
class NamedDsp : public mppi::PluginInternal, public mppi::SettingDspMixin {
 public:
  int init() override { return 0; }
  void start() override {}
  void cleanup() override { clear_params(); }
  mppi::HostDspInterface* get_host() override { return nullptr; }
  void set_host(mppi::HostDspInterface*) override {}
  mppi::GuiInterface* get_gui() override { return nullptr; }
  void set_gui(mppi::GuiInterface*) override {}
  int get_nbr_in_pins() override { return 0; }
  mppi::Pin get_in_pin(int) override { return {}; }
  int get_nbr_out_pins() override { return 0; }
  mppi::Pin get_out_pin(int) override { return {}; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 384000; }
  void set_sample_freq(float) override {}
  int get_nbr_param() override { return get_nbr_registered(); }
  mppi::NormalizedParamInterface* get_param(int i) override { return registered(i); }
  void set_program_name(const char*) override {}
  const char* get_program_name() override { return ""; }
  void set_aux_param(int, float) override {}
  void update_bank(basic::LockFreeBuffer<mppi::BankManager>&) override {}
  double get_info_num(const char* key) override { return std::strcmp(key, "plugin_version") == 0 ? 1.4 : 0; }
  // The space and the exclamation mark matter: the section name turns each into an underscore,
  // while the store path keeps the name as it is.
  std::string get_info_str(const char* key) override {
    if (std::strcmp(key, "plugin_name") == 0) return "Dra velin!";
    if (std::strcmp(key, "manufacturer") == 0) return "Quor Belle";
    return {};
  }
  void update_host_info() override {}
  void set_tempo(float) override {}
  mppi::BkgThreadHandlerInterface* get_bkg_handler() override { return nullptr; }
  basic::SerializableInterface* get_chunk_serializer() override { return nullptr; }
  void set_all_params(const mppi::ProgramSlot&) override {}
  void get_all_params(mppi::ProgramSlot&) override {}
  bool process_replacing(float**, float**, int, int) override { return false; }
  bool process(float**, float**, int, int) override { return false; }
};

// Counts destructor runs in an int that the test owns, so that int must outlive the last share of
// the object.
class Counted : public mppi::ParamLfoDepth {
 public:
  explicit Counted(int& deaths) : deaths_(deaths) {}
  ~Counted() override { ++deaths_; }

 private:
  int& deaths_;
};

std::string temp(const char* name) { return (std::filesystem::path(::testing::TempDir()) / name).string(); }

TEST(SettingMgr, SectionVersionAndRefusal) {
  NamedDsp dsp;
  dsp.load_initial_settings();
  mppi::SettingMgr& mgr = dsp.get_settings();
  // "Dra velin!" becomes "Dra_velin_", and "_config_section" follows it, hence the double
  // underscore.
  EXPECT_EQ(mgr.get_section(), "Dra_velin__config_section");
  EXPECT_EQ(mgr.get_autoload()->get_key_path(), "Quor Belle/Dra velin!");
  const std::string path = temp("section.cfg.txt");
  ASSERT_EQ(mgr.save(path), 0);
  // Binary mode keeps the CR LF pairs visible to the comparison on any platform. The text ends at
  // the closing brace, with no line end after it.
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "Dra_velin__config_section =\r\n{\r\n   version = 1.40\r\n}");
  EXPECT_EQ(mgr.load(path), 0);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before load opens it.
  std::ofstream(path, std::ios::binary) << "Other_config_section =\r\n{\r\n}";
  EXPECT_EQ(mgr.load(path), -3071);
}

TEST(SettingAutoload, RemembersAndLoads) {
  // Declared before the DSP and so destroyed after it: the store folder is in place for the DSP's
  // whole life.
  sorv::reg::testing::TempStoreFolder store;
  NamedDsp dsp;
  dsp.load_initial_settings();
  mppi::SettingAutoload& autoload = *dsp.get_settings().get_autoload();
  EXPECT_FALSE(autoload.is_enabled());
  EXPECT_FALSE(autoload.has_file());
  // Being switched off counts as success, so a caller can apply without asking is_enabled first.
  EXPECT_EQ(autoload.apply(), 0);
  sorv::reg::Key key;
  EXPECT_EQ(sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, "Software\\Quor Belle\\Dra velin!\\Autoload", key),
            sorv::reg::Status::Ok);  // made by the first read

  ASSERT_EQ(autoload.set_enabled(true), 0);
  EXPECT_TRUE(autoload.is_enabled());
  EXPECT_EQ(autoload.apply(), 0);  // on, but no file yet
  const std::string path = temp("autoload.cfg.txt");
  ASSERT_EQ(dsp.get_settings().save(path), 0);
  ASSERT_EQ(autoload.set_file(path), 0);
  EXPECT_EQ(autoload.get_file(), path);
  EXPECT_EQ(autoload.apply(), 0);
  // The switch stays on and the path stays remembered, so a vanished file is reported as an error,
  // unlike the case of no file yet.
  std::filesystem::remove(path);
  EXPECT_EQ(autoload.apply(), -1020);

  struct Case {
    const char* stored;
    bool enabled;
  };
  // "07" reads as off although its number is not zero, and "yes" reads as on: the results follow
  // the first character, with the empty string as off.
  for (const Case& c : {Case{"0", false}, Case{"", false}, Case{"1", true}, Case{"yes", true}, Case{"07", false}}) {
    // Writes to the store behind the autoload object's back; the next is_enabled call must already
    // see the new value.
    sys::PersistentKeyList keys("Quor Belle/Dra velin!/Autoload", true);
    keys.write_string("LatestConfigAutoload", c.stored);
    EXPECT_EQ(autoload.is_enabled(), c.enabled) << c.stored;
  }
}

TEST(PluginInternal, SharedParametersLiveUntilTheLastShare) {
  int deaths = 0;
  {
    NamedDsp dsp;
    basic::SharedPtr<mppi::NormalizedParamInterface> p(new Counted(deaths));
    p->init(0.5, 0);
    dsp.add_param(p);
    dsp.add_param(p);
    // One share is p and two are list entries: registering the same parameter twice gives two
    // entries with a share each.
    EXPECT_EQ(p.use_count(), 3);
    EXPECT_EQ(dsp.get_mod_params().size(), 2u);
    std::vector<float> values;
    dsp.get_param_values(values);
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.5f}));
    dsp.clear_params();
    // The vector still holds two values from the call above, so an empty result shows that old
    // contents are replaced, not appended to.
    dsp.get_param_values(values);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(dsp.get_mod_params().empty());
    // p still holds a share here; the object dies when p leaves the block.
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

// An LFO block reduced to what the plug-in core drives: a period parameter in beats and an oscillator whose
// period follows the plug-in's tempo.
class PeriodBlock : public mppi::FullLfoParamBase {
 public:
  // Keeps references to the DSP's converter and to the log, and registers its own address, so the
  // DSP and the log must outlive the block and the block must not move while it is listed.
  PeriodBlock(NamedDsp& dsp, double beats, int id, std::vector<int>& log)
      : conv_(dsp.get_time_conv()), id_(id), log_(log) {
    auto* period = new mppi::ParamLfoPer<1>;
    period_ = basic::SharedPtr<mppi::NormalizedParamInterface>(period);
    period->init(beats, 0, "Time", &conv_);
    dsp.add_param(period_);
    dsp.add_lfo(this);
  }
  // A full cycle is 16 units long, so a phase of 0.25 lands on 4.
  void set_phase(float phase) override { lfo.phase = 16.0 * phase; }
  void recompute_period() override {
    // Uses the converter's tempo at the time of the call: 4 beats at 240 bpm give 1 second. The
    // period has to be set before update so that the step fits it.
    lfo.period = conv_.beats_to_sec(period_->get_value(-1));
    lfo.update();
    log_.push_back(id_);
  }
  mppi::Lfo lfo;

 private:
  const mppi::BeatTimeConv& conv_;
  int id_;
  std::vector<int>& log_;
  basic::SharedPtr<mppi::NormalizedParamInterface> period_;
};

TEST(PluginInternal, LfoPeriodsFollowTheTempoInListOrder) {
  NamedDsp dsp;
  std::vector<int> log;
  // Construction order is registration order, which the log of ids checks below.
  PeriodBlock one_beat(dsp, 1.0, 1, log), four_beats(dsp, 4.0, 2, log), quarter(dsp, 0.25, 3, log);
  EXPECT_EQ(dsp.get_nbr_registered(), 3);
  struct Case {
    double tempo, one_beat_s;
  };
  for (const Case& c : {Case{120, 0.5}, Case{60, 1.0}, Case{240, 0.25}, Case{97.5, 60 / 97.5}}) {
    // Changing the tempo only touches the converter; the periods follow at the recompute call. One
    // beat lasts 60 / tempo seconds, so 240 bpm gives 0.25.
    dsp.get_time_conv().set_tempo(c.tempo);
    log.clear();
    dsp.recompute_lfo_periods();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3})) << c.tempo;
    EXPECT_NEAR(one_beat.lfo.period, c.one_beat_s, 1e-5) << c.tempo;
    EXPECT_NEAR(four_beats.lfo.period, 4 * c.one_beat_s, 1e-4) << c.tempo;
    EXPECT_NEAR(quarter.lfo.period, c.one_beat_s / 4, 1e-5) << c.tempo;
    // One cycle of 16 units is spread over sample_rate * period samples, which gives the step per
    // sample.
    EXPECT_NEAR(one_beat.lfo.step, 16.0 / (one_beat.lfo.sample_rate * one_beat.lfo.period), 1e-12) << c.tempo;
  }
  EXPECT_THROW(dsp.add_lfo(nullptr), std::invalid_argument);
  dsp.clear_params();  // the blocks stay, the list forgets them
  log.clear();
  dsp.recompute_lfo_periods();
  EXPECT_TRUE(log.empty());
}

TEST(PluginInternal, PlainListsKeepTheirEntriesUntilCleared) {
  struct Lists : NamedDsp {
    using NamedDsp::list_b;
  } dsp;
  int object = 0;
  // A pointer, zero and a negative number are all kept as plain integers, with no entry filtered
  // out or read as an end mark.
  const std::intptr_t entries[] = {reinterpret_cast<std::intptr_t>(&object), 0, -1, 121};
  for (std::intptr_t e : entries) dsp.add_to_list_c(e);
  dsp.add_to_list_b(7);
  ASSERT_EQ(dsp.get_list_c_size(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dsp.get_list_c_entry(i), entries[i]) << i;
  EXPECT_EQ(reinterpret_cast<int*>(dsp.get_list_c_entry(0)), &object);
  // Valid indexes run from 0 to size - 1, so 4 is the first one past the end.
  for (int bad : {-1, 4, 1000}) EXPECT_THROW(dsp.get_list_c_entry(bad), std::out_of_range) << bad;
  EXPECT_EQ(dsp.list_b, (std::vector<std::intptr_t>{7}));
  dsp.clear_params();
  EXPECT_EQ(dsp.get_list_c_size(), 0);
  EXPECT_THROW(dsp.get_list_c_entry(0), std::out_of_range);
  EXPECT_TRUE(dsp.list_b.empty());
}

TEST(ProgStLdDefault, FadesContinuousValuesAndJumpsDiscreteOnes) {
  NamedDsp dsp;
  basic::SharedPtr<mppi::NormalizedParamInterface> depth(new mppi::ParamLfoDepth), wf(new mppi::ParamLfoWf);
  dsp.add_param(depth);
  dsp.add_param(wf);
  EXPECT_EQ(dsp.get_mod_params().size(), 2u);
  mppi::ProgStLdDefault strategy;
  strategy.dsp = &dsp;
  mppi::ProgramSlot from, to, out;
  from.values = {0.0f, 0.0f};
  to.values = {1.0f, 1.0f};
  to.extra = {7, 8};
  strategy.load_program(out, from, to, 0.0);
  // The depth starts at the old value, while the waveform takes the new one even at position 0,
  // since a discrete value has no steps between.
  EXPECT_EQ(out.values, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(out.extra, to.extra);
  strategy.load_program(out, from, to, 0.25);
  // The depth is 0 + 0.25 * (1 - 0) = 0.25.
  EXPECT_EQ(out.values, (std::vector<float>{0.25f, 1.0f}));
  strategy.load_program(out, from, to, 1.0);
  EXPECT_EQ(out.values, to.values);
  to.extra.clear();
  // out.extra still holds 7 and 8 from the calls before, so it must be overwritten even when the
  // target has none.
  strategy.load_program(out, from, to, 1.0);
  EXPECT_TRUE(out.extra.empty());
}

}  // namespace
