// The MIDI options the key map reads, apart from the sources that see the image layer.
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

bool MidiOptionOn(int index) {
  return index >= 0 && index < static_cast<int>(MidiOptions.size()) && MidiOptions[index] != 0;
}

}  // namespace sorv
