// The chat window TIRCWindow: docked into the main window's chat panel, one tab per conversation (Status,
// channels, private partners), logs with the chat's formatting codes, channel nick lists, the input lines
// with history and completion, and the commands and events of the IRC connection.
#pragma once

#include <QIcon>
#include <QPlainTextEdit>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/services/chat/chat_connection.h"
#include "tracker/services/chat/chat_text.h"
#include "tracker/services/chat/nick_list.h"
#include "tracker/services/irc/irc_events.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QTabBar;
class QTextEdit;
class QToolButton;

namespace sorv {

// Tool images the chat shows: 41 disconnected, 42 + tab state, 45 operator, 46 the maker as operator,
// 47 the Status tab.
inline constexpr int kChatImageOffline = 41, kChatImageState = 42, kChatImageOperator = 45,
                     kChatImageMaker = 46, kChatImageStatus = 47;

// What the chat asks of the main window.
class ChatShell {
 public:
  virtual ~ChatShell() = default;
  // The panel the window docks into; none leaves it a window of its own.
  virtual QWidget* ChatPanel() { return nullptr; }
  // The pattern editor is the main window's visible panel (the notice shows lines then).
  virtual bool PatternEditorShown() const { return false; }
  // The chat panel is in front.
  virtual bool ChatShown() const { return false; }
  // The one-line notice beside the pattern editor; none when the window has none.
  virtual QTextEdit* ChatNotice() { return nullptr; }
  virtual void SetChatButtonImage(int /*image*/) {}
  virtual void SetChatButtonDown(bool /*down*/) {}
  virtual QIcon ToolIcon(int /*index*/) const { return {}; }
  // A run without the user (the Ogg batch export): no connection at start.
  virtual bool UnattendedRun() const { return false; }
};

namespace chat {

class TIRCWindow;

// The input line of a tab: one line, Enter, arrows, Tab completion and pasted lines go to the window.
class ChatInput : public QPlainTextEdit {
 public:
  ChatInput(TIRCWindow& window, QWidget* parent);
  InputHistory History;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  bool event(QEvent* e) override;

 private:
  TIRCWindow& window_;
};

struct ChatTab {
  QString caption;
  QWidget* page = nullptr;
  QTextEdit* log = nullptr;
  QTextEdit* topic = nullptr;  // channels only
  QListWidget* nickView = nullptr;
  ChatInput* input = nullptr;
  NickList nicks;
  int state = 0;
  bool icons = false;  // the program's own channels draw their nicks with icons
  bool Channel() const { return caption.startsWith('#'); }
};

// Tabs per row and each tab's width for the page control's client width.
struct TabLayout {
  int perRow;
  int width;
};
TabLayout ChatTabLayout(int client_width);

class TIRCWindow : public Form, public irc::IrcEvents {
 public:
  using ConnectionFactory = std::function<std::unique_ptr<ChatConnection>(irc::IrcEvents&)>;
  explicit TIRCWindow(ChatShell& shell, ConnectionFactory factory = MakeIrcConnection,
                      QWidget* parent = nullptr);
  ~TIRCWindow() override;

  // ---- What the main window and the options dialog call ----
  void SetAway(int state);
  void ExecuteCommand(const QString& tab, const QString& line);
  void ApplyColours();
  int FindTab(const QString& name, bool create);
  void CloseTab(const QString& name);
  void AddLine(const QString& target, const QString& text, bool timestamp, int kind);
  void SetTabState(int index, int state);
  void ShowTab(int index);
  // The notification level choice shows the setting again.
  void ShowNotifyLevel();

  // ---- For the tests and the units around it ----
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  int ActiveTab() const;
  const ChatTab& Tab(int index) const { return *tabs_[static_cast<std::size_t>(index)]; }
  QTextEdit* FindLog(int index) const;
  QTextEdit* FindTopicLine(int index) const;
  QListWidget* FindNickList(int index) const;
  ChatConnection& Connection() { return *connection_; }
  bool Connecting() const { return connecting_; }
  bool NickInUseSet() const { return nick_in_use_; }
  int AwayState() const { return away_; }
  // The nick list as drawn: names with their icon image or sign.
  QStringList NickTexts(int index) const;

