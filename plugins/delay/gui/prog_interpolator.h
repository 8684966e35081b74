#pragma once
// The editor's program fade (every value moves from the current program to the chosen one, the flags jump
// to the chosen program's and the tempo stays) and the builder of the setup menu's web addresses.
#include <string>

#include "plugins/delay/gui/gui_listeners.h"
#include "plugins/framework/listeners.h"
#include "plugins/framework/plugin_core.h"

namespace dravelin {

class ProgInterpolator : public mppi::ProgStLdInterface, public GuiPart {
 public:
  int load_program(mppi::ProgramSlot& out, const mppi::ProgramSlot& start, const mppi::ProgramSlot& target,
                   double position) override;
};

class WebSiteJump : public mppi::WebSiteJumpInterface {
 public:
  const char* build_url(int action) override;
  std::string address;
};

}  // namespace dravelin
