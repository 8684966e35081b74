// The Context Selector: reselecting from the context box (the question first), choosing or creating a file,
// the start-up flag, Cancel keeping the file, and the first editor open showing it when asked at start.

#include "plugins/rack/context_selector.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/rack_editor.h"
#include "plugins/rack/tests/editor_fixture.h"

namespace rack_test {
namespace {

using namespace winui;

// Each test starts with first.ctx open as the context file and the start flag at 0. The tests then
// drive the question and the selector, and read back the settings, the store's path and the
// selector's record.
class SelectorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    first = (dir / "first.ctx").string();
    ContextStore_WriteSettings(first.c_str(), 0);
    ContextStore_OpenPath(first.c_str());
  }
  // A test that stops at a failed ASSERT can leave the selector open, so its window is closed
  // first and the idle rounds let queued work run before the store closes.
  void TearDown() override {
    if (HWND w = ContextSelector_Window()) SendMessageA(w, WM_CLOSE, 0, 0);
    RunIdle();
    RunIdle();
    ContextStore_Close();
    EditorTest::TearDown();
  }
  void settings(std::string* path, std::uint32_t* popup) { ContextStore_ReadSettings(path, popup); }
  // The answer is queued before the call because the question takes it from the script: "6" is
  // IDYES and "7" is IDNO. done is cleared first so that a value left by an earlier call cannot
  // pass for this callback.
  void reselect(const char* answer) {
    done = false;
    QueueScriptedAnswer(answer);
    ContextStore_Reselect(nullptr, editor, [this] { done = true; });
    RunIdle();
    RunIdle();
  }
  std::string first;
  bool done = false;
};

// The callback has to run after No as well, or a caller waiting for it would be left hanging.
TEST_F(SelectorTest, NoToTheQuestionChangesNothing) {
  reselect("7");
  EXPECT_TRUE(done);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_EQ(ContextSelector_Window(), nullptr);
  EXPECT_TRUE(ContextStore_IsOpen());
  EXPECT_EQ(std::string(ContextStore_Path()), first);
}

TEST_F(SelectorTest, AChosenFileGetsTheExtensionAndBecomesTheContextFile) {
  reselect("6");
  HWND w = ContextSelector_Window();
  ASSERT_TRUE(w);
  EXPECT_FALSE(ContextStore_IsOpen()) << "the file is closed while the user chooses";
  char title[64];
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, "Context Selector");
  // In the lower right corner of the work area.
  RECT r{}, work{};
  GetWindowRect(w, &r);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int frame = GetSystemMetrics(SM_CXDLGFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(r.right - r.left, 2 * frame + 400);
  EXPECT_EQ(r.bottom - r.top, caption + 2 * frame + 250);
  // The selector keeps 20 pixels from the right and lower edges. With a frame of 3 and a work area
  // 1024 wide, the window is 406 wide and its left edge is at 1024 - 406 - 20 = 598.
  EXPECT_EQ(r.left, work.right - work.left - (2 * frame + 400) - 20);
  EXPECT_EQ(r.top, work.bottom - work.top - (caption + 2 * frame + 250) - 20);
  EXPECT_STREQ(ContextSelector_Record()->path, first.c_str());

  QueueScriptedAnswer((dir / "second.txt").string());
  // The choice shows in the record before OK is sent: .txt has become .ctx and the file exists.
  SendMessageA(w, WM_COMMAND, 10, 0);
  RunIdle();
  const std::string second = (dir / "second.ctx").string();
  EXPECT_STREQ(ContextSelector_Record()->path, second.c_str());
  EXPECT_TRUE(std::filesystem::exists(second));
  // SetUp wrote the flag as 0, so this single click has to turn it into the 1 read back after OK.
  SendMessageA(GetDlgItem(w, 20), BM_CLICK, 0, 0);
  RunIdle();
  SendMessageA(w, WM_COMMAND, IDOK, 0);
  RunIdle();
  RunIdle();
  EXPECT_TRUE(done);
  std::string path;
  std::uint32_t popup = 0;
  settings(&path, &popup);
  EXPECT_EQ(path, second);
  EXPECT_EQ(popup, 1u);
  EXPECT_TRUE(ContextStore_IsOpen());
  EXPECT_EQ(std::string(ContextStore_Path()), second);
}

// The flag is set to 1 beforehand so that the check box must open checked. After Cancel, both the
// settings and the store have to name first.ctx, not the file picked through command 10.
TEST_F(SelectorTest, CancelKeepsTheFileAndStillWritesTheSettings) {
  ContextStore_WriteSettings(first.c_str(), 1);
  reselect("6");
  HWND w = ContextSelector_Window();
  ASSERT_TRUE(w);
  EXPECT_EQ(SendMessageA(GetDlgItem(w, 20), BM_GETCHECK, 0, 0), BST_CHECKED);
  QueueScriptedAnswer((dir / "other").string());
  SendMessageA(w, WM_COMMAND, 10, 0);
  RunIdle();
  SendMessageA(w, WM_COMMAND, IDCANCEL, 0);
  RunIdle();
  RunIdle();
  std::string path;
  std::uint32_t popup = 0;
  settings(&path, &popup);
  EXPECT_EQ(path, first);
  EXPECT_EQ(popup, 1u);
  EXPECT_EQ(std::string(ContextStore_Path()), first);
  EXPECT_TRUE(ContextStore_IsOpen());
}

std::intptr_t Host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

TEST_F(SelectorTest, TheFirstEditorOpenShowsItWhenAskedAtStart) {
  ContextStore_Close();
  ContextStore_WriteSettings(first.c_str(), 1);
  // The first-open state belongs to the class, not to one editor, so an editor opened earlier in
  // the same process could already have used it up.
  RackEditor::ResetFirstOpen();
  {
    // The inner block destroys the effect and its editor before TearDown closes the store.
    RackEffectEdit rack(&Host);
    auto* editor = static_cast<RackEditor*>(rack.getEditor());
    ASSERT_TRUE(editor);
    ERect* rect = nullptr;
    ASSERT_EQ(editor->getRect(&rect), 1);
    EXPECT_EQ(rect->right - rect->left, 272);
    EXPECT_EQ(rect->bottom - rect->top, 114);
    const std::uintptr_t native = backend->addHostWindow(0, 0, 272, 114);
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(native)), 1);
    editor->idle();
    EXPECT_TRUE(ContextSelector_Window());
    SendMessageA(ContextSelector_Window(), WM_COMMAND, IDOK, 0);
    editor->idle();
    editor->idle();
    EXPECT_EQ(ContextSelector_Window(), nullptr);
    // A second open does not show it again.
    editor->close();
    ASSERT_EQ(editor->open(reinterpret_cast<void*>(native)), 1);
    editor->idle();
    EXPECT_EQ(ContextSelector_Window(), nullptr);
    editor->close();
  }
}

}  // namespace
}  // namespace rack_test
