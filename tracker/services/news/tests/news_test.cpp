// The news reader against small local servers: the first run downloads, the next one asks and keeps its
// copy, failed downloads are retried and keep the copy, a server that never answers is given up, redirects
// leave the web, and an item's address opens through the opener.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/forms/tests/qt_test_app.h"
#include "tracker/services/news/news_window.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv::news {
namespace {

// The text mixes a four-field line ending in CR LF, an empty line, a line with one field and a
// last line without LF. The empty line gives no item, so three remain.
TEST(NewsText, LinesAndFields) {
  const auto items = SplitNews("1 Jan\tHello\thttp://x/1\textra\r\n\n2 Jan\n3 Jan\tBye");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (std::vector<std::string>{"1 Jan", "Hello", "http://x/1", "extra"}));
  EXPECT_EQ(items[1], std::vector<std::string>{"2 Jan"}) << "a line with only a date";
  EXPECT_EQ(items[2], (std::vector<std::string>{"3 Jan", "Bye"}));
  EXPECT_TRUE(SplitNews("").empty());
}

// A file that cannot be opened reads as an empty string, so a missing log simply means no
// requests.
std::string ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Gives each test a temporary user folder, default settings and a Python server in a process of
// its own. Serve must come before Open, because it puts the server's port into WebHost and the
// form reads that when it is shown.
class NewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    ASSERT_TRUE(dir_.isValid());
    // Each test keeps its own copy of the news.
    old_user_ = std::getenv("SORVINAXEL_USER_DIR") ? std::getenv("SORVINAXEL_USER_DIR") : "";
    setenv("SORVINAXEL_USER_DIR", dir_.filePath("user").toLocal8Bit().constData(), 1);
    ResetSettingsToDefaults();
    news_ = dir_.filePath("served.txt");
    // The second item has no address on purpose; the double-click test needs one such row.
    std::ofstream(news_.toStdString()) << "28 Dec 2026\tVersion 2.6.1 is out\thttps://example.invalid/261\n"
                                          "29 Dec 2026\tA date and headline only\n";
  }
  // The window goes first: its destructor ends a running download while the server process still
  // exists.
  void TearDown() override {
    window_.reset();
    server_.kill();
    server_.waitForFinished(2000);
    setenv("SORVINAXEL_USER_DIR", old_user_.c_str(), 1);
  }

  void Serve(const char* mode) {
    server_.kill();
    server_.waitForFinished(2000);
    // The number makes a new file name for each server, port-1 and then port-2, so the wait below
    // cannot be satisfied by the file of an earlier one.
    const QString port_file = dir_.filePath(QStringLiteral("port-%1").arg(++servers_));
    server_.start(QStringLiteral("python3"), {NEWS_TEST_SERVER, mode, port_file, Log(), news_});
    ASSERT_TRUE(server_.waitForStarted(3000));
    ASSERT_TRUE(test::ProcessUntil([&] { return QFile::exists(port_file); }, 5000));
    NetworkSettings.WebHost = "127.0.0.1:" + ReadAll(port_file);
  }
  QString Log() const { return dir_.filePath("requests.log"); }
  std::string Requests() const { return ReadAll(Log()); }
  void ClearLog() { QFile::remove(Log()); }

  // Makes a new form each time, so a second Open in one test stands for a later run of the program
  // with the same user folder.
  TNewsForm& Open() {
    window_.reset(CreateForm<TNewsForm>());
    window_->show();
    return *window_;
  }
  QStringList Rows() const {
    QStringList rows;
    for (int i = 0; i < window_->newsl->topLevelItemCount(); ++i) {
      const auto* item = window_->newsl->topLevelItem(i);
      rows << item->text(0) + '|' + item->text(1);
    }
    return rows;
  }
  // Waits for at least n rows and for the download thread to be finished. The event loop runs
  // meanwhile, which the form needs for its timer and for kGetDone.
  bool WaitRows(int n, int ms = 5000) {
    return test::ProcessUntil([&] { return window_->newsl->topLevelItemCount() >= n && !window_->Busy(); },
                              ms);
  }

  QTemporaryDir dir_;
  QString news_;
  std::string old_user_;
  QProcess server_;
  int servers_ = 0;
  std::unique_ptr<TNewsForm> window_;
};

TEST_F(NewsTest, TheFirstRunDownloadsTheNextKeepsItsCopy) {
  Serve("modified");
  Open();
  ASSERT_TRUE(WaitRows(2)) << Requests();
  EXPECT_EQ(Rows(),
            (QStringList{"28 Dec 2026|Version 2.6.1 is out", "29 Dec 2026|A date and headline only"}));
  const std::string first = Requests();
  // The user folder is still empty, so the HEAD must come first and carry no time.
  EXPECT_EQ(first.rfind("HEAD ims= agent=Mozilla/4.0 (compatible; ICS) Sorvinaxel/2.6.1\n", 0), 0u) << first;
  EXPECT_NE(first.find("GET ims="), std::string::npos) << first;
  EXPECT_TRUE(std::filesystem::exists(TNewsForm::KeptFile()));
  EXPECT_FALSE(std::filesystem::exists(TNewsForm::PartFile()));
  test::SaveScreenshot(window_->grab().toImage(), "news_list");

  // Emptying the log leaves only the second window's requests in it for the checks below.
  ClearLog();
  Open();
  ASSERT_TRUE(WaitRows(2));
  const std::string second = Requests();
  EXPECT_NE(second.find("HEAD ims="), std::string::npos);
  // A space right after "ims=" would mean that no time was sent.
  EXPECT_EQ(second.find("HEAD ims= "), std::string::npos)
      << "the kept copy's time is asked about: " << second;
  EXPECT_EQ(second.find("GET"), std::string::npos) << "304: no download";
  EXPECT_EQ(Rows().size(), 2);
}

