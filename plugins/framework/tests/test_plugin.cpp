// A small framework plug-in loaded by the tests: a stereo gain with the LFO parameters, a switch, and a
// parameter that shows how often the host's tempo reached the DSP. Variants add program extra bytes or a
// chunk serializer; the MIDI variant takes MIDI and reports what its receiver gets as MIDI it sends.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/plugin_entry.h"
#include "plugins/framework/byte_order.h"
#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/plugin_core.h"
#include "plugins/framework/vst2_plugin.h"
#ifdef SORV_FW_TEST_MIDI
#include <array>
#include <atomic>

#include "platform/winui/winui.h"
#include "plugins/framework/listeners.h"
#include "plugins/framework/preset_mgr.h"
#include "plugins/framework/setup_mgr.h"
#include "plugins/framework/vst2_editor.h"
#include "plugins/toolkit/tests/test_artwork.h"
#include "plugins/toolkit/window.h"
#endif

namespace fw_test {

#if defined(SORV_FW_TEST_EXTRA)
// kName is reported as the plug-in's name and is part of the settings paths set in Dsp::init and
// create, so two variants on one machine don't share settings. kId holds four characters and the
// terminator.
constexpr const char* kName = "Testarel X";
constexpr char kId[5] = "QBtx";
#elif defined(SORV_FW_TEST_MIDI)
constexpr const char* kName = "Testarel M";
constexpr char kId[5] = "QBtm";
#elif defined(SORV_FW_TEST_SERIALIZER)
constexpr const char* kName = "Testarel S";
constexpr char kId[5] = "QBts";
#else
constexpr const char* kName = "Testarel";
constexpr char kId[5] = "QBtl";
#endif

// The normalised range 0 to 1 stands for a factor of 0 to 2, so a stored 0.5 is unity gain.
// to_value and to_norm must stay inverse to each other.
class GainParam : public mppi::ParamNamed {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "x"); }
  double to_value(float n) override { return 2.0 * n; }
  float to_norm(double v) override { return static_cast<float>(v / 2.0); }
  void to_text(char* b, std::int32_t n, double v) override {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", v);
    mppi::copy_text(b, n, t);
  }
  // Sets *ok on success and leaves it untouched otherwise, so the caller must clear it first.
  // "1.5" gives 1.5; "2.5" is outside 0 to 2 and gives 0 with *ok unchanged.
  double from_text(const char* text, bool* ok) override {
    double v = 0;
    if (std::sscanf(text, "%lf", &v) != 1 || v < 0 || v > 2) return 0;
    *ok = true;
    return v;
  }
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
};

// Two states over the normalised range: 0.5 and above is on, anything lower is off. The same
// threshold is used in both directions and for the text, so the three agree at the boundary.
class SwitchParam : public mppi::ParamNamed {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  bool is_discrete() override { return true; }
  double to_value(float n) override { return n >= 0.5f ? 1.0 : 0.0; }
  float to_norm(double v) override { return v >= 0.5 ? 1.0f : 0.0f; }
  void to_text(char* b, std::int32_t n, double v) override { mppi::copy_text(b, n, v >= 0.5 ? "On" : "Off"); }
  // The match is exact and case-sensitive. Once one of the two words has matched, the second
  // letter tells them apart: 'n' in "On", 'f' in "Off".
  double from_text(const char* text, bool* ok) override {
    if (std::strcmp(text, "On") == 0 || std::strcmp(text, "Off") == 0) {
      *ok = true;
      return text[1] == 'n' ? 1.0 : 0.0;
    }
    return 0;
  }
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
};

