#pragma once
// Parameters as every part of a plug-in sees them: a normalized value from 0 to 1. Each class owns the map
// to its plain value, its name, label and texts. Values are atomics: the host's audio thread reads them
// while the host or editor thread writes them; each is a whole value, so relaxed order suffices.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/time_conv.h"

namespace mppi {

class NotifierInterface;

class NotifiedInterface {
 public:
  virtual ~NotifiedInterface() = default;
  virtual void notify(NotifierInterface* source) = 0;
};

class NotifierInterface {
 public:
  virtual ~NotifierInterface() = default;
  NotifiedInterface* notified = nullptr;

 protected:
  void send_notification() {
    if (notified) notified->notify(this);
  }
};

// Copies with truncation: at most length - 1 characters and always a terminating zero.
void copy_text(char* buffer, int length, const char* text);

class NormalizedParamInterface : public NotifierInterface {
 public:
  virtual void init(double v, std::int32_t group);
  virtual void get_name(char* buffer, std::int32_t length) = 0;
  virtual void get_label(char* buffer, std::int32_t length) = 0;
  virtual bool is_discrete() { return false; }
  virtual void update() {}
  virtual double get_value(std::int32_t) { return value_.load(std::memory_order_relaxed); }
  virtual float get_mod(std::int32_t) { return mod_.load(std::memory_order_relaxed); }
#if SORV_FRAMEWORK_REVISION == 1
  // The older revision's hooks: pre_update runs after a new value is stored, just before update.
  virtual void pre_update() {}
  virtual void spare_op(std::int32_t, std::int32_t) {}
#endif
  virtual double to_value(float normalized) = 0;
  virtual float to_norm(double plain) = 0;
  virtual void to_text(char* buffer, std::int32_t length, double plain) = 0;
  // Sets *ok to true when it takes the text; callers set it false first.
  virtual double from_text(const char* text, bool* ok) = 0;

  void assign_value(double v) {
    set_raw(v, to_norm(v));
    update();
    send_notification();
  }
  void assign_norm(float n) {
    set_raw(to_value(n), n);
    update();
    send_notification();
  }

  double value() const { return value_.load(std::memory_order_relaxed); }
  float norm() const { return norm_.load(std::memory_order_relaxed); }
  std::int32_t index() const { return index_.load(std::memory_order_relaxed); }
  float mod() const { return mod_.load(std::memory_order_relaxed); }
  void set_raw(double v, float n) {
    value_.store(v, std::memory_order_relaxed);
    norm_.store(n, std::memory_order_relaxed);
  }

 protected:
  void set_mod(float m) { mod_.store(m, std::memory_order_relaxed); }
  void set_index(std::int32_t i) { index_.store(i, std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0.0};
  std::atomic<float> norm_{0.0f};
  std::atomic<std::int32_t> index_{-1};
  std::atomic<float> mod_{0.0f};
};

class ParamNamed : public virtual NormalizedParamInterface {
 public:
  virtual void init_named(double v, std::int32_t group, const char* text) {
    init(v, group);
    name = text ? text : "";
  }
  virtual void write_prefix(char* buffer, std::int32_t length) = 0;
  virtual void write_suffix(char* buffer, std::int32_t length) = 0;
  void get_name(char* buffer, std::int32_t length) override;

  std::string name;

 protected:
  // Prefix, middle and suffix, each cut where the buffer ends.
  void compose_name(char* buffer, std::int32_t length, const char* middle);
};

// A parameter named prefix, number + 1, suffix ("Tap 3 Level").
class ParamNumbered : public ParamNamed {
 public:
  virtual void init_numbered(double v, std::int32_t group, int number) {
    init(v, group);
    this->number = number;
  }
  void get_name(char* buffer, std::int32_t length) override;
  int number = 0;
};

class ModBase {
 public:
  ModBase();
  virtual ~ModBase() = default;
  std::string name;
  std::int32_t id;
};

// A modulation source as a destination reads it.
struct ModSource {
  std::atomic<float> value{0.0f};
  std::atomic<std::int32_t> voice{-1};
};
struct ModLink {
  ModSource* source = nullptr;
};

class MidiModParam;

class ModDest : public ModBase {
 public:
  ModLink* link = nullptr;
  MidiModParam* owner = nullptr;
  bool active = true;
};

class ModDestContainerInterface {
 public:
  virtual ~ModDestContainerInterface() = default;
  virtual int get_nbr_dest() = 0;
  virtual ModBase* get_dest(int i) = 0;
  virtual const ModBase* get_dest_const(int i) const = 0;
  // The container's update and reset: named apart from the parameter's own update, which they call.
  virtual void update_mod() = 0;
  virtual void reset_mod() = 0;
};

class MPCInterface : public ModDestContainerInterface {
 public:
  virtual void set_curve(int c) = 0;
  virtual void set_amount(float a) = 0;
  virtual int get_nbr_curves() = 0;
};

// The response curves 0 to 25 applied to a source value x.
double response_curve(int curve, double x);

class MidiModParam : public MPCInterface, public virtual NormalizedParamInterface {
 public:
  int get_nbr_dest() override { return 1; }
  ModBase* get_dest(int) override { return &dest; }
  const ModBase* get_dest_const(int) const override { return &dest; }
  void update_mod() override;  // reads the source, then the parameter's update
  void reset_mod() override;
  void set_curve(int c) override { curve = c; }
  void set_amount(float a) override { amount.store(a, std::memory_order_relaxed); }
  int get_nbr_curves() override { return 26; }

