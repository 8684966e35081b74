#pragma once
// One program of the older framework: its name is a text of any length in memory, cut to 63 characters only
// in the record it writes. The record layout is the bank files' and resources' one.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/framework/serializable.h"

namespace mppi {

class ProgramSlot : public basic::SerializableInterface {
 public:
  static constexpr int kNameSize = 64;
  static constexpr int kHeaderSize = 12;

  ProgramSlot() = default;
  ProgramSlot(const ProgramSlot& other) = default;
  // Copies values, extra bytes and name; the slot keeps its own id.
  ProgramSlot& operator=(const ProgramSlot& other);

  int get_nbr_values() const { return static_cast<int>(values.size()); }
  void resize_values(int n) { values.resize(static_cast<std::size_t>(n < 0 ? 0 : n), 0.0f); }
  float get_value(int i) const { return values.at(static_cast<std::size_t>(i)); }
  void set_value(int i, float v) { values.at(static_cast<std::size_t>(i)) = v; }
  int get_extra_size() const { return static_cast<int>(extra.size()); }
  void resize_extra(int m) { extra.resize(static_cast<std::size_t>(m < 0 ? 0 : m), 0); }
  std::uint8_t* get_extra_bytes() { return extra.data(); }
  std::string get_name() const { return name; }
  void set_name(const std::string& text) { name = text; }

  // Refuses (-1, slot unchanged) a record that is shorter than its counts say, whose counts are negative or
  // whose name field holds no terminating zero.
  int read(const std::uint8_t* data, std::size_t size) override;
  int write(std::uint8_t* data) override;
  int get_size() override;

  std::vector<float> values;
  std::vector<std::uint8_t> extra;
  std::string name = "Default";
  std::uint32_t id = 0;
};

}  // namespace mppi
