#pragma once
// Runs a shell command for the tests and answers what it wrote.
#include <cstdio>
#include <string>

namespace sorv::test {

inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    ::pclose(p);
  }
  return out;
}

}  // namespace sorv::test
