// Screen metrics and the clipboard by format number. Captions and frames are drawn by winui itself (there may
// be no window manager), so their metrics are ours and fixed.

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/winui/internal.h"

namespace winui {

namespace {

constexpr int kDialogFrame = 3;
constexpr int kCaption = 18;
constexpr int kMenu = 19;

SIZE screen() {
  std::lock_guard lock(detail::tableLock());
  Backend* b = CurrentBackend();
  return b ? b->screenSize() : SIZE{1920, 1080};
}

// A global block: the bytes, and the place the handle names (handles are never addresses of the bytes).
struct Block {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

struct Clipboard {
  std::map<std::uintptr_t, std::unique_ptr<Block>> blocks;
  std::uintptr_t next = 0x500000;
  std::map<UINT, std::uintptr_t> formats;
  bool open = false;
  bool offered = false;  // the display's clipboard holds our formats (until another program takes it)
};

Clipboard& clip() {
  static Clipboard c;
  return c;
}

Block* blockOf(HGLOBAL h) {
  auto& c = clip();
  auto it = c.blocks.find(reinterpret_cast<std::uintptr_t>(h));
  return it == c.blocks.end() ? nullptr : it->second.get();
}

void dropFormats() {
  auto& c = clip();
  for (auto& [format, id] : c.formats) c.blocks.erase(id);
  c.formats.clear();
}

// The formats' bytes, for the display's clipboard.
std::map<UINT, std::vector<std::uint8_t>> formatBytes() {
  std::map<UINT, std::vector<std::uint8_t>> out;
  for (auto& [format, id] : clip().formats)
    if (Block* b = blockOf(reinterpret_cast<HGLOBAL>(id))) out[format] = b->bytes;
  return out;
}

// Brings the display's clipboard in: what another program offers replaces ours; when it offers nothing of
// that format, we hold nothing once we have lost the clipboard to it.
void syncFromDisplay(UINT format) {
  auto& c = clip();
  Backend* b = CurrentBackend();
  if (!b || (c.offered && b->ownsClipboard())) return;
  std::vector<std::uint8_t> bytes;
  if (b->fetchClipboard(format, bytes)) {
    dropFormats();
    auto block = std::make_unique<Block>();
    block->bytes = std::move(bytes);
    const std::uintptr_t id = c.next++;
    c.blocks[id] = std::move(block);
    c.formats[format] = id;
    c.offered = false;
  } else if (c.offered) {
    dropFormats();
    c.offered = false;
  }
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
      return screen().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
      return screen().cy;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CYMENU:
      return kMenu;
    default:
      return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* out, UINT) {
  if (action != SPI_GETWORKAREA || !out) return FALSE;
  const SIZE s = screen();
  const RECT r{0, 0, s.cx, s.cy};
  std::memcpy(out, &r, sizeof r);
  return TRUE;
}

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
  std::lock_guard lock(detail::tableLock());
  auto& c = clip();
  auto b = std::make_unique<Block>();
  b->bytes.assign(bytes, 0);  // always zero-filled
  const std::uintptr_t id = c.next++;
  c.blocks[id] = std::move(b);
  return reinterpret_cast<HGLOBAL>(id);
}

void* GlobalLock(HGLOBAL h) {
  std::lock_guard lock(detail::tableLock());
  Block* b = blockOf(h);
  if (!b) return nullptr;
  ++b->locks;
  // A zero-sized block still has an address to lock.
  if (b->bytes.empty()) b->bytes.reserve(1);
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  std::lock_guard lock(detail::tableLock());
  Block* b = blockOf(h);
  if (!b || b->locks == 0) return FALSE;
  return --b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  std::lock_guard lock(detail::tableLock());
  auto& c = clip();
  for (auto& [format, id] : c.formats)
    if (id == reinterpret_cast<std::uintptr_t>(h)) return h;  // the clipboard owns it
  return c.blocks.erase(reinterpret_cast<std::uintptr_t>(h)) ? nullptr : h;
}

std::size_t GlobalSize(HGLOBAL h) {
  std::lock_guard lock(detail::tableLock());
  Block* b = blockOf(h);
  return b ? b->bytes.size() : 0;
}

BOOL OpenClipboard(HWND) {
  std::lock_guard lock(detail::tableLock());
  if (clip().open) return FALSE;
  clip().open = true;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard lock(detail::tableLock());
  if (!clip().open) return FALSE;
  clip().open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard lock(detail::tableLock());
  if (!clip().open) return FALSE;
  dropFormats();
  clip().offered = false;
  return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL h) {
  std::lock_guard lock(detail::tableLock());
  auto& c = clip();
  if (!c.open || !blockOf(h)) return nullptr;
  auto it = c.formats.find(format);
  if (it != c.formats.end() && it->second != reinterpret_cast<std::uintptr_t>(h)) c.blocks.erase(it->second);
  c.formats[format] = reinterpret_cast<std::uintptr_t>(h);
  Backend* b = CurrentBackend();
  c.offered = b && b->offerClipboard(formatBytes());
  return h;
}

HGLOBAL GetClipboardData(UINT format) {
  std::lock_guard lock(detail::tableLock());
  auto& c = clip();
  if (!c.open) return nullptr;
  syncFromDisplay(format);
  auto it = c.formats.find(format);
  return it == c.formats.end() ? nullptr : reinterpret_cast<HGLOBAL>(it->second);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard lock(detail::tableLock());
  syncFromDisplay(format);
  return clip().formats.count(format) ? TRUE : FALSE;
}

}  // namespace winui
