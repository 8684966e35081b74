/*
 * Keeps filter states in a preset file and runs the dialog that works on them. PresetDialog_Run
 * makes one shared record; DialogProc then opens and locks the file, fills the list and routes the
 * buttons to the PresetFile_ functions. Scan walks the records in file order, and the list box
 * carries each record's file offset as item data, so Apply, Replace, Delete and Rename go from the
 * selected line straight to its header. Message boxes and the file chooser answer through
 * callbacks, which check that the dialog is still there. The slot remembers its preset as a name
 * and an offset.
 */
#include "plugins/rack/preset_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "plugins/controls/welkor.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/file_io.h"
#include "plugins/rack/rack_engine.h"
#include "plugins/rack/rack_module.h"
#include "plugins/rack/rack_view.h"

using namespace winui;
using dshow::SUCCEEDED;

namespace {

constexpr const char* kKey = "Tesmond_Audio\\QELM\\DXRack";
constexpr char kMagic[16] = "PLOV_KQ_Preset";
// Bytes before the state in a record: 16 of CLSID, 32 of name and 4 of size.
constexpr std::uint64_t kHeader = 52;
constexpr int kEditId = 10, kListId = 11;
constexpr int kAdd = 100, kReplace = 101, kDelete = 102, kRename = 103, kAnother = 104;
constexpr const char* kNoSelection = "No preset selected\nPlease select one...\n";
constexpr const char* kSaveFailed = "Failed to save Preset\nNot Enough Memory or Disk full...\n";
constexpr const char* kNoName = "Preset name not Defined !!!\nPlease enter preset name...\n";

struct Header {
  dshow::CLSID clsid;
  char name[32];
  std::uint32_t size;
};

HWND gWindow = nullptr;
// Shared so that a callback can hold it weakly and find out that the dialog has ended.
std::shared_ptr<PresetDialogRecord> gRecord;

// Fails on a negative descriptor, so callers may come here with no file open. The last name byte
// is forced to 0, since the file may hold 32 bytes with no end.
bool ReadHeader(int fd, std::uint64_t at, Header* h) {
  unsigned char b[kHeader];
  if (fd < 0 || !RackReadAt(fd, b, sizeof b, at)) return false;
  std::memcpy(&h->clsid, b, 16);
  std::memcpy(h->name, b + 16, 32);
  h->name[31] = 0;
  // Lowest byte first: 300 is stored as 2C 01 00 00. The top byte is widened before the shift, as
  // 128 or more would not fit an int.
  h->size = b[48] | (b[49] << 8) | (b[50] << 16) | (static_cast<std::uint32_t>(b[51]) << 24);
  return true;
}

bool WriteHeader(int fd, std::uint64_t at, const Header& h) {
  unsigned char b[kHeader] = {};
  std::memcpy(b, &h.clsid, 16);
  std::memcpy(b + 16, h.name, 32);
  for (int i = 0; i < 4; ++i) b[48 + i] = static_cast<unsigned char>(h.size >> (8 * i));
  return RackWriteAt(fd, b, sizeof b, at);
}

std::uint64_t RealSize(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Every record whose header and state lie inside the file, in file order.
void Scan(PresetDialogRecord* r, const std::function<bool(std::uint64_t, const Header&)>& visit) {
  const std::uint64_t size = RealSize(r->file);
  // Records start right after the 16 bytes of magic. A first record with a 100-byte state has its
  // header at 16 and its state at 68, and the next one starts at 168.
  std::uint64_t at = 16;
  Header h{};
  while (at + kHeader <= size && ReadHeader(r->file, at, &h)) {
    // The sum is 64 bits wide, so a huge size in a damaged header cannot wrap around; it ends the
    // walk, because nothing after it can be located.
    const std::uint64_t next = at + kHeader + h.size;
    if (next > size) return;
    if (!visit(at, h)) return;
    at = next;
  }
}

dshow::CLSID SlotClsid(const RackSlot* slot) {
  const FilterCatalogEntry* e = slot ? FilterCatalog_Entry(slot->catalogIndex) : nullptr;
  return e ? e->clsid : dshow::CLSID{};
}

bool HasStream(const RackSlot* s) { return s && s->filter && s->persistence && s->stream && s->stateSize > 0; }

// The filter saves into its stream from the start; its bytes are read back.
bool SaveFilter(RackSlot* s, std::vector<std::uint8_t>& out) {
  // The size is later passed as a 32-bit count. On success out holds exactly stateSize bytes,
  // which Add and Replace count on when they compare sizes.
  if (!HasStream(s) || s->stateSize > 0x7FFFFFFF) return false;
  out.resize(static_cast<std::size_t>(s->stateSize));
  dshow::ULONG read = 0;
  // Saving moves the stream's position, so it is set back to the start before reading. A short
  // read counts as failure, so a partly filled buffer is not written as a preset.
  return SUCCEEDED(s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr)) && SUCCEEDED(s->persistence->Save(s->stream, 1)) &&
         SUCCEEDED(s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(s->stream->Read(out.data(), static_cast<dshow::ULONG>(out.size()), &read)) && read == out.size();
}

// The file offset of the selected record, or -1 with no selection. The list is sorted by name, so
// a line number says nothing about the place in the file.
LRESULT SelectedPosition(PresetDialogRecord* r) {
  const LRESULT line = SendMessageA(r->list, LB_GETCURSEL, 0, 0);
  return line < 0 ? -1 : SendMessageA(r->list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
}

// A position of 0 means no preset, since the magic occupies that place and the first record starts
// at 16.
void SetSlotPreset(PresetDialogRecord* r, const char* name, std::uint64_t position) {
  std::snprintf(r->slot->presetName, sizeof r->slot->presetName, "%s", name);
  r->slot->presetPosition = static_cast<std::int32_t>(position);
}

void Box(PresetDialogRecord* r, const char* text) {
  MessageBoxA(r->window ? r->window : r->owner, text, "Error", MB_OK | kMbIconInformation, nullptr);
}

void WritePathSetting(const char* path) {
  sorv::reg::Key key;
  if (sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, kKey, key) == sorv::reg::Status::Ok)
    sorv::reg::SetString(key, "PresetFile", path);
}

// Opens (or creates) the file of the path, locked; 1 when it holds the magic (an empty one gets it).
int OpenLocked(PresetDialogRecord* r, const char* path) {
  // A file already in r->file must be closed before this, as the descriptor is overwritten. The
  // contents are left to CheckMagic.
  r->file = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (r->file < 0) return 0;
  // flock ties the lock to this open of the file, so a second open conflicts even within one
  // process. LOCK_NB makes that fail at once instead of freezing the dialog.
  if (flock(r->file, LOCK_EX | LOCK_NB) != 0) {
    close(r->file);
    r->file = -1;
    return 0;
  }
  return 1;
}

// A new or empty file becomes a preset file here by getting its magic. After a failure the file
// stays open and locked until PresetFile_Close.
int CheckMagic(PresetDialogRecord* r) {
  const std::uint64_t size = RealSize(r->file);
  if (size == 0) {
    if (!RackWriteAt(r->file, kMagic, 16, 0)) return 0;
    r->fileSize = 16;
    return 1;
  }
  char magic[16];
  // 15 bytes are compared: the 14 letters and the zero that ends them.
  if (!RackReadAt(r->file, magic, 16, 0) || std::memcmp(magic, kMagic, 15) != 0) return 0;
  r->fileSize = size;
  return 1;
}

std::string FolderOf(const char* path) {
  std::string p = path;
  const std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

// Lets the user pick or create another preset file; done gets 1 (done or cancelled) or 0 (failure).
void ChooseAnother(PresetDialogRecord* r, bool refresh, std::function<void(int)> done) {
  // The dialog structure only points at the folder's text, so the callback holds this string to
  // keep it alive until the choice is made.
  auto folder = std::make_shared<std::string>(FolderOf(r->path));
  static char initialName[] = "*.pst";
  OPENFILENAMEA d{};
  d.lStructSize = 76;
  d.hwndOwner = r->window;
  d.lpstrFilter = "Plug-in Preset (*.pst)\0*.pst\0All (*.*)\0*.*\0";
  d.nFilterIndex = 1;
  d.lpstrFile = initialName;
  d.nMaxFile = 2000;
  d.lpstrInitialDir = folder->c_str();
  d.lpstrTitle = "Select/Create preset file";
  d.Flags = OFN_HIDEREADONLY;
  // The record may be gone when the user answers; the callback then returns without calling done.
  std::weak_ptr<PresetDialogRecord> weak = gRecord;
  auto finish = [weak, refresh, done, folder](BOOL ok, const std::string& chosen, DWORD) {
    auto r = weak.lock();
    if (!r) return;
    if (!ok || chosen.empty()) {
      done(1);
      return;
    }
    // The extension is replaced in place, so 8 zero bytes past the name leave room for one to be
    // added: a name without any needs 4 more characters and an ending zero.
    std::vector<char> name(chosen.begin(), chosen.end());
    name.resize(chosen.size() + 8, 0);
    WinUtil_ReplaceExtension(name.data(), ".pst");
    if (std::strlen(name.data()) >= sizeof r->path || !OpenLocked(r.get(), name.data())) {
      done(0);
      return;
    }
    std::snprintf(r->path, sizeof r->path, "%s", name.data());
    if (!CheckMagic(r.get())) {
      done(0);
      return;
    }
    // The remembered offset refers to the file just left, so the slot starts with no preset in the
    // new one.
    r->slot->presetName[0] = 0;
    r->slot->presetPosition = 0;
    WritePathSetting(r->path);
    if (refresh) PresetFile_List(r.get());
    done(1);
  };
  if (!GetOpenFileNameA(&d, finish)) done(0);
}

// Builds the controls inside a client area of 320 by 370, the size PresetDialog_Run asks for. The
// edit takes its text from r->name, so PresetFile_Open has to come first.
void Layout(PresetDialogRecord* r, HWND w) {
  HFONT font = static_cast<HFONT>(RackModule_Get().font);
  auto make = [&](const char* cls, const char* text, DWORD style, DWORD ex, int id, int x, int y, int cx, int cy) {
    HWND c = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, w,
                             reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    return c;
  };
  r->list = make("LISTBOX", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT,
                 WS_EX_CLIENTEDGE, kListId, 5, 5, 140, 360);
  r->edit = make("EDIT", r->name, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, kEditId, 154, 5, 160, 20);
  SendMessageA(r->edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
  SendMessageA(r->edit, EM_SETSEL, 0, -1);
  SetFocus(r->edit);
  make("BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IDOK, 154, 340, 79, 25);
  make("BUTTON", "Cancel", WS_TABSTOP, 0, IDCANCEL, 235, 340, 79, 25);
  make("BUTTON", "Add preset", WS_TABSTOP, 0, kAdd, 154, 40, 160, 25);
  make("BUTTON", "Replace selected preset", WS_TABSTOP, 0, kReplace, 154, 70, 160, 25);
  make("BUTTON", "Delete selected preset", WS_TABSTOP, 0, kDelete, 154, 100, 160, 25);
  make("BUTTON", "Rename selected preset", WS_TABSTOP, 0, kRename, 154, 130, 160, 25);
  make("BUTTON", "Select/Create another preset file", WS_TABSTOP, 0, kAnother, 154, 190, 160, 50);
}

// Selects the line whose record the slot remembers. If no listed record has that offset, the slot
// forgets it.
void FillAndSelect(PresetDialogRecord* r) {
  PresetFile_List(r);
  if (r->slot->presetPosition == 0) return;
  const LRESULT n = SendMessageA(r->list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    if (SendMessageA(r->list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == r->slot->presetPosition) {
      SendMessageA(r->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  r->slot->presetPosition = 0;
}

void OnOpenFailed(HWND w) {
  MessageBoxA(gRecord->owner,
              "Failed to use Preset File\nPerhaps File is already used by another process...\nSo close Preset Dialog "
              "Box in this Process.\n\nPerhaps the file is corrupted...\nSo Select or Create another one.",
              "Error", MB_OKCANCEL | kMbIconInformation, [w](int button) {
                if (!IsWindow(w) || !gRecord) return;
                if (button != IDOK) {
                  EndDialog(w, 0);
                  return;
                }
                // A file with a wrong magic is still open and locked; it is let go before another
                // is opened.
                PresetFile_Close(gRecord.get());
                ChooseAnother(gRecord.get(), true, [w](int ok) {
                  if (!ok && IsWindow(w)) EndDialog(w, 0);
                });
              });
}

LRESULT DialogProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  PresetDialogRecord* r = reinterpret_cast<PresetDialogRecord*>(GetWindowLongPtrA(w, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      r = reinterpret_cast<PresetDialogRecord*>(lParam);
      gWindow = w;
      r->window = w;
      SetWindowLongPtrA(w, DWLP_USER, lParam);
      SetWindowTextA(w, "Load/Save Plug-in Preset");
      // Opened before Layout, which shows the name this fills in; a failure is reported only after
      // the window is laid out and placed.
      const int opened = PresetFile_Open(r);
      Layout(r, w);
      if (opened) FillAndSelect(r);
      int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
      // Keeps the window on the screen: on one 1280 wide, a 326-wide dialog asked for at 1100
      // moves to 954. Negative results become 0.
      int x = r->x, y = r->y;
      if (x + r->width > sw) x = sw - r->width;
      if (y + r->height > sh) y = sh - r->height;
      MoveWindow(w, x < 0 ? 0 : x, y < 0 ? 0 : y, r->width, r->height, FALSE);
      if (!opened) OnOpenFailed(w);
      return FALSE;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (r) {
        const char* slash = std::strrchr(r->path, '/');
        const char* name = slash ? slash + 1 : r->path;
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ old = RackModule_Get().font ? SelectObject(dc, static_cast<HFONT>(RackModule_Get().font)) : nullptr;
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 154, 251, name, static_cast<int>(std::strlen(name)));
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, 154, 250, name, static_cast<int>(std::strlen(name)));
        if (old) SelectObject(dc, old);
      }
      EndPaint(w, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!r) break;
      const WORD id = LOWORD(wParam), code = HIWORD(wParam);
      switch (id) {
        case kEditId:
          if (code == EN_CHANGE) {
            // At most 27 characters and the ending zero, which fits the 32-byte name here and in
            // the file.
            GetWindowTextA(r->edit, r->name, 28);
            r->name[31] = 0;
          }
          break;
        case kListId:
          if (code == LBN_SELCHANGE) {
            const LRESULT line = SendMessageA(r->list, LB_GETCURSEL, 0, 0);
            if (line >= 0 && SendMessageA(r->list, LB_GETTEXTLEN, line, 0) < 32) {
              SendMessageA(r->list, LB_GETTEXT, line, reinterpret_cast<LPARAM>(r->name));
              SetWindowTextA(r->edit, r->name);
              SendMessageA(r->edit, EM_SETSEL, 0, -1);
            }
          } else if (code == LBN_DBLCLK) {
            PresetFile_Apply(r);
            EndDialog(w, IDOK);
          }
          break;
        case IDOK:
          PresetFile_Apply(r);
          EndDialog(w, IDOK);
          break;
        case IDCANCEL:
          // Choosing another file has already changed the stored setting, so Cancel puts back the
          // path the dialog opened with. startPath is empty when that open failed.
          if (r->startPath[0] && std::strcmp(r->path, r->startPath) != 0) WritePathSetting(r->startPath);
          EndDialog(w, IDCANCEL);
          break;
        case kAdd: {
          const int result = PresetFile_Add(r);
          if (result == 0) EndDialog(w, IDOK);
          else if (result > 0) Box(r, kSaveFailed);
          break;
        }
        case kReplace: {
          const int result = PresetFile_Replace(r);
          if (result == 0) EndDialog(w, IDOK);
          else Box(r, result < 0 ? kNoSelection : kSaveFailed);
          break;
        }
        case kDelete:
        case kRename: {
          const int result = id == kDelete ? PresetFile_Delete(r) : PresetFile_Rename(r);
          if (result == -1) Box(r, kNoSelection);
          else if (result == 1) Box(r, kSaveFailed);
          break;
        }
        case kAnother:
          // Closed first, as its lock would otherwise refuse the user picking the same file again.
          PresetFile_Close(r);
          ChooseAnother(r, true, [w](int ok) {
            if (!IsWindow(w)) return;
            if (!ok) {
              MessageBoxA(w, "Failed to open this file...\nSelect an other one", "Error", MB_OK | kMbIconInformation,
                          nullptr);
              EndDialog(w, 0);
              return;
            }
            InvalidateRect(w, nullptr, TRUE);
          });
          break;
        default:
          break;
      }
      return TRUE;
    }
    case WM_CLOSE:
      EndDialog(w, IDCANCEL);
      return TRUE;
    case WM_DESTROY:
      if (r) PresetFile_Close(r);
      if (gWindow == w) gWindow = nullptr;
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

void PresetFile_Path(char* path) {
  std::string stored;
  sorv::reg::Key key;
  if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, kKey, key) == sorv::reg::Status::Ok &&
      sorv::reg::QueryString(key, "PresetFile", 2048, stored) == sorv::reg::Status::Ok && stored.size() >= 3) {
    std::snprintf(path, 2048, "%s", stored.c_str());
    return;
  }
  char folder[2001];
  std::snprintf(folder, sizeof folder, "%s", RackModule_Get().folder);
  std::snprintf(path, 2048, "%s", ContextStore_DefaultPath(folder, "pipreset.pst").c_str());
}

int PresetFile_Open(PresetDialogRecord* r) {
  RackSlot* s = r->slot;
  s->presetName[31] = 0;
  if (s->presetPosition == 0 || !s->presetName[0]) std::snprintf(s->presetName, sizeof s->presetName, "_NoName_");
  std::snprintf(r->name, sizeof r->name, "%s", s->presetName);
  PresetFile_Path(r->path);
  if (!OpenLocked(r, r->path)) return 0;
  WritePathSetting(r->path);
  if (!CheckMagic(r)) return 0;
  // Set only after the file has proved usable, so Cancel cannot restore a path that failed.
  std::snprintf(r->startPath, sizeof r->startPath, "%s", r->path);
  return 1;
}

void PresetFile_Close(PresetDialogRecord* r) {
  if (r->file >= 0) close(r->file);  // closing lets the lock go
  r->file = -1;
}

void PresetFile_List(PresetDialogRecord* r) {
  const LRESULT selected = SendMessageA(r->list, LB_GETCURSEL, 0, 0);
  SendMessageA(r->list, LB_RESETCONTENT, 0, 0);
  const dshow::CLSID clsid = SlotClsid(r->slot);
  Scan(r, [&](std::uint64_t at, const Header& h) {
    if (h.clsid == clsid && h.name[0]) {
      const LRESULT line = SendMessageA(r->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.name));
      // LB_ADDSTRING returns the line the sorted list gave the entry, and the offset goes to that
      // line.
      if (line >= 0) SendMessageA(r->list, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(at));
    }
    return true;
  });
  InvalidateRect(r->list, nullptr, TRUE);
  if (selected >= 0) SendMessageA(r->list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void PresetFile_Apply(PresetDialogRecord* r) {
  const LRESULT at = SelectedPosition(r);
  if (at < 0) return;
  Header h{};
  if (!ReadHeader(r->file, static_cast<std::uint64_t>(at), &h)) return;
  RackSlot* s = r->slot;
  // The state is loaded only if class and size match the filter and all of it lies in the file.
  // The filter then reads it from the start of its stream.
  if (h.clsid == SlotClsid(s) && HasStream(s) && h.size == s->stateSize &&
      static_cast<std::uint64_t>(at) + kHeader + h.size <= RealSize(r->file)) {
    std::vector<std::uint8_t> state(h.size);
    dshow::ULONG written = 0;
    if (RackReadAt(r->file, state.data(), state.size(), static_cast<std::uint64_t>(at) + kHeader) &&
        SUCCEEDED(s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr)) &&
        SUCCEEDED(s->stream->Write(state.data(), h.size, &written)) && written == h.size &&
        SUCCEEDED(s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr)))
      s->persistence->Load(s->stream);
  }
  SetSlotPreset(r, h.name, static_cast<std::uint64_t>(at));
}

int PresetFile_Add(PresetDialogRecord* r) {
  if (!r->name[0]) {
    Box(r, kNoName);
    return -1;
  }
  std::vector<std::uint8_t> state;
  if (r->file < 0 || !SaveFilter(r->slot, state)) return 1;
  const dshow::CLSID clsid = SlotClsid(r->slot);
  const std::uint64_t end = RealSize(r->file);
  std::uint64_t place = end;
  Scan(r, [&](std::uint64_t at, const Header& h) {
    // The size must match exactly, since the next record begins right after this state and Scan
    // would lose its way.
    if (h.clsid == clsid && !h.name[0] && h.size == state.size()) {
      place = at;
      return false;
    }
    return true;
  });
  Header h{clsid, {}, static_cast<std::uint32_t>(state.size())};
  std::snprintf(h.name, sizeof h.name, "%s", r->name);
  // The state goes first: a reused place stays a deleted record until its header is written.
  const bool ok =
      RackWriteAt(r->file, state.data(), state.size(), place + kHeader) && WriteHeader(r->file, place, h);
  if (!ok) {
    // A failed append is cut back to the file's old length to drop a partial record. A reused
    // place lies inside the file and needs no cut.
    if (place == end && ftruncate(r->file, static_cast<off_t>(end)) != 0) return 1;
    return 1;
  }
  // A reused place leaves the length alone; appending a 100-byte state to a 168-byte file makes it
  // 320.
  if (place == end) r->fileSize = end + kHeader + state.size();
  const LRESULT line = SendMessageA(r->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(h.name));
  if (line >= 0) SendMessageA(r->list, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(place));
  SetSlotPreset(r, h.name, place);
  return 0;
}

int PresetFile_Replace(PresetDialogRecord* r) {
  const LRESULT selected = SelectedPosition(r);
  if (selected < 0) return -1;
  const auto at = static_cast<std::uint64_t>(selected);
  Header h{};
  if (!ReadHeader(r->file, at, &h)) return 1;
  // A longer state would run into the next record and a shorter one would leave old bytes behind,
  // so only an equal size is accepted.
  if (h.size != r->slot->stateSize || !(h.clsid == SlotClsid(r->slot))) return -1;
  std::vector<std::uint8_t> state, old(h.size);
  if (!SaveFilter(r->slot, state) || !RackReadAt(r->file, old.data(), old.size(), at + kHeader)) return 1;
  if (!RackWriteAt(r->file, state.data(), state.size(), at + kHeader)) {
    RackWriteAt(r->file, old.data(), old.size(), at + kHeader);
    return 1;
  }
  // With an empty edit the record keeps its stored name, as an empty name would mark it deleted.
  if (r->name[0]) {
    std::snprintf(h.name, sizeof h.name, "%s", r->name);
    if (!WriteHeader(r->file, at, h)) return 1;
  }
  SetSlotPreset(r, h.name, at);
  return 0;
}

int PresetFile_Delete(PresetDialogRecord* r) {
  const LRESULT selected = SelectedPosition(r);
  if (selected < 0) return -1;
  Header h{};
  if (!ReadHeader(r->file, static_cast<std::uint64_t>(selected), &h)) return 1;
  // Only the name goes: class and size stay, so Scan can step over the record and Add can find it
  // for reuse.
  h.name[0] = 0;
  if (!WriteHeader(r->file, static_cast<std::uint64_t>(selected), h)) return 1;
  PresetFile_List(r);
  return 0;
}

int PresetFile_Rename(PresetDialogRecord* r) {
  const LRESULT selected = SelectedPosition(r);
  if (selected < 0) return -1;
  Header h{};
  if (!ReadHeader(r->file, static_cast<std::uint64_t>(selected), &h)) return 1;
  // An empty name is refused because it would turn the rename into a deletion.
  if (!r->name[0]) {
    Box(r, kNoName);
    return 2;
  }
  std::snprintf(h.name, sizeof h.name, "%s", r->name);
  if (!WriteHeader(r->file, static_cast<std::uint64_t>(selected), h)) return 1;
  SetSlotPreset(r, h.name, static_cast<std::uint64_t>(selected));
  PresetFile_List(r);
  return 0;
}

int PresetDialog_Run(HWND owner, int x, int y, RackSlot* slot) {
  if (!slot || !slot->filter) return 0;
  // An open dialog holds the file's lock, so it is told to close before the new one tries to open
  // the file.
  if (gWindow) SendMessageA(gWindow, WM_CLOSE, 0, 0);
  auto r = std::make_shared<PresetDialogRecord>();
  std::memset(static_cast<void*>(r.get()), 0, sizeof *r);
  // 0 is a valid descriptor, so the zeroed record needs an explicit -1.
  r->file = -1;
  r->owner = owner;
  r->x = x;
  r->y = y;
  int frame = 0, caption = 0;
  WinUtil_GetFrameMetrics(&frame, &caption, nullptr);
  r->width = 2 * frame + 320;
  r->height = caption + 2 * frame + 370;
  r->slot = slot;
  // Set before the window exists, because WM_INITDIALOG already uses it when the file cannot be
  // opened.
  gRecord = r;
  DLGTEMPLATE tmpl{};
  tmpl.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_NOIDLEMSG;
  // The callback's copy of r keeps the record alive while the window points at it. It resets
  // gRecord only if a newer dialog has not replaced it.
  HWND w = DialogBoxIndirectParamA(owner ? WinUtil_GetWindowInstance(owner) : nullptr, &tmpl, owner, DialogProc,
                                   reinterpret_cast<LPARAM>(r.get()), [r](LRESULT) {
                                     PresetFile_Close(r.get());
                                     if (gRecord == r) gRecord.reset();
                                   });
  if (!w && gRecord == r) gRecord.reset();
  return w ? 1 : 0;
}

HWND PresetDialog_Window() { return gWindow; }
PresetDialogRecord* PresetDialog_Record() { return gWindow ? gRecord.get() : nullptr; }
