// Filters of shapes the LADSPA plug-ins lack, for tests: registered as classes and added to a class tree.
#pragma once

#include "platform/dshow/filters.h"

namespace dshow::test {

// Data1 tells them apart; Data2 and Data3 are 0x5445, 0x5354.
enum class Shape : std::uint32_t {
  Gain = 1,        // "In", "Out"; state: the gain as f32; multiplies float audio by it
  OnePin = 2,      // one input pin
  TwoOutputs = 3,  // two output pins
  TwoInputs = 4,   // two input pins
  NoState = 5,     // pass-through without persistence
  Only44100 = 6,   // pass-through that takes 44,100 Hz only
  RunFails = 7,    // pass-through whose Run fails
  ThreePins = 8,   // "In", "Out", then another input
  Missing = 9,     // listed in the tree but no class is registered
};

CLSID ClsidOf(Shape shape);
// Registers the classes and adds every shape to the tree (merit 0x200000), in the order above.
void AddTestFilters(RegNode& root);
// How many filters of the test shapes are alive, and how many runs are active.
int LiveCount();

}  // namespace dshow::test
