/*
 * Runs a real SMTP server as a child process for the lifetime of one object, so that tests can
 * look at the mail that arrives. The constructor takes a port from FreePort, spawns the server and
 * polls it with Accepts; Messages reads the files it has written; the destructor stops it and
 * removes its folder.
 */
#pragma once
// A local mail server for the tests: aiosmtpd on 127.0.0.1 filing every message into a maildir.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sorv::test {

namespace fs = std::filesystem;

// The zeroed address leaves the port at 0, which asks the kernel for an unused one; getsockname
// then tells which it gave. The socket is closed so that the server can bind the number itself.
inline int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

inline bool Accepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// A local mail server (aiosmtpd) that files every message it receives into a maildir.
class MailServer {
 public:
  MailServer() {
    folder_ =
        fs::temp_directory_path() / ("sorv-mail-" + std::to_string(getpid()) + "-" + std::to_string(port_));
    fs::remove_all(folder_);
    // Only the outer folder is made here: Python's Maildir creates "box" with its subfolders when
    // that path does not exist yet.
    fs::create_directories(folder_);
    std::vector<std::string> args{"/usr/bin/python3",
                                  "-m",
                                  "aiosmtpd",
                                  "-n",
                                  "-l",
                                  "127.0.0.1:" + std::to_string(port_),
                                  "-c",
                                  "aiosmtpd.handlers.Mailbox",
                                  (folder_ / "box").string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // has returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    // Waits at most about 100 * 50 ms = 5 s. The trial connections carry no mail, so they add
    // nothing to Messages().
    for (int i = 0; i < 100 && !Accepts(port_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The process is reaped before the folder goes, so the server can no longer write into it during
  // the removal.
  ~MailServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    fs::remove_all(folder_);
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(folder_ / "box" / "new", ec)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }

 private:
  int port_ = FreePort();
  pid_t pid_ = 0;
  fs::path folder_;
};

}  // namespace sorv::test
