/*
 * Runs a child process to its end with its output sent to two temporary files, then returns the
 * exit code and both texts. Files instead of pipes mean that a child printing a lot on both
 * streams cannot block while the parent is still waiting. The argument and environment pointers
 * refer to strings owned by the caller and by local vectors, which must outlive the spawn.
 */
#include "tools/vst2host/run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

extern char** environ;

namespace sorv::vst2host {
namespace {

std::string readAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return text;
}

std::string tempFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vst2host-run-XXXXXX";
  // mkstemp creates the file and writes the chosen name over the X characters in place, so pattern
  // then holds the real path.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

}  // namespace

ToolResult runTool(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& extraEnvironment) {
  ToolResult result;
  if (arguments.empty()) return result;
  const std::string outPath = tempFile(), errPath = tempFile();
  if (outPath.empty() || errPath.empty()) return result;

  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // An extra entry replaces an inherited one of the same name: getenv finds the first match, so a
  // duplicate appended after it would never be seen by the child.
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& extra : extraEnvironment) replaced = replaced || nameOf(extra) == nameOf(entry);
    if (!replaced) envText.emplace_back(entry);
  }
  // The pointers are taken in a second pass, because growing envText could move its strings.
  for (const auto& e : extraEnvironment) envText.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // No O_CREAT is needed: tempFile has already created the file.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0600);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the first argument must be a path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    pid_t done;
    do {
      done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    // A child killed by signal 11 gives 128 + 11 = 139.
    if (done == pid) result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = readAndRemove(outPath);
  result.err = readAndRemove(errPath);
  return result;
}

}  // namespace sorv::vst2host