// Shows "<calls> <last tempo>" of the DSP's set_tempo.
class TempoParam : public mppi::ParamNamed {
 public:
  // Keeps references to the DSP's counter and tempo, so to_text shows their state at the time of
  // the call. The DSP's members must therefore outlive any use of this parameter.
  explicit TempoParam(const int& calls, const float& tempo) : calls_(calls), tempo_(tempo) {}
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "bpm"); }
  double to_value(float n) override { return n; }
  float to_norm(double v) override { return static_cast<float>(v); }
  // Ignores the value passed in: after two set_tempo calls, the last with 120, the text is "2
  // 120.00" wherever the parameter stands.
  void to_text(char* b, std::int32_t n, double) override {
    char t[32];
    std::snprintf(t, sizeof t, "%d %.2f", calls_, tempo_);
    mppi::copy_text(b, n, t);
  }
  // Leaves *ok alone, so typed text is not accepted for this parameter.
  double from_text(const char*, bool*) override { return 0; }
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }

 private:
  const int& calls_;
  const float& tempo_;
};

// Serializer holds a reference to Dsp while Dsp contains a Serializer by value. This declaration
// breaks the circle, and for the same reason read and write are defined after Dsp.
class Dsp;

// What the MIDI variant's receiver gets goes out again as 4-byte packets, so a host reads it back:
//   note on        90+ch note velocity*64 64+(pitch-note)*10
//   note off       80+ch note velocity*64 0
//   poly pressure  A0+ch note pressure*64 0
//   pitch bend     E0+ch, then the 14-bit value 8192 + cents, low seven bits first
//   program        C0+ch program&127 program>>7 0
//   control change B0+ch controller value 0
//   rpn / nrpn     F1 / F3, ch, number>>7, number&127; then F2 ch value>>7 value&127
//   aux parameter  F5 index norm*127 0
// A program change on channel 16 arms learning for the parameter of that number (127 disarms it), as the
// setup menu's auto-bind does.
class Reporter : public mppi::MidiReceiverInterface {
 public:
  void set_host(mppi::HostDspInterface* h) { host = h; }
  // The fourth byte carries the detune in tenths of a semitone around 64: pitch 60.5 on note 60
  // gives 64 + 5 = 69. Larger offsets are clamped to the seven-bit range.
  int note_on(int c, int n, float pitch, int, float v, int) override {
    return send(0x90 + c, n, scale(v), clamp7(64 + static_cast<int>(std::lround((pitch - n) * 10.0f))));
  }
  int note_off(int c, int n, float v) override { return send(0x80 + c, n, scale(v), 0); }
  int poly_pressure(int c, int n, float p) override { return send(0xA0 + c, n, scale(p), 0); }
  // One semitone is 100 steps around the centre 8192. Two semitones give 8392, sent as 72 and then
  // 65, since 65 * 128 + 72 = 8392. Results outside 0 to 16383 stop at the limits.
  int pitch_bend(int c, float semitones) override {
    const int v = std::clamp(8192 + static_cast<int>(std::lround(semitones * 100.0f)), 0, 16383);
    return send(0xE0 + c, v & 127, v >> 7, 0);
  }
  // Channels count from zero, so 15 is channel 16. Arming or disarming happens before the report,
  // and the packet goes out in either case. Program 300 is sent as 44 and 2, since 2 * 128 + 44 =
  // 300.
  int program_change(int c, int p) override {
    if (c == 15)
      if (mppi::MidiMgr* m = mgr()) p == 127 ? m->disarm_learn() : m->arm_learn(p);
    return send(0xC0 + c, p & 127, (p >> 7) & 127, 0);
  }
  int rpn(int c, int n, int v) override { return number(0xF1, c, n, v); }
  int nrpn(int c, int n, int v) override { return number(0xF3, c, n, v); }
  int control_change(int c, int n, int v) override { return send(0xB0 + c, n, v, 0); }
  void aux(int index, float norm) { send(0xF5, index, static_cast<int>(std::lround(norm * 127.0f)), 0); }

