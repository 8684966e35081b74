/*
 * Gives the controls one small layer over the window system, the registry and the clipboard,
 * together with the text and number conversions they need. Most helpers keep no state; the
 * exceptions are the module folder and the module instance, which are set at start-up by their own
 * calls and read afterwards. Failure is reported by a plain 0, or -1 from the integer parser, and
 * several output pointers may be null. File dialogs answer through a completion, so their path
 * buffer has to outlive the call. Clipboard data travels as a named record that one function
 * writes and two others read through a shared header check.
 */
#include "plugins/controls/winutil.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

using namespace winui;

namespace {

// Until WinUtil_InitModulePath has succeeded, callers get the root folder rather than an empty
// string.
char moduleDir[kWinUtilModuleDirSize] = "/";
HINSTANCE moduleInstance = nullptr;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Ticks in one beat of the time signature.
long long ticksPerNote(int ticksPerBeat, int noteValue) {
  // ticksPerBeat counts a quarter note. With 480, a whole note gives 1920, a half 960, an eighth
  // 240 and a sixteenth 120; other note values, 4 included, give 480. The short notes use integer
  // division and drop a remainder.
  switch (noteValue) {
    case 1:
      return 4LL * ticksPerBeat;
    case 2:
      return 2LL * ticksPerBeat;
    case 8:
      return ticksPerBeat / 2;
    case 16:
      return ticksPerBeat / 4;
    default:
      return ticksPerBeat;
  }
}

// Writers pass create, so the first write makes the key; readers only open, so reading a missing
// setting leaves no key behind.
bool openKey(const char* subkey, bool create, sorv::reg::Key& key) {
  if (!subkey) return false;
  const auto status = create ? sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, subkey, key)
                             : sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, subkey, key);
  return status == sorv::reg::Status::Ok;
}

}  // namespace

// dladdr finds the loaded file that contains the given address, so the instance must point into
// the module itself. When the lookup fails the folder keeps its former value.
void WinUtil_InitModulePath(HINSTANCE instance) {
  Dl_info info{};
  if (!instance || !dladdr(instance, &info) || !info.dli_fname) return;
  std::snprintf(moduleDir, 1024, "%.1023s", info.dli_fname);
  WinUtil_PathToFolder(moduleDir);
}

void WinUtil_GetModuleDir(char* buffer) {
  // Copies the whole array, not just the text, so the buffer needs kWinUtilModuleDirSize bytes
  // however short the path is.
  if (buffer) std::memcpy(buffer, moduleDir, sizeof moduleDir);
}

void WinUtil_SetInstance(HINSTANCE instance) {
  moduleInstance = instance;
}

HINSTANCE WinUtil_GetInstance() {
  return moduleInstance;
}

// Offset 0 is the window's own extra memory, so the window class must have reserved at least a
// pointer there.
void WinUtil_SetWindowData(HWND window, void* record) {
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
}

void* WinUtil_GetWindowData(HWND window) {
  return reinterpret_cast<void*>(GetWindowLongPtrA(window, 0));
}

// For dialogs, where offset 0 holds the message result and a record stored there would be
// overwritten.
void WinUtil_SetWindowUser(HWND window, void* record) {
  SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
}

void* WinUtil_GetWindowUser(HWND window) {
  return reinterpret_cast<void*>(GetWindowLongPtrA(window, DWLP_USER));
}

HINSTANCE WinUtil_GetWindowInstance(HWND window) {
  return IsWindow(window) ? moduleInstance : nullptr;
}

int WinUtil_HasControlChars(const char* text) {
  if (!text) return 0;
  // Read as unsigned: as signed characters, UTF-8 bytes from 128 up would be negative and count as
  // control characters.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p < 32) return 1;
  return 0;
}

void WinUtil_MeasureText(HWND window, HFONT font, const char* text, int* width, int* height) {
  int w = 0, h = 0, lastHeight = 0;
  const char* s = text ? text : "";
  const char* lineStart = s;
  char previous = 0;
  for (const char* p = s;; ++p) {
    const char c = *p;
    if (c != '\n' && c != 0) {
      previous = c;
      continue;
    }
    if (c == '\n' && previous == '\n') {
      h += lastHeight;  // an empty line between two breaks
    } else {
      HDC dc = GetDC(window);
      if (!dc) break;
      HGDIOBJ old = SelectObject(dc, font);
      SIZE size{};
      const BOOL ok = GetTextExtentPoint32A(dc, lineStart, static_cast<int>(p - lineStart), &size);
      // The old font goes back before the release, so that the caller's font is not left selected
      // in the context.
      if (old) SelectObject(dc, old);
      ReleaseDC(window, dc);
      if (!ok) break;
      w = std::max(w, static_cast<int>(size.cx));
      h += size.cy;
      lastHeight = size.cy;
    }
    previous = c;
    if (c == 0) break;
    lineStart = p + 1;
  }
  if (width) *width = w;
  if (height) *height = h;
}

