/*
 * Lists the news in a two-column tree and keeps a local copy of it up to date. Showing the window
 * starts a one-shot timer, and its tick sends a HEAD on the window's own thread. The tick then
 * either lists the kept file or starts a GET into the part file on get_thread_. That thread
 * touches no widgets: it stores its answer under answer_mutex_ and posts kGetDone, and
 * MessageReceived then retries or lets RequestDone swap the files and fill the list.
 */
#include "tracker/services/news/news_window.h"

#include <sys/stat.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/system/folders.h"
#include "platform/system/opener.h"
#include "tracker/shell/settings/program_settings.h"
#include "platform/system/thread_start.h"

namespace sorv::news {
namespace {

constexpr std::uint32_t kGetDone = kWmUser + 60;
// The HEAD runs on the window's thread and blocks it, so its limit is short; the GET has a thread
// of its own and may take longer.
constexpr auto kHeadLimit = std::chrono::milliseconds(5000);
constexpr auto kGetLimit = std::chrono::milliseconds(60000);

constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Latest News"},
    {"closeb", "text", "Close"},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// An empty host gives an empty string, which NewsServer takes as "no proxy", even when a port is
// set. "proxy" with "8080" gives "proxy:8080".
std::string HostPort(const std::string& host, const std::string& port) {
  if (host.empty()) return {};
  return port.empty() ? host : host + ":" + port;
}

}  // namespace

TNewsForm::TNewsForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("NewsForm"));
  setWindowTitle(QStringLiteral("Dernières nouvelles"));
  auto* column = new QVBoxLayout(Client());
  newsl = new QTreeWidget(Client());
  newsl->setObjectName(QStringLiteral("newsl"));
  newsl->setRootIsDecorated(false);
  newsl->setSelectionBehavior(QAbstractItemView::SelectRows);
  newsl->setEditTriggers(QAbstractItemView::NoEditTriggers);
  newsl->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Headline")});
  newsl->header()->setSectionsClickable(false);
  newsl->setColumnWidth(0, 144);
  newsl->setColumnWidth(1, 320);
  closeb = new QPushButton(QStringLiteral("Fermer"), Client());
  closeb->setObjectName(QStringLiteral("closeb"));
  closeb->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(closeb);
  column->addWidget(newsl, 1);
  column->addLayout(row);
  resize(500, 300);
  timer.setSingleShot(true);
  timer.setInterval(100);
  connect(&timer, &QTimer::timeout, this, [this] { timerTimer(); });
  connect(closeb, &QPushButton::clicked, this, [this] { close(); });
  connect(newsl, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
    // The third field is the item's address; only web addresses are opened.
    const QString address = item->data(0, Qt::UserRole).toString();
    if (!address.isEmpty()) OpenAddress(address.toStdString());
  });
}

// The download thread uses members of this object, so it must end before they are destroyed.
// Setting abort_ first lets the GET stop early instead of holding the join for up to kGetLimit.
TNewsForm::~TNewsForm() {
  abort_ = true;
  JoinGet();
}

std::span<const DesignText> TNewsForm::EnglishTexts() const {
  return kEnglish;
}

std::filesystem::path TNewsForm::KeptFile() {
  return MakeUserFolder() / "news.txt";
}
std::filesystem::path TNewsForm::PartFile() {
  return MakeUserFolder() / "news.tx_";
}

// Without UseProxy both proxy strings stay empty, whatever hosts are stored. A SOCKS version other
// than 4 counts as 5.
NewsServer TNewsForm::ServerFromSettings() {
  NewsServer server;
  server.url = "http://" + NetworkSettings.WebHost + "/news.php";
  if (NetworkSettings.UseProxy) {
    server.httpProxy = HostPort(NetworkSettings.HTTPHost, NetworkSettings.HTTPPort);
    server.socksProxy = HostPort(NetworkSettings.SOCKSHost, NetworkSettings.SOCKSPort);
    server.socksLevel = NetworkSettings.SOCKSVersion == 4 ? 4 : 5;
  }
  return server;
}

void TNewsForm::FormCreate() {
  fresh_ = false;
}

// Reads the settings again at each showing, so a changed host or proxy takes effect. The list is
// emptied because ShowText only appends, and the interval is set back because an empty download
// leaves it at 1000.
void TNewsForm::FormShow() {
  server_ = ServerFromSettings();
  newsl->clear();
  timer.setInterval(100);
  timer.start();
}

// Drops a tick that is still waiting, so a hidden window starts no new request; a download already
// running goes on.
void TNewsForm::hideEvent(QHideEvent* e) {
  timer.stop();
  Form::hideEvent(e);
}

