// The test gain's editor in vst2host --editor on the test display, driven with xdotool: the slider, double
// clicks, capture outside the window, the menu, the edit field, the message box and the Open dialog.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/winui/png.h"
#include "tools/vst2host/run_tool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using sorv::vst2host::runTool;

// Reads the whole file as raw bytes. A file that doesn't exist yet yields an empty string and no
// error, which is what lets window() poll for files the host has still to write.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Restarts one character after the last hit, so overlapping matches count too.
int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One vst2host --editor run in the background.
class EditorRun {
 public:
  // Builds the command line and environment, then starts the host and returns without waiting. The
  // window id, both logs, the screenshot, stdout and stderr go into dir_, where the accessors
  // below read them.
  EditorRun(const char* display, double seconds, std::vector<std::string> extra = {}) : display_(display) {
    const char* base = std::getenv("SORVINAXEL_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/gain-editor-XXXXXX";
    dir_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::temp_directory_path();
    std::vector<std::string> args = {SORV_VST2HOST,
                                     SORV_TEST_GAIN_PLUGIN,
                                     "--editor",
                                     "--editor-time",
                                     std::to_string(seconds),
                                     "--window-id",
                                     (dir_ / "window-id").string(),
                                     "--screenshot",
                                     (dir_ / "editor.png").string(),
                                     "--log",
                                     (dir_ / "host.log").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> env;
    // The inherited DISPLAY is dropped before the test's own is added. With two entries in the
    // list, the child's lookup would decide which display it opens.
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (entry.rfind("DISPLAY=", 0) != 0) env.push_back(entry);
    }
    env.push_back(std::string("DISPLAY=") + display);
    env.push_back("SORV_TEST_GAIN_EDITOR_LOG=" + (dir_ / "editor.log").string());
    env.push_back("SORV_TEST_GAIN_EDITOR_FOLDER=" + dir_.string());
    // argv and envp hold pointers into the strings of args and env, so neither vector may change
    // between here and posix_spawn. Both pointer lists must end in a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // posix_spawn returns an error number and doesn't set pid_ to a usable value on failure. The
    // -1 makes window() give up at once and finish() return code_ without waiting.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Waits for the host but doesn't kill it: a test that left early through an ASSERT still blocks
  // here until the host ends. Waiting comes before the removal, since the host writes into dir_
  // until it exits.
  ~EditorRun() {
    if (pid_ > 0) finish();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The editor's window id, once the editor has opened inside it.
  std::string window() {
    // 500 rounds of 10 ms give the host about five seconds. An empty result means that the time
    // ran out or that no child is running.
    for (int i = 0; i < 500 && pid_ > 0; ++i) {
      const std::string id = readFile(dir_ / "window-id");
      // The id alone isn't enough, because the editor may not have its window yet.
      // GainEditor::open() logs "open" as its last step, and its failure lines don't contain
      // "open" directly before the line end.
      if (!id.empty() && editorLog().find("open\n") != std::string::npos) return id.substr(0, id.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }

  // xdotool with the arguments; "WIN" stands for the editor's window.
  void xdo(std::vector<std::string> args, int settleMs = 150) {
    std::vector<std::string> cmd = {"/usr/bin/xdotool"};
    for (auto& a : args) cmd.push_back(a == "WIN" ? window_ : a);
    const auto r = runTool(cmd, {std::string("DISPLAY=") + display_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // xdotool returns once the events are sent, not once the editor has handled them. The pause
    // gives the host time to do so before the next step or log read.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  }
  // Stores the id that xdo() puts in place of "WIN", so it has to succeed before the first xdo()
  // call that names the window.
  bool start() {
    window_ = window();
    return !window_.empty();
  }

  // Reaps the child once and keeps the result, so a second call, such as the destructor's, returns
  // the same code. A signal is reported as 128 plus its number, the way shells do: an abort (6)
  // becomes 134. waitpid is repeated when a signal interrupts it.
  int finish() {
    int status = 0;
    if (pid_ > 0) {
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
    }
    return code_;
  }

  // Usable while the host still runs, because GainEditor::log() flushes after each line.
  std::string editorLog() const { return readFile(dir_ / "editor.log"); }
  std::string hostLog() const { return readFile(dir_ / "host.log"); }
  std::string err() const { return readFile(dir_ / "stderr"); }
  fs::path dir() const { return dir_; }

  // The value of the last audioMasterAutomate call in the host's log, -1 when there was none.
  double lastAutomate() const {
    // Matches the log entry's text up to the value. strtod then reads the number that follows and
    // stops at the first character that isn't part of it.
    const std::string key = "\"name\":\"automate\",\"index\":0,\"value\":0,\"opt\":";
    const std::string log = hostLog();
    double last = -1;
    for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
      last = std::strtod(log.c_str() + at + key.size(), nullptr);
    return last;
  }

 private:
  std::string display_;
  fs::path dir_;
  // Positive only while there is a child that has not been reaped.
  pid_t pid_ = -1;
  int code_ = -1;
  std::string window_;
};

// A null result makes the callers skip. It needs both a non-empty variable and an installed
// xdotool.
const char* testDisplay() {
  const char* d = std::getenv("SORVINAXEL_TEST_DISPLAY");
  return d && *d && fs::exists("/usr/bin/xdotool") ? d : nullptr;
}

// Centre column of the slider's red thumb in the screenshot's row y; -1 when it is not there.
int thumbColumn(const fs::path& png, int y) {
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  // An unreadable screenshot and a row below the image both give -1, the same as a row without the
  // thumb.
  if (!winui::ReadPng(png.string(), px, w, h, error) || y >= h) return -1;
  int first = -1, last = -1;
  for (int x = 0; x < w; ++x)
    if (px[static_cast<std::size_t>(y) * w + x] == 0xC82828) {
      if (first < 0) first = x;
      last = x;
    }
  // For a thumb at 190, paint() fills columns 186 to 194. Their midpoint is 190, and stays so if
  // an outline takes one column on either side.
  return first < 0 ? -1 : (first + last) / 2;
}

TEST(GainEditor, SliderDragsAutomateAndKeepTheCaptureOutsideTheWindow) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display or no xdotool";
  // Eight xdo() calls at 150 ms make 1.2 s of settling alone, which must fit into the three
  // seconds. Added steps need a longer run.
  EditorRun run(display, 3.0);
  ASSERT_TRUE(run.start()) << run.err();
  // The thumb sits at 0.5 (x = 120); drag it to x = 200.
  run.xdo({"mousemove", "--window", "WIN", "120", "50", "mousedown", "1"});
  run.xdo({"mousemove", "--window", "WIN", "160", "50"});
  run.xdo({"mousemove", "--window", "WIN", "200", "50", "mouseup", "1"});
  // The track runs from 20 to 220, so x = 200 gives (200 - 20) / 200 = 0.9.
  EXPECT_NEAR(run.lastAutomate(), 0.9, 1e-6);
  // A double click where nothing else happens.
  run.xdo({"mousemove", "--window", "WIN", "60", "20", "click", "--repeat", "2", "--delay", "60", "1"});
  // Out of the window and back: the capture holds, the value runs to the end of the scale.
  run.xdo({"mousemove", "--window", "WIN", "200", "50", "mousedown", "1"});
  run.xdo({"mousemove", "--window", "WIN", "600", "300"});
  // Read before the pointer comes back, since lastAutomate() keeps just the latest value. At x =
  // 600 the formula gives 2.9, which setFromX() clamps to 1.
  const double outside = run.lastAutomate();
  run.xdo({"mousemove", "--window", "WIN", "190", "50"});
  run.xdo({"mouseup", "1"});
  ASSERT_EQ(run.finish(), 0) << run.err();
  const std::string log = run.editorLog();
  EXPECT_DOUBLE_EQ(outside, 1.0) << log;
  // The last move was to x = 190: (190 - 20) / 200 = 0.85.
  EXPECT_NEAR(run.lastAutomate(), 0.85, 1e-6);
  // (60, 20) is left of the value field and above the slider's band, so the first click has no
  // effect and the second one arrives as the double click.
  EXPECT_EQ(countOf(log, "WM_LBUTTONDBLCLK 60 20"), 1) << log;
  EXPECT_NE(log.find("drag outside 600 300"), std::string::npos) << log;
  // One for each of the two drags. The double click in between never took the capture.
  EXPECT_EQ(countOf(log, "capture changed"), 2) << log;
  EXPECT_NEAR(thumbColumn(run.dir() / "editor.png", 50), 190, 1) << "the screenshot shows the slider moved";
}

TEST(GainEditor, MenuEditFieldMessageBoxAndOpenDialogAnswerLater) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display or no xdotool";
  // The pauses below add up to 3.85 s, so six seconds leave room for the xdotool runs themselves.
  EditorRun run(display, 6.0);
  // dir() is also the Open dialog's starting folder, so the bare name typed later finds this file.
  // It must exist because the dialog is opened with OFN_FILEMUSTEXIST.
  std::ofstream(run.dir() / "preset.gain") << "0.5\n";
  ASSERT_TRUE(run.start()) << run.err();
  // The menu opens 2 pixels right of and below the pointer; its rows are 20 pixels high from y + 2.
  run.xdo({"mousemove", "--window", "WIN", "60", "20", "click", "3"});
  // The pointer at y = 20 puts the menu's top at 22 and its first row at 24. "Unity" takes 24 to
  // 43 and "Quiet" 44 to 63, so 54 is the middle of the second row.
  run.xdo({"mousemove", "--window", "WIN", "90", "54", "click", "1"});  // "Quiet"
  EXPECT_NEAR(run.lastAutomate(), 0.125, 1e-6);
  run.xdo({"mousemove", "--window", "WIN", "60", "20", "click", "3"});
  run.xdo({"mousemove", "--window", "WIN", "90", "84", "click", "1"});   // "Locked" is grayed: nothing
  run.xdo({"mousemove", "--window", "WIN", "20", "200", "click", "1"});  // outside: the menu closes
  // The edit field: Return accepts, Escape cancels, a click elsewhere accepts.
  run.xdo({"mousemove", "--window", "WIN", "180", "19", "click", "1"});
  // openEdit() selects the old text, so typing replaces it instead of adding to it.
  run.xdo({"type", "0.25"}, 50);
  run.xdo({"key", "Return"}, 600);  // the next click is no double click
  run.xdo({"mousemove", "--window", "WIN", "180", "19", "click", "1"});
  run.xdo({"type", "0.9"}, 50);
  run.xdo({"key", "Escape"}, 600);
  run.xdo({"mousemove", "--window", "WIN", "180", "19", "click", "1"});
  run.xdo({"type", "0.75"}, 50);
  // This spot has no action of its own; the click serves to take the focus from the edit field,
  // which accepts 0.75.
  run.xdo({"mousemove", "--window", "WIN", "60", "20", "click", "1"});
  // The message box (Yes/No, No by default) and the Open dialog, answered from the keyboard.
  run.xdo({"mousemove", "--window", "WIN", "18", "71", "click", "1"}, 400);
  run.xdo({"key", "Return"});
  run.xdo({"mousemove", "--window", "WIN", "56", "71", "click", "1"}, 400);
  run.xdo({"type", "preset.gain"}, 50);
  run.xdo({"key", "Return"});
  ASSERT_EQ(run.finish(), 0) << run.err();
  const std::string log = run.editorLog();
  // Three clicks followed the two menu openings, but only "Quiet" may send a command: the grayed
  // row and the click outside must not.
  EXPECT_EQ(countOf(log, "WM_COMMAND"), 1) << log;
  EXPECT_NE(log.find("WM_COMMAND 102"), std::string::npos) << log;
  EXPECT_EQ(countOf(log, "WM_EXITMENULOOP"), 2) << log;
  EXPECT_NE(log.find("edit accepted 0.25\n"), std::string::npos) << log;
  EXPECT_EQ(countOf(log, "edit cancelled"), 1) << log;
  EXPECT_NE(log.find("edit accepted 0.75\n"), std::string::npos) << log;
  // Yes would have automated 0.5 after the 0.75.
  EXPECT_NEAR(run.lastAutomate(), 0.75, 1e-6) << "the message box's No leaves the value";
  const std::size_t box = log.find("box 7 after ");
  ASSERT_NE(box, std::string::npos) << log;
  // 7 is IDNO, and 12 is the length of "box 7 after ", so atoi starts at the idle count.
  EXPECT_GT(std::atoi(log.c_str() + box + 12), 10) << "the host's idle went on while the box was open";
  const std::string opened = "open " + (run.dir() / "preset.gain").string() + " filter 1 after ";
  ASSERT_NE(log.find(opened), std::string::npos) << log;
  EXPECT_GT(std::stoi(log.substr(log.find(opened) + opened.size())), 10);
}

TEST(GainEditor, TheHostResizesItsWindowWhenTheEditorAsks) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display or no xdotool";
  EditorRun run(display, 1.5);
  ASSERT_TRUE(run.start()) << run.err();
  run.xdo({"mousemove", "--window", "WIN", "60", "20", "click", "3"});
  // Five rows of 20 pixels end at y = 124 plus the separator's height. 142 is therefore inside
  // "Wider" for a separator of up to 18 pixels.
  run.xdo({"mousemove", "--window", "WIN", "90", "142", "click", "1"});  // "Wider", the last row
  ASSERT_EQ(run.finish(), 0) << run.err();
  EXPECT_NE(run.editorLog().find("wider"), std::string::npos) << run.editorLog();
  // The result 1 matters: the editor widens its own window only after the host has agreed.
  EXPECT_NE(run.hostLog().find("\"name\":\"sizeWindow\",\"index\":320,\"value\":80,\"opt\":0,\"result\":1"),
            std::string::npos)
      << run.hostLog();
  std::vector<std::uint32_t> px;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(winui::ReadPng((run.dir() / "editor.png").string(), px, w, h, error)) << error;
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 80);
  // Column 300 is beyond the old width of 240, so it has the background colour only if the
  // editor's window grew and was painted again.
  EXPECT_EQ(px[static_cast<std::size_t>(10) * w + 300], 0xD4D0C8u) << "the editor fills the wider window";
}

TEST(GainEditor, OpenedAndClosedFiftyTimesLeavesNothing) {
  const char* display = testDisplay();
  if (!display) GTEST_SKIP() << "no test display or no xdotool";
  EditorRun run(display, 2.5, {"--editor-repeat", "50"});
  ASSERT_TRUE(run.start()) << run.err();
  // Taken before finish(), after which window() returns an empty string.
  const std::string window = run.window();
  ASSERT_EQ(run.finish(), 0) << run.err();  // a leak fails the sanitizer's exit check
  EXPECT_NE(run.err().find("the editor left 0 window(s)"), std::string::npos) << run.err();
  EXPECT_EQ(countOf(run.editorLog(), "open\n"), 50);
  const auto tree = runTool({"/usr/bin/xwininfo", "-root", "-tree"}, {std::string("DISPLAY=") + display});
  ASSERT_EQ(tree.exitCode, 0) << tree.err;
  char hex[32];
  // The host writes the id in decimal while xwininfo prints hexadecimal. The trailing space keeps
  // a longer id that starts with the same digits from matching.
  std::snprintf(hex, sizeof hex, "0x%lx ", std::stoul(window));
  EXPECT_EQ(tree.out.find(hex), std::string::npos) << "the host's window is gone, and with it the editor's";
  EXPECT_EQ(tree.out.find("vst2host:"), std::string::npos);
}

// Doesn't call testDisplay(), so it also runs where the other tests are skipped.
TEST(GainEditor, NoDisplayIsAClearError) {
  const auto r =
      runTool({SORV_VST2HOST, SORV_TEST_GAIN_PLUGIN, "--editor", "--editor-time", "0.1"}, {"DISPLAY=:9999"});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_NE(r.err.find("cannot open the display"), std::string::npos) << r.err;
}

}  // namespace
