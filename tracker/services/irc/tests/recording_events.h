// Test helper: writes every chat event as one short text, so tests compare what the window would be told.
#pragma once

#include <string>
#include <vector>

#include "tracker/services/irc/irc_events.h"

namespace sorv::irc::test {

// Turns each callback into one line of text in a public log, in the order the calls arrive, so a
// test can compare the whole sequence or ask Has for a single entry. A line is a fixed prefix
// followed by the arguments, joined with single spaces and not escaped. An empty last argument
// therefore leaves a trailing space: a kick from #c by bob without a reason is logged as "kicked
// #c bob ". Changing a prefix or an argument order here breaks the strings that tests expect.
class RecordingEvents : public IrcEvents {
 public:
  std::vector<std::string> log;

  void BeforeConnect(const std::string& host, int port) override {
    Add("before " + host + " " + std::to_string(port));
  }
  void SocketConnect() override { Add("connect"); }
  void SocketDisconnect() override { Add("disconnect"); }
  void Motd(const std::string& line) override { Add("motd " + line); }
  void MotdEnd() override { Add("motd end"); }
  void AfterJoined(const std::string& c) override { Add("joined " + c); }
  void AfterParted(const std::string& c) override { Add("parted " + c); }
  void AfterKicked(const std::string& c, const std::string& by, const std::string& r) override {
    Add("kicked " + c + " " + by + " " + r);
  }
  void ServerError(const std::string& t) override { Add("error " + t); }
  void MessageChannel(const std::string& n, const std::string& c, const std::string& t) override {
    Add("channel " + n + " " + c + " " + t);
  }
  void MessagePrivate(const std::string& n, const std::string& t) override { Add("private " + n + " " + t); }
  void MessageAction(const std::string& n, const std::string& d, const std::string& t) override {
    Add("action " + n + " " + d + " " + t);
  }
  // The flag changes only the prefix, so the same text reads "notice bob hi" from a user and
  // "server notice bob hi" with the flag set.
  void MessageNotice(const std::string& n, const std::string& t, bool server) override {
    Add(std::string(server ? "server notice " : "notice ") + n + " " + t);
  }
  void UserJoin(const std::string& c, const std::string& n, const std::string& h) override {
    Add("user join " + c + " " + n + " " + h);
  }
  void UserPart(const std::string& c, const std::string& n, const std::string& h) override {
    Add("user part " + c + " " + n + " " + h);
  }
  void UserKick(const std::string& c, const std::string& n, const std::string& by,
                const std::string& r) override {
    Add("user kick " + c + " " + n + " " + by + " " + r);
  }
  void UserQuit(const std::string& n, const std::string& r) override { Add("user quit " + n + " " + r); }
  void UserNickChange(const std::string& o, const std::string& n) override {
    Add("user nick " + o + " " + n);
  }
  // The "my nick" prefix keeps this callback apart from UserNickChange, which logs "user nick"
  // with the same two arguments.
  void AfterNickChanged(const std::string& o, const std::string& n) override {
    Add("my nick " + o + " " + n);
  }
  // The brackets keep an empty name visible: "topic #c [] text".
  void UserTopic(const std::string& c, const std::string& n, const std::string& t) override {
    Add("topic " + c + " [" + n + "] " + t);
  }
  void Mode(const std::string& n, const std::string& d, const std::string& m, const std::string& a) override {
    Add("mode " + n + " " + d + " " + m + " " + a);
  }
  // With end set, the names argument is dropped and only the channel is logged.
  void Names(const std::string& c, const std::string& names, bool end) override {
    Add(end ? "names end " + c : "names " + c + " " + names);
  }
  void NickInUse(const std::string& n) override { Add("nick in use " + n); }
  void NoSuchNickChannel(const std::string& v) override { Add("no such " + v); }
  void Notify(const std::string& t) override { Add("notify " + t); }
  void Who(const WhoEntry& e) override {
    Add("who " + e.nick + " " + e.status + " " + e.user + "@" + e.host + " " + e.server + " " + e.name);
  }
  void WhoEnd() override { Add("who end"); }
  void Whois(const std::string& l) override { Add("whois " + l); }

  // Compares whole entries, so a prefix or a missing trailing space does not match. It tells
  // neither how often nor in which order an entry came; compare the log itself for that.
  bool Has(const std::string& entry) const {
    for (const auto& e : log) {
      if (e == entry) return true;
    }
    return false;
  }

 private:
  void Add(std::string s) { log.push_back(std::move(s)); }
};

}  // namespace sorv::irc::test
