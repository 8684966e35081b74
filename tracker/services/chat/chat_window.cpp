/*
 * Shows the chat as a row of tabs and moves text both ways between them and the IRC connection.
 * Typed lines become commands or messages for the connection; its events come back as calls that
 * update the nick lists and end in one routine, which picks the tabs, marks those out of sight and
 * writes the line. The tab bar, the stacked pages and the tab records share one index, so they
 * must grow and shrink together. FormCreate has to follow construction, because it fills the
 * widgets from the settings and may connect.
 */
#include "tracker/services/chat/chat_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/forms/prompts.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/song_model.h"

namespace sorv::chat {
namespace {

constexpr int kStatusTab = 0;
constexpr int kNickListWidth = 160;
constexpr int kLineHeight = 22;
constexpr int kOptionConnectAtStart = 16;
// Operators whose nickname begins with this are the program's maker.
constexpr const char* kMakerNick = "Pelkwist";

std::string Std(const QString& text) {
  return text.toStdString();
}
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The lowest byte is red, so 0x0000FF gives pure red; reading it as the usual RRGGBB would swap
// red and blue.
QColor ColourOf(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF),
                static_cast<int>(bgr >> 16 & 0xFF));
}

// An index outside the scheme gives 0, which is black, instead of reading past the table.
std::uint32_t SchemeColour(int index) {
  return index >= 0 && index < kColorCount ? ColorScheme[static_cast<std::size_t>(index)] : 0;
}

// The first word of `text` and what follows the space after it.
std::pair<QString, QString> FirstWord(const QString& text) {
  // "#a b c" splits into "#a" and "b c". Without a space the second part is empty, which callers
  // take as no argument.
  const int space = text.indexOf(' ');
  if (space < 0) return {text, QString()};
  return {text.left(space), text.mid(space + 1)};
}

QString TextOf(TextKey key) {
  // The length is passed on because a string view need not end in a zero byte.
  const std::string_view text = Text(key);
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The first field matches the object names set in the constructor, so a widget renamed there needs
// the same change here.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Chat"},
    {"tconnect", "text", "Connect"},
    {"cjoinpart", "text", "Show joins/parts"},
    {"Label1", "text", "Nickname:"},
    {"Label2", "text", "Notification:"},
};

// Both lists are indexed by the notification level and need the same five entries in the same
// order.
const char* const kLevelsFrench[] = {"Rien", "Uniquement les messages privés", "Messages vous concernant",
                                     "Tous les messages", "Tous les messages et événements"};
const char* const kLevelsEnglish[] = {"Nothing", "Only private messages", "Messages concerning you",
                                      "All messages", "All messages and events"};

}  // namespace

const char* NotifyLevelName(int level, bool english) {
  const int i = std::clamp(level, 0, 4);
  return english ? kLevelsEnglish[i] : kLevelsFrench[i];
}

int NotifyLevel() {
  // The limit is applied while the value is still unsigned, so a huge stored number becomes 4 and
  // not a negative index.
  return static_cast<int>(std::min<std::uint32_t>(NetworkSettings.IRCNotifyLevel, 4));
}

namespace {
// The one chat window, which shows the level.
TIRCWindow* chat_window = nullptr;
}  // namespace

// Stores the level first, since the window reads it back from the settings when told to show it.
void SetNotifyLevel(int level) {
  NetworkSettings.IRCNotifyLevel = static_cast<std::uint32_t>(std::clamp(level, 0, 4));
  if (chat_window != nullptr) chat_window->ShowNotifyLevel();
}

void TIRCWindow::ShowNotifyLevel() {
  // Without the blocker the box would report the new index and its handler would write the setting
  // once more.
  const QSignalBlocker blocker(irclevelc);
  irclevelc->setCurrentIndex(NotifyLevel());
}

namespace {

// Makes either a log, which scrolls and can be clicked to select text, or a one-line topic field
// without scroll bars. Both are read-only and take plain text, as colours are put in by
// AddFormattedText.
QTextEdit* NewRichEdit(QWidget* parent, bool log) {
  auto* edit = new QTextEdit(parent);
  edit->setReadOnly(true);
  edit->setAcceptRichText(false);
  edit->setFocusPolicy(log ? Qt::ClickFocus : Qt::NoFocus);
  if (log) {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(8);
    edit->setFont(f);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setProperty("chatTag", 0);
  } else {
    edit->setFixedHeight(kLineHeight);
    edit->setFrameStyle(QFrame::NoFrame);
    edit->setLineWrapMode(QTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setProperty("chatTag", 1);
  }
  return edit;
}

}  // namespace

TabLayout ChatTabLayout(int client_width) {
  // One tab per 131 pixels, and at least one, which also keeps the division below from dividing by
  // zero. A width of 400 gives 3 per row and 400 / 3 - 3 = 130 pixels each.
  const int per_row = std::max(1, client_width / 131);
  return {per_row, client_width / per_row - 3};
}

// ---- The input line -------------------------------------------------------------------------------------

ChatInput::ChatInput(TIRCWindow& window, QWidget* parent) : QPlainTextEdit(parent), window_(window) {
  setFixedHeight(kLineHeight);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(8);
  setFont(f);
  setTabChangesFocus(false);
  // Watching the text itself catches line breaks however they got in, be it by keyboard, menu or
  // drop. The window ignores the changes it makes itself.
  connect(this, &QPlainTextEdit::textChanged, this, [this] { window_.InputPasted(*this); });
}

void ChatInput::keyPressEvent(QKeyEvent* e) {
  // The window sees each key first; true means it has dealt with it, and the editor must not
  // insert anything.
  if (window_.InputKey(*this, e)) return;
  QPlainTextEdit::keyPressEvent(e);
}

bool ChatInput::event(QEvent* e) {
  // Tab and Ctrl+Tab would move the focus before keyPressEvent sees them.
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QPlainTextEdit::event(e);
}

// ---- The window -----------------------------------------------------------------------------------------

TIRCWindow::TIRCWindow(ChatShell& shell, ConnectionFactory factory, QWidget* parent)
    : Form(parent), shell_(shell), connection_(factory(*this)) {
  setObjectName(QStringLiteral("IRCWindow"));
  // SetNotifyLevel is a free function and reaches the window through this pointer; the destructor
  // clears it.
  chat_window = this;
  setWindowTitle(QStringLiteral("Chat"));
  auto* root = new QVBoxLayout(Client());
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  tabs = new QTabBar(Client());
  tabs->setObjectName(QStringLiteral("tabs"));
  tabs->setExpanding(false);
  tabs->setDrawBase(false);
  tabs->installEventFilter(this);
  pages_ = new QStackedWidget(Client());
  root->addWidget(tabs);
  root->addWidget(pages_, 1);

  // The Status tab: its tool bar, log, perform list and input line.
  auto& status = NewTab(QStringLiteral("Status"));
  auto* bar = new QWidget(status.page);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  tconnect = new QToolButton(bar);
  tconnect->setObjectName(QStringLiteral("tconnect"));
  tconnect->setText(QStringLiteral("Connecter"));
  tconnect->setCheckable(true);
  cserver = new QCheckBox(bar);
  cserver->setObjectName(QStringLiteral("cserver"));
  eserver = new QComboBox(bar);
  eserver->setObjectName(QStringLiteral("eserver"));
  eserver->setEditable(true);
  eserver->setMaxVisibleItems(16);
  eserver->setEnabled(false);
  eserver->setMinimumWidth(140);
  auto* label1 = new QLabel(QStringLiteral("Pseudo :"), bar);
  label1->setObjectName(QStringLiteral("Label1"));
  enick = new QLineEdit(QStringLiteral("VQUser"), bar);
  enick->setObjectName(QStringLiteral("enick"));
  enick->setMaxLength(24);
  enick->setMinimumWidth(110);
  auto* label2 = new QLabel(QStringLiteral("Notification :"), bar);
  label2->setObjectName(QStringLiteral("Label2"));
  irclevelc = new QComboBox(bar);
  irclevelc->setObjectName(QStringLiteral("irclevelc"));
  // The entries must stand in level order, because the box's index is stored as the level.
  // FormCreate replaces the texts when the language is English.
  for (const char* level : kLevelsFrench) irclevelc->addItem(QString::fromUtf8(level));
  cjoinpart = new QCheckBox(QStringLiteral("Voir les entrées/sorties"), bar);
  cjoinpart->setObjectName(QStringLiteral("cjoinpart"));
  cjoinpart->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{tconnect, cserver, eserver, label1, enick, label2,
                                                    irclevelc, cjoinpart}) {
    row->addWidget(w);
  }
  row->addStretch(1);
  perform = new QPlainTextEdit(QString::fromUtf8(kDesignedPerform), status.page);
  perform->setObjectName(QStringLiteral("perform"));
  perform->setFixedHeight(80);
  perform->installEventFilter(this);
  // NewTab left the log at 0 and the input line at 1. The bar goes in at 0 and moves them to 1 and
  // 2, so inserting the perform list at 2 puts it between log and input line.
  auto* column = static_cast<QVBoxLayout*>(status.page->layout());
  column->insertWidget(0, bar);
  column->insertWidget(2, perform);

