/*
 * Layers the delay's parameters so that each class adds just what differs. The naming bases supply
 * the text before the number, templates on top of them add gain, pan or beat-time behaviour, and
 * the final classes add a suffix and, where needed, a curve and limits. to_value() and to_norm()
 * are meant as a pair, and a change to one must be matched in the other. Where a typed value has
 * limits, they have to agree with the ends of that curve. Parameters that hold a converter pointer
 * do not own it, and it must outlive them.
 */
#pragma once
// The parameter classes of the delay: each maps its normalized value to its plain value and back, and
// formats and parses its text. Times are held in beats and shown through the plug-in's time converter.
#include <atomic>
#include <cstdint>

#include "plugins/framework/params.h"
#include "plugins/framework/time_conv.h"

namespace dravelin {

// A parameter with a fixed name.
class FixedNameParam : public mppi::ParamNamed {
 public:
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
};

// "Tap N ..." and "DN ..." parameters: prefix, number, suffix.
class ParamTapMixin : public mppi::ParamNumbered {
 public:
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, "Tap "); }
};
// The number follows "D" directly, whereas the "Tap " prefix brings its own space. The suffixes
// below start with a space to separate them from the number.
class ParamDlyMixin : public mppi::ParamNumbered {
 public:
  void write_prefix(char* b, std::int32_t n) override { mppi::copy_text(b, n, "D"); }
};

// Linear gain 0..4 on the 256^x curve, shown in dB ("-oo" for silence).
template <class Base>
class GainParam : public Base {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "dB"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// Pan -1..1 on 2x - 1, shown as "Mid", "L n" or "R n".
template <class Base>
class PanParam : public Base {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "%"); }
  // The centre lies at 0.5; 0.75 gives 0.5, halfway to the right.
  double to_value(float x) override { return 2.0 * x - 1.0; }
  float to_norm(double v) override { return static_cast<float>((v + 1.0) / 2.0); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// Packs on/off switches into the bits of one value, 0..255. They are shown as a row of short words
// and cannot be typed in.
class ParamFlags : public FixedNameParam {
 public:
  // The converter and the value must both be in place before update(), which passes the unit bit
  // on. A null converter is accepted, and update() then does nothing.
  void init_flags(double v, std::int32_t group, mppi::BeatTimeConv* c) {
    conv = c;
    init_named(v, group, "Flags");
    update();
  }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  void update() override;
  double to_value(float x) override;
  // Divides by 256, not 255, to match to_value(): 96 becomes 0.375 and comes back as 96. The
  // largest value, 255, stays just below 1.0 and so does not wrap.
  float to_norm(double v) override { return static_cast<float>(v / 256.0); }
  void to_text(char* b, std::int32_t n, double v) override;
  // Leaves the ok flag alone, so typed text counts as refused.
  double from_text(const char*, bool*) override { return 0.0; }

  mppi::BeatTimeConv* conv = nullptr;
};

// The tempo in BPM, which either drives the shared converter or follows it, depending on
// host_sync.
class ParamTempo : public FixedNameParam {
 public:
  // Unlike init_flags(), this does not call update() itself; the exchange with the converter is
  // left to later calls.
  void init_tempo(double v, std::int32_t group, mppi::BeatTimeConv* c) {
    conv = c;
    init_named(v, group, "Tempo");
  }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "BPM"); }
  void update() override;
  // Linear from 60 to 240 BPM, with 150 in the middle; typed tempos are held to the same range.
  double to_value(float x) override { return 60.0 + 180.0 * x; }
  float to_norm(double v) override { return static_cast<float>((v - 60.0) / 180.0); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;

  mppi::BeatTimeConv* conv = nullptr;
  // Atomic so that another thread may switch it while update() reads it. The relaxed read is
  // enough for the flag alone and orders no other data. Following the converter is the starting
  // state.
  std::atomic<bool> host_sync{true};
};

class ParamDryLvl : public GainParam<FixedNameParam> {};