 private:
  // A velocity or pressure of 1.0 becomes 64, not 127, which leaves room to report values above
  // 1.0 up to about 1.98 before the clamp hides them.
  static int scale(float v) { return clamp7(static_cast<int>(std::lround(v * 64.0f))); }
  static int clamp7(int v) { return std::clamp(v, 0, 127); }
  // Looked up anew on each call, because the host is set after construction. Without a host the
  // result is null, and both send and program_change check for that.
  mppi::MidiMgr* mgr() const { return host ? host->get_midi_mgr() : nullptr; }
  // Number and value need two packets of their own. Both sends run before the results are
  // combined, so a failed first packet doesn't suppress the second. Number 1000 is split into 7
  // and 104.
  int number(int status, int c, int n, int v) {
    const int a = send(status, c, (n >> 7) & 127, n & 127);
    const int b = send(0xF2, c, (v >> 7) & 127, v & 127);
    return a && b;
  }
  // Returns 1 when the packet was accepted. With no host, manager or open output the report is
  // dropped and the result is 0.
  int send(int s, int d1, int d2, int d3) {
    mppi::MidiMgr* m = mgr();
    mppi::MidiOut4BPacketMixin* out = m ? m->get_midi_out() : nullptr;
    return out && out->send_packet(s, d1, d2, d3) ? 1 : 0;
  }
  // Not owned here: Dsp hands over its own host pointer in set_host and deletes it in its
  // destructor.
  mppi::HostDspInterface* host = nullptr;
};

// Bank chunks of the serializer variant: "TSER" and the gain.
class Serializer : public basic::SerializableInterface {
 public:
  explicit Serializer(Dsp& dsp) : dsp_(dsp) {}
  int read(const std::uint8_t* data, std::size_t size) override;
  int write(std::uint8_t* data) override;
  // Four bytes of tag and four of big-endian float. read accepts exactly this size and write fills
  // exactly this many bytes, so the three must change together.
  int get_size() override { return 8; }

 private:
  Dsp& dsp_;
};

class Dsp : public mppi::SettingDspMixin {
 public:
  // The serializer only stores the reference here, so passing the unfinished object does no harm.
  // Its constructor must not call into Dsp.
  Dsp() : serializer_(*this) {}
  // The DSP owns the host adapter given to set_host. The adapter must come from new, and nobody
  // else may delete it.
  ~Dsp() override { delete host_; }

