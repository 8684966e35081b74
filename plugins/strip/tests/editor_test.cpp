// The strip's editor on a headless screen: its picture, the Tab order, what each control writes into the
// settings, the preset buttons, the threshold strip and the menu.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/winui/headless.h"
#include "platform/winui/png.h"
#include "plugins/controls/welkor.h"
#include "plugins/strip/editor/strip_editor.h"
#include "plugins/strip/editor/strip_pictures.h"
#include "plugins/strip/meter_view.h"
#include "plugins/strip/strip_effect.h"

namespace {

using namespace winui;

// Opens the strip's editor in a fake 170 by 650 host window and checks that the screen, the
// controls and the engine's settings agree. The fixture creates an effect, opens its editor and
// keeps pointers to the panel and the engine. Tests then act through pointer events or window
// messages, let RunIdle handle the queued work, and read back settings, pixels or control values.
// Pointer positions are screen coordinates, so the host's origin is added to editor coordinates
// first.
constexpr int kHostX = 100, kHostY = 50;

// A COLORREF keeps red in its lowest byte, while the presented pixels have it in the third.
// Swapping the outer bytes makes the two comparable: 0x332211 becomes 0x112233.
std::uint32_t rgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A file that cannot be opened gives an empty vector, not an error. The menu test relies on this
// while it polls a log that does not exist yet.
std::vector<char> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class StripEditorTest : public ::testing::Test {
 protected:
  // The order matters: folders and environment first, then the backend, then the effect whose
  // editor makes windows through it. A failed ASSERT here skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time in separate folders.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("strip-editor-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ::setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    backend = &UseHeadlessBackend();
    // The tests delete just the effect; the editor pointer comes from it and is not deleted here.
    effect = new StripEffectEdit(nullptr);
    editor = static_cast<StripEditor*>(effect->getEditor());
    ASSERT_NE(editor, nullptr);
    host = backend->addHostWindow(kHostX, kHostY, 170, 650);
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
    RunIdle();
    // This is read once, after the open. A close and reopen builds another panel, so the pointer
    // must not be used after that.
    panel = editor->panel();
    engine = effect->getMeterEngine();
  }
  // Idle work left by the deletion runs while the headless backend is still installed; the backend
  // and the folder go last.
  void TearDown() override {
    delete effect;
    RunIdle();
    SetBackend(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // This is a live reference into the engine, not a snapshot. A test that compares before and
  // after needs MeterEngine_GetSettings instead.
  StripSettings& settings() { return engine->settings; }
  // A click at a point of the editor.
  void click(int x, int y) {
    backend->click(kHostX + x, kHostY + y);
    RunIdle();
  }
  std::vector<std::uint32_t> screen() {
    // Invalidating the whole window makes RunIdle repaint it, so the pixels show the present
    // state. The size checks are EXPECTs because ASSERT cannot be used in a function that returns
    // a value.
    InvalidateRect(editor->window(), nullptr, TRUE);
    RunIdle();
    int width = 0, height = 0;
    auto px = backend->presented(editor->window(), &width, &height);
    EXPECT_EQ(width, 170);
    EXPECT_EQ(height, 650);
    return px;
  }
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
    // Rows of 170 pixels lie one after another, so (30, 150) is index 150 · 170 + 30 = 25530. The
    // mask drops the top byte, which carries no colour.
    return px[static_cast<std::size_t>(y) * 170 + static_cast<std::size_t>(x)] & 0xFFFFFF;
  }
  static std::uint32_t pictureAt(int number, int x, int y) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, StripPicture(number));
    const COLORREF c = GetPixel(dc, x, y);
    // The old bitmap goes back in before the context is deleted, so the shared picture is not left
    // selected in it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return rgb(c);
  }

  std::filesystem::path dir_;
  HeadlessBackend* backend = nullptr;
  StripEffectEdit* effect = nullptr;
  StripEditor* editor = nullptr;
  StripPanel* panel = nullptr;
  MeterEngine* engine = nullptr;
  std::uintptr_t host = 0;
};