  // Bound to the click and not to the checked state, so that setChecked calls in the code do not
  // connect or disconnect.
  connect(tconnect, &QToolButton::clicked, this, [this] { tconnectClick(); });
  connect(cserver, &QCheckBox::toggled, this, [this](bool on) { eserver->setEnabled(on); });
  connect(eserver->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (ActiveTab() >= 0) tabs_[static_cast<std::size_t>(ActiveTab())]->input->setFocus();
  });
  connect(enick, &QLineEdit::returnPressed, this, [this] {
    connection_->ChangeNick(Std(enick->text()));
    // The user has answered the complaint about the name, so SetAway no longer sends the focus
    // back to this field.
    nick_in_use_ = false;
    if (ActiveTab() >= 0) tabs_[static_cast<std::size_t>(ActiveTab())]->input->setFocus();
  });
  connect(irclevelc, &QComboBox::currentIndexChanged, this, [](int level) {
    // An index of -1 means nothing is selected; cast to unsigned it would be stored as a huge
    // level.
    if (level >= 0) NetworkSettings.IRCNotifyLevel = static_cast<std::uint32_t>(level);
  });
  // Connected only after the Status tab was added, as the first tab of a bar becomes current at
  // once and would otherwise run tabsChange during construction.
  connect(tabs, &QTabBar::currentChanged, this, [this](int index) { tabsChange(index); });
}

TIRCWindow::~TIRCWindow() {
  // Clears the pointer only if it still names this window, so a window created later stays
  // registered.
  if (chat_window == this) chat_window = nullptr;
  // The connection reports to this window while it closes: it goes first.
  if (connection_) connection_->Disconnect();
  connection_.reset();
}

std::span<const DesignText> TIRCWindow::EnglishTexts() const {
  return kEnglish;
}

// Takes over the settings, moves the window into the shell's panel if there is one and connects
// when the option asks for it. Colours come before any line is written.
void TIRCWindow::FormCreate() {
  if (Language == kLanguageEnglish) {
    for (int i = 0; i < 5; ++i) irclevelc->setItemText(i, QString::fromUtf8(kLevelsEnglish[i]));
  }
  away_ = 0;
  if (QWidget* panel = shell_.ChatPanel()) {
    setParent(panel);
    // As a plain widget the form becomes part of the panel; with its window flags kept it would
    // stay a window of its own.
    setWindowFlags(Qt::Widget);
    if (panel->layout() == nullptr) new QVBoxLayout(panel);
    panel->layout()->setContentsMargins(0, 0, 0, 0);
    panel->layout()->addWidget(this);
  }
  tconnect->setText(TextOf(TextKey::ConnectText));
  for (const QString& server : Q(NetworkSettings.IRCServers).split(',', Qt::SkipEmptyParts))
    eserver->addItem(server.trimmed());
  eserver->setCurrentIndex(0);

  // A stored nickname of our own making is made afresh.
  std::string nick = NetworkSettings.IRCNick;
  if (nick.empty() || nick.starts_with("VQUser")) {
    char made[16];
    // The random number is 0 to 999 and padded to three digits, so 7 gives VQUser007, which fits
    // the buffer with its terminator.
    std::snprintf(made, sizeof made, "VQUser%.3d",
                  static_cast<int>(QRandomGenerator::global()->bounded(1000)));
    nick = made;
    NetworkSettings.IRCNick = nick;
  }
  enick->setText(Q(nick));

  ApplyColours();
  const QString stored = Q(NetworkSettings.IRCPerform);
  // A stored list counts only when it differs from the designed one. Otherwise the designed text
  // stays, with one more channel to join when the language is not English.
  if (!stored.isEmpty() && stored != QString::fromUtf8(kDesignedPerform)) {
    perform->setPlainText(stored);
  } else if (Language != kLanguageEnglish) {
    perform->appendPlainText(QStringLiteral("/join #sorvinaxel.fr"));
  }
  irclevelc->setCurrentIndex(static_cast<int>(std::min<std::uint32_t>(NetworkSettings.IRCNotifyLevel, 4)));
  // An unattended run does not open a connection by itself, whatever the option says.
  if (OptionSwitches[kOptionConnectAtStart] != 0 && !shell_.UnattendedRun()) {
    connection_->Connect(ConnectionConfig());
    connecting_ = true;
    nick_in_use_ = false;
  }
  UpdateChatButton();
  LayOutTabs();
}

