// The chat window on the offscreen platform, with a connection that records what it is asked to send: the
// commands, the input line's keys, the events' lines with their kinds and tab marks, nick lists and the
// notice.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/chat/chat_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv::chat {
namespace {

// Stands in for the network: each request becomes one string, its verb first, and nothing comes
// back. Tests play the server by calling the window's event methods themselves. It starts out
// connected, so that commands can be tried without connecting first.
struct FakeConnection : ChatConnection {
  std::vector<std::string> sent;
  bool connected = true;
  std::string nick = "me";
  int connects = 0;
  irc::IrcConfig config;
  // Only counts the call and keeps the settings; connected is left as it is, and no event is
  // raised.
  void Connect(const irc::IrcConfig& c) override {
    config = c;
    ++connects;
  }
  void Disconnect() override { connected = false; }
  bool Connected() const override { return connected; }
  std::string Nick() const override { return nick; }
  void SendRaw(std::string_view line) override { sent.push_back("RAW " + std::string(line)); }
  void SendPrivmsg(std::string_view to, std::string_view text) override {
    sent.push_back("PRIVMSG " + std::string(to) + " :" + std::string(text));
  }
  void SendAction(std::string_view to, std::string_view text) override {
    sent.push_back("ACTION " + std::string(to) + " :" + std::string(text));
  }
  void Join(std::string_view channel, std::string_view key) override {
    // The key is added only when there is one, so a plain join reads "JOIN #x" with no space at
    // the end.
    sent.push_back("JOIN " + std::string(channel) + (key.empty() ? "" : " " + std::string(key)));
  }
  void Part(std::string_view channel) override { sent.push_back("PART " + std::string(channel)); }
  // An empty message leaves the space after the verb, hence "QUIT " in the command cases.
  void Quit(std::string_view message) override { sent.push_back("QUIT " + std::string(message)); }
  void ChangeNick(std::string_view n) override { sent.push_back("NICK " + std::string(n)); }
};

// A shell whose answers the tests set through its fields, and which records what the window does
// to the notice and the chat button.
struct FakeShell : ChatShell {
  bool pattern_shown = false;
  bool chat_shown = false;
  bool unattended = false;
  // No image has been set yet.
  int button_image = -1;
  std::unique_ptr<QTextEdit> notice;
  // Made on first use, because the fixture constructs this shell before SetUp has made the
  // application that a widget needs.
  QTextEdit& Notice() {
    if (!notice) notice = std::make_unique<QTextEdit>();
    return *notice;
  }
  bool PatternEditorShown() const override { return pattern_shown; }
  bool ChatShown() const override { return chat_shown; }
  QTextEdit* ChatNotice() override { return &Notice(); }
  void SetChatButtonImage(int image) override { button_image = image; }
  bool UnattendedRun() const override { return unattended; }
};

// Each kind in a colour of its own, so that a line's colour tells its kind.
std::uint32_t KindColour(int kind) {
  // Kind 4, for example, gives 0x050505. With the three parts equal, the order of red and blue
  // cannot matter, and the + 1 keeps kind 0 apart from black.
  return 0x010101u * static_cast<std::uint32_t>(kind + 1);
}

class ChatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    // Settings are globals shared by all tests. The defaults come first, so that they cannot undo
    // the language and colours set below.
    ResetSettingsToDefaults();
    Language = kLanguageEnglish;
    SetFormsEnglish(true);
    for (int k = 0; k < kColorCount; ++k) ColorScheme[static_cast<std::size_t>(k)] = KindColour(k);
    old_prompts_ = SetPromptService(std::make_unique<ScriptedPrompts>());
  }
  void TearDown() override {
    // The window goes while the shell's notice and the scripted prompts are still there for it to
    // use.
    window_.reset();
    shell_.notice.reset();
    SetPromptService(std::move(old_prompts_));
  }

  // Builds the window on a recording connection, which the window owns; connection_ only points at
  // it. Settings read at the start have to be set before this call. A second call makes the new
  // window before the old one is destroyed, and connection_ then points at the new connection.
  TIRCWindow& Make() {
    window_.reset(CreateForm<TIRCWindow>(shell_, [this](irc::IrcEvents&) {
      auto c = std::make_unique<FakeConnection>();
      connection_ = c.get();
      return c;
    }));
    window_->resize(700, 400);
    return *window_;
  }

  // The last line of a tab's log, and the colour its last character is written in.
  QString LastLine(int tab) const { return window_->FindLog(tab)->document()->lastBlock().text(); }
  // At the end of a block the cursor's format is that of the character before it. The colour is
  // put together with red in the lowest byte: red 1, green 2 and blue 3 give 0x030201.
  std::uint32_t LastColour(int tab) const {
    QTextCursor c(window_->FindLog(tab)->document()->lastBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    const QColor q = c.charFormat().foreground().color();
    return static_cast<std::uint32_t>(q.red()) | static_cast<std::uint32_t>(q.green()) << 8 |
           static_cast<std::uint32_t>(q.blue()) << 16;
  }
  // Each log line is a text block of its own; an empty document also counts as one block.
  int LineCount(int tab) const { return window_->FindLog(tab)->document()->blockCount(); }

  // Sends one key press per character, as typing does. Setting the whole text at once is how the
  // tests paste instead.
  void Type(ChatInput* input, const QString& text) {
    input->setFocus();
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(input, &press);
    }
  }
  // The event carries no text, so this serves keys such as Return, Tab and the arrows.
  void Key(ChatInput* input, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(input, &press);
  }
  ChatInput* Input(int tab) { return window_->Tab(tab).input; }

  FakeShell shell_;
  FakeConnection* connection_ = nullptr;
  std::unique_ptr<TIRCWindow> window_;
  std::unique_ptr<PromptService> old_prompts_;
};

