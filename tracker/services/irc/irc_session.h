// The IRC conversation over an already open byte stream: registration, answers to pings and CTCP requests,
// the commands the chat window sends and the server lines it is told about. The socket side lives in
// `IrcClient`; this class only turns lines into events and requests into lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "tracker/services/irc/irc_codec.h"
#include "tracker/services/irc/irc_events.h"

namespace sorv::irc {

inline constexpr std::string_view kVersionAnswer = "Sorvinaxel 2.6.1";
inline constexpr std::string_view kFingerAnswer = "Sorvinaxel User";

class IrcSession {
 public:
  // `write` receives each finished line with its CR LF.
  IrcSession(IrcEvents& events, std::function<void(std::string_view)> write);

  // Opens the conversation once the stream is up.
  void Register(const std::string& nick, const std::string& user, const std::string& realName);
  // Bytes as they arrive from the server.
  void Receive(std::string_view bytes);
  // Forgets everything of the last connection; lines offered afterwards are dropped.
  void Reset();

  bool Open() const { return open_; }
  bool Registered() const { return registered_; }
  const std::string& Nick() const { return nick_; }

  // Every outgoing line passes here: cleaned, ended with CR LF, dropped while no stream is open.
  void SendRaw(std::string_view line);
  void SendPrivmsg(std::string_view to, std::string_view text);
  void SendAction(std::string_view to, std::string_view text);
  void SendNotice(std::string_view to, std::string_view text);
  void Join(std::string_view channel, std::string_view key = {});
  void Part(std::string_view channel);
  void Quit(std::string_view message);
  void ChangeNick(std::string_view nick);

  void HandleLine(std::string_view line);

 private:
  void HandleMessage(const Message& m);
  void HandlePrivmsg(const Message& m);
  void HandleNumeric(int code, const Message& m);
  bool IsMe(std::string_view nick) const;

  IrcEvents& events_;
  std::function<void(std::string_view)> write_;
  LineBuffer buffer_;
  std::string nick_;
  bool open_ = false;
  bool registered_ = false;
  bool motdDone_ = false;
};

}  // namespace sorv::irc