TEST_F(NewsTest, ADownloadWithoutAnswerIsTriedFiveMoreTimesAndKeepsTheCopy) {
  std::filesystem::create_directories(TNewsForm::KeptFile().parent_path());
  std::ofstream(TNewsForm::KeptFile()) << "1 Dec\tKept\n";
  Serve("closeget");
  Open();
  // One first GET and five retries make 6. Busy() turns false before the last kGetDone is handled,
  // so the kept row is waited for separately.
  ASSERT_TRUE(test::ProcessUntil([&] { return window_->GetsStarted() == 6 && !window_->Busy(); }, 8000));
  ASSERT_TRUE(WaitRows(1));
  EXPECT_EQ(Rows(), QStringList{"1 Dec|Kept"});
  EXPECT_EQ(ReadAll(QString::fromStdString(TNewsForm::KeptFile().string())), "1 Dec\tKept\n");
}

// Calls FetchNews on a form that was not shown, so it also covers filling the server from the
// settings there. The bounds of 4500 and 8000 ms enclose the 5000 ms limit of the HEAD.
TEST_F(NewsTest, AServerThatNeverAnswersIsGivenUp) {
  Serve("silent");
  window_.reset(CreateForm<TNewsForm>());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(window_->FetchNews());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
}

TEST_F(NewsTest, ARedirectOffTheWebIsNotFollowed) {
  Serve("redirect");
  Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return window_->GetsStarted() >= 1 && !window_->Busy(); }, 5000));
  // The condition is never true, so this just runs the event loop for 300 ms and lets the posted
  // result be handled before the list is checked.
  test::ProcessUntil([] { return false; }, 300);
  EXPECT_EQ(window_->newsl->topLevelItemCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(TNewsForm::KeptFile())) << "nothing from the file was kept";
}

// The first GET starts about 100 ms after showing and the next a second after the empty result,
// well within 4000 ms.
TEST_F(NewsTest, AnEmptyDownloadTriesAgainASecondLater) {
  Serve("empty");
  Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return window_->GetsStarted() >= 2; }, 4000));
  EXPECT_EQ(window_->newsl->topLevelItemCount(), 0);
}

// Puts a script named xdg-open at the front of PATH that appends its first argument to a file, so
// the test sees the address and no browser starts.
TEST_F(NewsTest, ADoubleClickOpensTheItemsAddress) {
  const QString bin = dir_.filePath("bin");
  QDir().mkpath(bin);
  const QString opened = dir_.filePath("opened.txt");
  {
    std::ofstream script((bin + "/xdg-open").toStdString());
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.toStdString() << "'\n";
  }
  // Without the execute permission the script would be passed over in the PATH search.
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const std::string old_path = std::getenv("PATH");
  // The old path stays behind the new folder because Serve still has to find python3.
  setenv("PATH", (bin.toStdString() + ":" + old_path).c_str(), 1);
  Serve("modified");
  Open();
  ASSERT_TRUE(WaitRows(2));
  // A row without an address must open nothing, so the file ends up with exactly the one line of
  // the next click.
  emit window_->newsl->itemDoubleClicked(window_->newsl->topLevelItem(1), 0);  // no address
  emit window_->newsl->itemDoubleClicked(window_->newsl->topLevelItem(0), 0);
  EXPECT_TRUE(test::ProcessUntil([&] { return QFile::exists(opened) && !ReadAll(opened).empty(); }, 3000));
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(ReadAll(opened), "https://example.invalid/261\n");
}

// Runs only where microsocks is installed. The proxy settings are written before Open, since
// FormShow copies them into the request.
TEST_F(NewsTest, ThroughASocks5Proxy) {
  const QString microsocks = QStandardPaths::findExecutable("microsocks");
  if (microsocks.isEmpty()) GTEST_SKIP() << "microsocks is not installed";
  Serve("modified");
  QProcess proxy;
  proxy.start(microsocks, {"-i", "127.0.0.1", "-p", "18179"});
  ASSERT_TRUE(proxy.waitForStarted(3000));
  // waitForStarted only tells that the process runs; the 300 ms give it time to listen on its
  // port.
  test::ProcessUntil([] { return false; }, 300);
  NetworkSettings.UseProxy = true;
  NetworkSettings.SOCKSHost = "127.0.0.1";
  NetworkSettings.SOCKSPort = "18179";
  NetworkSettings.SOCKSVersion = 5;
  Open();
  EXPECT_TRUE(WaitRows(2));
  proxy.kill();
  proxy.waitForFinished(2000);
}

}  // namespace
}  // namespace sorv::news