TEST_F(StripEditorTest, PictureShowsBackgroundFacesAndThresholdMarker) {
  ERect* rect = nullptr;
  ASSERT_EQ(editor->getRect(&rect), 1);
  EXPECT_EQ(rect->right, 170);
  EXPECT_EQ(rect->bottom, 650);
  const auto px = screen();
  ASSERT_EQ(px.size(), 170u * 650u);
  // The picture is written before the pixel comparisons, so a failing run leaves an image to look
  // at.
  std::filesystem::create_directories(SORV_STRIP_PNG_DIR);
  std::string error;
  EXPECT_TRUE(WritePng(std::string(SORV_STRIP_PNG_DIR) + "/editor.png", px.data(), 170, 650, error)) << error;

  // Background where no control lies, and a scale tick of the output column.
  EXPECT_EQ(at(px, 30, 150), pictureAt(800, 30, 150));
  EXPECT_EQ(at(px, 5, 645), pictureAt(800, 5, 645));
  // The On/Off and compressor buttons show their lit faces (both on by default), side chain its unlit one.
  EXPECT_EQ(at(px, 12 + 12, 16 + 9), pictureAt(832, 12, 9));
  // Each sum is a control's top left corner plus the point (12, 9) within its face. The same point
  // is then read from the face's own picture.
  EXPECT_EQ(at(px, 140 + 12, 443 + 9), pictureAt(832, 12, 9));
  EXPECT_EQ(at(px, 139 + 12, 350 + 9), pictureAt(831, 12, 9));
  // This guards the checks around it: if both faces had one colour at this point, they could not
  // tell lit from unlit.
  EXPECT_NE(pictureAt(831, 12, 9), pictureAt(830, 12, 9));
  // Medium lit, Soft and Hard not (the default preset is 1).
  EXPECT_EQ(at(px, 96 + 12, 399 + 9), pictureAt(830, 12, 9));
  EXPECT_EQ(at(px, 96 + 12, 420 + 9), pictureAt(831, 12, 9));
  EXPECT_EQ(at(px, 96 + 12, 378 + 9), pictureAt(831, 12, 9));
  // The threshold marker at -6 dB: y = 201 - 37·4 = 53 in the strip, filled with brush 2; the strip's
  // empty part shows the background.
  const int markerY = 2 + 53;
  EXPECT_EQ(StripPanel_MarkerY(settings().threshold), 53);
  EXPECT_EQ(at(px, 70 + 5, markerY), rgb(Welkor_GetColor(2)));
  EXPECT_EQ(at(px, 70 + 5, markerY + 30), pictureAt(800, 75, markerY + 30));
  // On the marker's own row, x = 75 is painted and x = 85 is background again, so the marker ends
  // between them.
  EXPECT_EQ(at(px, 70 + 15, markerY), pictureAt(800, 85, markerY));
}

TEST_F(StripEditorTest, TabFollowsTheControlTable) {
  const HWND order[] = {panel->onOff,          panel->displayMeter, panel->outputGain,      panel->thresholdStrip,
                        panel->inputGain,      panel->eq,           panel->ratio,           panel->compressor,
                        panel->autoMakeUp,     panel->threshold,    panel->eqAfterCompressor, panel->sideChain,
                        panel->soft,           panel->medium,       panel->hard,            panel->lowGain,
                        panel->middleGain,     panel->trebleGain,   panel->middleFrequency};
  for (HWND c : order) ASSERT_NE(c, nullptr);
  // Focus starts on the editor window itself, so that the first Tab must land on the first entry
  // of the table.
  SetFocus(editor->window());
  // There are 19 controls and 20 presses. The last has i = 19, and 19 % 19 = 0, so the focus must
  // wrap round to On/Off.
  for (std::size_t i = 0; i <= std::size(order); ++i) {
    SendMessageA(editor->window(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), order[i % std::size(order)]) << "Tab " << i + 1;
  }
}