// Collects the settings at the moment of connecting, so later changes to the fields act from the
// next connection on.
irc::IrcConfig TIRCWindow::ConnectionConfig() const {
  irc::IrcConfig config;
  // The server box counts only while its check box is on; otherwise the stored server is used and
  // the box's text is ignored.
  config.host = cserver->isChecked() ? Std(eserver->currentText()) : NetworkSettings.IRCServer;
  config.port = NetworkSettings.IRCPort;
  config.nick = Std(enick->text());
  config.quitMessage = NetworkSettings.IRCQuitMessage;
  if (NetworkSettings.UseProxy) {
    config.socksHost = NetworkSettings.SOCKSHost;
    config.socksPort = NetworkSettings.SOCKSPort;
    // Just 5 selects SOCKS 5; any other stored number is treated as version 4.
    config.socksLevel = NetworkSettings.SOCKSVersion == 5 ? 5 : 4;
  }
  return config;
}

void TIRCWindow::tconnectClick() {
  // The same button also gives up an attempt still under way, which is why `connecting_` is asked
  // as well as the connection.
  if (connection_->Connected() || connecting_) {
    connection_->Disconnect();
    connecting_ = false;
    tconnect->setChecked(false);
    return;
  }
  NetworkSettings.IRCNick = Std(enick->text()).substr(0, 64);
  // The click has already toggled the button. It is put back up because SocketConnect presses it
  // once the connection stands.
  tconnect->setChecked(false);
  connection_->Connect(ConnectionConfig());
  connecting_ = true;
  nick_in_use_ = false;
}

// Appends the tab to the pages, the records and the bar in one call, which keeps their indexes
// equal. It does not look for an existing tab of that name; FindTab does that before calling.
ChatTab& TIRCWindow::NewTab(const QString& caption) {
  auto tab = std::make_unique<ChatTab>();
  tab->caption = caption;
  tab->page = new QWidget(pages_);
  auto* column = new QVBoxLayout(tab->page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  tab->log = NewRichEdit(tab->page, true);
  // Mouse events of a scrolling editor arrive at its viewport, so the filter goes there and not on
  // the editor.
  tab->log->viewport()->installEventFilter(this);
  tab->input = new ChatInput(*this, tab->page);
  // Only channels get a topic line and a nick list. Code that walks over all tabs has to expect
  // null for both.
  if (tab->Channel()) {
    tab->topic = NewRichEdit(tab->page, false);
    tab->topic->viewport()->installEventFilter(this);
    tab->nickView = new QListWidget(tab->page);
    tab->nickView->setMinimumWidth(96);
    auto* split = new QSplitter(Qt::Horizontal, tab->page);
    split->setChildrenCollapsible(false);
    split->setOpaqueResize(false);
    split->addWidget(tab->log);
    split->addWidget(tab->nickView);
    split->setStretchFactor(0, 1);
    split->setSizes({400, kNickListWidth});
    column->addWidget(tab->topic);
    column->addWidget(split, 1);
    const std::string lower = Lower(Std(caption));
    // Matches the program's channel and those that add a dot and a suffix to its name; there, nick
    // status shows as icons instead of signs.
    tab->icons = lower == kProgramChannel || lower.starts_with(std::string(kProgramChannel) + ".");
    // The record lives on the heap, so this pointer stays good when `tabs_` grows and moves its
    // owners.
    ChatTab* raw = tab.get();
    connect(tab->nickView, &QListWidget::itemDoubleClicked, this, [this, raw](QListWidgetItem* item) {
      // Rows and nick entries have the same order because RefreshNicks rebuilds the whole list, so
      // the row can serve as an index.
      const int row = raw->nickView->row(item);
      if (row < 0 || row >= raw->nicks.Count()) return;
      ShowTab(FindTab(Q(raw->nicks.Entries()[static_cast<std::size_t>(row)].name), true));
    });
  } else {
    column->addWidget(tab->log, 1);
  }
  column->addWidget(tab->input);
  pages_->addWidget(tab->page);
  // The first tab made is taken as Status, and the list is empty at no other creation.
  const bool status = tabs_.empty();
  tabs_.push_back(std::move(tab));
  ChatTab& added = *tabs_.back();
  const int index = tabs->addTab(caption);
  tabs->setTabIcon(index, shell_.ToolIcon(status ? kChatImageStatus : kChatImageState));
  // The Status tab is made in the constructor and gets its colours from FormCreate instead.
  if (!status) ApplyColours();
  return added;
}

int TIRCWindow::ActiveTab() const {
  return tabs->currentIndex();
}

// Compares captions without regard to case, as IRC does with names. Gives -1 when nothing fits and
// none may be made, or when the name is empty; a new tab is the last one.
int TIRCWindow::FindTab(const QString& name, bool create) {
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    if (tabs_[i]->caption.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  }
  if (!create || name.isEmpty()) return -1;
  NewTab(name);
  LayOutTabs();
  return TabCount() - 1;
}

void TIRCWindow::CloseTab(const QString& name) {
  const int index = FindTab(name, false);
  // Covers both a name without a tab (-1) and the Status tab (0), which stays open.
  if (index <= kStatusTab) return;
  auto& tab = tabs_[static_cast<std::size_t>(index)];
  pages_->removeWidget(tab->page);
  // Deleted later, because the call may come out of an event that one of the page's own widgets is
  // still handling.
  tab->page->deleteLater();
  // The record goes before the bar's tab: removeTab can announce a new current index at once, and
  // tabsChange then looks it up in the shortened list.
  tabs_.erase(tabs_.begin() + index);
  tabs->removeTab(index);
  UpdateChatButton();
}

void TIRCWindow::ShowTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  // The bar sends no signal when the index stays the same, yet the input focus and the cleared
  // mark are still wanted, so the handler is called directly.
  if (tabs->currentIndex() == index) {
    tabsChange(index);
  } else {
    tabs->setCurrentIndex(index);
  }
}

// Brings the page in line with the bar, puts the focus into its input line and clears the mark,
// since the tab is now being looked at.
void TIRCWindow::tabsChange(int index) {
  if (index < 0 || index >= TabCount()) return;
  pages_->setCurrentIndex(index);
  tabs_[static_cast<std::size_t>(index)]->input->setFocus();
  SetTabState(index, 0);
}

QTextEdit* TIRCWindow::FindLog(int index) const {
  return index >= 0 && index < TabCount() ? tabs_[static_cast<std::size_t>(index)]->log : nullptr;
}
// Null has two causes here: an index without a tab, or a tab that has no topic line. Callers test
// for it instead of checking the kind of tab.
QTextEdit* TIRCWindow::FindTopicLine(int index) const {
  return index >= 0 && index < TabCount() ? tabs_[static_cast<std::size_t>(index)]->topic : nullptr;
}
QListWidget* TIRCWindow::FindNickList(int index) const {
  return index >= 0 && index < TabCount() ? tabs_[static_cast<std::size_t>(index)]->nickView : nullptr;
}