void WinUtil_GetWorkAreaSize(int* width, int* height) {
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  if (width) *width = r.right - r.left;
  if (height) *height = r.bottom - r.top;
}

void WinUtil_GetScreenSize(int* width, int* height) {
  int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  // The virtual screen spans all monitors; if either metric is missing, both sizes come from the
  // work area so that they belong together.
  if (w == 0 || h == 0) WinUtil_GetWorkAreaSize(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

void WinUtil_GetBitmapSize(HBITMAP bitmap, int* width, int* height) {
  // Zeroed first, so a null or invalid bitmap gives 0 by 0 instead of stray values.
  BITMAP bm{};
  GetObjectA(bitmap, sizeof bm, &bm);
  if (width) *width = bm.bmWidth;
  if (height) *height = bm.bmHeight;
}

void WinUtil_GetFrameMetrics(int* frame, int* caption, int* menu) {
  if (frame) *frame = GetSystemMetrics(SM_CXDLGFRAME);
  if (caption) *caption = GetSystemMetrics(SM_CYCAPTION);
  if (menu) *menu = GetSystemMetrics(SM_CYMENU);
}

namespace {

// A null path answers 0 without calling done. Otherwise the path must hold 260 bytes and stay
// alive until done has run, because the completion keeps the bare pointer. A cancelled dialog
// makes the completion leave the path alone and pass 0 on.
int fileDialog(bool save, HWND owner, const char* filter, const char* title, char* path, WinUtilFileDone done) {
  if (!path) return 0;
  OPENFILENAMEA d{};
  d.lStructSize = 76;
  d.hwndOwner = owner;
  d.lpstrFilter = filter;
  d.nFilterIndex = 1;
  d.lpstrFile = path;
  d.nMaxFile = 260;
  d.lpstrTitle = title;
  d.Flags = OFN_ENABLESIZING | OFN_HIDEREADONLY | (save ? DWORD{0} : DWORD{OFN_FILEMUSTEXIST});
  auto finish = [path, done](BOOL ok, const std::string& chosen, DWORD) {
    if (ok) std::snprintf(path, 260, "%s", chosen.c_str());
    if (done) done(ok ? 1 : 0);
  };
  return save ? GetSaveFileNameA(&d, finish) : GetOpenFileNameA(&d, finish);
}

}  // namespace

int WinUtil_OpenFileDialog(HWND owner, const char* filter, const char* title, char* path, WinUtilFileDone done) {
  return fileDialog(false, owner, filter, title, path, std::move(done));
}

int WinUtil_SaveFileDialog(HWND owner, const char* filter, const char* title, char* path, WinUtilFileDone done) {
  return fileDialog(true, owner, filter, title, path, std::move(done));
}

// Turns "/a/b.txt" into "/a", "/b.txt" into "/" and "b.txt" into an empty string; "/a/b" and "/a/"
// stay unchanged.
void WinUtil_PathToFolder(char* path) {
  if (!path) return;
  char* slash = std::strrchr(path, '/');
  char* name = slash ? slash + 1 : path;
  // A last component without an extension is taken for a folder and left as it is.
  if (!std::strchr(name, '.')) return;
  if (!slash) {
    *path = 0;
    return;
  }
  // The folder without its trailing "/"; the root stays "/".
  slash[slash == path ? 1 : 0] = 0;
}

// Leaves just the last extension with its dot: "/a/b.tar.gz" becomes ".gz". The search stops at a
// slash, so "/a.b/c" has no extension and becomes empty.
void WinUtil_KeepExtension(char* path) {
  if (!path) return;
  for (char* p = path + std::strlen(path); p-- > path;) {
    if (*p == '/') break;
    if (*p == '.') {
      std::memmove(path, p, std::strlen(p) + 1);
      return;
    }
  }
  *path = 0;
}

// Cuts the file name at its last dot or space, along with any dots and spaces directly before it,
// then appends the extension, which brings its own dot: "kick .wav" with ".txt" gives "kick.txt".
// A space counts even without an extension, so "kick 01" becomes "kick.txt". The buffer must have
// room for the longer name.
void WinUtil_ReplaceExtension(char* name, const char* extension) {
  if (!name || !extension) return;
  // Only the file name is looked at, so that a folder such as "my racks" keeps its name.
  char* slash = std::strrchr(name, '/');
  char* file = slash ? slash + 1 : name;
  const std::size_t n = std::strlen(file);
  if (n < 2) return;
  // Runs from the last character down to index 1; a leading dot is never cut, so the name cannot
  // become empty.
  for (std::size_t i = n; i-- > 1;) {
    if (file[i] == '.' || file[i] == ' ') {
      std::size_t start = i;
      while (start > 1 && (file[start - 1] == '.' || file[start - 1] == ' ')) --start;
      file[start] = 0;
      break;
    }
  }
  std::strcat(name, extension);
}

// The record is the type name with its zero, four length bytes with the lowest first, then the
// data. For "abc" and 300 bytes the block is 308 long: the length sits at 4 to 7 as 2C 01 00 00
// and the data starts at 8.
int WinUtil_ClipboardPut(const char* typeName, const void* data, std::uint32_t length) {
  if (!typeName || !data || !*typeName) return 0;
  const std::size_t n = std::strlen(typeName);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 5 + length);
  if (!block) return 0;
  auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(p, typeName, n + 1);
  for (int i = 0; i < 4; ++i) p[n + 1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  if (length) std::memcpy(p + n + 5, data, length);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(kWinUtilClipboardFormat, block) != nullptr;
  CloseClipboard();
  // Once SetClipboardData succeeds the system owns the block, and freeing it here would pull it
  // from under the clipboard.
  if (!set) GlobalFree(block);
  return set ? 1 : 0;
}

namespace {

// Reads the record's header; false when there is none or it is malformed.
template <typename Use>
int withRecord(Use use) {
  if (!IsClipboardFormatAvailable(kWinUtilClipboardFormat)) return 0;
  if (!OpenClipboard(nullptr)) return 0;
  int result = 0;
  if (HGLOBAL block = GetClipboardData(kWinUtilClipboardFormat)) {
    const std::size_t size = GlobalSize(block);
    if (const auto* p = static_cast<const std::uint8_t*>(GlobalLock(block))) {
      // The search is bounded by the block, so a name without its zero is rejected instead of read
      // past the end.
      const void* zero = std::memchr(p, 0, size);
      if (zero) {
        const std::size_t n = static_cast<const std::uint8_t*>(zero) - p;
        // Makes sure the four length bytes lie inside the block before they are read.
        if (n + 5 <= size) {
          std::uint32_t length = 0;
          for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(p[n + 1 + i]) << (8 * i);
          result = use(p, size, n, length);
        }
      }
      GlobalUnlock(block);
    }
  }
  CloseClipboard();
  return result;
}

}  // namespace

// nameLimit does not count the zero, so the buffer needs nameLimit + 1 bytes. The length is passed
// on as stored; WinUtil_ClipboardGet is what compares it with the block.
int WinUtil_ClipboardPeek(char* nameBuffer, int nameLimit, std::uint32_t* length) {
  return withRecord([&](const std::uint8_t* p, std::size_t size, std::size_t n, std::uint32_t len) {
    if (size < 6 || nameLimit < 0 || n > static_cast<std::size_t>(nameLimit)) return 0;
    if (nameBuffer) std::memcpy(nameBuffer, p, n + 1);
    if (length) *length = len;
    return 1;
  });
}

int WinUtil_ClipboardGet(void* data, std::uint32_t room) {
  return withRecord([&](const std::uint8_t* p, std::size_t size, std::size_t n, std::uint32_t len) {
    // Nothing is copied in part: too little room, or a length reaching beyond the block, answers
    // 0. So does an empty record, though WinUtil_ClipboardPeek accepts it.
    if (!data || len == 0 || len > room || n + 5 + static_cast<std::size_t>(len) > size) return 0;
    std::memcpy(data, p + n + 5, len);
    return 1;
  });
}

int WinUtil_RegWriteString(const char* subkey, const char* valueName, const char* text) {
  sorv::reg::Key key;
  if (!text || !openKey(subkey, true, key)) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  const auto st = sorv::reg::SetValue(key, valueName ? valueName : "", sorv::reg::kString,
                                      std::span<const std::uint8_t>(bytes, std::strlen(text)));
  return st == sorv::reg::Status::Ok ? 1 : 0;
}

int WinUtil_RegReadString(const char* subkey, const char* valueName, char* buffer) {
  sorv::reg::Key key;
  if (!buffer || !openKey(subkey, false, key)) return 0;
  std::vector<std::uint8_t> work(4096, 0);
  sorv::reg::ValueType type = sorv::reg::kNone;
  std::uint32_t size = 0;
  if (sorv::reg::QueryValue(key, valueName ? valueName : "", &type, work, &size) != sorv::reg::Status::Ok ||
      type != sorv::reg::kString)
    return 0;
  // Longer text is cut at 4050 bytes, so the caller's buffer needs 4051. The zero is added here
  // because WinUtil_RegWriteString stores the text without one.
  const std::size_t n = std::min<std::size_t>(size, 4050);
  std::memcpy(buffer, work.data(), n);
  buffer[n] = 0;
  return 1;
}

int WinUtil_RegWriteBinary(const char* subkey, const char* valueName, const void* data, std::uint32_t size) {
  sorv::reg::Key key;
  if ((!data && size) || !openKey(subkey, true, key)) return 0;
  const auto st = sorv::reg::SetValue(key, valueName ? valueName : "", sorv::reg::kBinary,
                                      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size));
  return st == sorv::reg::Status::Ok ? 1 : 0;
}

int WinUtil_RegReadBinary(const char* subkey, const char* valueName, void* buffer, std::uint32_t size) {
  sorv::reg::Key key;
  if (!buffer || !openKey(subkey, false, key)) return 0;
  sorv::reg::ValueType type = sorv::reg::kNone;
  std::uint32_t got = 0;
  const auto st = sorv::reg::QueryValue(key, valueName ? valueName : "", &type,
                                        std::span<std::uint8_t>(static_cast<std::uint8_t*>(buffer), size), &got);
  // The type is checked after the read, so the buffer may have been written even when the answer
  // is 0.
  return st == sorv::reg::Status::Ok && type == sorv::reg::kBinary ? 1 : 0;
}

int WinUtil_FormatFloat(float value, char* buffer, std::size_t room, int decimals, int width, int forceSign) {
  if (!buffer || room == 0) return 0;
  // Both are reduced to a byte: -1 decimals would become 255. A width of 0 means no padding.
  const unsigned d = static_cast<std::uint8_t>(decimals), w = static_cast<std::uint8_t>(width);
  std::string format = "%";
  // 3.5 with 2 decimals, width 7 and the sign gives "%+07.2f" and "+003.50"; zero gets no plus.
  if (forceSign == 1 && value != 0) format += "+";
  if (w) format += "0" + std::to_string(w);
  format += "." + std::to_string(d) + "f";
  const int n = std::snprintf(buffer, room, format.c_str(), static_cast<double>(value));
  // snprintf returns the length the full text would need, so it is held to what fits in the
  // buffer.
  const int written = n < 0 ? 0 : std::min<int>(n, static_cast<int>(room) - 1);
  return written % 256;
}

// Skips leading text up to the first digit, point or comma, and a minus anywhere in it makes the
// result negative: "Gain -3,25 dB" gives -3.25. Exponents are not read, so "1e3" is 1, and text
// without digits gives 0.
float WinUtil_ParseFloat(const char* text) {
  if (!text || !*text) return 0;
  const char* p = text;
  bool negative = false;
  double value = 0;
  bool fraction = false;
  for (;; ++p) {
    if (!*p) return 0;
    if (*p == '-') {
      negative = true;
    } else if (*p == '.' || *p == ',') {
      fraction = true;
      ++p;
      break;
    } else if (isDigit(*p)) {
      break;
    }
  }
  if (!fraction) {
    int digits = 0;
    while (isDigit(*p) && digits < 53) {
      value = value * 10 + (*p - '0');
      ++p;
      ++digits;
    }
    if (digits < 53 && (*p == '.' || *p == ',')) {
      fraction = true;
      ++p;
    }
  }
  if (fraction) {
    double scale = 0.1;
    for (int digits = 0; isDigit(*p) && digits < 52; ++p, ++digits) {
      value += (*p - '0') * scale;
      scale /= 10;
    }
  }
  return static_cast<float>(negative ? -value : value);
}

float WinUtil_RoundFloat(float value) {
  const float f = std::floor(value);
  // An exact half goes down: 2.5 gives 2 and -2.5 gives -3, unlike std::round.
  return value - f > 0.5f ? f + 1 : f;
}

int WinUtil_MulDiv(int a, int b, int c) {
  // The product is formed in 64 bits so it cannot overflow. The quotient is cut, not rounded (7 *
  // 3 / 2 is 10), and c must not be 0.
  return static_cast<int>(static_cast<std::int64_t>(a) * b / c);
}

// Reads the next number and moves the index past it and one separator, so repeated calls walk
// through "12/3". A minus is skipped like other text. At the end of the text it answers -1 and
// stays there.
int WinUtil_ParseUInt(const char* text, int* index) {
  if (!text || !index) return -1;
  int i = *index;
  while (text[i] && !isDigit(text[i])) ++i;
  if (!text[i]) {
    *index = i;
    return -1;
  }
  long long v = 0;
  while (isDigit(text[i])) {
    v = v * 10 + (text[i] - '0');
    // Checked at each digit, so the sum stops long before it could overflow.
    if (v >= 2147483647LL) {
      *index = i;
      return -1;
    }
    ++i;
  }
  if (text[i]) ++i;
  *index = i;
  return static_cast<int>(v);
}

void WinUtil_FormatMusicPosition(char* buffer, std::uint32_t milliseconds, int tempo, int ticksPerBeat,
                                 int beatsPerBar, int noteValue) {
  if (!buffer) return;
  if (tempo < 1) tempo = 1;
  const long long p = ticksPerBeat;
  // The position in quarter notes: 1250 ms at tempo 120 is 2.5, so m is 2 and, with 480 ticks, t
  // is 240. In 4/4 that prints bar 1, beat 3, tick 240; in 6/8 it is bar 1, beat 6, tick 0.
  const double q = static_cast<double>(tempo) * milliseconds / 60000.0;
  unsigned long long m = static_cast<unsigned long long>(std::floor(q));
  long long t = std::llround((q - std::floor(q)) * static_cast<double>(p));
  unsigned long long bpb = static_cast<unsigned>(beatsPerBar);
  if (bpb == 0 || noteValue == 0) bpb = 4;
  unsigned long long b = m;
  // The ticks of one note are at least 1: a coarse tick count with a short note value would divide by 0.
  switch (noteValue) {
    case 1:
      b = m / 4;
      // Quarters that do not fill a longer beat are carried into the ticks.
      t += static_cast<long long>(m % 4) * p;
      break;
    case 2:
      b = m / 2;
      t += static_cast<long long>(m % 2) * p;
      break;
    case 8:
    case 16: {
      const long long h = std::max<long long>(p / (noteValue == 8 ? 2 : 4), 1);
      b = (noteValue == 8 ? 2 : 4) * m + static_cast<unsigned long long>(t / h);
      t %= h;
      break;
    }
    default:
      break;
  }
  std::snprintf(buffer, kWinUtilMusicPositionSize, "%6i / %2i / %5i", static_cast<int>(b / bpb + 1),
                static_cast<int>(b % bpb + 1), static_cast<int>(t));
}

float WinUtil_MusicPositionToMs(int bar, int beat, int tick, int tempo, int ticksPerBeat, int beatsPerBar,
                                int noteValue) {
  const double g = static_cast<double>(ticksPerNote(ticksPerBeat, noteValue));
  // Bars and beats count from 1, ticks from 0. Bar 1, beat 3, tick 240 in 4/4 with 480 ticks is
  // 1200 ticks, or 1250 ms at tempo 120. Tempo and ticksPerBeat must not be 0.
  const double ticks = (bar - 1.0) * beatsPerBar * g + (beat - 1.0) * g + tick;
  return static_cast<float>(ticks * 60000.0 / (static_cast<double>(ticksPerBeat) * tempo));
}

float WinUtil_ParseMusicPosition(const char* text, int tempo, int ticksPerBeat, int beatsPerBar, int noteValue) {
  int i = 0;
  // The three calls share the index and must run in this order; as arguments of one call their
  // order would be unspecified. Missing parts come back as -1 and take defaults, so "3" means the
  // start of bar 3.
  int bar = WinUtil_ParseUInt(text, &i);
  int beat = WinUtil_ParseUInt(text, &i);
  int tick = WinUtil_ParseUInt(text, &i);
  if (bar <= 0) bar = 1;
  if (beat <= 0 || beat > beatsPerBar) beat = 1;
  // A tick equal to the beat's length is accepted and gives the start of the next beat.
  if (tick < 0 || tick > ticksPerNote(ticksPerBeat, noteValue)) tick = 0;
  return WinUtil_MusicPositionToMs(bar, beat, tick, tempo, ticksPerBeat, beatsPerBar, noteValue);
}
