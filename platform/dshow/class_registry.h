// The read-only class registry under HKEY_CLASSES_ROOT, in the layout of the machine's registry for filters:
//   Filter\{clsid}                                the filters offered to applications
//   CLSID\{clsid}            @ = name, "Merit"    (REG_DWORD)
//   CLSID\{clsid}\Pins\<pin> "Direction"          (REG_DWORD, 0 input, 1 output)
//   CLSID\{clsid}\Pins\<pin>\Types\{major type}\{subtype}
// It is built once from the LADSPA plug-ins found (see ladspa_filter.h); tests may put a tree of their own.
// Names compare without regard to ASCII case; subkeys enumerate in the order they were added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dshow/com.h"

namespace dshow {

constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD KEY_READ = 0x20019;

struct RegNode {
  struct Value {
    std::string name;  // "" = the default value
    DWORD type;
    std::vector<BYTE> data;
  };
  std::string name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<RegNode>> keys;

  // Finds or adds the key at a "\"-separated path below this one.
  RegNode& Key(std::string_view path);
  RegNode& SetString(std::string_view value, std::string_view text);  // stored with its zero
  RegNode& SetDWord(std::string_view value, DWORD number);
};

using HKEY = const RegNode*;
// The root handle; it reaches whatever tree is current when a key below it is opened.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));

std::int32_t RegOpenKeyExA(HKEY key, const char* subkey, DWORD options, DWORD access, HKEY* result);
std::int32_t RegCloseKey(HKEY key);
// The name of subkey `index` into `name` (room for `*size` characters with the zero); *size becomes its length.
std::int32_t RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* size);
// Windows' rules: a null `data` asks for the size; too little room gives ERROR_MORE_DATA and the size needed;
// a missing value leaves *size as it was.
std::int32_t RegQueryValueExA(HKEY key, const char* value, DWORD* type, BYTE* data, DWORD* size);

// Replaces the tree (null: the filters found on the machine again). Trees replaced stay alive, so keys
// opened before stay valid.
void SetClassesRoot(std::unique_ptr<RegNode> root);

// The text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} of an identifier.
std::string GuidText(const GUID& guid);

}  // namespace dshow
