/*
 * Supplies the built-in programs from one constant table that all callers share by reference.
 */
#include "plugins/filter/factory_programs.h"

namespace sklenvoy {

// The values are normalized, not plain: a third value of 0.238889 means floor(15 * 0.238889 + 0.5)
// + 1 = 5 bands. A row with fewer than eight values would still compile, with zeros for the rest.
const std::array<FactoryProgram, 8>& factory_programs() {
  // Cutoff Freq, Resonance, Nbr Bands, Dist Gain, Dist Routing, Band Spacing, Evolution, Tone.
  static const std::array<FactoryProgram, 8> programs = {{
      {"Base", {0.580482, 0, 0, 0, 0.5, 0.25, 0.5, 0.5}},
      {"Monkey on the moon", {0.432429, 0.277222, 1, 0.792969, 0, 0, 0.5, 0.5}},
      {"No matter", {0, 0, 1, 0.466579, 1, 0, 0.5, 1}},
      {"No matter, spread", {0, 0, 1, 0.466579, 1, 0.519653, 0.5, 1}},
      {"Valkiry dance", {0, 0, 0.238889, 0.466579, 1, 0.519653, 0.5, 1}},
      {"The man who said zog zog", {0.308593, 0.246114, 0.705556, 0.34375, 1, 0.406372, 0.617188, 0.666667}},
      {"Yellow cheese smells bad", {0.265762, 0.246114, 0.388889, 0.34375, 1, 0.398438, 0.242065, 0.666667}},
      {"Supra cat", {0.172012, 0.658901, 1, 0.77002, 1, 0.375123, 0.917969, 0.516854}},
  }};
  return programs;
}

}  // namespace sklenvoy