// Scheme entry 8 is the background and 0 the text. The logs get only the background, because each
// run in them carries its own colour.
void TIRCWindow::ApplyColours() {
  const QColor back = ColourOf(SchemeColour(8));
  const QColor text = ColourOf(SchemeColour(0));
  for (auto& tab : tabs_) {
    QPalette log = tab->log->palette();
    log.setColor(QPalette::Base, back);
    tab->log->setPalette(log);
    for (QWidget* w : std::initializer_list<QWidget*>{tab->nickView, tab->input}) {
      if (w == nullptr) continue;
      QPalette p = w->palette();
      p.setColor(QPalette::Base, back);
      p.setColor(QPalette::Text, text);
      w->setPalette(p);
    }
  }
}

void TIRCWindow::LayOutTabs() {
  const TabLayout layout = ChatTabLayout(std::max(1, tabs->parentWidget()->width()));
  // The width is fixed by style sheet, so it must be worked out again whenever the window's width
  // or the number of tabs changes; 20 pixels is the least.
  tabs->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(std::max(20, layout.width)));
}

void TIRCWindow::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  LayOutTabs();
}

void TIRCWindow::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  // The button follows the window's real visibility, whichever way it was shown or hidden.
  shell_.SetChatButtonDown(true);
}

void TIRCWindow::hideEvent(QHideEvent* e) {
  Form::hideEvent(e);
  shell_.SetChatButtonDown(false);
}

bool TIRCWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == perform && e->type() == QEvent::FocusOut) {
    // The list is saved when the focus leaves it, not at each key.
    NetworkSettings.IRCPerform = Std(perform->toPlainText());
  } else if (watched == tabs && e->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(e);
    const int index = tabs->tabAt(mouse->position().toPoint());
    // A click with Shift closes a private tab at once. For a channel it only asks the server to
    // leave; the tab goes when AfterParted reports it. The program's own channel stays open.
    if ((mouse->modifiers() & Qt::ShiftModifier) && index > kStatusTab) {
      const ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
      if (!tab.Channel()) {
        CloseTab(tab.caption);
      } else if (tab.caption.compare(QString::fromUtf8(kProgramChannel), Qt::CaseInsensitive) != 0) {
        ExecuteCommand(tab.caption, QStringLiteral("/part"));
      }
      // The click is used up here, so that the bar does not also select the tab.
      return true;
    }
  } else if (e->type() == QEvent::MouseButtonRelease) {
    // Text selected in a log or topic line goes to the clipboard; the input line takes the focus again.
    for (auto& tab : tabs_) {
      for (QTextEdit* edit : {tab->log, tab->topic}) {
        if (edit == nullptr || watched != edit->viewport()) continue;
        QTextCursor cursor = edit->textCursor();
        if (cursor.hasSelection()) {
          // Qt separates the lines of a selection with a paragraph character, which other programs
          // would not read as a line break.
          QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, '\n'));
          // Moving to the end drops the selection and lets the log count as being at its end again
          // when the next line is added.
          cursor.movePosition(QTextCursor::End);
          edit->setTextCursor(cursor);
        }
        if (ActiveTab() >= 0) tabs_[static_cast<std::size_t>(ActiveTab())]->input->setFocus();
      }
    }
  }
  return Form::eventFilter(watched, e);
}

// ---- Lines ----------------------------------------------------------------------------------------------

void TIRCWindow::AddFormattedText(QTextEdit* edit, const QString& text, int kind, EditRole role) {
  // A missing editor or an empty text changes nothing, so callers may pass the result of a failed
  // lookup.
  if (edit == nullptr || text.isEmpty()) return;
  QTextDocument* doc = edit->document();
  const bool empty = doc->isEmpty();
  QTextCursor user = edit->textCursor();
  // -1 marks a cursor at the end, which moves along with new text by itself; any other position is
  // put back afterwards.
  int user_position = user.atEnd() ? -1 : user.position();
  // The log keeps its last lines: the first ones go before another is added.
  while (role != EditRole::Topic && doc->blockCount() >= kMaxLogLines) {
    QTextCursor first(doc->firstBlock());
    // Selecting up to the start of the next block takes the line together with its break, so no
    // blank line is left at the top.
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    const int removed = first.selectionEnd() - first.selectionStart();
    first.removeSelectedText();
    // Follows the text as it moves up: with 30 characters removed, position 50 becomes 20, and a
    // cursor inside the removed line lands at 0.
    if (user_position >= 0) user_position = std::max(0, user_position - removed);
  }
  QTextCursor end(doc);
  end.movePosition(QTextCursor::End);
  std::uint32_t base;
  if (role == EditRole::Topic) {
    const QColor window_text = edit->palette().color(QPalette::WindowText);
    // Packs the colour with red lowest, the order in which ColourOf unpacks it.
    base = static_cast<std::uint32_t>(window_text.red()) |
           static_cast<std::uint32_t>(window_text.green()) << 8 |
           static_cast<std::uint32_t>(window_text.blue()) << 16;
  } else {
    base = SchemeColour(kind);
    // An empty document already has one block. Starting another for the first line would leave a
    // blank line above it.
    if (!empty) end.insertBlock();
  }
  // Colour codes take effect in the logs alone; topic lines and the notice keep the base colour
  // but still show bold and underline.
  for (const TextRun& run : FormatRuns(Std(text), base, role == EditRole::Log)) {
    QTextCharFormat format;
    format.setForeground(ColourOf(run.color));
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontUnderline(run.underline);
    end.insertText(Q(run.text), format);
  }
  if (user_position >= 0) {
    // The character count includes the final paragraph mark, so the last valid position is one
    // less.
    user.setPosition(std::min(user_position, doc->characterCount() - 1));
    edit->setTextCursor(user);
  }
}

// A target is a name or a pattern: empty for Status, "*" for every tab, "~nick" for the channels
// that list the nick, "?name" for a tab only if it exists. The last two fall back to Status, while
// a plain name opens a tab if needed.
std::vector<int> TIRCWindow::TargetTabs(const QString& target) {
  std::vector<int> out;
  if (target.isEmpty()) {
    out.push_back(kStatusTab);
  } else if (target == QStringLiteral("*")) {
    for (int i = 0; i < TabCount(); ++i) out.push_back(i);
  } else if (target.startsWith('~')) {
    const std::string nick = Std(target.mid(1));
    for (int i = 0; i < TabCount(); ++i) {
      if (tabs_[static_cast<std::size_t>(i)]->Channel() &&
          tabs_[static_cast<std::size_t>(i)]->nicks.Contains(nick))
        out.push_back(i);
    }
    if (out.empty()) out.push_back(kStatusTab);
  } else if (target.startsWith('?')) {
    const int index = FindTab(target.mid(1), false);
    out.push_back(index >= 0 ? index : kStatusTab);
  } else {
    out.push_back(FindTab(target, true));
  }
  return out;
}

