// The rack view: the editor's panel of four slot rows (name, red switch lamp, green solo lamp), dragged to
// exchange slots, clicked to switch, solo or open a filter, right-clicked for the slot menu; the MUTE, SAVE
// RACK and LOAD RACK buttons; the engine's reports as message boxes; racks and single filters on the clipboard.
#pragma once

#include <cstdint>

#include "plugins/controls/welkor.h"
#include "plugins/rack/rack_engine.h"

constexpr const char* kRackSlotType = "{30EDA504-3F5F-11d3-9C53-60D408C10000}Pandor16Plugin";
constexpr const char* kRackAllType = "{30EDA504-3F5F-11d3-9C53-60D408C10000}Pandor16AllRack";

enum RackMenuId : unsigned {
  kMenuRemove = 500,
  kMenuSelect = 501,
  kMenuUp = 510,
  kMenuDown = 511,
  kMenuWindow = 600,
  kMenuSwitch = 650,
  kMenuCopySlot = 700,
  kMenuCopyRack = 701,
  kMenuPaste = 710,
};

// Message box flags winui takes but does not draw (the boxes show no icons).
constexpr winui::UINT kMbIconInformation = 0x40;
constexpr winui::UINT kMbIconWarning = 0x30;
constexpr winui::UINT kMbTaskModal = 0x2000;

struct RackView {
  winui::HWND parent;
  RackEngine* engine;
  // Set while a command, a click or a dialog of the view is handled, until the dialog's answer arrives.
  std::int32_t busy;
  winui::HWND panel;
  winui::HWND mute;
  winui::HWND saveRack;
  winui::HWND loadRack;
  winui::HMENU menu;
  std::int32_t menuSlot;
  winui::POINT menuPoint;
  char message[4096];
  RectDragger dragger;
  char lastSaved[2048];
  char lastLoaded[2048];
  std::int32_t chooserOpen;
};

void RackView_Init(RackView* view, RackEngine* engine);
int RackView_Open(RackView* view, winui::HWND editorWindow);
void RackView_Close(RackView* view);
void RackView_Refresh(RackView* view);
// The engine's reports, as the effect queued them: a dropped filter (kRackFormatDrops) comes with its
// catalogue index, since its slot is empty by the time the editor shows the list.
int RackView_OnEngineEvent(RackView* view, const RackCallbackRecord* record);
// Fills the slot menu for a right click on the slot (texts and grays).
void RackView_PrepareMenu(RackView* view, int slot);
void RackView_OnMute(std::uintptr_t view, std::uint32_t code, std::uint32_t valueBits);
void RackView_OnRackButton(std::uintptr_t view, std::uint32_t code, std::uint32_t valueBits);

void RackError_Show(winui::HWND owner, int code);

// Rack files: the 16 bytes "PLOV-Rack-QELM\0\0" and a rack state. 1 on success, 0 on failure. A save writes a
// temporary file beside the target and renames it over the target, so a failed save keeps the old file.
int RackFile_Save(RackView* view, const char* path);
int RackFile_Load(RackView* view, const char* path);

// The rack's pictures as bitmaps of this process (made on first use, freed with RackPictures_Free).
winui::HBITMAP RackPicture(int id);
void RackPictures_Free();
