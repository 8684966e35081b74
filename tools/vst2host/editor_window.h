// vst2host --editor: the plug-in's editor in a top-level X11 window of the host's own, idled about 60 times
// a second while an audio thread processes blocks in real time.
#pragma once

#include <string>

#include "tools/vst2host/plugin_host.h"

namespace sorv::vst2host {

struct EditorOptions {
  double seconds = 2.0;      // how long the editor stays open
  int repeat = 1;            // open and close the editor this many times in one window
  std::string windowIdFile;  // the window's id, written once the editor is open
  std::string screenshot;    // PNG of the window, taken before the editor closes
};

// The window is sized by effEditGetRect and follows audioMasterSizeWindow (hook it in with
// sizeWindowHandler before the host is made). Returns 0, or a message and a non-zero code.
int runEditor(PluginHost& host, const EditorOptions& options, const Audio& input,
              const RenderSettings& render, std::string& error);
SizeWindowHandler sizeWindowHandler();
// Audio in real time without a window, for plug-ins that talk to other programs (the system's MIDI ports).
void runRealtime(PluginHost& host, double seconds, const Audio& input, const RenderSettings& render);

}  // namespace sorv::vst2host
