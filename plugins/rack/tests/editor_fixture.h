// The editor's test world: the rack's engine over the test filters, a headless screen with a host window
// at (100, 50) and a 272 by 114 editor window in it, the control library started.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winui/headless.h"
#include "plugins/controls/welkor.h"
#include "plugins/rack/rack_bitmaps.h"
#include "plugins/rack/rack_view.h"
#include "plugins/rack/tests/rack_fixture.h"

namespace rack_test {

// A menu item's text and whether it is grayed and checked ("(none)" when the menu has no such item).
struct MenuItemState {
  std::string text;
  bool grayed = false, checked = false;
};
inline MenuItemState MenuItem(winui::HMENU menu, winui::UINT id) {
  char text[128] = {};
  winui::MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = winui::MIIM_STATE | winui::MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text;
  if (!winui::GetMenuItemInfoA(menu, id, winui::FALSE, &info)) return {"(none)"};
  return {text, (info.fState & winui::MFS_GRAYED) != 0, (info.fState & winui::MFS_CHECKED) != 0};
}

class EditorTest : public RackTest {
 protected:
  void SetUp() override {
    RackTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("rack-editor-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Settings of this test's own: tests of other programs run at the same time.
    settings = dir.string() + "-settings";
    std::filesystem::create_directories(settings);
    ::setenv("SORVINAXEL_REGISTRY_DIR", settings.c_str(), 1);
    backend = &winui::UseHeadlessBackend();
    winui::ClearScriptedAnswers();
    RackBitmaps_Load(nullptr);
    ASSERT_EQ(Welkor_Init(nullptr, "Pandor16VST", nullptr), 1);
    winui::WNDCLASSA wc{};
    wc.lpfnWndProc = winui::DefWindowProcA;
    wc.lpszClassName = "RackEditorTestWindow";
    winui::RegisterClassA(&wc);
    host = winui::AttachNativeParent(backend->addHostWindow(100, 50, 272, 114));
    editor = winui::CreateWindowExA(0, "RackEditorTestWindow", "", winui::WS_CHILD | winui::WS_VISIBLE, 0, 0, 272,
                                    114, host, nullptr, nullptr, nullptr);
    engine.callback = &EditorTest::Queue;
    RackView_Init(&view, &engine);
    ASSERT_EQ(RackView_Open(&view, editor), 1);
    winui::RunIdle();
  }
  void TearDown() override {
    RackView_Close(&view);
    winui::DestroyWindow(host);
    winui::RunIdle();
    RackPictures_Free();
    Welkor_Exit();
    RackBitmaps_Free();
    winui::ClearScriptedAnswers();
    winui::SetBackend(nullptr);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(settings);
    RackTest::TearDown();
  }
  // Records the reports as the effect queues them (a dropped filter as its catalogue index).
  static int Queue(void* user, RackCallbackRecord* r) {
    auto* self = static_cast<EditorTest*>(user);
    std::int32_t argument = r->argument;
    if (r->code == kRackFormatDrops) argument = RackEngine_SlotFilterIndex(&self->engine, argument);
    self->calls.push_back({r->code, argument});
    return 1;
  }
  // Screen points of a panel point (the panel lies at (8, 9) of the editor).
  int sx(int x) const { return 100 + 8 + x; }
  int sy(int y) const { return 50 + 9 + y; }
  void clickPanel(int x, int y, int button = 1) {
    backend->advance(1000);  // never a double click
    backend->click(sx(x), sy(y), button);
    winui::RunIdle();
  }
  void dragPanel(int x, int fromY, int toY) {
    backend->advance(1000);
    backend->movePointer(sx(x), sy(fromY));
    backend->press(1);
    winui::RunIdle();
    backend->movePointer(sx(x), sy(toY));
    winui::RunIdle();
    backend->release(1);
    winui::RunIdle();
  }
  // Loads the Gain test filter into the slot; its state is its gain.
  void loadGain(int slot, float gain) {
    ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(dshow::test::Shape::Gain), slot, 0, 0, 0), 0);
    SetGain(slot, gain);
  }
  float gainOf(int slot) {
    RackSlot* s = RackEngine_Slot(&engine, slot);
    if (!s || !s->persistence) return -1;
    float g = -1;
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    s->persistence->Save(s->stream, 1);
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    s->stream->Read(&g, 4, nullptr);
    return g;
  }
  // Hands the engine's recorded reports to the view, as the editor's idle does.
  void forwardReports() {
    for (const Call& c : calls) {
      RackCallbackRecord r{7, &engine, c.code, c.argument};
      RackView_OnEngineEvent(&view, &r);
    }
    calls.clear();
  }
  std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::vector<std::uint8_t> bytes;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
      int c;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
      std::fclose(f);
    }
    return bytes;
  }
  void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_TRUE(f);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::filesystem::path dir, settings;
  winui::HeadlessBackend* backend = nullptr;
  winui::HWND host = nullptr, editor = nullptr;
  RackView view;
};

}  // namespace rack_test
