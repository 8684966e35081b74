/*
 * Simulates a window system in memory: a map of surfaces stands in for the screen, and injected
 * input becomes queued events. Input calls find a target through surfaceAt, turn the pointer into
 * surface coordinates through eventFor and append to a queue that poll hands over. Drawing goes
 * the other way: present copies pixels into a surface, and presented returns them by window.
 * Members here call one another while holding the table lock, so that lock has to be re-entrant.
 */
#include "platform/winui/headless.h"

#include <algorithm>

#include "platform/winui/internal.h"

namespace winui {

// Every member runs under the window table's lock: windows of several threads, and a test injecting input,
// may use the backend at once.

HeadlessBackend& UseHeadlessBackend() {
  auto b = std::make_unique<HeadlessBackend>();
  // Taken before the move, which empties b but leaves the object where it is.
  HeadlessBackend& ref = *b;
  SetBackend(std::move(b));
  return ref;
}

std::uintptr_t HeadlessBackend::addHostWindow(int x, int y, int width, int height) {
  std::lock_guard lock(detail::tableLock());
  Surface s;
  // RECT holds edges, not a size: x 100 with width 640 gives right 740.
  s.rect = RECT{x, y, x + width, y + height};
  s.visible = true;
  s.host = true;
  // Hosts and surfaces draw ids from one counter, so an id names just one of them and is not
  // handed out again.
  const SurfaceId id = next_++;
  surfaces_[id] = s;
  return id;
}

void HeadlessBackend::removeHostWindow(std::uintptr_t nativeId) {
  std::lock_guard lock(detail::tableLock());
  // Collects the window and its descendants, level by level. The list grows while it is walked,
  // hence the index instead of iterators, and erasing waits until the map is no longer being
  // iterated.
  std::vector<SurfaceId> gone{nativeId};
  for (std::size_t i = 0; i < gone.size(); ++i)
    for (auto& [id, s] : surfaces_)
      if (s.parent == gone[i]) gone.push_back(id);
  for (SurfaceId id : gone) surfaces_.erase(id);
}

SurfaceId HeadlessBackend::attachForeign(std::uintptr_t nativeWindow) {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(nativeWindow);
  // A host's native id doubles as its surface id; an unknown id or an ordinary surface yields 0.
  return it != surfaces_.end() && it->second.host ? nativeWindow : 0;
}

// Attaching records nothing, so there is nothing to undo; the host stays until removeHostWindow.
void HeadlessBackend::detachForeign(SurfaceId) {}

SurfaceId HeadlessBackend::createSurface(SurfaceId parent, const RECT& rect, bool) {
  std::lock_guard lock(detail::tableLock());
  // Parent 0 means top-level. Any other parent must already exist, so a child's id is higher than
  // its parent's.
  if (parent && !surfaces_.count(parent)) return 0;
  Surface s;
  s.parent = parent;
  s.rect = rect;
  const SurfaceId id = next_++;
  surfaces_[id] = s;
  return id;
}

void HeadlessBackend::destroySurface(SurfaceId id) {
  std::lock_guard lock(detail::tableLock());
  // surfaceAt returns the grab without looking it up, so a grab left here would send input to an
  // erased surface.
  if (grab_ == id) grab_ = 0;
  surfaces_.erase(id);
}

void HeadlessBackend::moveSurface(SurfaceId id, const RECT& rect) {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(id);
  if (it != surfaces_.end()) it->second.rect = rect;
}

void HeadlessBackend::showSurface(SurfaceId id, bool show) {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(id);
  if (it != surfaces_.end()) it->second.visible = show;
}

void HeadlessBackend::present(SurfaceId id, const std::uint32_t* pixels, int width, int height,
                              const RECT& area) {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return;
  Surface& s = it->second;
  // A size change discards the old picture and starts from zeros; at an unchanged size, pixels
  // outside area keep what was presented before.
  if (s.width != width || s.height != height) {
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  }
  // The area is clipped to the picture, so it may reach past the edges. Both buffers are width
  // pixels per row: with width 4, x 1 and y 2 is index 9.
  for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(height, static_cast<int>(area.bottom));
       ++y)
    for (int x = std::max(0, static_cast<int>(area.left)); x < std::min(width, static_cast<int>(area.right));
         ++x)
      s.pixels[static_cast<std::size_t>(y) * width + x] = pixels[static_cast<std::size_t>(y) * width + x];
}