TEST_F(ChatWindowTest, CommandsSendWhatTheyName) {
  struct Case {
    const char* tab;
    const char* line;
    std::vector<std::string> sent;
  };
  ModuleTitle = "Tune";
  // Only the last part of the path, tune.vq2, may turn up in what /play sends.
  ModuleFileName = "/songs/tune.vq2";
  // An empty list means that the command must send nothing: /part and /me need a channel or a
  // person to go to, and "x" without a "#" is no channel name.
  const Case cases[] = {
      {"#c", "/msg bob hi there", {"PRIVMSG bob :hi there"}},
      {"#c", "/privmsg bob hi", {"PRIVMSG bob :hi"}},
      {"#c", "/mode #c +o x", {"RAW MODE #c +o x"}},
      {"Status", "/whois bob", {"RAW WHOIS bob"}},
      {"bob", "/part", {}},  // a private tab is no channel
      {"#c", "/part", {"PART #c"}},
      {"Status", "/me waves", {}},
      {"#c", "/me waves", {"ACTION #c :waves"}},
      {"Status", "/join #x key", {"JOIN #x key"}},
      {"Status", "/join x", {}},
      {"Status", "/names #c", {"RAW NAMES #c"}},
      {"Status", "/nick bob", {"NICK bob"}},
      {"Status", "/quit", {"QUIT "}},
      {"#c", "/play", {"ACTION #c :is playing 'Tune' (tune.vq2)"}},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // All cases share one window and one connection, so the record is emptied before each.
    connection_->sent.clear();
    window_->ExecuteCommand(QString::fromUtf8(c.tab), QString::fromUtf8(c.line));
    EXPECT_EQ(connection_->sent, c.sent);
  }
  // The server does not send our own actions back, so the window has to write this line itself.
  // The check starts at "] " because a changing time stamp may stand before it.
  EXPECT_TRUE(LastLine(window_->FindTab("#c", false)).endsWith("] me is playing 'Tune' (tune.vq2)"));
  EXPECT_EQ(LastColour(window_->FindTab("#c", false)), KindColour(kKindAction));
  EXPECT_EQ(window_->FindLog(0)->document()->toPlainText().contains("waves"), false)
      << "/me in the Status tab writes nothing";
}

