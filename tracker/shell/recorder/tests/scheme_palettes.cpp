// The program palette from the settings' colour scheme, in a file of its own: the settings' colour table
// type and the forms' colour table routine share a name.
#include "tracker/shell/controls/gradients.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv::test {

void MakeSchemePalettes() {
  CreatePalettes(ColorScheme);
}

}  // namespace sorv::test
