// The chat window against a real IRC server on 127.0.0.1, with ii as a second user: what the user sees in the
// tabs, what ii receives, and screenshots of the Status, channel and private tabs.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "platform/forms/controls.h"
#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/chat/chat_window.h"
#include "tracker/services/irc/tests/live_server.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv::chat {
namespace {

using irc::test::AllOut;
using irc::test::ReadFile;
using irc::test::WaitFor;

// The tool images with their magenta made transparent, as the main window keeps them.
QImage ToolStrip() {
  // ARGB32 makes each pixel one 32-bit QRgb, which the cast of the scan line below relies on.
  QImage strip = LoadArtwork("TOOLS").convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < strip.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
    for (int x = 0; x < strip.width(); ++x) {
      // The mask leaves alpha out of the comparison, as the converted pixels carry 0xFF there; 0
      // is fully transparent.
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
    }
  }
  return strip;
}

// Shows the tool images in the nick lists and screenshots, and reports the chat as the page in
// view.
struct ArtShell : ChatShell {
  QImage tools = ToolStrip();
  bool chat_shown = true;
  bool ChatShown() const override { return chat_shown; }
  QIcon ToolIcon(int index) const override { return ImageListIcon(tools, index, kToolImageSize); }
};

class ChatLiveTest : public irc::test::LiveServerTest {
 protected:
  void SetUp() override {
    // The application object has to exist before any widget is made.
    test::OffscreenApp();
    LiveServerTest::SetUp();
    ResetSettingsToDefaults();
    Language = kLanguageEnglish;
    SetFormsEnglish(true);
    // The prompt service owns the object; prompts_ only looks into it and is good until TearDown
    // puts the old service back.
    prompts_ = new ScriptedPrompts;
    old_prompts_ = SetPromptService(std::unique_ptr<PromptService>(prompts_));
  }
  void TearDown() override {
    // The window goes first, so that a prompt raised while it closes still meets the scripted
    // service.
    window_.reset();
    SetPromptService(std::move(old_prompts_));
  }

  // A tab that does not exist reads as empty text, so LogHas can also wait for a tab that is yet
  // to open.
  QString Log(const QString& tab) {
    const int index = window_->FindTab(tab, false);
    return index < 0 ? QString() : window_->FindLog(index)->toPlainText();
  }
  bool LogHas(const QString& tab, const QString& text) {
    return WaitFor([&] { return Log(tab).contains(text); });
  }
  // Sends the line the way a user does, by the Return key, so the input's own key handling is
  // tested too. The tab must exist, since its index is used unchecked.
  void Enter(const QString& tab, const QString& line) {
    ChatInput* input = window_->Tab(window_->FindTab(tab, false)).input;
    input->setPlainText(line);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(input, &press);
  }
  void Shot(const QString& tab, const QString& name) {
    window_->ShowTab(window_->FindTab(tab, false));
    // Lets the pending layout and paint events run, so that the picture shows the tab just chosen.
    QApplication::processEvents();
    test::SaveScreenshot(window_->grab().toImage(), name);
  }

  ArtShell shell_;
  std::unique_ptr<TIRCWindow> window_;
  ScriptedPrompts* prompts_ = nullptr;
  std::unique_ptr<PromptService> old_prompts_;
};