  QToolButton* tconnect;
  QCheckBox *cserver, *cjoinpart;
  QComboBox *eserver, *irclevelc;
  QLineEdit* enick;
  QPlainTextEdit* perform;
  QTabBar* tabs;

  // The input line's keys (ChatInput calls these; true when the key was taken).
  bool InputKey(ChatInput& input, QKeyEvent* e);
  void InputPasted(ChatInput& input);

  // ---- IrcEvents ----
  void BeforeConnect(const std::string& host, int port) override;
  void SocketConnect() override;
  void SocketDisconnect() override;
  void Motd(const std::string& line) override;
  void MotdEnd() override;
  void AfterJoined(const std::string& channel) override;
  void AfterParted(const std::string& channel) override;
  void AfterKicked(const std::string& channel, const std::string& by, const std::string& reason) override;
  void ServerError(const std::string& text) override;
  void MessageChannel(const std::string& nick, const std::string& channel, const std::string& text) override;
  void MessagePrivate(const std::string& nick, const std::string& text) override;
  void MessageAction(const std::string& nick, const std::string& destination,
                     const std::string& text) override;
  void MessageNotice(const std::string& nick, const std::string& text, bool fromServer) override;
  void UserJoin(const std::string& channel, const std::string& nick, const std::string& host) override;
  void UserPart(const std::string& channel, const std::string& nick, const std::string& host) override;
  void UserKick(const std::string& channel, const std::string& nick, const std::string& by,
                const std::string& reason) override;
  void UserQuit(const std::string& nick, const std::string& reason) override;
  void UserNickChange(const std::string& oldNick, const std::string& newNick) override;
  void AfterNickChanged(const std::string& oldNick, const std::string& newNick) override;
  void UserTopic(const std::string& channel, const std::string& nick, const std::string& topic) override;
  void Mode(const std::string& nick, const std::string& destination, const std::string& modes,
            const std::string& arguments) override;
  void Names(const std::string& channel, const std::string& names, bool end) override;
  void NickInUse(const std::string& nick) override;
  void NoSuchNickChannel(const std::string& value) override;
  void Notify(const std::string& text) override;
  void Who(const irc::WhoEntry& entry) override;
  void WhoEnd() override;
  void Whois(const std::string& line) override;

  void tconnectClick();

 protected:
  void FormCreate() override;
  std::span<const DesignText> EnglishTexts() const override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  enum class EditRole { Log, Topic, Other };
  void AddFormattedText(QTextEdit* edit, const QString& text, int kind, EditRole role);
  std::vector<int> TargetTabs(const QString& target);
  void UpdateNick(const QString& first, const QString& second);
  void RefreshNicks(int index);
  void RefreshCaption(int index);
  void UpdateChatButton();
  QString OwnNick() const;
  void SendTyped(ChatTab& tab, const QString& line, int kind);
  ChatTab* TabOfInput(const ChatInput& input);
  void tabsChange(int index);
  void LayOutTabs();
  ChatTab& NewTab(const QString& caption);
  irc::IrcConfig ConnectionConfig() const;

  ChatShell& shell_;
  std::unique_ptr<ChatConnection> connection_;
  std::vector<std::unique_ptr<ChatTab>> tabs_;
  QStackedWidget* pages_ = nullptr;
  Completion completion_;
  int away_ = 0;
  bool connecting_ = false;
  bool nick_in_use_ = false;
  bool pasting_ = false;
};

// The designed perform list.
inline constexpr const char* kDesignedPerform = "# Perform list";
// The program's channel, and the prefix of its sub-channels.
inline constexpr const char* kProgramChannel = "#sorvinaxel";

}  // namespace chat
}  // namespace sorv
