// Runs a program with an argument vector (never through a shell) and collects what it printed; the tests
// use it to drive vst2host in a child process.
#pragma once

#include <string>
#include <vector>

namespace sorv::vst2host {

struct ToolResult {
  int exitCode = -1;  // -1: could not start; 128 + n: killed by signal n
  std::string out;
  std::string err;
};

// extraEnvironment holds NAME=VALUE texts added to this process's environment for the child.
ToolResult runTool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment = {});

}  // namespace sorv::vst2host
