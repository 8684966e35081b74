// Runs the built modtool (or another program) from a test and collects what it printed. The arguments are
// joined into one command line, so they must be plain file names and options the test made itself.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace sorv::modtool_test {

struct ModtoolRun {
  int Status = -1;  // the exit code; -1 when the tool could not run or did not exit normally
  std::string Output;
};

// A whole command line through the shell.
inline ModtoolRun RunCommand(const std::string& command) {
  ModtoolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.Output.append(buf, n);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// With keep_errors the tool's error output is joined to its output; otherwise it is dropped.
inline ModtoolRun RunModtool(const std::string& arguments, bool keep_errors = true) {
  return RunCommand(std::string(MODTOOL_PATH) + " " + arguments + (keep_errors ? " 2>&1" : " 2>/dev/null"));
}

// Whether a program of that name is on the search path.
inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace sorv::modtool_test