  int init() override {
    // Takes ownership of the parameter, and the order of the calls fixes its index: 0 gain, 1
    // waveform, 2 depth, 3 period, 4 switch, 5 tempo. The editor's binding table, the serializer
    // and the audio code rely on these indices.
    auto add = [this](mppi::NormalizedParamInterface* p) { params_.emplace_back(p); };
    auto* gain = new GainParam;
    gain->init_named(1.0, 0, "Gain");
    add(gain);
    auto* wf = new mppi::ParamLfoWf;
    wf->init_named(0, 1, "Gain");
    add(wf);
    auto* depth = new mppi::ParamLfoDepth;
    depth->init_named(0, 1, "Gain");
    add(depth);
    auto* period = new mppi::ParamLfoPer<1>;
    // The period parameter shares conv_ with set_tempo, which passes the host's tempo on to it.
    period->init(1.0, 1, "Gain", &conv_);
    add(period);
    auto* sw = new SwitchParam;
    sw->init_named(1.0, 2, "Bypass Off");
    add(sw);
    auto* tempo = new TempoParam(tempo_calls_, last_tempo_);
    tempo->init_named(0.0, 3, "Tempo");
    add(tempo);
    conv_.set_unit(1);
    // Runs before load_initial_settings, so that resetting the map can't wipe controller
    // assignments that the stored settings bring back. A host without a MIDI manager skips the
    // block.
    if (mppi::MidiMgr* midi = host_ ? host_->get_midi_mgr() : nullptr) {
      midi->set_key_path(kName);
      midi->reset_map();
    }
    load_initial_settings();
    return 0;
  }
  void start() override {}
  void cleanup() override { params_.clear(); }
  mppi::HostDspInterface* get_host() override { return host_; }
  // The reporter needs the same host to find the MIDI output, so both pointers are set together.
  // Call this before init, which asks the host for its MIDI manager.
  void set_host(mppi::HostDspInterface* h) override {
    host_ = h;
    reporter_.set_host(h);
  }
  mppi::GuiInterface* get_gui() override { return nullptr; }
  void set_gui(mppi::GuiInterface*) override {}
  // A single pin carries both channels, which is why the processing loops below run over two
  // buffers.
  int get_nbr_in_pins() override { return 1; }
  mppi::Pin get_in_pin(int) override { return {"In L", "In R"}; }
  int get_nbr_out_pins() override { return 1; }
  mppi::Pin get_out_pin(int) override { return {"Out L", "Out R"}; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 384000; }
  void set_sample_freq(float) override {}
  // A fixed count that must match the number of add calls in init. It is 6 even before init, when
  // get_param still returns null for any index.
  int get_nbr_param() override { return 6; }
  mppi::NormalizedParamInterface* get_param(int i) override {
    return i >= 0 && i < static_cast<int>(params_.size()) ? params_[static_cast<std::size_t>(i)].get() : nullptr;
  }
  // A null name is stored as an empty one, because a std::string can't be assigned from a null
  // pointer.
  void set_program_name(const char* name) override { program_name_ = name ? name : ""; }
  const char* get_program_name() override { return program_name_.c_str(); }
  void set_aux_param(int index, float value) override { reporter_.aux(index, value); }
  Reporter& get_reporter() { return reporter_; }
  void update_bank(basic::LockFreeBuffer<mppi::BankManager>&) override {}
  double get_info_num(const char* key) override {
    if (std::strcmp(key, "can_mono") == 0) return 1;
    if (std::strcmp(key, "plugin_version") == 0) return 1.42;
    return 0;
  }
  std::string get_info_str(const char* key) override {
    if (std::strcmp(key, "plugin_name") == 0) return kName;
    if (std::strcmp(key, "manufacturer") == 0) return "Quor Belle";
    if (std::strcmp(key, "plugin_category") == 0) return "effect";
    return {};
  }
  void update_host_info() override {}
  // Counts repeated calls with an unchanged tempo too, so the tempo parameter's text reveals how
  // often the host's tempo was passed on.
  void set_tempo(float bpm) override {
    ++tempo_calls_;
    last_tempo_ = bpm;
    conv_.set_tempo(bpm);
  }
  mppi::BkgThreadHandlerInterface* get_bkg_handler() override { return nullptr; }
  // The serializer is a member of this object, so the caller must not delete it. The other
  // variants return null.
  basic::SerializableInterface* get_chunk_serializer() override {
#ifdef SORV_FW_TEST_SERIALIZER
    return &serializer_;
#else
    return nullptr;
#endif
  }
  // Copies as many values as both sides have: a program with four values sets parameters 0 to 3
  // and leaves 4 and 5 as they were, and surplus values are ignored.
  void set_all_params(const mppi::ProgramSlot& program) override {
    for (int i = 0; i < program.get_nbr_values() && i < static_cast<int>(params_.size()); ++i)
      params_[static_cast<std::size_t>(i)]->assign_norm(program.values[static_cast<std::size_t>(i)]);
  }
  void get_all_params(mppi::ProgramSlot& program) override {
    program.values.resize(params_.size());
    for (std::size_t i = 0; i < params_.size(); ++i) program.values[i] = params_[i]->norm();
  }
  void get_param_values(std::vector<float>& values) override {
    values.clear();
    for (auto& p : params_) values.push_back(p->norm());
  }
  bool process_replacing(float** outputs, float** inputs, int frames, int) override {
    // The gain is read once per call, so a change made during the block is heard from the next
    // one. init must have run, as params_[0] is used without a check.
    const float g = static_cast<float>(params_[0]->get_value(-1));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i) outputs[c][i] = inputs[c][i] * g;
    return false;
  }
  // Adds to what the output buffers already hold, where process_replacing overwrites it. With a
  // gain of 2, an input of 0.5 over an output of 0.25 gives 1.25.
  bool process(float** outputs, float** inputs, int frames, int) override {
    const float g = static_cast<float>(params_[0]->get_value(-1));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i) outputs[c][i] += inputs[c][i] * g;
    return false;
  }

 private:
  mppi::HostDspInterface* host_ = nullptr;
  std::vector<std::unique_ptr<mppi::NormalizedParamInterface>> params_;
  std::string program_name_;
  mppi::BeatTimeConv conv_;
  int tempo_calls_ = 0;
  float last_tempo_ = 0;
  Serializer serializer_;
  Reporter reporter_;
};

