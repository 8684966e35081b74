// The context file: one file per process holding the states of every rack, record after record
// {own offset u32, size n u32, n bytes of rack state}. Hosts keep only a handle (offset + 1) of a record.
//
// Several processes may share the file: appends and rewrites hold an exclusive lock on it and appends go
// to its real end, so no process cuts off another's records. Loads hold a shared lock.
#pragma once

#include <cstdint>
#include <string>

struct RackEngine;

// Opens the stored file (settings value "QZR_Ctx") or, without one, "pandor4condx.ctx" in the plug-in
// folder (the per-user folder when the plug-in folder cannot be written). A stored file that cannot be
// opened leaves the store closed: saves keep their handles and loads change nothing. Nothing here opens a
// window; ContextStore_SelectorPending tells the editor that the Context Selector should be shown.
void ContextStore_Open(const char* pluginFolder);
void ContextStore_Close();
void ContextStore_Save(RackEngine* engine, std::uint32_t* handle);
void ContextStore_Load(RackEngine* engine, std::uint32_t* handle);

// The file `name` in the plug-in folder, or in the per-user folder when the plug-in folder cannot be written.
std::string ContextStore_DefaultPath(const char* folder, const char* name);

// The settings values "QZR_Ctx" (empty when missing) and "QZR_StartPopupContext" (0 when missing).
void ContextStore_ReadSettings(std::string* path, std::uint32_t* popup);
void ContextStore_WriteSettings(const char* path, std::uint32_t popup);
// Closes the file in use and opens (or creates) the one of the path.
void ContextStore_OpenPath(const char* path);

int ContextStore_IsOpen();
const char* ContextStore_Path();
// 1 when the popup flag is set or the stored file could not be opened.
int ContextStore_SelectorPending();
