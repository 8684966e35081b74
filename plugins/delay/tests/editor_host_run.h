/*
 * Starts the host program as a child process and talks to it through files and synthetic mouse and
 * key events. The constructor prepares the folder and spawns the host; start() then waits for the
 * window id file, and xdo(), drag() and click() need that id to aim at the window. finish() waits
 * for the host to end by itself and gives its exit code. The logs can be read at any time, but
 * hold the whole run only after finish().
 */
#pragma once
// A plug-in's editor in vst2host --editor on the test display, run in the background with its host log, and
// driven with xdotool. SORV_VST2HOST names the host.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/vst2host/run_tool.h"

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace editor_x11 {

namespace fs = std::filesystem;

// One vst2host --editor run in the background with its host log; its files live in `dir`. A fake xdg-open
// first on PATH records the addresses the plug-in opens.
class HostRun {
 public:
  HostRun(const char* plugin, const char* display, double seconds, const fs::path& dir,
          std::vector<std::string> extra = {})
      : display_(display), dir_(dir) {
    fs::create_directories(dir_);
    // Files left by an earlier run must go before the spawn, or start() could take an old window
    // id for the new one.
    fs::remove(dir_ / "window-id");
    fs::remove(dir_ / "host.log");
    fs::remove(dir_ / "opened");
    fs::create_directories(dir_ / "bin");
    {
      // The inner block closes the script before the host can run it. Each call appends its
      // arguments as one line, which opened() reads back.
      std::ofstream fake(dir_ / "bin" / "xdg-open");
      fake << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << (dir_ / "opened").string() << "'\n";
    }
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    std::vector<std::string> args = {SORV_VST2HOST, plugin, "--editor", "--editor-time",
                                     std::to_string(seconds), "--window-id", (dir_ / "window-id").string(),
                                     "--screenshot", (dir_ / "x11_editor.png").string(), "--log",
                                     (dir_ / "host.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      // The inherited DISPLAY and PATH are dropped, so that the entries added below are the only
      // ones of their name.
      if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("PATH=", 0) != 0) env.push_back(v);
    }
    env.push_back(std::string("DISPLAY=") + display);
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + (dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    std::vector<char*> argv, envp;
    // The pointers go into the strings of args and env, so neither vector may change between here
    // and the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does not search PATH, so the host must be named by its path. After a failure
    // pid_ is -1, start() returns false at once and finish() returns -1.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~HostRun() { finish(); }
  bool start() {
    // Up to 1000 tries 10 ms apart, about ten seconds. The file is opened afresh on each try, as
    // it may not exist yet or still be empty.
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      std::ifstream in(dir_ / "window-id");
      std::getline(in, window_);
      if (!window_.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void xdo(std::vector<std::string> args, int settle_ms = 150) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    // The word WIN stands for the window id, which callers do not know.
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    auto r = sorv::vst2host::runTool(cmd, {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
  }
  // A drag from (x, y) by steps of (dx, dy) with a button, keys held around it.
  void drag(int x, int y, int dx, int dy, int steps, int button, const std::string& keys = {}) {
    if (!keys.empty()) xdo({"keydown", keys}, 50);
    xdo({"mousemove", "--window", "WIN", std::to_string(x), std::to_string(y), "mousedown", std::to_string(button)});
    // The bare -- ends the options, so that a negative step such as -5 is not read as one.
    for (int i = 0; i < steps; ++i) xdo({"mousemove_relative", "--", std::to_string(dx), std::to_string(dy)}, 40);
    xdo({"mouseup", std::to_string(button)}, 500);
    if (!keys.empty()) xdo({"keyup", keys}, 50);
  }
  void click(int x, int y, int settle_ms = 300) {
    xdo({"mousemove", "--window", "WIN", std::to_string(x), std::to_string(y), "click", "1"}, settle_ms);
  }
  int finish() {
    if (pid_ > 0) {
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      // A host ended by a signal gives 128 plus its number, so signal 11 gives 139. Clearing pid_
      // afterwards makes a second call return the stored code.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return code_;
  }
  fs::path screenshot() const { return dir_ / "x11_editor.png"; }
  // The values the plug-in sent to the host for a parameter, in order.
  std::vector<double> automated(int index) const {
    std::ifstream in(dir_ / "host.log");
    std::vector<double> out;
    // The closing comma keeps index 6 from matching 64.
    const std::string key = "\"name\":\"automate\",\"index\":" + std::to_string(index) + ",";
    for (std::string line; std::getline(in, line);) {
      if (line.find(key) == std::string::npos) continue;
      const auto at = line.find("\"opt\":");
      // The key "opt": is six characters long, so the number starts at + 6; strtod stops at the
      // first character after it.
      if (at != std::string::npos) out.push_back(std::strtod(line.c_str() + at + 6, nullptr));
    }
    return out;
  }
  std::vector<std::string> opened() const {
    std::ifstream in(dir_ / "opened");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string error_output() const {
    std::ifstream in(dir_ / "stderr");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string display_;
  fs::path dir_;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

}  // namespace editor_x11