void TIRCWindow::AddLine(const QString& target, const QString& text, bool timestamp, int kind) {
  if (tabs_.empty()) return;
  QString prefix;
  if (timestamp) {
    prefix = QStringLiteral("[") +
             QTime::currentTime().toString(QLocale::system().timeFormat(QLocale::LongFormat)) +
             QStringLiteral("] ");
  }
  // Resolved before anything else because it can open a tab, and the tab count decides below
  // whether the notice shows the line.
  const std::vector<int> range = TargetTabs(target);
  const QString named = target.isEmpty() ? QStringLiteral("Status") : target;
  if (QTextEdit* notice = shell_.ChatNotice();
      notice != nullptr && shell_.PatternEditorShown() &&
      NoticeShows(static_cast<int>(NetworkSettings.IRCNotifyLevel), kind, Std(named), TabCount())) {
    // The notice shows the newest line and at most one before it.
    QTextDocument* doc = notice->document();
    while (doc->blockCount() > 1) {
      QTextCursor first(doc->firstBlock());
      first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
      first.removeSelectedText();
    }
    // The notice gets the bare text without time or colour code, as its space is just two lines.
    AddFormattedText(notice, text, kind, EditRole::Other);
    notice->setToolTip(range.empty() ? named : tabs_[static_cast<std::size_t>(range.front())]->caption);
    notice->moveCursor(QTextCursor::End);
  }
  for (const int index : range) {
    if (index < 0 || index >= TabCount()) continue;
    ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
    if (tab.log == nullptr) continue;
    // A tab counts as seen only when the chat itself is on screen; otherwise even the current tab
    // is marked.
    const bool looked_at = shell_.ChatShown() && index == ActiveTab();
    if (!looked_at) {
      const int mark = LineMark(kind, tab.Channel());
      // A mark only rises here: after a mention has set 2, an ordinary message with 1 leaves it.
      // Showing the tab resets it.
      if (mark > tab.state) SetTabState(index, mark);
    }
    QString line = prefix + text;
    if (kind != kKindText) line = Q(ColourPrefix(SchemeColour(kind))) + line;
    AddFormattedText(tab.log, line, kind, EditRole::Log);
    // Moved to the end after the insertion, which undoes a position kept by AddFormattedText, so
    // the log shows the newest line.
    tab.log->moveCursor(QTextCursor::End);
    tab.log->verticalScrollBar()->setValue(tab.log->verticalScrollBar()->maximum());
  }
}

// Status shows its mark by text colour and the other tabs by icon. The icon numbers for the states
// 0 to 2 must follow one another from kChatImageState.
void TIRCWindow::SetTabState(int index, int state) {
  if (index < 0 || index >= TabCount()) return;
  ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
  tab.state = std::clamp(state, 0, 2);
  if (index == kStatusTab) {
    tabs->setTabTextColor(index, tab.state > 0 ? palette().color(QPalette::Highlight) : QColor());
  } else {
    tabs->setTabIcon(index, shell_.ToolIcon(kChatImageState + tab.state));
  }
  UpdateChatButton();
}

void TIRCWindow::UpdateChatButton() {
  // Without a connection the offline image wins over any marks still set on the tabs.
  if (!connection_->Connected()) {
    shell_.SetChatButtonImage(kChatImageOffline);
    return;
  }
  int highest = 0;
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    // Status counts for 1 at most. With Status at 2 and the rest at 0 the button shows 1; a
    // private tab at 2 makes it show 2.
    highest = std::max(highest, i == kStatusTab ? (tabs_[i]->state > 0 ? 1 : 0) : tabs_[i]->state);
  }
  shell_.SetChatButtonImage(kChatImageState + highest);
}

// ---- Nick lists -----------------------------------------------------------------------------------------

QStringList TIRCWindow::NickTexts(int index) const {
  // Describes the nick list as text, with the icon number in brackets where icons are used. It
  // repeats the choices of RefreshNicks, so a change to one needs the same change in the other.
  QStringList out;
  if (index < 0 || index >= TabCount()) return out;
  const ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
  for (const Nick& n : tab.nicks.Entries()) {
    if (tab.icons) {
      int image = -1;
      if (n.status == kNickOperator) {
        image = n.name.starts_with(kMakerNick) ? kChatImageMaker : kChatImageOperator;
      } else if (n.status == kNickVoice) {
        image = kChatImageState;
      }
      out << (image < 0 ? Q(n.name) : QStringLiteral("[%1] %2").arg(image).arg(Q(n.name)));
    } else {
      const char* sign = n.status == kNickOperator ? "@" : n.status == kNickVoice ? "+" : "";
      out << QString::fromUtf8(sign) + Q(n.name);
    }
  }
  return out;
}

void TIRCWindow::RefreshNicks(int index) {
  if (index < 0 || index >= TabCount()) return;
  ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
  if (tab.nickView != nullptr) {
    // The list is rebuilt as a whole, which keeps its rows in the order of the entries that the
    // double click relies on.
    tab.nickView->clear();
    for (const Nick& n : tab.nicks.Entries()) {
      auto* item = new QListWidgetItem(tab.nickView);
      if (tab.icons) {
        item->setText(Q(n.name));
        if (n.status == kNickOperator) {
          item->setIcon(
              shell_.ToolIcon(n.name.starts_with(kMakerNick) ? kChatImageMaker : kChatImageOperator));
        } else if (n.status == kNickVoice) {
          item->setIcon(shell_.ToolIcon(kChatImageState));
        } else {
          item->setIcon(QIcon());
        }
      } else {
        const char* sign = n.status == kNickOperator ? "@" : n.status == kNickVoice ? "+" : "";
        item->setText(QString::fromUtf8(sign) + Q(n.name));
      }
    }
  }
  // Runs for tabs without a nick list too.
  RefreshCaption(index);
}

void TIRCWindow::RefreshCaption(int index) {
  const ChatTab& tab = *tabs_[static_cast<std::size_t>(index)];
  // A channel with 12 nicks shows its name followed by (12). Only the bar's text gets the count;
  // `caption` stays bare, because tabs are found and messages addressed by it.
  const QString shown = tab.Channel() && tab.nicks.Count() > 0
                            ? QStringLiteral("%1 (%2)").arg(tab.caption).arg(tab.nicks.Count())
                            : tab.caption;
  tabs->setTabText(index, shown);
}