// Size, tag and range are checked before the gain is touched, so a refused chunk leaves the
// parameter as it was.
int Serializer::read(const std::uint8_t* data, std::size_t size) {
  if (size != 8 || std::memcmp(data, "TSER", 4) != 0) return -1;
  const float v = mppi::be::getFloat(data + 4);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(v >= 0.0f && v <= 1.0f)) return -1;
  dsp_.get_param(0)->assign_norm(v);
  return 0;
}

// The caller provides a buffer of at least get_size() bytes; nothing is checked here.
int Serializer::write(std::uint8_t* data) {
  std::memcpy(data, "TSER", 4);
  mppi::be::putFloat(data + 4, dsp_.get_param(0)->norm());
  return 0;
}

#ifdef SORV_FW_TEST_MIDI
// The MIDI build's editor: the toolkit's test editor, its first three knobs bound to the gain, the LFO
// amount and the LFO period, its first fader to the LFO waveform, each through a parameter listener; its
// push button is the setup button. A preset panel below: three program buttons at (150, 170), (170, 170) and
// (190, 170), bank load and save at (230, 170) and (250, 170), the flip-flop as the store button, the second
// fader for the fade time and the centred text box showing it; its programs start from the factory bank.
class Gui : public mppi::GuiInterface {
 public:
  static constexpr int kBound = 4;
  // The window goes first, because its controls reach the host through the listeners. The host
  // adapter is owned and deleted here, the DSP is not.
  ~Gui() override {
    close();
    delete host_;
  }
  void init() override {}
  void set_default_state() override {}
  bool cleanup() override { return true; }
  mppi::HostGuiInterface* get_host() override { return host_; }
  void set_host(mppi::HostGuiInterface* h) override { host_ = h; }
  mppi::DspInterface* get_dsp() override { return dsp_; }
  void set_dsp(mppi::DspInterface* d) override { dsp_ = d; }
  // Takes ownership of the window. A window of another class turns into null in the cast, and open
  // then returns -1.
  void set_window(pengui::WindowInterface* w) override { window_.reset(dynamic_cast<pengui::WindowWin32*>(w)); }
  pengui::WindowInterface* get_window() override { return window_.get(); }
  void get_size(int& w, int& h) override { w = 300, h = 200; }
  void get_max_size(int& w, int& h) override { w = 300, h = 200; }
  // Builds the controls, the setup menu and the preset panel anew on each opening, wires them
  // together and opens the window last, when everything it shows is in place. opened_ is set only
  // after the window has opened.
  int open(void* parent) override {
    if (!window_ || !dsp_) return -1;
    editor_ = std::make_unique<pengui::testing::TestEditor>();
    pengui::ControlInterface* controls[kBound] = {&editor_->knobs[0], &editor_->knobs[1], &editor_->knobs[2],
                                                  &editor_->faders[0]};
    // Indices follow the order of the add calls in Dsp::init, position by position with controls:
    // the third knob drives 3, the period, and the fader drives 1, the waveform.
    const int params[kBound] = {0, 2, 3, 1};
    for (int i = 0; i < kBound; ++i) {
      listeners_[i].set_host(host_);
      listeners_[i].set_param(params[i], dsp_->get_param(params[i]));
      metas_[i].bind(controls[i], &listeners_[i]);
      // Shows the parameter's present value, since a fresh control knows nothing of changes made
      // while the editor was closed.
      metas_[i].update();
      pending_[i].store(-1.0f);
    }
    setup_ = std::make_unique<mppi::SetupMgr>(true, true);
    std::vector<mppi::MetaControl*> list;
    for (auto& m : metas_) list.push_back(&m);
    if (setup_->init(this, list, &editor_->button, &web_, false) != 0) return -1;
    for (int i = 0; i < kPanelButtons; ++i) {
      pengui::PushButton& b = panel_buttons_[i];
      b.set_box({0, 0, 16, 16});
      // Buttons stand 20 apart, with an extra 20 before the load button: index 2 lands at 190 and
      // index 3 at 150 + 60 + 20 = 230.
      b.set_position({150 + 20 * i + (i >= 3 ? 20 : 0), 170});
      for (int k = 0; k < 2; ++k) {
        // The editor's data list owns the picture data and the button gets a plain pointer to it,
        // so the entry must stay there as long as the button is drawn.
        editor_->data.emplace_back(pengui::PicDataFactory::use_instance().create(k == 0 ? "TEST_STATE1" : "TEST_STATE2"));
        pengui::Picture picture;
        picture.set_data(editor_->data.back().get());
        b.set_picture(k, picture);
      }
      editor_->group.add_control(&b);
    }
    presets_ = std::make_unique<mppi::PresetManager>(3);
    pengui::ControlInterface* numbers[3] = {&panel_buttons_[0], &panel_buttons_[1], &panel_buttons_[2]};
    // The test editor's flip-flop starts on. Clearing it before the panel takes it as its store
    // button keeps the program buttons loading instead of storing.
    editor_->flip.value = 0;
    presets_->init(this, nullptr, numbers, &editor_->flip, &panel_buttons_[3], &panel_buttons_[4], &editor_->faders[1],
                   &editor_->centred, "static_presets");
    if (host_ && !host_->get_data_path().empty()) presets_->set_bank_dir(host_->get_data_path());
    window_->set_size({300, 200});
    window_->resize({300, 200});
    window_->set_background(&editor_->background);
    window_->set_controls(&editor_->group);
    editor_->background.set_position({0, 0});
    editor_->group.set_position({0, 0});
    if (window_->open(static_cast<winui::HWND>(parent)) != 0) return -1;
    opened_ = window_->hwnd;
    // Changes from the host or MIDI may come on any thread; the editor shows them on its own.
    winui::SetTimer(opened_, kTimer, 20, &Gui::on_timer);
    timers_[opened_] = this;
    return 0;
  }
  // The timer and its map entry go first, so no tick reaches a half-destroyed editor. Then the
  // window closes while its controls still exist, and editor_ goes last because the panel and the
  // menu point to its controls. A second call returns at once, and window_ is kept for the next
  // opening.
  void close() override {
    if (!opened_) return;
    winui::KillTimer(opened_, kTimer);
    timers_.erase(opened_);
    opened_ = nullptr;
    window_->hide_and_close();
    presets_.reset();
    setup_.reset();
    editor_.reset();
  }
  // Only leaves the change for the next timer tick, so several changes within 20 ms show as the
  // latest one. The priority is stored before the value, because show_pending takes the value
  // first and must then find a priority at least as new.
  void on_param_changed(int index, float value, int priority) override {
    for (int i = 0; i < kBound; ++i)
      if (listeners_[i].get_index() == index) {
        pending_priority_[i].store(priority);
        pending_[i].store(value);
      }
  }
  void on_bank_changed(const mppi::BankManager&) override {}
  void on_tempo_changed(float) override {}
  void set_ctrl_state(int, int) override {}

