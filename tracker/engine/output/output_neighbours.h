#pragma once
// What the output devices reach in units that arrive later or live in the shell: the ReWire link, the plug-in
// host, the MIDI device lists, the main window's sound menu and its message boxes. Every method has a
// harmless default (no link, no plug-ins, boxes through the prompt service of the module file host);
// nullptr puts the defaults back.
#include <cstdint>
#include <string_view>

#include "tracker/song/module_file_host.h"

namespace sorv {

class OutputNeighbours {
 public:
  virtual ~OutputNeighbours() = default;
  // A message box without owner.
  virtual void ShowMessageBox(std::string_view caption, std::string_view text, MessageIcon icon);
  virtual bool ReWireMode() { return false; }
  virtual void CloseReWire() {}
  // The "ReWire" output: saves the format, opens the link and sets its format. True when it runs.
  virtual bool StartReWireOutput() { return false; }
  // Puts back the format that StartReWireOutput saved, when it saved one.
  virtual void RestoreReWireFormat() {}
  virtual void ResizePluginBuffers() {}
  virtual void SetHostThreads(std::uint64_t /*player_thread*/, int /*language*/) {}
  // The check mark of the main window's sound menu item.
  virtual void ShowSoundOn(bool /*on*/) {}
  virtual void EnumerateMidiDevices() {}
};

OutputNeighbours& OutputPeers();
void InstallOutputNeighbours(OutputNeighbours* neighbours);

}  // namespace sorv