// The place of the channel name selects the action: nick then channel removes the nick, channel
// then nick adds it, and two nicks rename it in all tabs. A quit passes an empty second name.
void TIRCWindow::UpdateNick(const QString& first, const QString& second) {
  if (second.startsWith('#')) {
    const int index = FindTab(second, false);
    if (index >= 0 && tabs_[static_cast<std::size_t>(index)]->nicks.Remove(Std(first))) RefreshNicks(index);
    return;
  }
  if (first.startsWith('#')) {
    const int index = FindTab(first, false);
    if (index < 0) return;
    tabs_[static_cast<std::size_t>(index)]->nicks.Add(Std(second));
    RefreshNicks(index);
    return;
  }
  for (int i = 0; i < TabCount(); ++i) {
    ChatTab& tab = *tabs_[static_cast<std::size_t>(i)];
    // An open private tab takes the new name, so the next message from that person lands in it
    // instead of opening another.
    if (!tab.Channel() && i != kStatusTab && tab.caption.compare(first, Qt::CaseInsensitive) == 0 &&
        !second.isEmpty()) {
      tab.caption = second;
      RefreshCaption(i);
    }
    if (tab.nicks.Rename(Std(first), Std(second))) RefreshNicks(i);
  }
}

// ---- Commands and the input line ------------------------------------------------------------------------

QString TIRCWindow::OwnNick() const {
  // Before the connection has a nickname, the one in the field stands in for it.
  const std::string nick = connection_->Nick();
  return nick.empty() ? enick->text() : Q(nick);
}

void TIRCWindow::ExecuteCommand(const QString& tab, const QString& line) {
  // A slash alone is no command.
  if (line.size() < 2) return;
  // The first character is dropped without a check, so lines of the perform list need their slash
  // as well.
  const auto [word, argument] = FirstWord(line.mid(1));
  const QString command = word.toLower();
  const bool status = tab.compare(QStringLiteral("Status"), Qt::CaseInsensitive) == 0;
  if (command == QStringLiteral("me")) {
    if (status) return;
    connection_->SendAction(Std(tab), Std(argument));
    // The server does not send our own messages back, so the action is written to the tab here.
    AddLine(tab, OwnNick() + ' ' + argument, true, kKindAction);
  } else if (command == QStringLiteral("nick")) {
    connection_->ChangeNick(Std(argument));
  } else if (command == QStringLiteral("join")) {
    if (!argument.startsWith('#')) return;
    const auto [channel, key] = FirstWord(argument);
    connection_->Join(Std(channel), Std(key));
  } else if (command == QStringLiteral("part")) {
    // Without an argument the tab's own channel is left. From Status or a private tab that gives
    // no channel name and nothing is sent.
    const QString channel = argument.isEmpty() ? tab : argument;
    if (channel.startsWith('#')) connection_->Part(Std(channel));
  } else if (command == QStringLiteral("names")) {
    connection_->SendRaw(Std(QStringLiteral("NAMES ") + argument));
  } else if (command == QStringLiteral("play")) {
    if (status) return;
    // The opening words and the quote take 12 characters, so the limit of 77 leaves room for a
    // title of 64 and its closing quote. The file name is added after the cut.
    QString text = (QStringLiteral("is playing '") + Q(ModuleTitle.Str()) + '\'').left(77);
    if (!ModuleFileName.empty()) {
      text += QStringLiteral(" (") + Q(std::filesystem::path(ModuleFileName).filename().string()) + ')';
    }
    AddLine(tab, OwnNick() + ' ' + text, true, kKindAction);
    connection_->SendAction(Std(tab), Std(text));
  } else if (command == QStringLiteral("quit")) {
    connection_->Quit(Std(argument));
  } else if (command == QStringLiteral("msg") || command == QStringLiteral("privmsg")) {
    const auto [receiver, text] = FirstWord(argument);
    connection_->SendPrivmsg(Std(receiver), Std(text));
  } else {
    // Anything unknown goes to the server as typed, with the command in capitals: "/whois bob"
    // becomes "WHOIS bob".
    connection_->SendRaw(Std(command.toUpper() + ' ' + argument));
  }
}

// Identifies the tab by the address of its input line, which does not change when other tabs close
// and the indexes shift.
ChatTab* TIRCWindow::TabOfInput(const ChatInput& input) {
  for (auto& tab : tabs_) {
    if (tab->input == &input) return tab.get();
  }
  return nullptr;
}

void TIRCWindow::SendTyped(ChatTab& tab, const QString& line, int kind) {
  // Status has no receiver, so plain text typed there is dropped.
  if (tab.caption == QStringLiteral("Status")) return;
  connection_->SendPrivmsg(Std(tab.caption), Std(line));
  AddLine(tab.caption, QStringLiteral("<") + OwnNick() + QStringLiteral("> ") + line, true, kind);
}

bool TIRCWindow::InputKey(ChatInput& input, QKeyEvent* e) {
  ChatTab* tab = TabOfInput(input);
  if (tab == nullptr) return false;
  const int key = e->key();
  // Any key but Tab ends a running completion, so the next Tab takes a new prefix from the text as
  // it then stands.
  if (key != Qt::Key_Tab) completion_.End();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    const QString line = input.toPlainText();
    if (!line.isEmpty()) {
      // Recorded before it is carried out, commands as well as messages, so Up brings back either.
      input.History.Sent(Std(line));
      if (line.startsWith('/')) {
        ExecuteCommand(tab->caption, line);
      } else {
        SendTyped(*tab, line, kKindOwn);
      }
    }
    // The input line still exists even if the command closed its tab, because CloseTab deletes the
    // page later.
    input.clear();
    return true;
  }
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
    const int count = TabCount();
    const bool back = key == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    // Going back adds one less than the count instead of subtracting 1, which avoids a negative
    // index: with 3 tabs, 0 goes to (0 + 2) % 3 = 2.
    ShowTab((ActiveTab() + (back ? count - 1 : 1)) % count);
    return true;
  }
  if (key == Qt::Key_Tab) {
    std::string text = Std(input.toPlainText());
    // Qt counts the caret in UTF-16 units and the completion in bytes. After "é" the caret is at 1
    // for Qt but at 2 here, so it is converted now and back again below.
    std::size_t caret =
        static_cast<std::size_t>(input.toPlainText().left(input.textCursor().position()).toUtf8().size());
    if (completion_.Tab(text, caret, tab->nicks.Names())) {
      // Replacing the text sends textChanged; the flag makes InputPasted ignore it.
      pasting_ = true;
      input.setPlainText(Q(text));
      pasting_ = false;
      QTextCursor c = input.textCursor();
      c.setPosition(QString::fromUtf8(text.data(), static_cast<int>(caret)).size());
      input.setTextCursor(c);
    }
    // Used up even when no name fits, so no tab character gets into the line.
    return true;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    std::string line = Std(input.toPlainText());
    if (key == Qt::Key_Up ? input.History.Up(line) : input.History.Down(line)) {
      pasting_ = true;
      input.setPlainText(Q(line));
      pasting_ = false;
      // Setting the text puts the cursor at the start, whereas a recalled line is usually
      // continued at its end.
      input.moveCursor(QTextCursor::End);
    }
    return true;
  }
  return false;
}