TEST_F(ChatWindowTest, NicknamesOfOurMakingAreMadeAfreshAndTheOthersKept) {
  // The name has the form the program makes up itself, so the window draws a new number. Only the
  // form can be checked, as the digits differ from run to run.
  NetworkSettings.IRCNick = "VQUser123";
  Make();
  EXPECT_TRUE(QRegularExpression("^VQUser\\d\\d\\d$").match(window_->enick->text()).hasMatch());
  // The new name is also stored in the settings, not just shown.
  EXPECT_EQ(NetworkSettings.IRCNick, window_->enick->text().toStdString());
  NetworkSettings.IRCNick = "bob";
  Make();
  EXPECT_EQ(window_->enick->text(), "bob");
}

TEST_F(ChatWindowTest, ConnectingAtStartAndThePerformListAfterTheMessageOfTheDay) {
  // This switch makes the window connect as soon as it is made.
  OptionSwitches[16] = 1;
  NetworkSettings.IRCPerform = "# Perform list\n/join #x\n\n# a comment";
  NetworkSettings.IRCServer = "127.0.0.1";
  NetworkSettings.IRCPort = "6697";
  shell_.unattended = true;
  Make();
  EXPECT_EQ(connection_->connects, 0) << "an unattended run does not connect";
  shell_.unattended = false;
  // A new window gets a new connection, so its count starts from 0 again.
  Make();
  ASSERT_EQ(connection_->connects, 1);
  EXPECT_EQ(connection_->config.host, "127.0.0.1");
  EXPECT_EQ(connection_->config.port, "6697");
  EXPECT_TRUE(window_->Connecting());
  // The joins wait for the end of the message of the day. The program's own channel goes first,
  // then the perform list, whose empty line and two comment lines send nothing.
  window_->Motd("hello");
  window_->MotdEnd();
  EXPECT_FALSE(window_->Connecting());
  EXPECT_EQ(connection_->sent, (std::vector<std::string>{"JOIN #sorvinaxel", "JOIN #x"}));
  EXPECT_EQ(LastLine(0), "hello");
}

