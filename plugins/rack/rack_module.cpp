/*
 * Reads the registry into a memory table of usable audio filters and starts and stops COM around
 * it, with everything kept in the single gModule. The first RackModule_Acquire runs the
 * initialisation and then builds the table; the last matching RackModule_Release undoes both.
 * Building walks the Filter key twice with the same test, once to count and once to fill, so the
 * array is allocated in one piece. Lookups hand out pointers into that array, which stay valid
 * until the table is freed or rebuilt.
 */
#include "plugins/rack/rack_module.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/dshow/class_registry.h"
#include "platform/dshow/filters.h"

using namespace dshow;

namespace {

RackModule gModule{};

// Compared in FilterCatalog_Build to keep this one class out of the list even when it passes
// Offered.
constexpr GUID kAcmWrapper{0x6A08CF80, 0x0E18, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
constexpr const char* kAudioTypes = "Types\\{73647561-0000-0010-8000-00AA00389B71}";

// Whether the filter named by a subkey of "Filter" is offered.
bool Offered(const char* clsidText) {
  HKEY key = nullptr;
  const std::string path = std::string("CLSID\\") + clsidText;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool offered = false;
  DWORD merit = 0, size = 4;
  const std::int32_t meritRead = RegQueryValueExA(key, "Merit", nullptr, reinterpret_cast<BYTE*>(&merit), &size);
  HKEY pins = nullptr;
  // A filter is dropped when its merit was read and lies above 0x200000; a merit of exactly
  // 0x200000 still passes.
  if (size == 4 && !(meritRead == ERROR_SUCCESS && merit > 0x200000) &&
      RegOpenKeyExA(key, "Pins", 0, KEY_READ, &pins) == ERROR_SUCCESS) {
    // The filter needs at least one pin in each direction with the audio type key under it; pins
    // that cannot be opened are passed over.
    bool hasIn = false, hasOut = false;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD room = 254;
      const std::int32_t r = RegEnumKeyExA(pins, i, name, &room);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS) continue;
      HKEY pin = nullptr;
      if (RegOpenKeyExA(pins, name, 0, KEY_READ, &pin) != ERROR_SUCCESS) continue;
      DWORD dir = 0, dsize = 4;
      HKEY types = nullptr;
      if (RegQueryValueExA(pin, "Direction", nullptr, reinterpret_cast<BYTE*>(&dir), &dsize) == ERROR_SUCCESS &&
          dsize == 4 && RegOpenKeyExA(pin, kAudioTypes, 0, KEY_READ, &types) == ERROR_SUCCESS) {
        if (dir == 0) hasIn = true;
        if (dir == 1) hasOut = true;
        RegCloseKey(types);
      }
      RegCloseKey(pin);
    }
    offered = hasIn && hasOut;
    RegCloseKey(pins);
  }
  RegCloseKey(key);
  return offered;
}

// Calls `each` with every offered filter's subkey name, in enumeration order.
template <class F>
void ForEachOffered(HKEY filters, F&& each) {
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD room = 254;
    const std::int32_t r = RegEnumKeyExA(filters, i, name, &room);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    if (Offered(name)) each(name);
  }
}

}  // namespace

RackModule& RackModule_Get() { return gModule; }

int RackModule_Acquire() {
  // Initialisation happens on the step from 0 to 1. The count goes up even if the catalogue comes
  // out empty, so each acquire needs its own release.
  if (gModule.useCount == 0 && RackModule_Init()) FilterCatalog_Build();
  ++gModule.useCount;
  return 1;
}

int RackModule_Release() {
  if (gModule.useCount <= 0) return 0;
  if (gModule.useCount-- == 1) RackModule_Exit();
  return 1;
}

int RackModule_Init() {
  char folder[1024];
  // The folder and the use count are carried across the reset below. The catalogue is freed before
  // it, because clearing the struct would lose the pointer.
  std::memcpy(folder, gModule.folder, sizeof folder);
  FilterCatalog_Free();
  const std::int32_t uses = gModule.useCount;
  gModule = RackModule{};
  gModule.useCount = uses;
  std::memcpy(gModule.folder, folder, sizeof folder);
  gModule.comResult = CoInitialize(nullptr);
  gModule.extraComResult = kNotTried;
  RegisterBuiltInClasses();
  gModule.started = 1;
  return 1;
}

