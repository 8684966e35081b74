/*
 * Mixes two parameter sets into a third at a given position, treating slots 0 and 1 apart from the
 * rest, and assembles a query address from fixed parts and an action's text.
 */
#include "plugins/delay/gui/prog_interpolator.h"

#include <cstdio>

#include "plugins/delay/gui/kestrowan_gui.h"
#include "plugins/framework/sys_dialogs.h"

namespace dravelin {

int ProgInterpolator::load_program(mppi::ProgramSlot& out, const mppi::ProgramSlot& start,
                                   const mppi::ProgramSlot& target, double position) {
  const int n = target.get_nbr_values();
  out.values.resize(static_cast<std::size_t>(n));
  if (n > 0) out.values[0] = target.values[0];
  if (n > 1) {
    // The fallback order is the live parameter behind meta control 1, then the start program, then
    // the target.
    float tempo = start.get_nbr_values() > 1 ? start.values[1] : target.values[1];
    if (root && root->get_meta_controls().size() > 1 && root->get_meta_controls()[1].get_listener())
      if (mppi::NormalizedParamInterface* p = root->get_meta_controls()[1].get_param()) tempo = p->norm();
    out.values[1] = tempo;
  }
  for (int i = 2; i < n; ++i) {
    // A value the start program lacks is taken from the target, so it does not move. At position
    // 0.25 a value going from 0.2 to 0.6 becomes 0.2 + 0.25 * 0.4 = 0.3.
    const double a = i < start.get_nbr_values() ? start.values[static_cast<std::size_t>(i)] : target.values[static_cast<std::size_t>(i)];
    const double b = target.values[static_cast<std::size_t>(i)];
    out.values[static_cast<std::size_t>(i)] = static_cast<float>(a + position * (b - a));
  }
  out.extra = target.extra;
  out.set_name(target.get_name());
  return 0;
}

const char* WebSiteJump::build_url(int action) {
  // The maker's address is a setting; a trailing '/' is not doubled.
  address = sys::get_maker_web_address();
  while (!address.empty() && address.back() == '/') address.pop_back();
  address += "/jump.php?type=product&";
  char keys[64];
  std::snprintf(keys, sizeof keys, "productid=%ld&version=%d", 3L, 0x142);
  address += keys;
  address += "&skin=";
  address += "0";
  const std::string text = get_action(action);
  if (!text.empty()) address += "&" + text;
  // The pointer belongs to address, so it holds until that string changes, which the next call
  // does.
  return address.c_str();
}

}  // namespace dravelin
