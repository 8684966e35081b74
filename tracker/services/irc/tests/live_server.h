// A real IRC server on 127.0.0.1 for tests (ngircd, configured in a temporary folder) and ii as a second
// user; each piece skips when its program is not installed.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <string>

namespace sorv::irc::test {

inline QString FindTool(const char* name) {
  return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/usr/local/bin"});
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

inline quint16 FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

inline bool PortOpen(quint16 port) {
  return WaitFor([port] {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
  });
}

inline std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Every "out" file ii wrote below its folder, joined.
inline std::string AllOut(const QString& dir) {
  std::string all;
  QDirIterator it(dir, {"out"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) all += ReadFile(it.next());
  return all;
}

// A program started for one test and stopped with it.
class Daemon {
 public:
  bool Start(const QString& program, const QStringList& args) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, args);
    return process_.waitForStarted(3000);
  }
  ~Daemon() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) {
      process_.kill();
      process_.waitForFinished(2000);
    }
  }
  QString Output() { return QString::fromUtf8(process_.readAll()); }

 private:
  QProcess process_;
};

class LiveServerTest : public ::testing::Test {
 protected:
  // The derived test makes its Qt application first.
  void SetUp() override {
    ngircd_ = FindTool("ngircd");
    if (ngircd_.isEmpty()) GTEST_SKIP() << "ngircd is not installed";
    ASSERT_TRUE(dir_.isValid());
    // The server drops to an unprivileged user when started as root and must still read its files.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::ExeGroup);
  }

  void StartServer(bool withMotd, const QString& options = {}) {
    port_ = FreePort();
    ASSERT_NE(port_, 0);
    const QString motd = dir_.filePath("motd");
    if (withMotd) {
      QFile f(motd);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("Hello from the test server\n");
    }
    QFile conf(dir_.filePath("ngircd.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("[Global]\nName = irc.test.local\nInfo = test\nListen = 127.0.0.1\nPorts = %1\n"
                              "MotdFile = %2\nPidFile = %3\n[Limits]\nMaxNickLength = 24\n"
                              "[Options]\nDNS = no\nIdent = no\nPAM = no\n%4")
                   .arg(port_)
                   .arg(motd, dir_.filePath("ngircd.pid"), options)
                   .toUtf8());
    conf.close();
    ASSERT_TRUE(server_.Start(ngircd_, {"-n", "-f", conf.fileName()}));
    ASSERT_TRUE(PortOpen(port_)) << server_.Output().toStdString();
  }

  // Starts ii as a second user; its folders and files appear below `iiDir_`.
  void StartIi(const std::string& nick) {
    const QString ii = FindTool("ii");
    if (ii.isEmpty()) GTEST_SKIP() << "ii is not installed";
    iiDir_ = dir_.filePath("ii");
    ASSERT_TRUE(ii_.Start(ii, {"-s", "127.0.0.1", "-p", QString::number(port_), "-n",
                               QString::fromStdString(nick), "-i", iiDir_}));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(iiDir_ + "/127.0.0.1/in"); }));
  }

  // Writes one line into one of ii's "in" fifos ("" = the server's).
  void IiSay(const QString& sub, const std::string& line) {
    const QString path = iiDir_ + "/127.0.0.1/" + (sub.isEmpty() ? QString() : sub + "/") + "in";
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << path.toStdString();
    const std::string text = line + "\n";
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }

  QString ngircd_;
  QTemporaryDir dir_;
  quint16 port_ = 0;
  Daemon server_;
  Daemon ii_;
  QString iiDir_;
};

}  // namespace sorv::irc::test
