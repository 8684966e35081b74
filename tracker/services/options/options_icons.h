#pragma once
// The icons of the options dialog's device lists: the wave out, MIDI and "DX: " devices take the shell icons
// that the settings name (entries 8, 9 and 10 of ShellIconSpecs); ASIO drivers the tool image 60 and the
// ReWire link the tool image 48.
#include <QIcon>

#include "tracker/services/options/options_rules.h"

namespace sorv {

QIcon DeviceIcon(DeviceKind kind);
QIcon MidiDeviceIcon();

}  // namespace sorv