// Each knob and the slider set to their maximum by their menu's command, each button clicked: the word it
// owns changes and nothing else does.
TEST_F(StripEditorTest, EachControlWritesItsWord) {
  // One row per control. The pointer to member names the control, and the byte offset names the
  // 32-bit word in the settings record that it owns.
  struct Case {
    const char* name;
    HWND StripPanel::*control;
    int clickX, clickY;  // 0: set to the maximum through the control's command instead
    std::size_t offset;
    std::uint32_t expected;  // the word's bits afterwards
  };
  // Returns the float's bit pattern, so that float and integer words share one column and are
  // compared exactly, without a tolerance.
  auto f = [](float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  // Gains are stored as linear factors, so +24 dB is expected as 10^(24/20), about 15.85. The band
  // arrays hold 4-byte floats: offset + 4 is the second band and + 8 the third. Medium has no row,
  // because the defaults already hold preset 1 and its click would change nothing.
  const Case cases[] = {
      {"On/Off", &StripPanel::onOff, 12 + 5, 16 + 5, offsetof(StripSettings, flags), kStripBypassFlag},
      {"output gain", &StripPanel::outputGain, 0, 0, offsetof(StripSettings, outputGain), f(std::pow(10.0f, 48 / 20.0f))},
      {"input gain", &StripPanel::inputGain, 0, 0, offsetof(StripSettings, inputGain), f(std::pow(10.0f, 24 / 20.0f))},
      {"EQ", &StripPanel::eq, 140 + 5, 78 + 5, offsetof(StripSettings, eqBypass), 1},
      {"ratio", &StripPanel::ratio, 0, 0, offsetof(StripSettings, ratio), f(8.0f)},
      {"compressor", &StripPanel::compressor, 140 + 5, 443 + 5, offsetof(StripSettings, compressorOn), 0},
      {"auto make-up", &StripPanel::autoMakeUp, 102 + 5, 552 + 5, offsetof(StripSettings, autoMakeUp), 1},
      {"threshold", &StripPanel::threshold, 0, 0, offsetof(StripSettings, threshold), f(std::pow(10.0f, -3 / 20.0f))},
      {"EQ after compressor", &StripPanel::eqAfterCompressor, 139 + 5, 328 + 5,
       offsetof(StripSettings, detectorBeforeEq), 1},
      {"side chain", &StripPanel::sideChain, 139 + 5, 350 + 5, offsetof(StripSettings, eqInDetectorOnly), 1},
      {"Soft", &StripPanel::soft, 96 + 5, 420 + 5, offsetof(StripSettings, compressorPreset), 0},
      {"Hard", &StripPanel::hard, 96 + 5, 378 + 5, offsetof(StripSettings, compressorPreset), 2},
      {"low gain", &StripPanel::lowGain, 0, 0, offsetof(StripSettings, bandGain), f(std::pow(10.0f, 18 / 20.0f))},
      {"middle gain", &StripPanel::middleGain, 0, 0, offsetof(StripSettings, bandGain) + 4,
       f(std::pow(10.0f, 18 / 20.0f))},
      {"treble gain", &StripPanel::trebleGain, 0, 0, offsetof(StripSettings, bandGain) + 8,
       f(std::pow(10.0f, 18 / 20.0f))},
      {"middle frequency", &StripPanel::middleFrequency, 0, 0, offsetof(StripSettings, bandFrequency) + 4, f(4000.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StripSettings before;
    MeterEngine_GetSettings(engine, &before);
    // Zero in clickX selects the command path, so a row cannot ask for a click in column 0.
    if (c.clickX)
      click(c.clickX, c.clickY);
    else
      SendMessageA(panel->*c.control, WM_COMMAND, 102, 0);
    RunIdle();
    StripSettings after;
    MeterEngine_GetSettings(engine, &after);
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const char*>(&after) + c.offset, 4);
    EXPECT_EQ(word, c.expected);
    // No other word moved.
    std::memcpy(reinterpret_cast<char*>(&before) + c.offset, &word, 4);
    // The changed word has just been copied into the old snapshot, so the two records must now
    // match byte for byte. A second word that moved would show here.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // Back to the defaults for the next case.
    MeterEngine_SetSettings(engine, &StripSettings_Default());
    // The defaults went straight into the engine, so the editor is brought up to date before the
    // next control is used.
    editor->update();
    RunIdle();
  }
}

// The same edits one after another; the chunk the host then reads is the committed fixture.
TEST_F(StripEditorTest, ChunkAfterAScriptedEditMatchesTheFixture) {
  // Command 101 takes a knob to its lower end and 102 to its upper end. The order of the steps is
  // free as far as the record goes, since they touch different words.
  click(12 + 5, 16 + 5);                                        // off
  SendMessageA(panel->inputGain, WM_COMMAND, 101, 0);           // -24 dB
  SendMessageA(panel->ratio, WM_COMMAND, 102, 0);               // 8
  click(140 + 5, 443 + 5);                                      // compressor off
  click(96 + 5, 378 + 5);                                       // Hard
  SendMessageA(panel->middleFrequency, WM_COMMAND, 101, 0);     // 150 Hz
  SendMessageA(panel->outputGain, WM_COMMAND, 101, 0);          // -48 dB
  // In the strip, y = 201 - 4 · (dB + 43), and the strip starts at y = 2. For -20 dB that is 201 -
  // 92 = 109, or 111 in the editor.
  click(70 + 4, 2 + 201 - 4 * 23);                              // threshold -20 dB
  RunIdle();
  void* data = nullptr;
  ASSERT_EQ(effect->getChunk(&data, false), 280);
  const std::vector<char> got(static_cast<char*>(data), static_cast<char*>(data) + 280);
  const std::string dumped = std::string(SORV_STRIP_PNG_DIR) + "/edited.chunk";
  std::filesystem::create_directories(SORV_STRIP_PNG_DIR);
  // The temporary stream closes at the end of this statement, so the dump is complete before the
  // comparison and is there to inspect if that fails.
  std::ofstream(dumped, std::ios::binary).write(got.data(), 280);
  EXPECT_EQ(got, readFile(std::string(SORV_STRIP_FIXTURES) + "/edited.chunk")) << "dumped to " << dumped;
}

TEST_F(StripEditorTest, PresetButtonsAreExclusiveAndAStoredFiveLightsMedium) {
  // A button's value is 1 when lit and 0 when not.
  auto lit = [](HWND b) { return Welkor_SendCommand(b, kWelkorGetValue, 0); };
  click(96 + 5, 378 + 5);  // Hard
  EXPECT_EQ(settings().compressorPreset, 2);
  EXPECT_EQ(lit(panel->hard), 1.0f);
  EXPECT_EQ(lit(panel->soft), 0.0f);
  EXPECT_EQ(lit(panel->medium), 0.0f);
  click(96 + 5, 420 + 5);  // Soft
  EXPECT_EQ(settings().compressorPreset, 0);
  EXPECT_EQ(lit(panel->soft), 1.0f);
  EXPECT_EQ(lit(panel->hard), 0.0f);

  StripSettings s = StripSettings_Default();
  // No button stands for 5. The record arrives through the effect, and the test does not call
  // update itself, so setChunk must lead to the buttons being refreshed.
  s.compressorPreset = 5;
  ASSERT_EQ(effect->setChunk(&s, 280, false), 280);
  RunIdle();
  EXPECT_EQ(lit(panel->medium), 1.0f);
  EXPECT_EQ(lit(panel->soft), 0.0f);
  EXPECT_EQ(lit(panel->hard), 0.0f);
  EXPECT_EQ(settings().compressorPreset, 5) << "showing it changes nothing stored";
}

TEST_F(StripEditorTest, ThresholdDragStopsAtItsLimitsAndMovesTheKnob) {
  auto knob = [&] { return Welkor_SendCommand(panel->threshold, kWelkorGetValue, 0); };
  const int x = kHostX + 70 + 4;
  // 20 steps of 4 pixels above the base at 201 give 20 - 43 = -23 dB.
  backend->movePointer(x, kHostY + 2 + 201 - 4 * 20);  // -23 dB
  backend->press(1);
  RunIdle();
  EXPECT_NEAR(20 * std::log10(settings().threshold), -23.0f, 1e-4);
  EXPECT_FLOAT_EQ(knob(), -23.0f);
  // This is y = 0 in the strip, which the scale would put at about +7 dB, so the value has to stop
  // at -3.
  backend->movePointer(x, kHostY + 2);  // far above -3 dB
  RunIdle();
  EXPECT_NEAR(20 * std::log10(settings().threshold), -3.0f, 1e-4);
  EXPECT_FLOAT_EQ(knob(), -3.0f);
  // The pointer has left the strip, but the press still holds it, so the drag goes on and stops at
  // the lower limit.
  backend->movePointer(x, kHostY + 400);  // below the strip, far under -30 dB
  RunIdle();
  EXPECT_NEAR(20 * std::log10(settings().threshold), -30.0f, 1e-4);
  EXPECT_FLOAT_EQ(knob(), -30.0f);
  backend->release(1);
  RunIdle();
  EXPECT_FALSE(backend->grabbed());
  // The pointer is back where the drag began, at -23 dB. Had the release not ended the drag, the
  // knob would leave -30.
  backend->movePointer(x, kHostY + 2 + 201 - 4 * 20);
  RunIdle();
  EXPECT_FLOAT_EQ(knob(), -30.0f) << "moves after the release do nothing";
}

TEST_F(StripEditorTest, MeterButtonOpensTheFloatingWindowWhichOutlivesTheEditor) {
  EXPECT_EQ(MeterWindow_Handle(), nullptr);
  click(12 + 5, 66 + 5);
  HWND w = MeterWindow_Handle();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  editor->close();
  RunIdle();
  // Comparing with the first handle also catches a window that was closed and replaced by another.
  EXPECT_EQ(MeterWindow_Handle(), w);
}

// The menu's commands reach the desktop's opener: a recording xdg-open first on PATH.
TEST_F(StripEditorTest, MenuCommandsReachTheOpener) {
  const auto bin = dir_ / "bin";
  std::filesystem::create_directories(bin);
  const auto log = dir_ / "opened.txt";
  {
    // The inner scope closes the stream, so the whole script is on disk before it is run.
    std::ofstream script(bin / "xdg-open");
    // Each call appends its first argument as one line, so the log shows what was opened and in
    // which order.
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
  }
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // PATH is copied into a string, because the pointer from getenv may not outlast the setenv that
  // follows.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  // The test program's folder holds no readme.txt or license.txt: those two commands open nothing.
  const std::string expected = std::string(kStripWebPage) + "\n" + kStripMailAddress + "\n";
  SendMessageA(editor->window(), WM_COMMAND, kStripReadmeCommand, 0);
  SendMessageA(editor->window(), WM_COMMAND, kStripLicenseCommand, 0);
  for (UINT command : {kStripWebCommand, kStripMailCommand}) {
    SendMessageA(editor->window(), WM_COMMAND, command, 0);
    // One at a time, so that the lines come in order.
    const auto lines = static_cast<std::size_t>(command - kStripWebCommand + 1);
    // Waits up to 500 · 10 ms = 5 seconds. Running out is not a failure here; the comparison at
    // the end shows what is absent.
    for (int i = 0; i < 500; ++i) {
      const auto text = readFile(log.string());
      if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      ::usleep(10000);
    }
  }
  // The pause that follows gives an unwanted opener time to write its line before the log is read.
  SendMessageA(editor->window(), WM_COMMAND, 892, 0);  // not a command: nothing
  ::usleep(100000);
  ::setenv("PATH", oldPath.c_str(), 1);
  const auto text = readFile(log.string());
  EXPECT_EQ(std::string(text.begin(), text.end()), expected);
}

TEST_F(StripEditorTest, CloseUnbindsTheBarsAndReopenBindsAFreshPanel) {
  // The engine holds the window while the editor is open, and close must clear it before the
  // window is gone for good.
  EXPECT_EQ(engine->editorWindow.load(), static_cast<void*>(editor->window()));
  editor->close();
  RunIdle();
  EXPECT_EQ(engine->editorWindow.load(), nullptr);
  EXPECT_EQ(editor->window(), nullptr);
  // A second open builds a fresh panel bound to the same engine.
  host = backend->addHostWindow(kHostX, kHostY, 170, 650);
  ASSERT_EQ(editor->open(reinterpret_cast<void*>(host)), 1);
  RunIdle();
  EXPECT_EQ(engine->editorWindow.load(), static_cast<void*>(editor->window()));
}

}  // namespace
