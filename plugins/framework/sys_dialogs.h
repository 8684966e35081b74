#pragma once
// The framework's message box and file dialogs on winui, which never block the host's thread: the answer
// reaches a completion at a later idle of the window layer, and the caller's flow goes on there.
#include <functional>
#include <string>
#include <vector>

namespace sys {

class SimpleMessageBox {
 public:
  // Buttons: 0 OK, 1 OK and Cancel, 2 Yes and No; default button 0 to 3 (4 or more: the system's).
  // The completion gets 0 for OK or Yes, 1 for Cancel or No, -1 when the box could not be shown.
  static void show(const std::string& caption, const std::string& text, int buttons, int default_button,
                   std::function<void(int)> done);
};

class FileSelector {
 public:
  struct Filter {
    std::string description;
    std::string pattern;  // "*.ext"; several separated by ',' or ';'
  };
  FileSelector();
  void set_filter_list(const std::vector<Filter>& list);
  void set_filter_index(int i);
  int get_filter_index() const { return filter_index; }
  void set_title(const std::string& t) { title = t; }
  const std::string& get_path() const { return path; }
  void set_path(const std::string& p) { path = p; }
  // The completion gets 0 when a file was chosen (get_path holds it), 1 when cancelled, -1024 when the
  // dialog failed.
  void select_open(std::function<void(int)> done);
  void select_save(std::function<void(int)> done);
  // The chosen filter's extension for a path without one ("*.cfg.txt" adds ".cfg.txt"); a pattern whose tail
  // is itself a wildcard ("*.*") adds nothing.
  std::string with_default_extension(const std::string& chosen) const;

 private:
  void select(bool save, std::function<void(int)> done);
  std::string path;
  int filter_index = 0;
  std::vector<Filter> filters;
  std::string title;
};

// The maker's web address: the per-user value "Web Address" under HKCU\Software\Quor Belle, written with the
// default when it is missing.
std::string get_maker_web_address();

}  // namespace sys
