/*
 * Turns the plug-ins' message box and file dialog requests into winui calls whose results arrive
 * through completions. A FileSelector keeps its path, filters and filter index between uses:
 * select hands them to the dialog, and the finish callback stores the user's choice back before it
 * runs the completion. The maker's web address is read here too, from the settings store, with a
 * built-in default behind it.
 */
#include "plugins/framework/sys_dialogs.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "platform/winui/winui.h"
#include "plugins/framework/sys.h"

namespace sys {

void SimpleMessageBox::show(const std::string& caption, const std::string& text, int buttons, int default_button,
                            std::function<void(int)> done) {
  winui::UINT type = buttons == 1 ? winui::MB_OKCANCEL : buttons == 2 ? winui::MB_YESNO : winui::MB_OK;
  type |= winui::MB_SETFOREGROUND;
  // The default button's number goes into bits 8 and up of the type, as the Win32 MB_DEFBUTTON
  // flags have it: button 1 gives 0x100, button 2 gives 0x200.
  if (default_button >= 0 && default_button < 4) type |= static_cast<winui::UINT>(default_button) << 8;
  // Both the callback and the failure path below need the completion, so they share one copy of
  // it.
  auto shared = std::make_shared<std::function<void(int)>>(std::move(done));
  const bool shown = winui::MessageBoxA(nullptr, text.c_str(), caption.c_str(), type, [shared](int button) {
    const int answer = button == winui::IDOK || button == winui::IDYES       ? 0
                       : button == winui::IDCANCEL || button == winui::IDNO ? 1
                                                                             : -1;
    if (*shared) (*shared)(answer);
  });
  // No answer will come from a box that was not shown, so the completion runs at once, before show
  // returns.
  if (!shown && *shared) (*shared)(-1);
}

FileSelector::FileSelector() : filters{{"All files", "*.*"}} {}

// An empty list is ignored, so filters keeps at least one entry from the constructor on and size()
// - 1 stays a valid upper bound for the index.
void FileSelector::set_filter_list(const std::vector<Filter>& list) {
  if (list.empty()) return;
  filters = list;
  filter_index = std::min(filter_index, static_cast<int>(filters.size()) - 1);
}

void FileSelector::set_filter_index(int i) {
  filter_index = std::clamp(i, 0, static_cast<int>(filters.size()) - 1);
}

std::string FileSelector::with_default_extension(const std::string& chosen) const {
  const std::size_t slash = chosen.find_last_of("\\/");
  // The search starts after the last separator, so a dot in a folder name does not count:
  // "my.banks/lead" has no extension.
  const std::size_t dot = chosen.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot != std::string::npos || filter_index < 0 || filter_index >= static_cast<int>(filters.size()))
    return chosen;
  std::string pattern = filters[static_cast<std::size_t>(filter_index)].pattern;
  // Only the first of several patterns supplies the extension: "*.cfg;*.txt" is cut to "*.cfg",
  // its tail is ".cfg", and "lead" becomes "lead.cfg".
  pattern = pattern.substr(0, pattern.find_first_of(",;"));
  const std::size_t star = pattern.rfind('*');
  if (star == std::string::npos) return chosen;
  const std::string tail = pattern.substr(star + 1);
  // "*.*" would name the file "name.*": a wildcard is no extension.
  if (tail.find_first_of("*?") != std::string::npos || tail == ".") return chosen;
  return chosen + tail;
}

void FileSelector::select_open(std::function<void(int)> done) { select(false, std::move(done)); }
void FileSelector::select_save(std::function<void(int)> done) { select(true, std::move(done)); }

void FileSelector::select(bool save, std::function<void(int)> done) {
  try {
    std::string filter_text;
    for (const Filter& f : filters) {
      std::string pattern = f.pattern;
      // The Win32 filter format separates patterns with ';' alone, while Filter also allows ','.
      // Description and pattern each end with a zero, and one more zero closes the list: "All
      // files\0*.*\0\0".
      std::replace(pattern.begin(), pattern.end(), ',', ';');
      filter_text += f.description;
      filter_text.push_back('\0');
      filter_text += pattern;
      filter_text.push_back('\0');
    }
    filter_text.push_back('\0');
    auto name = std::make_shared<std::vector<char>>(1024, '\0');
    const std::string file = get_file_name(path), folder = get_directory(path);
    // At most 1023 characters are copied into the 1024 zeroed bytes, so the name stays terminated.
    std::copy_n(file.begin(), std::min<std::size_t>(file.size(), 1023), name->begin());
    winui::OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = filter_text.c_str();
    // The dialog counts filters from 1, filter_index from 0; finish takes the 1 off again.
    dialog.nFilterIndex = static_cast<winui::DWORD>(filter_index + 1);
    dialog.lpstrFile = name->data();
    dialog.nMaxFile = 1023;
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = winui::OFN_HIDEREADONLY | winui::OFN_NOCHANGEDIR | winui::OFN_LONGNAMES | winui::OFN_ENABLESIZING;
    auto shared = std::make_shared<std::function<void(int)>>(std::move(done));
    // The callback writes to this object, so the FileSelector must live until the completion has
    // run.
    auto finish = [this, shared](winui::BOOL ok, const std::string& chosen, winui::DWORD index) {
      int code = 1;
      if (ok && !chosen.empty()) {
        // The index must be stored before with_default_extension runs, since that picks the
        // pattern by filter_index.
        if (index != 0) filter_index = static_cast<int>(index) - 1;
        path = with_default_extension(chosen);
        code = 0;
      } else if (winui::CommDlgExtendedError() != 0) {
        code = -1024;
      }
      if (*shared) (*shared)(code);
    };
    const bool started = save ? winui::GetSaveFileNameA(&dialog, finish) : winui::GetOpenFileNameA(&dialog, finish);
    if (!started && winui::CommDlgExtendedError() != 0 && *shared) (*shared)(-1024);
  } catch (const std::exception&) {
    if (done) done(-1024);
  }
}

// The key is opened with create, so the first call makes it. A missing or empty value is replaced
// by the default, and a store that cannot be opened still yields the default.
std::string get_maker_web_address() {
  static const char* const kDefault = "https://www.quorbelle.example/";
  try {
    PersistentKeyList keys("Quor Belle", true);
    std::string address;
    if (keys.read_string("Web Address", address) == 0 && !address.empty()) return address;
    keys.write_string("Web Address", kDefault);
  } catch (const std::exception&) {
  }
  return kDefault;
}

}  // namespace sys
