#pragma once
// The filter's eight parameters, in the order that numbers them for the host, the programs and the MIDI map:
// Cutoff Freq, Resonance, Nbr Bands, Dist Gain, Dist Routing, Band Spacing, Evolution, Tone.
#include <cstdint>

#include "plugins/framework/params.h"

namespace sklenvoy {

enum ParamIndex : int {
  kCutoff = 0,
  kResonance,
  kNbrBands,
  kDistGain,
  kDistRouting,
  kBandSpacing,
  kEvolution,
  kTone,
  kNbrParams
};

// The nearest integer to 2v + 0.5 (halves to the even neighbour), halved towards minus infinity: the rounding
// the parameter texts and the band delays use, whatever the caller's rounding mode.
std::int64_t round_shift(double v);

// What the eight share: a fixed name and label; the rest is each class's mapping and texts.
class FilterParam : public mppi::NormalizedParamInterface {
 public:
  FilterParam(const char* name, const char* label) : name_(name), label_(label) {}
  void get_name(char* buffer, std::int32_t length) override;
  void get_label(char* buffer, std::int32_t length) override;

 private:
  const char* name_;
  const char* label_;
};

class ParamCutFreq : public FilterParam {
 public:
  ParamCutFreq() : FilterParam("Cutoff Freq", "Hz") {}
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;

  void set_note_snap(bool on) { note_snap = on; }
  static double hz_to_norm(double hz);
  static double note_to_hz(int note);
  static int hz_to_semitone(double hz);
  // The frequency of a note name such as "A5" or "c#2" (40 to 10240 Hz), or -1.0 when the text names none.
  static double parse_note(const char* text);

 private:
  bool note_snap = false;
};

class ParamReso : public FilterParam {
 public:
  ParamReso() : FilterParam("Resonance", "") {}
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamNbrBand : public FilterParam {
 public:
  ParamNbrBand() : FilterParam("Nbr Bands", "") {}
  bool is_discrete() override { return true; }
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamDistoGain : public FilterParam {
 public:
  ParamDistoGain() : FilterParam("Dist Gain", "") {}
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamDistoRouting : public FilterParam {
 public:
  ParamDistoRouting() : FilterParam("Dist Routing", "") {}
  bool is_discrete() override { return true; }
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamHarmFactor : public FilterParam {
 public:
  ParamHarmFactor() : FilterParam("Band Spacing", "") {}
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamBandDelay : public FilterParam {
 public:
  ParamBandDelay() : FilterParam("Evolution", "ms") {}
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

class ParamHarmBalance : public FilterParam {
 public:
  ParamHarmBalance() : FilterParam("Tone", "") {}
  double to_value(float n) override { return n; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
};

// Stores a value as whoever changes a parameter does: value, normalized value, pre_update, update, then the
// listener is told.
void assign_param(mppi::NormalizedParamInterface& p, double value);

}  // namespace sklenvoy
