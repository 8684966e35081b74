// After the display settings are applied, the chat window's panes take background colour 8 and text colour 0.
#include <QListWidget>
#include <QTextEdit>

#include "tracker/services/chat/chat_window.h"
#include "tracker/services/options/tests/options_fixture.h"

namespace sorv {
namespace {

// Passes the colour step on to a real chat window, after the recording base has noted it. Other
// steps are only recorded.
struct ChatRefreshShell : testing::RecordingShell {
  chat::TIRCWindow* chat = nullptr;
  void Refresh(DisplayRefresh step) override {
    RecordingShell::Refresh(step);
    if (step == DisplayRefresh::ChatColors && chat != nullptr) chat->ApplyColours();
  }
};

TEST(OptionsChatColours, ThePanesTakeColourEightAfterApply) {
  test::OffscreenApp();
  ResetSettingsToDefaults();
  ChatShell chat_shell;
  std::unique_ptr<chat::TIRCWindow> window(CreateForm<chat::TIRCWindow>(chat_shell));
  ChatRefreshShell shell;
  shell.chat = window.get();
  InstallOptionsShell(&shell);
  SetFormsEnglish(true);
  std::unique_ptr<TConfigForm> form(CreateForm<TConfigForm>());
  form->show();
  // Colours are 0x00BBGGRR, so 0x203040 is expected below as QColor(0x40, 0x30, 0x20).
  shell.Colors = {0x203040, 0x00E0F0};
  form->colorClick(8);  // background
  form->colorClick(0);  // text
  ASSERT_NE(window->FindLog(0), nullptr);
  // Picking a colour alone must not reach the chat; only applybClick may.
  EXPECT_NE(window->FindLog(0)->palette().color(QPalette::Base), QColor(0x40, 0x30, 0x20))
      << "not before Apply";
  form->applybClick();
  EXPECT_EQ(window->FindLog(0)->palette().color(QPalette::Base), QColor(0x40, 0x30, 0x20));
  // The dialog goes before the shell is uninstalled, and the pointer to the local shell is cleared
  // before the function ends.
  form.reset();
  InstallOptionsShell(nullptr);
  SetFormsEnglish(false);
}

}  // namespace
}  // namespace sorv
