#pragma once
// Times of the plug-ins' parameters in seconds, beats of the host's tempo or milliseconds, as text and back.
#include <atomic>

namespace mppi {

class BeatTimeConv {
 public:
  int get_unit() const { return unit.load(std::memory_order_relaxed); }
  void set_unit(int u) { unit.store(u, std::memory_order_relaxed); }
  const char* get_unit_label() const;
  void set_tempo(double bpm) { tempo.store(bpm, std::memory_order_relaxed); }
  double get_tempo() const { return tempo.load(std::memory_order_relaxed); }
  double sec_to_beats(double seconds) const { return seconds * get_tempo() / 60.0; }
  double beats_to_sec(double beats) const { return 60.0 / get_tempo() * beats; }

  // buffer holds max_chars + 1 bytes.
  void to_text(char* buffer, double seconds, int max_chars) const;
  double from_text(const char* text, bool* ok) const;
  void format_beats(char* buffer, double beats, int max_chars) const;
  double parse_beats(const char* text, bool* ok) const;

 private:
  // The host's tempo notification and the editor's texts run on different threads.
  std::atomic<int> unit{2};
  std::atomic<double> tempo{120.0};
};

}  // namespace mppi