int RackModule_Exit() {
  FilterCatalog_Free();
  // S_FALSE means COM was already initialised on the thread but still counts as a successful call,
  // so it needs its CoUninitialize too; a failed call must not get one.
  if (gModule.comResult == S_OK || gModule.comResult == S_FALSE) CoUninitialize();
  if (gModule.extraComResult == S_OK || gModule.extraComResult == S_FALSE) CoUninitialize();
  gModule.comResult = gModule.extraComResult = kNotTried;
  gModule.started = 0;
  return 1;
}

void RackModule_SetFolder(const char* path) {
  if (!path) path = "";
  std::strncpy(gModule.folder, path, 1023);
  gModule.folder[1023] = 0;
}

int RackModule_IsStarted() { return gModule.started; }

int FilterCatalog_Build() {
  FilterCatalog_Free();
  HKEY filters = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Filter", 0, KEY_READ, &filters) != ERROR_SUCCESS) return 0;
  int counted = 0;
  ForEachOffered(filters, [&](const char*) { ++counted; });
  auto* entries = counted ? static_cast<FilterCatalogEntry*>(std::calloc(counted, sizeof(FilterCatalogEntry)))
                          : nullptr;
  int filled = 0;
  if (entries) {
    ForEachOffered(filters, [&](const char* name) {
      if (filled >= counted) return;
      FilterCatalogEntry& e = entries[filled];
      std::memset(&e, 0, sizeof e);
      HKEY key = nullptr;
      const std::string path = std::string("CLSID\\") + name;
      if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD size = 254;
        if (RegQueryValueExA(key, "", nullptr, reinterpret_cast<BYTE*>(e.name), &size) != ERROR_SUCCESS)
          e.name[0] = 0;
        RegCloseKey(key);
      }
      e.name[255] = 0;
      e.name[254] = 0;
      e.reserved = 0;
      ParseClsidText(&e.clsid, name);
      // The wrapper's entry is not counted, so the next filter is written over it. With 5 offered
      // filters including the wrapper, 5 is returned and the catalogue's count is 4.
      if (!(e.clsid == kAcmWrapper)) ++filled;
    });
  }
  RegCloseKey(filters);
  gModule.catalog.entries = entries;
  gModule.catalog.count = filled;
  return counted;
}

void FilterCatalog_Free() {
  std::free(gModule.catalog.entries);
  gModule.catalog.entries = nullptr;
  gModule.catalog.count = 0;
}

int FilterCatalog_Count() { return gModule.catalog.count; }

const FilterCatalogEntry* FilterCatalog_Entry(int index) {
  if (index < 0 || index >= gModule.catalog.count) return nullptr;
  return &gModule.catalog.entries[index];
}

const char* FilterCatalog_Name(int index) {
  const FilterCatalogEntry* e = FilterCatalog_Entry(index);
  return e ? e->name : nullptr;
}

int FilterCatalog_FindByClsid(const CLSID& clsid) {
  for (int i = 0; i < gModule.catalog.count; ++i)
    if (gModule.catalog.entries[i].clsid == clsid) return i;
  return -1;
}

void ParseClsidText(GUID* out, const char* text) {
  BYTE b[16] = {};
  int digits = 0;
  for (const char* p = text; p && *p && digits < 32; ++p) {
    int v;
    if (*p >= '0' && *p <= '9') v = *p - '0';
    else if (*p >= 'a' && *p <= 'f') v = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') v = *p - 'A' + 10;
    else continue;
    b[digits / 2] = static_cast<BYTE>(digits % 2 ? b[digits / 2] | v : v << 4);
    ++digits;
  }
  // The text gives the first three GUID fields with the highest byte first, memory has them lowest
  // first: bytes 73 64 75 61 become 61 75 64 73, read back as 0x73647561. The last eight bytes
  // keep their order.
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::swap(b[4], b[5]);
  std::swap(b[6], b[7]);
  std::memcpy(out, b, 16);
}
