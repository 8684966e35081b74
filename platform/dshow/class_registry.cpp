/*
 * Serves registry-style reads from a tree of nodes in memory. The tree is filled through Key,
 * SetString and SetDWord and then installed, or built from the machine on first use. Opening a key
 * resolves the root handle to the current tree and walks down the path; the handle returned is a
 * plain pointer to the node. One mutex guards the list of trees, while the nodes themselves are
 * read without a lock.
 */
#include "platform/dshow/class_registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/dshow/filters.h"

namespace dshow {
namespace {

// Folds only A to Z, so the result does not depend on the locale.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::mutex gMutex;
// Holds every tree installed so far, the current one last. Callers must hold gMutex.
std::vector<std::unique_ptr<RegNode>>& trees() {
  static std::vector<std::unique_ptr<RegNode>> list;
  return list;
}

const RegNode* CurrentRoot() {
  std::lock_guard lock(gMutex);
  // Built under the lock, which is not recursive: opening a key below the root from within the
  // build would deadlock.
  if (trees().empty()) trees().push_back(BuildMachineClasses());
  return trees().back().get();
}

// The root handle is a marker value and not an address, so it has to be swapped for a real node
// before any access.
const RegNode* Resolve(HKEY key) { return key == HKEY_CLASSES_ROOT ? CurrentRoot() : key; }

const RegNode* Find(const RegNode* node, std::string_view path) {
  while (node && !path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    // Leading, doubled and trailing backslashes are skipped, and an empty path gives the starting
    // node itself.
    if (part.empty()) continue;
    const RegNode* next = nullptr;
    for (const auto& k : node->keys)
      if (SameName(k->name, part)) next = k.get();
    node = next;
  }
  return node;
}

}  // namespace

RegNode& RegNode::Key(std::string_view path) {
  RegNode* node = this;
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string_view part = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    if (part.empty()) continue;
    RegNode* next = nullptr;
    for (auto& k : node->keys)
      if (SameName(k->name, part)) next = k.get();
    if (!next) {
      // Each node is allocated on its own, so references returned earlier stay valid when the list
      // of keys grows.
      node->keys.push_back(std::make_unique<RegNode>());
      next = node->keys.back().get();
      next->name = std::string(part);
    }
    node = next;
  }
  return *node;
}

RegNode& RegNode::SetString(std::string_view value, std::string_view text) {
  std::vector<BYTE> data(text.begin(), text.end());
  // The closing zero counts in the stored size: "abc" takes 4 bytes.
  data.push_back(0);
  values.push_back({std::string(value), REG_SZ, std::move(data)});
  return *this;
}

RegNode& RegNode::SetDWord(std::string_view value, DWORD number) {
  std::vector<BYTE> data(4);
  // Lowest byte first, so 0x00600000 is stored as 00 00 60 00.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<BYTE>(number >> (8 * i));
  values.push_back({std::string(value), REG_DWORD, std::move(data)});
  return *this;
}

std::int32_t RegOpenKeyExA(HKEY key, const char* subkey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_HANDLE;
  *result = nullptr;
  const RegNode* base = Resolve(key);
  if (!base) return ERROR_INVALID_HANDLE;
  const RegNode* node = Find(base, subkey ? subkey : "");
  if (!node) return ERROR_FILE_NOT_FOUND;
  *result = node;
  return ERROR_SUCCESS;
}

// Frees nothing, as the nodes belong to their tree.
std::int32_t RegCloseKey(HKEY key) { return key ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

std::int32_t RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* size) {
  const RegNode* node = Resolve(key);
  if (!node || !size) return ERROR_INVALID_HANDLE;
  if (index >= node->keys.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& n = node->keys[index]->name;
  // The room must include the zero, the length reported does not: "Pins" needs 5 and reports 4.
  if (!name || n.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(name, n.c_str(), n.size() + 1);
  *size = static_cast<DWORD>(n.size());
  return ERROR_SUCCESS;
}

std::int32_t RegQueryValueExA(HKEY key, const char* value, DWORD* type, BYTE* data, DWORD* size) {
  const RegNode* node = Resolve(key);
  if (!node) return ERROR_INVALID_HANDLE;
  const std::string_view wanted = value ? value : "";
  for (const auto& v : node->values) {
    if (!SameName(v.name, wanted)) continue;
    if (type) *type = v.type;
    const DWORD n = static_cast<DWORD>(v.data.size());
    // Without a size only the type can be asked for.
    if (!size) return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    if (data && n > *size) {
      *size = n;
      return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v.data.data(), n);
    *size = n;
    return ERROR_SUCCESS;
  }
  return ERROR_FILE_NOT_FOUND;
}

void SetClassesRoot(std::unique_ptr<RegNode> root) {
  // Done before locking, so that a long build does not hold up other threads.
  if (!root) root = BuildMachineClasses();
  std::lock_guard lock(gMutex);
  trees().push_back(std::move(root));
}

std::string GuidText(const GUID& g) {
  // The text is 38 characters long and needs one more for the zero.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace dshow
