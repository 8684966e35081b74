#pragma once
// The main window's display area and time panel as the program runs them: made in the header panel, the
// mode kept in the display settings, drawn by the display refresh.
#include <memory>

namespace sorv {

class TVQ2Form;

class DisplayAreaLink {
 public:
  virtual ~DisplayAreaLink() = default;
  // The refresh's steps (under the audio lock).
  virtual void DrawScopes() = 0;
  virtual void DrawPlayTime(int cursor_row) = 0;
  virtual void DrawCpuMeter() = 0;
};

// Puts the display area into the window's `plogo` and the time panel's drawing into `timep`, in the display
// mode of the settings; binds the program's SetDisplayMode hook.
std::unique_ptr<DisplayAreaLink> CreateDisplayAreaLink(TVQ2Form& window);
// The about box, modal (the About item and a double click on the display area).
void ShowAboutBox(TVQ2Form& window);

}  // namespace sorv