  void init(double v, std::int32_t group) override;
  float get_mod(std::int32_t voice) override;

  ModDest dest;
  std::int32_t curve = 0;
  std::atomic<float> amount{0.0f};
  std::unique_ptr<std::atomic<float>[]> values = std::make_unique<std::atomic<float>[]>(1);
  std::int32_t nbr_values = 1;
  bool indexed = false;
  bool multi = false;
};

class MidiAutoParam : public virtual MidiModParam {
 public:
  void init(double v, std::int32_t group) override { MidiModParam::init(v, group); }
  double get_value(std::int32_t voice) override;
  float get_mod(std::int32_t voice) override { return MidiModParam::get_mod(voice); }
  void update() override;

  std::atomic<float> effective{0.0f};
};

// A modulated parameter that keeps one modulation value per voice besides the shared one: a source that
// names a voice sets that voice's value and the shared one, a read for a voice gets that voice's value, and a
// read without a voice (or before any source named one) gets the shared value. The voice count survives init.
// Set it while the parameter is being built: the storage is replaced, so the audio thread must not read it
// then.
class MultiModParam : public virtual MidiModParam {
 public:
  // Fewer than one voice is taken as one.
  void set_nbr_voices(std::int32_t voices);
  std::int32_t get_nbr_voices() const { return nbr_values - 1; }
  void init(double v, std::int32_t group) override;

 private:
  void make_voices(std::int32_t voices);
};

// What the three LFO parameters share: the modulated value of MidiAutoParam under a name made of the
// modulated parameter's name and a suffix.
class LfoParamBase : public MidiAutoParam, public virtual ParamNamed {
 public:
  void init_named(double v, std::int32_t group, const char* text) override;
  void init(double v, std::int32_t group) override { MidiAutoParam::init(v, group); }
  void update() override { MidiAutoParam::update(); }
  double get_value(std::int32_t voice) override { return MidiAutoParam::get_value(voice); }
  float get_mod(std::int32_t voice) override { return MidiAutoParam::get_mod(voice); }
  void get_name(char* buffer, std::int32_t length) override { ParamNamed::get_name(buffer, length); }
  void write_prefix(char* buffer, std::int32_t length) override { copy_text(buffer, length, ""); }
};

class ParamLfoWf : public LfoParamBase {
 public:
  void get_label(char* buffer, std::int32_t length) override { copy_text(buffer, length, ""); }
  bool is_discrete() override { return true; }
  double to_value(float n) override;
  float to_norm(double v) override { return static_cast<float>(v / 9.0); }
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char*, bool*) override { return 0.0; }
  void write_suffix(char* buffer, std::int32_t length) override { copy_text(buffer, length, " LFO WF"); }
};

class ParamLfoDepth : public LfoParamBase {
 public:
  void get_label(char* buffer, std::int32_t length) override { copy_text(buffer, length, "%"); }
  double to_value(float n) override { return n; }
  float to_norm(double v) override { return static_cast<float>(v); }
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
  void write_suffix(char* buffer, std::int32_t length) override { copy_text(buffer, length, " LFO Amt"); }
};

template <int kKind>
class ParamLfoPer;

// The LFO period in beats, 1/64 to 256; its texts go through the plug-in's time converter.
template <>
class ParamLfoPer<1> : public LfoParamBase {
 public:
  using LfoParamBase::init;
  virtual void init(double v, std::int32_t group, const char* text, const BeatTimeConv* converter);
  void init_named(double, std::int32_t, const char*) override {}
  void get_label(char* buffer, std::int32_t length) override;
  double to_value(float n) override;
  float to_norm(double v) override;
  void to_text(char* buffer, std::int32_t length, double v) override;
  double from_text(const char* text, bool* ok) override;
  void write_suffix(char* buffer, std::int32_t length) override { copy_text(buffer, length, " LFO Per"); }

  const BeatTimeConv* conv = nullptr;
};

}  // namespace mppi
