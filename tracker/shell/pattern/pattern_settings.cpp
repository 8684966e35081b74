// The settings the grid reads, kept apart from the drawing sources: the settings header's names meet the
// image layer's.
#include <array>
#include <cstdint>

#include "tracker/shell/settings/program_settings.h"

namespace sorv {

const std::array<std::uint32_t, 32>& PatternSchemeColors() {
  return ColorScheme;
}

}  // namespace sorv
