/*
 * Gives the plug-in framework one object that answers its questions on pins, rates and parameters
 * and owns the whole signal path by value. The public calls set things up or record requests; the
 * private ones do the block work, with run() calling control_tick(), which calls apply_params()
 * when something has changed. Atomic flags link the two sides, while samples_to_tick carries the
 * control rhythm from one host block to the next.
 */
#pragma once
// The delay's DSP root: the 121-parameter table, the host's tempo, and the block processing that runs the
// four-tap pre-delay, the two delay lines and their cross-mix in control blocks of 256 samples.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/delay/delay_dsp.h"
#include "plugins/delay/delay_params.h"
#include "plugins/framework/full_lfo_param.h"
#include "plugins/framework/midi_receiver.h"
#include "plugins/framework/plugin_core.h"

namespace dravelin {

// Must equal the number of parameters registered by init(); LFO indexes start right after them.
constexpr int kNbrParams = 121;
// One for the separation, three for each of four taps, seven for each of two lines. init() fills
// the slots unchecked, so a new LFO needs a higher count.
constexpr int kNbrLfos = 27;

class Algo : public mppi::MidiReceiverInterface,
             public mppi::NotifiedInterface,
             public mppi::NotifierInterface,
             public mppi::PluginInternal,
             public mppi::SettingDspMixin {
 public:
  struct FdbkSepModifier : OffsetModifier01 {};

  Algo() = default;
  ~Algo() override;

  int init() override;
  void start() override;
  void cleanup() override { clear_params(); }
  mppi::HostDspInterface* get_host() override { return host; }
  void set_host(mppi::HostDspInterface* h) override { host = h; }
  mppi::GuiInterface* get_gui() override { return gui; }
  void set_gui(mppi::GuiInterface* g) override { gui = g; }
  basic::SettingMgrInterface* get_setting_mgr() override { return mppi::SettingDspMixin::get_setting_mgr(); }
  int get_nbr_in_pins() override { return 1; }
  mppi::Pin get_in_pin(int) override { return {"Left input", "Right input"}; }
  int get_nbr_out_pins() override { return 1; }
  mppi::Pin get_out_pin(int) override { return {"Left output", "Right output"}; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 384000; }
  void set_sample_freq(float rate) override;
  int get_nbr_param() override { return kNbrParams; }
  mppi::NormalizedParamInterface* get_param(int index) override;
  // Keeps its own copy; null counts as an empty name.
  void set_program_name(const char* text) override { extra_data = text ? text : ""; }
  // The pointer holds only until the next set_program_name().
  const char* get_program_name() override { return extra_data.c_str(); }
  void set_aux_param(int index, float value) override;
  void update_bank(basic::LockFreeBuffer<mppi::BankManager>&) override {}
  double get_info_num(const char* key) override;
  std::string get_info_str(const char* key) override;
  void update_host_info() override;
  void set_tempo(float bpm) override;
  mppi::BkgThreadHandlerInterface* get_bkg_handler() override { return nullptr; }
  basic::SerializableInterface* get_chunk_serializer() override { return nullptr; }
  void set_all_params(const mppi::ProgramSlot& program) override;
  void get_all_params(mppi::ProgramSlot& program) override;
  bool process_replacing(float** outputs, float** inputs, int frames, int flags) override;
  bool process(float** outputs, float** inputs, int frames, int flags) override;

  void notify(mppi::NotifierInterface* source) override;

  bool is_second_line_on() const { return second_line_on; }
  const DelayLine& line(int i) const { return lines[i]; }
  const StereoTapDelay& tap_delay() const { return taps; }
  const FdbkSepMixer& get_mixer() const { return mixer; }
  // Unchecked: k must be 0 to 26, and the slot is null before init().
  mppi::FullLfoCore* lfo(int k) const { return lfos[k]; }

 private:
  template <bool kAccumulate>
  void run(float** outputs, float** inputs, int frames);
  void control_tick();
  void apply_params();
  void do_reset();
  void render_lines(int count);
  bool host_tempo_available();

  // Deleted by the destructor. Null is allowed and means stereo output and no host tempo.
  mppi::HostDspInterface* host = nullptr;
  mppi::GuiInterface* gui = nullptr;
  // These three are null until init(); the parameter table holds the shared ownership.
  ParamFlags* flags_param = nullptr;
  ParamTempo* tempo_param = nullptr;
  ParamDryLvl* predelay_param = nullptr;
  mppi::FullLfoParam<FdbkSepModifier> fdbk_sep_lfo;
  std::atomic<bool> params_changed{false};
  std::atomic<bool> tempo_changed{false};
  std::atomic<bool> no_host_tempo{true};
  bool second_line_on = false;
  StereoTapDelay taps;
  DelayLine lines[2];
  FdbkSepMixer mixer;
  float sample_rate = 44100.0f;
  // Samples left in the current control block, 0 to 256; 0 means that a tick is due.
  std::int32_t samples_to_tick = 0;
  // First the pre-delay's output, then the finished mix in the same place. One control block is
  // enough because run() never asks for more at once.
  float work_left[kControlBlock] = {}, work_right[kControlBlock] = {};
  std::atomic<bool> reset_request{false};
  std::string extra_data;
  mppi::FullLfoCore* lfos[kNbrLfos] = {};
};

}  // namespace dravelin