// Held as 0..1 and shown in percent with two decimals; "50" is stored as 0.5 and "100.00" just
// fits the six characters.
class ParamFdbkSeparation : public FixedNameParam {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "%"); }
  double to_value(float x) override { return x; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// A delay time in beats shown and entered through the time converter.
template <class Base>
class BeatTimeParam : public Base {
 public:
  // Asks the converter on each call, so the label follows a change of unit. Without a converter it
  // is empty.
  void get_label(char* b, std::int32_t n) override {
    mppi::copy_text(b, n, conv ? conv->get_unit_label() : "");
  }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
  // The lower limit for typed times, in beats. The upper limit of 4 is the same for all times and
  // sits in from_text().
  virtual double min_beats() const = 0;

  // Has to be set before texts are used, as DelayLine::init() does. While it is null, the time
  // shows as empty and typed text is refused.
  mppi::BeatTimeConv* conv = nullptr;
};

class ParamDlyTime : public BeatTimeParam<ParamDlyMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " time"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  // Equals to_value(0). The curve is purely exponential, so a delay time of zero has no normalized
  // position.
  double min_beats() const override { return 1.0 / 128.0; }
};

class ParamTapTime : public BeatTimeParam<ParamTapMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " time"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  // Taps may sit at zero, since their curve starts at exactly 0 beats.
  double min_beats() const override { return 0.0; }
};

class ParamTapLvl : public GainParam<ParamTapMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " level"); }
};

class ParamTapPan : public PanParam<ParamTapMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " pan"); }
};

// Inherits the gain curve up to 4, so a line can be raised by about 12 dB; DelayLine starts it at
// 1.0, or 0 dB.
class ParamDlyLvl : public GainParam<ParamDlyMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " level"); }
};

class ParamDlyPan : public PanParam<ParamDlyMixin> {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " pan"); }
};

// A 0..1 value shown in percent with one decimal.
class PercentParam : public ParamDlyMixin {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "%"); }
  double to_value(float x) override { return x; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamDlyFdbk : public PercentParam {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " fdbk"); }
};

class ParamDlyDistLvl : public PercentParam {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " disto lvl"); }
};

// The plain value stays continuous from 0 to 1. Only the text makes a choice: from 0.5 up it reads
// "Puncher", below that "Ovrdrv".
class ParamDlyDistType : public ParamDlyMixin {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " disto type"); }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  double to_value(float x) override { return x; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char*, bool*) override { return 0.0; }
};

// Frequencies: an integer text from 999.5 Hz up, "%f" below, five characters.
class FrequencyParam : public ParamDlyMixin {
 public:
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "Hz"); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
  // Limits in Hz for typed frequencies. Each subclass returns the two ends of its own to_value()
  // curve, so a typed value maps back into 0..1.
  virtual double low() const = 0;
  virtual double high() const = 0;
};

class ParamDlyHsCutoff : public FrequencyParam {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " HS cutoff"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  double low() const override { return 200.0; }
  double high() const override { return 20000.0; }
};

// A linear gain of 0..1 shown in decibels, so 0.5 reads "-6.0". Typed values above 0 dB are held
// at 1.0.
class ParamDlyHsLvl : public ParamDlyMixin {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " HS level"); }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "dB"); }
  double to_value(float x) override { return x; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// Four filter types in even steps. to_norm() gives 0, 1/3, 2/3 and 1, and the rounding in
// to_value() brings each back to its whole number even though thirds are inexact.
class ParamDlyFiltType : public ParamDlyMixin {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " filt type"); }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  bool is_discrete() override { return true; }
  double to_value(float x) override;
  float to_norm(double v) override { return static_cast<float>(v / 3.0); }
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char*, bool*) override { return 0.0; }
};

class ParamDlyFiltCutoff : public FrequencyParam {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " filt cutoff"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  // With the upper limit this spans the eight octaves of the curve; a change to either must go
  // with one in to_value() and to_norm().
  double low() const override { return 40.0; }
  double high() const override { return 10240.0; }
};

// Held as a linear gain and shown in decibels, with 0 dB at the middle position. Typed values are
// held between 1/16 and 16.
class ParamDlyFiltReso : public ParamDlyMixin {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " filt reso"); }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, "dB"); }
  double to_value(float x) override;
  float to_norm(double v) override;
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// A plain ratio, hence the empty label. Equal steps of position multiply it by equal factors, with
// 1 at the middle.
class ParamDlyFiltQ : public ParamDlyMixin {
 public:
  void write_suffix(char* b, std::int32_t n) override { mppi::copy_text(b, n, " filt Q"); }
  void get_label(char* b, std::int32_t n) override { mppi::copy_text(b, n, ""); }
  double to_value(float x) override;
  float to_norm(double v) override;
  void to_text(char* b, std::int32_t n, double v) override;
  double from_text(const char* text, bool* ok) override;
};

}  // namespace dravelin