void HeadlessBackend::poll(std::vector<NativeEvent>& events) {
  std::lock_guard lock(detail::tableLock());
  // Appends in injection order, keeping what the caller already has in events; clearing afterwards
  // delivers each event once.
  events.insert(events.end(), pending_.begin(), pending_.end());
  pending_.clear();
}

bool HeadlessBackend::grabPointer(SurfaceId id) {
  std::lock_guard lock(detail::tableLock());
  // The count test comes first because operator[] would insert a surface for an unknown id. A
  // refused grab leaves an earlier one in place.
  if (!surfaces_.count(id) || !surfaces_[id].visible) return false;
  grab_ = id;
  return true;
}

void HeadlessBackend::setCursorHidden(SurfaceId id, bool hidden) {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(id);
  if (it != surfaces_.end()) it->second.cursorHidden = hidden;
}

POINT HeadlessBackend::surfaceOrigin(SurfaceId id) {
  std::lock_guard lock(detail::tableLock());
  POINT o{};
  // Rects are relative to the parent, so the offsets are summed up the chain: a child at (10, 20)
  // in a host at (100, 50) starts at (110, 70). An unknown id gives (0, 0).
  for (auto it = surfaces_.find(id); it != surfaces_.end(); it = surfaces_.find(it->second.parent)) {
    o.x += it->second.rect.left;
    o.y += it->second.rect.top;
    if (!it->second.parent) break;
  }
  return o;
}

SurfaceId HeadlessBackend::surfaceAt(POINT p) const {
  std::lock_guard lock(detail::tableLock());
  if (grab_) return grab_;
  // Highest id first, so children are tried before their parents. Right and bottom edges are
  // exclusive: a surface at x 10 with width 100 covers 10 to 109.
  for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it) {
    const Surface& s = it->second;
    if (s.host || !s.visible) continue;
    const POINT o = const_cast<HeadlessBackend*>(this)->surfaceOrigin(it->first);
    if (p.x >= o.x && p.y >= o.y && p.x < o.x + (s.rect.right - s.rect.left) &&
        p.y < o.y + (s.rect.bottom - s.rect.top))
      return it->first;
  }
  return 0;
}

NativeEvent HeadlessBackend::eventFor(NativeEvent::Kind kind, SurfaceId s) const {
  std::lock_guard lock(detail::tableLock());
  NativeEvent e;
  e.kind = kind;
  e.surface = s;
  const POINT o = const_cast<HeadlessBackend*>(this)->surfaceOrigin(s);
  // With the pointer at (115, 72) and the origin at (110, 70) this gives (5, 2). During a grab the
  // result can be negative or beyond the surface's size.
  e.x = pointer_.x - o.x;
  e.y = pointer_.y - o.y;
  return e;
}

void HeadlessBackend::movePointer(int x, int y) {
  std::lock_guard lock(detail::tableLock());
  // Stored before the lookup, and kept even when no surface is hit and no event is queued.
  pointer_ = POINT{x, y};
  if (const SurfaceId s = surfaceAt(pointer_)) pending_.push_back(eventFor(NativeEvent::Motion, s));
}

void HeadlessBackend::press(int button, bool shift, bool control, bool alt) {
  std::lock_guard lock(detail::tableLock());
  const SurfaceId s = surfaceAt(pointer_);
  if (!s) return;
  NativeEvent e = eventFor(NativeEvent::ButtonDown, s);
  e.button = button;
  e.shift = shift;
  e.control = control;
  e.alt = alt;
  pending_.push_back(e);
}