TEST_F(ChatWindowTest, EventsWriteTheirLinesInTheirKindsAndMarkTheTabs) {
  Make();
  // A join of our own opens the channel's tab next to Status, at index 1, and brings it to the
  // front.
  window_->AfterJoined("#c");
  const int c = window_->FindTab("#c", false);
  ASSERT_EQ(c, 1);
  EXPECT_EQ(window_->ActiveTab(), c);
  EXPECT_TRUE(LastLine(c).endsWith("Now talking in #c"));
  // A names reply may come in several parts; the last argument is true for the end, which brings
  // no names here.
  window_->Names("#c", "@op,+voiced,bob", false);
  window_->Names("#c", "", true);
  EXPECT_EQ(window_->NickTexts(c), (QStringList{"@op", "+voiced", "bob"}));
  EXPECT_EQ(window_->tabs->tabText(c), "#c (3)");

  window_->ShowTab(0);  // the user looks elsewhere
  struct Case {
    const char* what;
    std::function<void()> event;
    int tab;
    QString ends;
    int kind;
    int state;
  };
  // The rows build on each other, so their order matters. The first message marks #c with 1 and
  // the mention raises it to 2; the action, join, mode and topic after it would give less by
  // themselves, but a mark does not go down. The private message opens tab 2.
  const Case cases[] = {
      {"a channel message", [&] { window_->MessageChannel("bob", "#c", "hello all"); }, c, "<bob> hello all",
       kKindText, 1},
      {"a mention", [&] { window_->MessageChannel("bob", "#c", "hi me"); }, c, "<bob> hi me", kKindMention,
       2},
      {"an action", [&] { window_->MessageAction("bob", "#c", "waves"); }, c, "bob waves", kKindAction, 2},
      {"a join", [&] { window_->UserJoin("#c", "ann", "a@h"); }, c, "Joins: ann (a@h)", kKindJoin, 2},
      {"a mode", [&] { window_->Mode("op", "#c", "+o", "bob"); }, c, "op sets mode: +o bob", kKindMode, 2},
      {"a topic", [&] { window_->UserTopic("#c", "op", "news"); }, c, "op changes topic to 'news'",
       kKindTopic, 2},
      {"a private message", [&] { window_->MessagePrivate("zed", "psst"); }, 2, "<zed> psst", kKindText, 2},
      {"a server notice", [&] { window_->MessageNotice("", "maintenance", true); }, 0, "maintenance",
       kKindNotice, 2},
      {"no such nick", [&] { window_->NoSuchNickChannel("nobody"); }, 0, "nobody: no such nick or channel.",
       kKindNoSuch, 2},
      {"a nick in use", [&] { window_->NickInUse("me"); }, 0, "Nickname 'me' is already in use.",
       kKindMention, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.event();
    EXPECT_TRUE(LastLine(k.tab).endsWith(k.ends)) << LastLine(k.tab).toStdString();
    EXPECT_EQ(LastColour(k.tab), KindColour(k.kind));
    EXPECT_EQ(window_->Tab(k.tab).state, k.state);
  }
  // The mode row made bob an operator, which moves him in front of op by name, and the join row
  // added ann, who comes last as the one plain nick.
  EXPECT_EQ(window_->NickTexts(c), (QStringList{"@bob", "@op", "+voiced", "ann"}));
  // A topic change fills the topic line as well as the log.
  EXPECT_EQ(window_->FindTopicLine(c)->toPlainText(), "news");
  // The button shows the strongest mark among the tabs, here 2.
  EXPECT_EQ(shell_.button_image, kChatImageState + 2);
  window_->ShowTab(c);
  EXPECT_EQ(window_->Tab(c).state, 0) << "a tab looked at loses its mark";
}

TEST_F(ChatWindowTest, NoticesQuitsAndNickChangesGoWhereTheNickIs) {
  Make();
  window_->AfterJoined("#a");
  window_->AfterJoined("#b");
  window_->Names("#a", "bob,ann", false);
  window_->Names("#b", "bob", false);
  window_->MessagePrivate("bob", "hi");
  // The indices are looked up once and used to the end. Closing #b later shifts only the tabs
  // after it, so a stays right.
  const int a = window_->FindTab("#a", false), b = window_->FindTab("#b", false),
            p = window_->FindTab("bob", false);
  // bob is in both channels and also has a private tab; his notice goes to each channel that lists
  // him.
  window_->MessageNotice("bob", "note", false);
  EXPECT_TRUE(LastLine(a).endsWith("<bob> note"));
  EXPECT_TRUE(LastLine(b).endsWith("<bob> note"));
  window_->MessageNotice("nobody", "lost", false);
  EXPECT_TRUE(LastLine(0).endsWith("<nobody> lost")) << "a nick in no channel: the Status tab";

  // The change has to reach the caption of the private tab, the log and both nick lists; the quit
  // below then looks for the new name.
  window_->UserNickChange("bob", "robert");
  EXPECT_EQ(window_->Tab(p).caption, "robert");
  EXPECT_TRUE(LastLine(a).endsWith("bob is now known as robert"));
  EXPECT_EQ(window_->NickTexts(b), QStringList{"robert"});
  window_->UserQuit("robert", "bye");
  EXPECT_TRUE(LastLine(a).endsWith("Quits: robert (bye)"));
  EXPECT_EQ(LastColour(a), KindColour(kKindQuit));
  EXPECT_TRUE(window_->NickTexts(b).isEmpty());
  EXPECT_EQ(window_->NickTexts(a), QStringList{"ann"});

  // Being kicked closes the tab and warns.
  auto* prompts = static_cast<ScriptedPrompts*>(&Prompts());
  window_->AfterKicked("#b", "op", "behave");
  EXPECT_EQ(window_->FindTab("#b", false), -1);
  EXPECT_TRUE(LastLine(0).endsWith("You were kicked from #b by op (behave)"));
  // Nothing before the kick has asked anything, so this is the only prompt.
  ASSERT_EQ(prompts->Asked().size(), 1u);
  EXPECT_EQ(prompts->Asked()[0].caption, "Kicked");
  EXPECT_EQ(prompts->Asked()[0].text, "behave");

  // Losing the connection writes a line in the channel and in Status and empties the nick list,
  // but the channel's tab stays open.
  window_->SocketDisconnect();
  EXPECT_TRUE(LastLine(a).endsWith("Disconnected"));
  EXPECT_TRUE(LastLine(0).endsWith("Disconnected"));
  EXPECT_TRUE(window_->NickTexts(a).isEmpty());
  EXPECT_EQ(shell_.button_image, kChatImageOffline);
}

TEST_F(ChatWindowTest, ProgramChannelsDrawTheirNicksWithIcons) {
  Make();
  window_->AfterJoined("#sorvinaxel");
  window_->AfterJoined("#Sorvinaxel.fr");
  // The second channel differs in case and has a suffix, and it still counts as one of the
  // program's.
  for (const char* channel : {"#sorvinaxel", "#Sorvinaxel.fr"}) {
    window_->Names(channel, "@PelkwistX,@op,+v,plain", false);
    // Both operators sort by name, so op comes first. One known nick has image 46 where other
    // operators have 45, voice has 42, and a plain nick has no prefix.
    EXPECT_EQ(window_->NickTexts(window_->FindTab(channel, false)),
              (QStringList{"[45] op", "[46] PelkwistX", "[42] v", "plain"}));
  }
}

TEST_F(ChatWindowTest, LogsKeepTheirLastLinesAndCutLongOnes) {
  Make();
  window_->AddLine("Status", QString(9000, 'x'), false, kKindText);
  EXPECT_EQ(LastLine(0).size(), static_cast<int>(kMaxLineText));
  // With the long line above, this writes one line more than a log holds, so exactly the oldest
  // has to go and "1" becomes the first.
  for (int i = 1; i <= kMaxLogLines; ++i) window_->AddLine({}, QString::number(i), false, kKindText);
  EXPECT_EQ(LineCount(0), kMaxLogLines);
  EXPECT_EQ(window_->FindLog(0)->document()->firstBlock().text(), "1") << "the 1024th line removed the first";
  // The "?" asks for a tab only if it is open already: no tab is made for the name, and the line
  // lands in Status without the mark.
  window_->AddLine("?nothere", "to status", false, kKindText);
  EXPECT_EQ(LastLine(0), "to status");
  EXPECT_EQ(window_->FindTab("nothere", false), -1);
}

TEST_F(ChatWindowTest, TheNoticeShowsWhatTheLevelAllows) {
  // Level 2 lets mentions and private messages through but not plain channel text.
  NetworkSettings.IRCNotifyLevel = 2;
  Make();
  window_->AfterJoined("#c");
  // The pattern editor is in view and the chat is not, which is when the notice is wanted.
  shell_.pattern_shown = true;
  window_->MessageChannel("bob", "#c", "nothing for you");
  EXPECT_TRUE(shell_.Notice().toPlainText().isEmpty());
  window_->MessageChannel("bob", "#c", "hello me");
  EXPECT_EQ(shell_.Notice().toPlainText(), "<bob> hello me");
  EXPECT_EQ(shell_.Notice().toolTip(), "#c");
  // A message from elsewhere replaces the channel's line, while a second one from the same person
  // is added below the first. The tool tip names where the text comes from.
  window_->MessagePrivate("zed", "one");
  window_->MessagePrivate("zed", "two");
  EXPECT_EQ(shell_.Notice().toPlainText(), "<zed> one\n<zed> two") << "the newest line and one before it";
  EXPECT_EQ(shell_.Notice().toolTip(), "zed");
}

TEST_F(ChatWindowTest, TheInputLineSendsRemembersCompletesAndTakesPastedLines) {
  Make();
  window_->AfterJoined("#c");
  window_->Names("#c", "joe,john", false);
  const int c = window_->FindTab("#c", false);
  ChatInput* input = Input(c);
  // Joining may have sent something of its own, so the record starts empty here.
  connection_->sent.clear();
  Type(input, "hello");
  // Return sends the line, writes it to the log in our own colour and empties the input; no answer
  // from the server is needed for that.
  Key(input, Qt::Key_Return);
  EXPECT_EQ(connection_->sent, std::vector<std::string>{"PRIVMSG #c :hello"});
  EXPECT_TRUE(LastLine(c).endsWith("<me> hello"));
  EXPECT_EQ(LastColour(c), KindColour(kKindOwn));
  EXPECT_TRUE(input->toPlainText().isEmpty());

  // Up puts this unfinished line aside and shows the one sent before; Down brings it back.
  Type(input, "unsent");
  Key(input, Qt::Key_Up);
  EXPECT_EQ(input->toPlainText(), "hello");
  Key(input, Qt::Key_Down);
  EXPECT_EQ(input->toPlainText(), "unsent");

  input->clear();
  // Both names start with "jo", so the third Tab is back at the first.
  Type(input, "jo");
  Key(input, Qt::Key_Tab);
  EXPECT_EQ(input->toPlainText(), "joe");
  Key(input, Qt::Key_Tab);
  EXPECT_EQ(input->toPlainText(), "john");
  Key(input, Qt::Key_Tab);
  EXPECT_EQ(input->toPlainText(), "joe");
  EXPECT_EQ(window_->ActiveTab(), c) << "Tab completes; it does not move the focus";

  connection_->sent.clear();
  // Text set in one go is treated as pasted: the part up to the break is sent at once, and the
  // rest waits in the input.
  input->setPlainText("a\r\nb");
  EXPECT_EQ(connection_->sent, std::vector<std::string>{"PRIVMSG #c :a"});
  EXPECT_EQ(input->toPlainText(), "b");
  // Pasted lines are written in the colour of ordinary text, unlike the typed line above.
  EXPECT_EQ(LastColour(c), KindColour(kKindText));

  // The channel's tab is the last one, so the next is the first again.
  Key(input, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window_->ActiveTab(), 0) << "Ctrl+Tab wraps to the first tab";
  // Qt reports Shift+Tab as Key_Backtab, so stepping back needs a key code of its own; from the
  // first tab it wraps to the last.
  Key(Input(0), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window_->ActiveTab(), c);

  connection_->sent.clear();
  Type(Input(0), "plain text");
  Key(Input(0), Qt::Key_Return);
  EXPECT_TRUE(connection_->sent.empty()) << "the Status tab sends no plain lines";
}

TEST_F(ChatWindowTest, AwayFollowsWhereTheUserIs) {
  Make();
  connection_->sent.clear();
  // A request goes out only when the state changes, and 0 is the state at the start. Of the five
  // calls, the first and the repeated 1 send nothing. For 1 the command has no text, which in IRC
  // takes the away mark off.
  window_->SetAway(0);  // already composing: nothing
  window_->SetAway(-1);
  window_->SetAway(1);
  window_->SetAway(1);
  window_->SetAway(0);
  EXPECT_EQ(connection_->sent, (std::vector<std::string>{"RAW AWAY :Outside Sorvinaxel", "RAW AWAY",
                                                         "RAW AWAY :Composing in Sorvinaxel"}));
}

TEST(ChatTabs, EvenANarrowWindowLaysOutOneTabPerRow) {
  // In both cases the width is a tab's share of the row less 3: 100 / 1 - 3 = 97 and 700 / 5 - 3 =
  // 137.
  EXPECT_EQ(ChatTabLayout(100).perRow, 1);
  EXPECT_EQ(ChatTabLayout(100).width, 97);
  EXPECT_EQ(ChatTabLayout(700).perRow, 5);
  EXPECT_EQ(ChatTabLayout(700).width, 137);
}

}  // namespace
}  // namespace sorv::chat