 private:
  static constexpr winui::UINT_PTR kTimer = 1;
  // A timer callback gets a window handle but no object, so the map leads back to the editor.
  // Handles that are not in the map are ignored.
  static void on_timer(winui::HWND hwnd, winui::UINT, winui::UINT_PTR, winui::DWORD) {
    if (auto it = timers_.find(hwnd); it != timers_.end()) it->second->show_pending();
  }
  void show_pending() {
    for (int i = 0; i < kBound; ++i) {
      // Taking the value and marking the slot empty is one atomic step; with a separate read and
      // write, a change arriving in between would be lost. Zero is a valid value, hence the test
      // for >= 0.
      const float v = pending_[i].exchange(-1.0f);
      if (v >= 0.0f) metas_[i].set_value(v, pending_priority_[i].load());
    }
  }
  struct WebJump : mppi::WebSiteJumpInterface {
    const char* build_url(int kind) override {
      // The address is built in a member because the returned pointer must outlive the call. It
      // stays valid until the next build_url.
      url = sys::get_maker_web_address() + "testarel";
      if (const std::string action = get_action(kind); !action.empty()) url += "?" + action;
      return url.c_str();
    }
    std::string url;
  };
  // Shared by all open editors and not locked, so open, close and the timer callback must run on
  // the same thread.
  static inline std::map<winui::HWND, Gui*> timers_;
  static constexpr int kPanelButtons = 5;
  WebJump web_;
  std::unique_ptr<mppi::SetupMgr> setup_;
  pengui::PushButton panel_buttons_[kPanelButtons];
  std::unique_ptr<mppi::PresetManager> presets_;
  mppi::HostGuiInterface* host_ = nullptr;
  mppi::DspInterface* dsp_ = nullptr;
  std::unique_ptr<pengui::WindowWin32> window_;
  std::unique_ptr<pengui::testing::TestEditor> editor_;
  std::array<mppi::ListenerBase, kBound> listeners_;
  std::array<mppi::MetaControl, kBound> metas_;
  // Normalised values start at 0, which leaves -1 free to mean that nothing is waiting.
  std::array<std::atomic<float>, kBound> pending_;
  std::array<std::atomic<int>, kBound> pending_priority_;
  winui::HWND opened_ = nullptr;
};
#endif