TEST_F(ChatLiveTest, ASessionWithASecondUser) {
  StartServer(true);
  NetworkSettings.IRCServer = "127.0.0.1";
  NetworkSettings.IRCPort = std::to_string(port_);
  NetworkSettings.IRCNick = "sorvchat";
  // The first line is a comment; only the join is a command.
  NetworkSettings.IRCPerform = "# Perform list\n/join #x";
  window_.reset(CreateForm<TIRCWindow>(shell_));
  window_->resize(760, 420);
  window_->show();
  window_->tconnect->click();
  ASSERT_TRUE(LogHas("Status", "Hello from the test server")) << Log("Status").toStdString();
  EXPECT_TRUE(Log("Status").startsWith(QStringLiteral("Connecting to 127.0.0.1 (%1)\nConnected").arg(port_)))
      << Log("Status").toStdString();
  // Index 0 is the Status tab, so a channel's tab is above 0.
  ASSERT_TRUE(WaitFor([&] { return window_->FindTab("#x", false) > 0; }));
  const int program = window_->FindTab("#sorvinaxel", false);
  ASSERT_EQ(program, 1) << "the program's channel is joined before the perform list runs";
  EXPECT_TRUE(Log("#sorvinaxel").contains("Now talking in #sorvinaxel"));
  EXPECT_EQ(window_->tconnect->text(), "Disconnect");

  StartIi("bob");
  IiSay("", "/j #sorvinaxel");
  ASSERT_TRUE(LogHas("#sorvinaxel", "Joins: bob"));
  // In the program's channel an operator has a bracketed image number in place of the "@" sign.
  EXPECT_EQ(window_->NickTexts(program), (QStringList{"[45] sorvchat", "bob"}));
  EXPECT_EQ(window_->tabs->tabText(program), "#sorvinaxel (2)");

  // Brings the Status tab to the front, so that the mention arrives in a channel tab the user is
  // not looking at.
  window_->ShowTab(0);
  IiSay("#sorvinaxel", "hello sorvchat");
  ASSERT_TRUE(LogHas("#sorvinaxel", "<bob> hello sorvchat"));
  EXPECT_EQ(window_->Tab(program).state, 2) << "a mention of our nick marks the tab";

  Enter("#sorvinaxel", "/msg bob hi there");
  EXPECT_TRUE(WaitFor([&] {
    // ii keeps a directory per conversation, named after the other side, and appends what it
    // receives to the file out in it.
    return ReadFile(iiDir_ + "/127.0.0.1/sorvchat/out").find("hi there") != std::string::npos;
  })) << AllOut(iiDir_);
  // sorvchat may do this because it is an operator of the channel, as its [45] above shows. The
  // kick further down needs the rank that bob gets here.
  Enter("#sorvinaxel", "/mode #sorvinaxel +o bob");
  ASSERT_TRUE(WaitFor([&] { return window_->NickTexts(program).contains("[45] bob"); }))
      << window_->NickTexts(program).join(',').toStdString();

  // The title has a line break in it, and an IRC message ends at one; the check looks for the
  // words before the break.
  ModuleTitle = "tune\r\nJOIN #evil";
  Enter("#sorvinaxel", "/play");
  EXPECT_TRUE(WaitFor([&] {
    return ReadFile(iiDir_ + "/127.0.0.1/#sorvinaxel/out").find("is playing 'tune") != std::string::npos;
  }));
  const std::string before = AllOut(iiDir_);
  Enter("Status", "/me waves");
  // That nothing arrives cannot be waited for as a condition, so a fixed pause gives a message
  // time to reach ii.
  QThread::msleep(200);
  QApplication::processEvents();
  EXPECT_EQ(AllOut(iiDir_).find("waves"), std::string::npos) << "/me in the Status tab sends nothing";

  // With a nick in place of a channel, ii's /j opens a private conversation and sends the rest as
  // its first message.
  IiSay("", "/j sorvchat psst");
  ASSERT_TRUE(WaitFor([&] { return window_->FindTab("bob", false) > 0; }));
  EXPECT_TRUE(LogHas("bob", "<bob> psst"));

  Shot("Status", "chat_status");
  Shot("#sorvinaxel", "chat_channel");
  Shot("bob", "chat_private");

  IiSay("", "/n bobby");
  EXPECT_TRUE(LogHas("#sorvinaxel", "bob is now known as bobby"));
  EXPECT_EQ(window_->Tab(window_->FindTab("bobby", false)).caption, "bobby");
  // ii hands a command it does not know to the server as it stands, hence the raw IRC form with a
  // colon before the reason.
  IiSay("", "/KICK #sorvinaxel sorvchat :enough");
  // The kick closes the tab, so the index in program is of no use from here on; later lookups go
  // by name.
  ASSERT_TRUE(WaitFor([&] { return window_->FindTab("#sorvinaxel", false) < 0; }));
  EXPECT_TRUE(Log("Status").contains("You were kicked from #sorvinaxel by bobby (enough)"));
  ASSERT_FALSE(prompts_->Asked().empty());
  EXPECT_EQ(prompts_->Asked().back().caption, "Kicked");
  IiSay("", "/j #x");
  ASSERT_TRUE(LogHas("#x", "Joins: bobby"));
  IiSay("", "/QUIT :gone");
  // The server puts the reason in quotes.
  EXPECT_TRUE(LogHas("#x", "Quits: bobby (\"gone\")")) << Log("#x").toStdString();
  EXPECT_EQ(window_->NickTexts(window_->FindTab("#x", false)), QStringList{"@sorvchat"})
      << "other channels show operators with a sign";

  window_->tconnect->click();
  EXPECT_TRUE(LogHas("Status", "Disconnected"));
  EXPECT_EQ(window_->tconnect->text(), "Connect");
}

TEST_F(ChatLiveTest, ATakenNickIsShownAndOfferedAgain) {
  StartServer(true);
  // The second user has to hold the nick before the window asks for it.
  StartIi("taken");
  NetworkSettings.IRCServer = "127.0.0.1";
  NetworkSettings.IRCPort = std::to_string(port_);
  NetworkSettings.IRCNick = "taken";
  window_.reset(CreateForm<TIRCWindow>(shell_));
  window_->show();
  window_->tconnect->click();
  ASSERT_TRUE(LogHas("Status", "Nickname 'taken' is already in use."));
  EXPECT_TRUE(window_->NickInUseSet());
  // The offscreen platform may give no widget the focus, so having none at all passes as well.
  EXPECT_TRUE(window_->enick->hasFocus() || QApplication::focusWidget() == nullptr);
}

}  // namespace
}  // namespace sorv::chat
