#pragma once
// Parameterised cases with a `name` print as that name in test names and failure messages. A test file
// takes it with `using testing::PrintTo;` in the namespace of its case types, where the printer finds it.
#include <ostream>

namespace sorv::testing {

template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

}  // namespace sorv::testing