void HeadlessBackend::release(int button) {
  std::lock_guard lock(detail::tableLock());
  const SurfaceId s = surfaceAt(pointer_);
  if (!s) return;
  NativeEvent e = eventFor(NativeEvent::ButtonUp, s);
  e.button = button;
  pending_.push_back(e);
}

void HeadlessBackend::click(int x, int y, int button) {
  // Held across all three calls so that input from another thread cannot land between them.
  std::lock_guard lock(detail::tableLock());
  movePointer(x, y);
  press(button);
  release(button);
}

void HeadlessBackend::key(UINT virtualKey, const std::string& text, bool shift, bool control) {
  std::lock_guard lock(detail::tableLock());
  // A focus id whose surface is gone falls back to the surface under the pointer.
  SurfaceId s = focus_ && surfaces_.count(focus_) ? focus_ : surfaceAt(pointer_);
  if (!s) return;
  NativeEvent e;
  e.kind = NativeEvent::KeyDown;
  e.surface = s;
  e.virtualKey = virtualKey;
  e.text = text;
  e.shift = shift;
  e.control = control;
  pending_.push_back(e);
  // The same event is reused for the release, keeping key and modifiers but carrying no text.
  e.kind = NativeEvent::KeyUp;
  e.text.clear();
  pending_.push_back(e);
}

void HeadlessBackend::type(const std::string& text) {
  std::lock_guard lock(detail::tableLock());
  for (char c : text) {
    // Letters share the code of their capital: 'a' and 'A' both send 65, and only the text
    // differs. The unsigned char cast keeps bytes above 127 from turning into huge values.
    const UINT vk = c >= 'a' && c <= 'z' ? static_cast<UINT>(c - 'a' + 'A')
                                         : static_cast<UINT>(static_cast<unsigned char>(c));
    key(vk, std::string(1, c));
  }
}

std::vector<std::uint32_t> HeadlessBackend::presented(HWND hwnd, int* width, int* height) const {
  std::lock_guard lock(detail::tableLock());
  const std::uintptr_t native = GetNativeWindow(hwnd);
  auto it = surfaces_.find(native);
  // Without a surface, width and height are left untouched; a surface not yet presented reports 0
  // by 0 and no pixels.
  if (it == surfaces_.end()) return {};
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return it->second.pixels;
}

bool HeadlessBackend::cursorHidden(HWND hwnd) const {
  std::lock_guard lock(detail::tableLock());
  auto it = surfaces_.find(GetNativeWindow(hwnd));
  return it != surfaces_.end() && it->second.cursorHidden;
}

bool HeadlessBackend::above(HWND hwnd) const {
  std::lock_guard lock(detail::tableLock());
  // Kept apart from surfaces_, like titles and icons, so the entry outlasts destroySurface.
  auto it = above_.find(GetNativeWindow(hwnd));
  return it != above_.end() && it->second;
}

std::string HeadlessBackend::title(HWND hwnd) const {
  std::lock_guard lock(detail::tableLock());
  auto it = titles_.find(GetNativeWindow(hwnd));
  return it == titles_.end() ? std::string() : it->second;
}

std::vector<std::uint32_t> HeadlessBackend::icon(HWND hwnd, int* width, int* height) const {
  std::lock_guard lock(detail::tableLock());
  auto it = icons_.find(GetNativeWindow(hwnd));
  if (it == icons_.end()) return {};
  if (width) *width = it->second.width;
  if (height) *height = it->second.height;
  return it->second.argb;
}

std::size_t HeadlessBackend::surfaceCount() const {
  std::lock_guard lock(detail::tableLock());
  // Hidden surfaces count too; only hosts are left out.
  return static_cast<std::size_t>(
      std::count_if(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return !s.second.host; }));
}

}  // namespace winui