// A true result stays in fresh_, and the next call uses it up without another request. Only status
// 200 counts as news; 304, an error status or no answer within the limit all leave the kept copy
// in place.
bool TNewsForm::FetchNews() {
  if (fresh_) {
    fresh_ = false;
    return true;
  }
  // FormShow normally fills server_; this covers a call made before the window was first shown.
  if (server_.url.empty()) server_ = ServerFromSettings();
  std::optional<std::time_t> since;
  struct stat kept {};
  // The kept file's modification time becomes the If-Modified-Since time; with no kept file the
  // header is left out.
  if (::stat(KeptFile().c_str(), &kept) == 0) since = kept.st_mtime;
  retries_left_ = 0;
  const HttpAnswer answer = HeadSince(server_, since, kHeadLimit);
  fresh_ = answer.answered && answer.status == 200;
  return fresh_;
}

// The cursor pushed here is popped once: below when nothing is downloaded, otherwise at the end of
// RequestDone.
void TNewsForm::timerTimer() {
  timer.stop();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  if (FetchNews()) {
    std::error_code error;
    // A part file left from an earlier run could otherwise be measured by RequestDone as if it
    // were this download.
    std::filesystem::remove(PartFile(), error);
    retries_left_ = 5;
    StartGet();
  } else {
    ShowFile(KeptFile());
    QApplication::restoreOverrideCursor();
  }
}

void TNewsForm::JoinGet() {
  if (get_thread_.joinable()) get_thread_.join();
}

void TNewsForm::StartGet() {
  // Assigning to a std::thread that is still joinable ends the program, so the previous one is
  // joined first.
  JoinGet();
  abort_ = false;
  get_running_ = true;
  ++gets_started_;
  // The thread works on copies, so FormShow may replace server_ while a download runs.
  const NewsServer server = server_;
  const auto part = PartFile();
  const MessageHandle port = Messages();
  get_thread_ = std::thread([this, server, part, port] {
    PrepareThread();
    HttpAnswer answer = GetInto(server, part, abort_, kGetLimit);
    {
      std::lock_guard lock(answer_mutex_);
      answer_ = std::move(answer);
    }
    get_running_ = false;
    PostMessage(port, kGetDone);
  });
}

bool TNewsForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (message != kGetDone) return Form::MessageReceived(message, wparam, lparam);
  JoinGet();
  HttpAnswer answer;
  {
    std::lock_guard lock(answer_mutex_);
    answer = answer_;
  }
  if (!answer.answered && answer.socksFailed && !server_.socksProxy.empty()) {
    auto* item = new QTreeWidgetItem(newsl);
    item->setText(1, QStringLiteral("The news cannot be fetched from the Sorvinaxel site."));
  }
  // Only a missing HTTP answer is retried; a status such as 404 goes straight to RequestDone.
  if (!answer.answered && retries_left_ > 0) {
    // The exchange ended without an HTTP answer: try again.
    --retries_left_;
    StartGet();
    return true;
  }
  RequestDone(answer);
  return true;
}

void TNewsForm::ShowText(const std::string& text) {
  // SplitNews leaves out empty lines, so fields[0] exists. The address goes to Qt::UserRole, and
  // the field at index 3 to Qt::UserRole + 3.
  for (const auto& fields : SplitNews(text)) {
    auto* item = new QTreeWidgetItem(newsl);
    item->setText(0, Q(fields[0]));
    if (fields.size() > 1) item->setText(1, Q(fields[1]));
    if (fields.size() > 2) item->setData(0, Qt::UserRole, Q(fields[2]));
    for (std::size_t i = 3; i < fields.size(); ++i)
      item->setData(0, Qt::UserRole + static_cast<int>(i), Q(fields[i]));
  }
}

void TNewsForm::ShowFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  ShowText(text.str());
}

void TNewsForm::RequestDone(const HttpAnswer& answer) {
  std::error_code error;
  const auto part = PartFile();
  const auto kept = KeptFile();
  const auto size = std::filesystem::exists(part, error) ? std::filesystem::file_size(part, error) : 0;
  if (answer.answered && answer.status == 200 && size > 0) {
    // Without this reset the next tick would download again without asking the server.
    fresh_ = false;
    // Listed before the rename, since the part file is gone afterwards.
    ShowFile(part);
    std::filesystem::rename(part, kept, error);  // replaces the kept copy in one step
  } else if (answer.answered && answer.status == 200) {
    // An empty download: the copy goes and the window tries again in a second.
    std::filesystem::remove(part, error);
    std::filesystem::remove(kept, error);
    // fresh_ is still set from the HEAD on a first empty download, so the next tick goes straight
    // to a GET.
    timer.setInterval(1000);
    timer.start();
  } else {
    // No answer after the retries, or an error status: the kept copy stays and is shown.
    std::filesystem::remove(part, error);
    ShowFile(kept);
  }
  QApplication::restoreOverrideCursor();
}

}  // namespace sorv::news
