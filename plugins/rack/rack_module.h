// The rack's process-wide engine module: COM for the process, the plug-in folder and the filter catalogue,
// the list of installed audio filters that the rack offers, built once when the first rack is created.
#pragma once

#include <cstdint>

#include "platform/dshow/com.h"

struct FilterCatalogEntry {
  std::uint32_t reserved;
  dshow::CLSID clsid;
  char name[256];
};

struct FilterCatalog {
  FilterCatalogEntry* entries;
  int count;
};

struct RackModule {
  std::int32_t useCount;
  std::int32_t started;
  dshow::HRESULT comResult;
  dshow::HRESULT extraComResult;  // the one extra initialisation; kNotTried until it happens
  void* font;                     // the editor's font (made by the editor's code; none here)
  char folder[1024];
  FilterCatalog catalog;
};
constexpr dshow::HRESULT kNotTried = static_cast<dshow::HRESULT>(0x80000000u);

// The module of this library.
RackModule& RackModule_Get();
int RackModule_Acquire();
int RackModule_Release();
int RackModule_Init();
int RackModule_Exit();
void RackModule_SetFolder(const char* path);
int RackModule_IsStarted();

int FilterCatalog_Build();
void FilterCatalog_Free();
int FilterCatalog_Count();
const char* FilterCatalog_Name(int index);
const FilterCatalogEntry* FilterCatalog_Entry(int index);
int FilterCatalog_FindByClsid(const dshow::CLSID& clsid);

// Hexadecimal digits of the text, two to a byte, into GUID layout; other characters are skipped.
void ParseClsidText(dshow::GUID* out, const char* text);