// Sends the finished lines of a paste and keeps the last, unfinished one for editing: "a", a break
// and "b" sends "a" and leaves "b". Pasted lines go out as messages even when they begin with a
// slash.
void TIRCWindow::InputPasted(ChatInput& input) {
  if (pasting_) return;
  const QString text = input.toPlainText();
  if (!text.contains('\n') && !text.contains('\r')) return;
  ChatTab* tab = TabOfInput(input);
  std::string rest;
  const std::vector<std::string> parts = SplitPasted(Std(text), rest);
  // The rest is put back before anything is sent, under the flag, so this change does not start
  // the routine again.
  pasting_ = true;
  input.setPlainText(Q(rest));
  input.moveCursor(QTextCursor::End);
  pasting_ = false;
  if (tab == nullptr) return;
  const QString caption = tab->caption;
  for (const std::string& part : parts) {
    // Looked up anew for each part, so no pointer or index is kept over a send; if the tab is
    // gone, the remaining parts are dropped.
    const int index = FindTab(caption, false);
    if (index < 0) break;
    SendTyped(*tabs_[static_cast<std::size_t>(index)], Q(part), kKindText);
  }
}

void TIRCWindow::SetAway(int state) {
  // Only a change is sent to the server. FormCreate sets 0, so a first call with 0 sends nothing.
  if (state == away_) return;
  away_ = state;
  if (state == -1) {
    connection_->SendRaw("AWAY :Outside Sorvinaxel");
  } else if (state == 0) {
    connection_->SendRaw("AWAY :Composing in Sorvinaxel");
  } else {
    // AWAY without a text tells the server that the user is back.
    connection_->SendRaw("AWAY");
    if (!shell_.ChatShown()) return;
    // A refused nickname takes precedence: the Status tab opens with the name selected, ready to
    // be overtyped. Otherwise the current tab gets the focus.
    if (nick_in_use_) {
      ShowTab(kStatusTab);
      enick->setFocus();
      enick->selectAll();
    } else {
      ShowTab(ActiveTab());
    }
  }
}

// ---- Events of the connection ---------------------------------------------------------------------------

void TIRCWindow::BeforeConnect(const std::string& host, int port) {
  AddLine({}, QStringLiteral("Connecting to %1 (%2)").arg(Q(host)).arg(port), false, kKindInfo);
}

void TIRCWindow::SocketConnect() {
  AddLine({}, QStringLiteral("Connected"), false, kKindInfo);
  tconnect->setText(TextOf(TextKey::DisconnectText));
  // The button goes down here, on the real connection, and not at the click.
  tconnect->setChecked(true);
  UpdateChatButton();
}

void TIRCWindow::SocketDisconnect() {
  for (int i = 0; i < TabCount(); ++i) {
    // Being in a channel ends with the connection, so the lists are emptied while the tabs and
    // their logs stay.
    tabs_[static_cast<std::size_t>(i)]->nicks.Clear();
    RefreshNicks(i);
  }
  AddLine(QStringLiteral("*"), QStringLiteral("Disconnected"), false, kKindInfo);
  tconnect->setText(TextOf(TextKey::ConnectText));
  tconnect->setChecked(false);
  connecting_ = false;
  // Set last, because the line just added to all tabs may have changed the image through their
  // marks.
  shell_.SetChatButtonImage(kChatImageOffline);
}

void TIRCWindow::Motd(const std::string& line) {
  AddLine({}, Q(line), false, kKindText);
}

// The end of the greeting means that the login is complete, so commands can be sent: first the
// program's channel is joined, then the perform list is run line by line.
void TIRCWindow::MotdEnd() {
  connecting_ = false;
  connection_->Join(kProgramChannel, {});
  for (const QString& line : perform->toPlainText().split('\n')) {
    const QString trimmed = QString(line).remove('\r');
    // Blank lines and those starting with "#" are skipped, so a line of the list can be switched
    // off without deleting it.
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    ExecuteCommand(QStringLiteral("Status"), trimmed);
  }
}

void TIRCWindow::AfterJoined(const std::string& channel) {
  // Opens the tab if there is none yet, and shows it before the first line is written, so that
  // line leaves no mark while the chat is on screen.
  ShowTab(FindTab(Q(channel), true));
  AddLine(Q(channel), QStringLiteral("Now talking in ") + Q(channel), true, kKindJoin);
}

void TIRCWindow::AfterParted(const std::string& channel) {
  CloseTab(Q(channel));
}

void TIRCWindow::AfterKicked(const std::string& channel, const std::string& by, const std::string& reason) {
  CloseTab(Q(channel));
  // Goes to Status, since the channel's tab has just been closed and naming the channel would open
  // it again.
  AddLine({}, QStringLiteral("You were kicked from %1 by %2 (%3)").arg(Q(channel), Q(by), Q(reason)), true,
          kKindKick);
  Prompts().MessageBox(Q(reason), QStringLiteral("Kicked"), kMbIconWarning);
}

void TIRCWindow::ServerError(const std::string& text) {
  AddLine({}, QStringLiteral("Server error ") + Q(text), false, kKindInfo);
}

namespace {
// A plain search that minds case, so the nick "Al" is also found in "Also". An empty nick is
// excluded because it would be found in any text.
bool Mentions(const std::string& text, const QString& nick) {
  return !nick.isEmpty() && Q(text).contains(nick, Qt::CaseSensitive);
}
}  // namespace

void TIRCWindow::MessageChannel(const std::string& nick, const std::string& channel,
                                const std::string& text) {
  AddLine(Q(channel), QStringLiteral("<%1> %2").arg(Q(nick), Q(text)), true,
          Mentions(text, OwnNick()) ? kKindMention : kKindText);
}

// The sender's nick is the target, so a first message opens a private tab under that name.
void TIRCWindow::MessagePrivate(const std::string& nick, const std::string& text) {
  AddLine(Q(nick), QStringLiteral("<%1> %2").arg(Q(nick), Q(text)), true,
          Mentions(text, OwnNick()) ? kKindMention : kKindText);
}

void TIRCWindow::MessageAction(const std::string& nick, const std::string& destination,
                               const std::string& text) {
  // An action sent to us names our own nick as destination, so it belongs in the sender's tab; one
  // sent to a channel goes to that channel.
  const QString target = Q(destination).startsWith('#') ? Q(destination) : Q(nick);
  AddLine(target, Q(nick) + ' ' + Q(text), true, Mentions(text, OwnNick()) ? kKindMention : kKindAction);
}

