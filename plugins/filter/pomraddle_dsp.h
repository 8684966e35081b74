#pragma once
// The filter's DSP part: a resonant low-pass direct path beside the band bank, with a soft clipper before the
// mix ("Pre", on the direct path) or after it ("Post"). Audio is rendered in pieces of at most 64 samples and
// a control step runs every 64 samples; parameter changes only raise a flag that the control step reads.
#include <string>

#include "plugins/filter/filter_params.h"
#include "plugins/filter/filter_tap_stage.h"
#include "plugins/framework/dsp_primitives.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi_receiver.h"
#include "plugins/framework/plugin_core.h"

namespace sklenvoy {

// The process-wide table of the soft clipper: 64 cubic segments of (2/pi) atan(pi x / 2) on -32 to 32.
struct ShaperTable {
  float low = 0.0f, high = 0.0f;
  float c[64][4] = {};
};
const ShaperTable& shaper_table();
void build_shaper_table(ShaperTable& table);
float shape(float y);
float atan_curve(float y);
// out[i] = shape(in[i] x gain), the same values, four at a time.
void shape_block(float* out, const float* in, float gain, int n);
// out[i] = the curve (2/pi) atan(pi/2 x in[i] x gain) in double precision rounded to float, four at a time:
// atan_curve's value but for a rare last-bit difference where the double result lies a hair from a float
// rounding boundary.
void atan_block(float* out, const float* in, float gain, int n);

class PomraddleDsp : public mppi::MidiReceiverInterface,
                     public mppi::NotifiedInterface,
                     public mppi::NotifierInterface,
                     public mppi::PluginInternal,
                     public mppi::SettingDspMixin,
                     public virtual mppi::DspInterface {
 public:
  static constexpr int kPiece = 64;

  PomraddleDsp();
  ~PomraddleDsp() override;

  // DspInterface
  int init() override;
  void start() override;
  void cleanup() override {}
  mppi::HostDspInterface* get_host() override { return host; }
  void set_host(mppi::HostDspInterface* h) override { host = h; }
  mppi::GuiInterface* get_gui() override { return gui; }
  void set_gui(mppi::GuiInterface* g) override { gui = g; }
  basic::SettingMgrInterface* get_setting_mgr() override { return &setting_mgr; }
  const basic::SettingMgrInterface* get_setting_mgr() const override { return &setting_mgr; }
  int get_nbr_in_pins() override { return 1; }
  mppi::Pin get_in_pin(int) override { return input_pin; }
  int get_nbr_out_pins() override { return 1; }
  mppi::Pin get_out_pin(int) override { return output_pin; }
  int get_min_sample_freq() override { return 4000; }
  int get_max_sample_freq() override { return 96000; }
  void set_sample_freq(float rate) override;
  void spare_op(int) override {}
  int get_nbr_param() override { return kNbrParams; }
  mppi::NormalizedParamInterface* get_param(int index) override {
    return params[static_cast<std::size_t>(index)].get();
  }
  void set_extra_data(const std::string& text) override { extra_data = text; }
  std::string get_extra_data() override { return extra_data; }
  void set_aux_param(int, float) override {}
  double get_info_num(const char* key) override;
  std::string get_info_str(const char* key) override;
  void update_host_info() override;
  void set_tempo(float) override {}
  void on_editor_close() override {}
  void set_all_params(const mppi::ProgramSlot& program) override;
  void get_all_params(mppi::ProgramSlot& program) override;
  bool process_replacing(float** outputs, float** inputs, int frames, int flags) override;
  bool process(float** outputs, float** inputs, int frames, int flags) override;

  void notify(mppi::NotifierInterface* source) override;

  // Called by the band bank when Tone changes and when it is reset.
  void set_direct_target(double t);
  void jump_direct();
  void add_parameter(basic::SharedPtr<mppi::NormalizedParamInterface> p) { add_param(p); }

  // What tests look at.
  FilterTapStage& get_bank() { return bank; }
  const mppi::Biquad& get_direct_filter(int side) const { return direct_filters[side]; }
  double get_direct_gain() const { return direct_gain; }
  float get_sample_rate() const { return sample_rate; }

 private:
  void control_step();
  void update_bands();
  void set_band_layout(int active, int full, int target);
  void design_direct();
  void refresh_connections();
  // The direct low-pass of the left side over in0 into direct[0], and of the right over in1 when given.
  void filter_direct(const float* in0, const float* in1, int n);
  void mix_direct_mono(float* destination, const float* direct, int n);
  void mix_direct_stereo(float* const* destination, float* const* direct, int n);
  // One piece into results[0] (and results[1] when it reports stereo); the shaped rows use the table
  // unless exact is set. Returns true when both result channels were rendered.
  bool render_piece(float* const* results, const float* in0, const float* in1, int n, bool exact_post);

  mppi::HostDspInterface* host = nullptr;
  mppi::GuiInterface* gui = nullptr;
  FilterTapStage bank;
  mppi::Pin input_pin{"Left input", "Right input"};
  mppi::Pin output_pin{"Left output", "Right output"};
  int control_counter = 0;
  bool right_in = false, right_out = false;
  float sample_rate = 0.0f;
  bool params_changed = true;
  std::string extra_data;
  mppi::ParamRamp cutoff_ramp;
  ParamCutFreq* cutoff = nullptr;
  mppi::ParamRamp resonance_ramp;
  ParamReso* resonance = nullptr;
  ParamNbrBand* band_count = nullptr;
  int previous_band_count = 1, current_band_count = 1;
  mppi::ParamRamp spacing_ramp;
  ParamHarmFactor* spacing = nullptr;
  mppi::ParamRamp gain_ramp;
  ParamDistoGain* gain = nullptr;
  ParamDistoRouting* routing = nullptr;
  double direct_gain_target = 0.5, direct_gain = 0.5, direct_gain_step = 0.0;
  mppi::Biquad direct_filters[2];
  float direct[2][kPiece] = {};
  float mix[2][kPiece] = {};
  float mono[kPiece] = {};
  float accumulated[2][kPiece] = {};
};

}  // namespace sklenvoy
