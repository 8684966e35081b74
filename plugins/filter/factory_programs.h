#pragma once
// The filter's factory programs: names and the eight normalized values in parameter order.
#include <array>

namespace sklenvoy {

struct FactoryProgram {
  const char* name;
  std::array<double, 8> values;
};

const std::array<FactoryProgram, 8>& factory_programs();

}  // namespace sklenvoy
