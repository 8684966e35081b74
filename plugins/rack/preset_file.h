// The preset file (*.pst): the 16 bytes "PLOV_KQ_Preset\0\0", then records {CLSID, name[32], size s, s bytes
// of a filter's state} back to back. A first name byte of 0 marks a deleted record, whose place a new preset
// of the same class and state size takes again. The dialog "Load/Save Plug-in Preset" lists, adds, replaces,
// deletes, renames and applies the presets of one slot's filter class.
//
// The file is open only while a dialog shows it, under an exclusive lock that does not wait: a second
// dialog (in this process or another) cannot open it and says so.
#pragma once

#include <cstdint>

#include "platform/winui/winui.h"

struct RackSlot;

struct PresetDialogRecord {
  winui::HWND owner;
  int x, y, width, height;
  RackSlot* slot;
  char name[32];
  char path[2048];
  winui::HWND edit;
  winui::HWND list;
  int file;  // -1 when none
  std::uint64_t fileSize;
  char startPath[2048];
  winui::HWND window;
};

// Shows the dialog for the slot's filter at the screen point (closing one that is open); 1 when shown.
int PresetDialog_Run(winui::HWND owner, int x, int y, RackSlot* slot);
// The open dialog's window and record (null when none).
winui::HWND PresetDialog_Window();
PresetDialogRecord* PresetDialog_Record();

// The file's path: the settings value "PresetFile", or "pipreset.pst" in the rack's folder (the per-user
// folder when that folder cannot be written).
void PresetFile_Path(char* path);
int PresetFile_Open(PresetDialogRecord* record);
void PresetFile_Close(PresetDialogRecord* record);
void PresetFile_List(PresetDialogRecord* record);
// 0 done, 1 failure, -1 no name (its box shown).
int PresetFile_Add(PresetDialogRecord* record);
// 0 done, 1 failure, -1 no selection or a record that does not fit the filter. The state is written before
// the header, and a failed state write puts the old state back: the record stays whole.
int PresetFile_Replace(PresetDialogRecord* record);
int PresetFile_Delete(PresetDialogRecord* record);
// 0 done, 1 failure, 2 empty name (its box shown), -1 no selection.
int PresetFile_Rename(PresetDialogRecord* record);
void PresetFile_Apply(PresetDialogRecord* record);