AEffect* create(audioMasterCallback audioMaster) {
  // VST2 hosts answer audioMasterVersion with their version. A missing callback or an answer of 0
  // means there is no usable host, and null refuses the load.
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  auto dsp = std::make_unique<Dsp>();
  auto* host = new mppi::HostDspVst2Win;
  // From here the DSP owns the adapter, so the early return below frees both through the
  // unique_ptr.
  dsp->set_host(host);
  mppi::BankManager bank;
  if (mppi::read_bank_resource("static_presets", bank) != 0) return nullptr;
#ifdef SORV_FW_TEST_MIDI
  mppi::MidiReceiverInterface* midi = &dsp->get_reporter();
  auto gui = std::make_unique<Gui>();
  auto* gui_host = new mppi::HostGuiVst2Win;
  gui->set_host(gui_host);
  gui->set_dsp(dsp.get());
  mppi::Vst2WinPlugin::set_editor_factory(&mppi::Vst2WinEditor::create);
  mppi::GuiInterface* gui_part = gui.release();
#else
  mppi::MidiReceiverInterface* midi = nullptr;
  mppi::GuiInterface* gui_part = nullptr;
#endif
  // The plug-in object receives the DSP and the editor through release, so from here on the
  // failure path deletes just the plug-in.
  auto* plugin = new mppi::Vst2WinPlugin(audioMaster, dsp.release(), gui_part, midi, bank, mppi::unique_id(kId));
  // The adapters exist before the plug-in does, so their back pointers are filled in here. This
  // must precede init, during which the DSP already calls its host.
  host->plugin = plugin;
#ifdef SORV_FW_TEST_MIDI
  gui_host->plugin = plugin;
#endif
  // Set before init so that the path is known when settings are read. The MIDI variant, for
  // example, gets "Quor Belle\Testarel M VST2".
  plugin->set_key_path(std::string("Quor Belle\\") + kName + " VST2");
  try {
    // A remembered setting file that cannot be loaded leaves the defaults; the plug-in still opens.
    plugin->init();
    plugin->start();
  } catch (...) {
    // The caller is a host behind a C interface, which exceptions must not cross, so a failed
    // start is reported as null.
    delete plugin;
    return nullptr;
  }
  // The plug-in object stays alive behind the returned AEffect and is not freed here, since the
  // host goes on using it.
  return plugin->getAeffect();
}

}  // namespace fw_test

SORV_VST2_PLUGIN_ENTRY(fw_test::create)
