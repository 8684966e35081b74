/*
 * Replaces the desktop's browser with a shell script that logs each address, so a test can read
 * back what was opened.
 */
#include "tracker/shell/pages/tests/browser_script.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace sorv::test {

// The log path is built from folder_, which must therefore stay declared before log_.
BrowserScript::BrowserScript() : log_(folder_ / "opened.txt") {
  const std::filesystem::path script = folder_ / "browser.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " << Quoted(log_.string()) << "\n";
  ::chmod(script.c_str(), 0755);
  setenv("BROWSER", script.c_str(), 1);
  // The opener's generic path: no desktop to ask first.
  unsetenv("XDG_CURRENT_DESKTOP");
  unsetenv("DESKTOP_SESSION");
  unsetenv("KDE_FULL_SESSION");
  unsetenv("GNOME_DESKTOP_SESSION_ID");
}

BrowserScript::~BrowserScript() {
  unsetenv("BROWSER");
}

std::vector<std::string> BrowserScript::Opened(std::size_t count) const {
  std::vector<std::string> lines;
  // The opener may run the script after the call returned, so the log is reread up to 500 times,
  // 10 ms apart.
  for (int i = 0; i < 500; ++i) {
    lines.clear();
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

}  // namespace sorv::test
