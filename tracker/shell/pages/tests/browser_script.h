#pragma once
// A BROWSER script for the desktop opener: each address it is given is appended as a line to a file, so that
// a test reads which pages were opened and in which form.
#include <filesystem>
#include <string>
#include <vector>

#include "tracker/services/library/tests/library_test_files.h"

namespace sorv::test {

class BrowserScript {
 public:
  BrowserScript();
  ~BrowserScript();
  // Waits (about five seconds at most) for `count` addresses and answers those that came.
  std::vector<std::string> Opened(std::size_t count) const;

 private:
  TempFolder folder_;
  std::filesystem::path log_;
};

}  // namespace sorv::test
