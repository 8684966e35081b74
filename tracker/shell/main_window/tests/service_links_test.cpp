// The main window with its service windows: the chat docks into the chat panel, follows where the user is and
// marks the chat button; the hint, intro and missing plug-ins windows exist and know the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/windows/hint_window.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/services/windows/missing_plugins.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/service_links.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

TEST(ServiceLinks, TheChatDocksAndFollowsTheUser) {
  test::OffscreenApp();
  if (!AudioLock) CreateAudioLocks();
  InitModuleData();
  ResetSettingsToDefaults();
  ResetModule(255);
  OptionSwitches[0] = 1;  // the logo, unless the run is unattended
  std::unique_ptr<TVQ2Form> window(CreateForm<TVQ2Form>());
  window->show();
  ServiceForms forms = CreateServiceForms(*window, true);
  ASSERT_NE(forms.chat, nullptr);
  EXPECT_EQ(forms.chat->parentWidget(), window->pchat);
  EXPECT_NE(HintForm, nullptr);
  EXPECT_NE(PluginsForm, nullptr);
  ASSERT_NE(Intro, nullptr);
  EXPECT_FALSE(Intro->Shown()) << "an unattended run shows no logo";

  window->Chat();
  EXPECT_TRUE(forms.chat->isVisible());
  EXPECT_EQ(forms.chat->AwayState(), 1);
  window->PatternW();
  EXPECT_EQ(forms.chat->AwayState(), 0);
  EXPECT_TRUE(Services().MainWindowVisible());

  auto* button = qobject_cast<QAction*>(window->Item(QStringLiteral("tchat")));
  ASSERT_NE(button, nullptr);
  forms.links->SetChatButtonImage(kChatImageState + 2);
  EXPECT_EQ(button->icon().pixmap(16).toImage(),
            forms.links->ToolIcon(kChatImageState + 2).pixmap(16).toImage());
  test::ProcessUntil([] { return false; }, 50);
  window->Chat();
  test::SaveScreenshot(window->grab().toImage(), "main_window_chat");
  FreeServiceForms(forms);
  EXPECT_EQ(HintForm, nullptr);
  EXPECT_EQ(PluginsForm, nullptr);
  EXPECT_EQ(Intro, nullptr);
}

}  // namespace
}  // namespace sorv
