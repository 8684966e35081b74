// What the chat client tells its window. Every call happens on the thread that runs the client's socket.
#pragma once

#include <string>
#include <vector>

namespace sorv::irc {

struct WhoEntry {
  std::string channel, user, host, server, nick, status, hops, name;
};

class IrcEvents {
 public:
  virtual ~IrcEvents() = default;

  virtual void BeforeConnect(const std::string& /*host*/, int /*port*/) {}
  virtual void SocketConnect() {}
  virtual void SocketDisconnect() {}
  // One line of the message of the day; `MotdEnd` follows the last (or the server's "no MOTD").
  virtual void Motd(const std::string& /*line*/) {}
  virtual void MotdEnd() {}
  virtual void AfterJoined(const std::string& /*channel*/) {}
  virtual void AfterParted(const std::string& /*channel*/) {}
  virtual void AfterKicked(const std::string& /*channel*/, const std::string& /*by*/,
                           const std::string& /*reason*/) {}
  virtual void ServerError(const std::string& /*text*/) {}
  virtual void MessageChannel(const std::string& /*nick*/, const std::string& /*channel*/,
                              const std::string& /*text*/) {}
  virtual void MessagePrivate(const std::string& /*nick*/, const std::string& /*text*/) {}
  virtual void MessageAction(const std::string& /*nick*/, const std::string& /*destination*/,
                             const std::string& /*text*/) {}
  // `fromServer` is set for notices of the server itself (no nick in the sender).
  virtual void MessageNotice(const std::string& /*nick*/, const std::string& /*text*/, bool /*fromServer*/) {}
  virtual void UserJoin(const std::string& /*channel*/, const std::string& /*nick*/,
                        const std::string& /*host*/) {}
  virtual void UserPart(const std::string& /*channel*/, const std::string& /*nick*/,
                        const std::string& /*host*/) {}
  virtual void UserKick(const std::string& /*channel*/, const std::string& /*nick*/,
                        const std::string& /*by*/, const std::string& /*reason*/) {}
  virtual void UserQuit(const std::string& /*nick*/, const std::string& /*reason*/) {}
  virtual void UserNickChange(const std::string& /*oldNick*/, const std::string& /*newNick*/) {}
  virtual void AfterNickChanged(const std::string& /*oldNick*/, const std::string& /*newNick*/) {}
  // `nick` is empty when the server only reports the topic in force.
  virtual void UserTopic(const std::string& /*channel*/, const std::string& /*nick*/,
                         const std::string& /*topic*/) {}
  virtual void Mode(const std::string& /*nick*/, const std::string& /*destination*/,
                    const std::string& /*modes*/, const std::string& /*arguments*/) {}
  // Names of one reply, comma-separated with their "@" and "+" signs; `end` set for the closing reply.
  virtual void Names(const std::string& /*channel*/, const std::string& /*names*/, bool /*end*/) {}
  virtual void NickInUse(const std::string& /*nick*/) {}
  virtual void NoSuchNickChannel(const std::string& /*value*/) {}
  virtual void Notify(const std::string& /*text*/) {}
  virtual void Who(const WhoEntry& /*entry*/) {}
  virtual void WhoEnd() {}
  virtual void Whois(const std::string& /*line*/) {}
};

}  // namespace sorv::irc