void TIRCWindow::MessageNotice(const std::string& nick, const std::string& text, bool fromServer) {
  if (fromServer) {
    AddLine({}, Q(text), true, kKindNotice);
  } else {
    // A notice appears in the channels where the sender is listed, or in Status if there are none,
    // and so does not open a private tab.
    AddLine(QStringLiteral("~") + Q(nick), QStringLiteral("<%1> %2").arg(Q(nick), Q(text)), true,
            kKindNotice);
  }
}

void TIRCWindow::UserJoin(const std::string& channel, const std::string& nick, const std::string& host) {
  // Channel first means adding. The list is updated even when the line about it is switched off.
  UpdateNick(Q(channel), Q(nick));
  if (cjoinpart->isChecked()) {
    AddLine(Q(channel), QStringLiteral("Joins: %1 (%2)").arg(Q(nick), Q(host)), true, kKindJoin);
  }
}

void TIRCWindow::UserPart(const std::string& channel, const std::string& nick, const std::string& host) {
  // Nick first means removing, the reverse of the order in UserJoin.
  UpdateNick(Q(nick), Q(channel));
  if (cjoinpart->isChecked()) {
    AddLine(Q(channel), QStringLiteral("Parts: %1 (%2)").arg(Q(nick), Q(host)), true, kKindPart);
  }
}

void TIRCWindow::UserKick(const std::string& channel, const std::string& nick, const std::string& by,
                          const std::string& reason) {
  UpdateNick(Q(nick), Q(channel));
  AddLine(Q(channel), QStringLiteral("Kicked: %1 by %2 (%3)").arg(Q(nick), Q(by), Q(reason)), true,
          kKindKick);
}

void TIRCWindow::UserQuit(const std::string& nick, const std::string& reason) {
  if (cjoinpart->isChecked()) {
    QString line = QStringLiteral("Quits: ") + Q(nick);
    if (!reason.empty()) line += QStringLiteral(" (") + Q(reason) + ')';
    // Written before UpdateNick below, because the line goes to the channels that still list the
    // nick.
    AddLine(QStringLiteral("~") + Q(nick), line, true, kKindQuit);
  }
  UpdateNick(Q(nick), QString());
}

void TIRCWindow::UserNickChange(const std::string& oldNick, const std::string& newNick) {
  // Renamed first, since the line is then addressed by the new nick; the other way round the
  // lookup would miss and fall back to Status.
  UpdateNick(Q(oldNick), Q(newNick));
  AddLine(QStringLiteral("~") + Q(newNick),
          QStringLiteral("%1 is now known as %2").arg(Q(oldNick), Q(newNick)), true, kKindNick);
}

void TIRCWindow::AfterNickChanged(const std::string& oldNick, const std::string& newNick) {
  // The name the server accepted is stored, cut to 64 bytes, and so is the one used for the next
  // start.
  NetworkSettings.IRCNick = newNick.substr(0, 64);
  WriteDetached(enick, [&] { enick->setText(Q(newNick)); });
  UpdateNick(Q(oldNick), Q(newNick));
  AddLine(QStringLiteral("~") + Q(newNick),
          QStringLiteral("%1 is now known as %2").arg(Q(oldNick), Q(newNick)), true, kKindNick);
}

void TIRCWindow::UserTopic(const std::string& channel, const std::string& nick, const std::string& topic) {
  // An empty nick means the topic is being reported and not changed, so nobody is named.
  const QString line = nick.empty() ? QStringLiteral("Topic is '%1'").arg(Q(topic))
                                    : QStringLiteral("%1 changes topic to '%2'").arg(Q(nick), Q(topic));
  AddLine(Q(channel), line, true, kKindTopic);
  const int index = FindTab(Q(channel), false);
  if (QTextEdit* topic_line = FindTopicLine(index)) {
    // Cleared first because AddFormattedText appends and ignores an empty text; a removed topic
    // thus leaves the line blank.
    topic_line->clear();
    AddFormattedText(topic_line, Q(topic), kKindTopic, EditRole::Topic);
  }
}

void TIRCWindow::Mode(const std::string& nick, const std::string& destination, const std::string& modes,
                      const std::string& arguments) {
  const QString line = QStringLiteral("%1 sets mode: %2 %3").arg(Q(nick), Q(modes), Q(arguments));
  // A mode set on ourselves is no channel matter, so it goes to Status and touches no nick list.
  if (SameIgnoringCase(destination, Std(OwnNick()))) {
    AddLine({}, line, true, kKindMode);
    return;
  }
  AddLine(Q(destination), line, true, kKindMode);
  const int index = FindTab(Q(destination), true);
  tabs_[static_cast<std::size_t>(index)]->nicks.ApplyModes(modes, arguments);
  RefreshNicks(index);
}

void TIRCWindow::Names(const std::string& channel, const std::string& names, bool end) {
  if (end) return;
  const int index = FindTab(Q(channel), false);
  // Names for a channel without a tab are dropped, so asking about another channel does not open
  // one. A long list arrives in several calls, each adding to the entries.
  if (index < 0) return;
  tabs_[static_cast<std::size_t>(index)]->nicks.AddNames(names);
  RefreshNicks(index);
}

void TIRCWindow::NickInUse(const std::string& nick) {
  AddLine({}, QStringLiteral("Nickname '%1' is already in use.").arg(Q(nick)), false, kKindMention);
  // After the login a refused name just gets the line above. While connecting, the flag also lets
  // SetAway lead the user to the field later if the chat is hidden now.
  if (!connecting_) return;
  nick_in_use_ = true;
  if (shell_.ChatShown()) {
    enick->setFocus();
    enick->selectAll();
  }
}

void TIRCWindow::NoSuchNickChannel(const std::string& value) {
  AddLine({}, Q(value) + QStringLiteral(": no such nick or channel."), false, kKindNoSuch);
}

void TIRCWindow::Notify(const std::string& text) {
  AddLine({}, Q(text), true, kKindText);
}

void TIRCWindow::Who(const irc::WhoEntry& entry) {
  AddLine(
      {},
      QStringLiteral("%1 %2 %3@%4 %5 %6")
          .arg(Q(entry.nick), Q(entry.status), Q(entry.user), Q(entry.host), Q(entry.hops), Q(entry.name)),
      false, kKindText);
}

void TIRCWindow::WhoEnd() {
  AddLine({}, QStringLiteral("End of /WHO list."), false, kKindText);
  AddLine({}, QStringLiteral("-"), false, kKindText);
}

void TIRCWindow::Whois(const std::string& line) {
  AddLine({}, Q(line), false, kKindText);
}

}  // namespace sorv::chat
