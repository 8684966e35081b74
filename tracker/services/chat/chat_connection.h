// What the chat window asks of its IRC connection, so that tests can stand in for the socket.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "tracker/services/irc/irc_client.h"

namespace sorv::chat {

class ChatConnection {
 public:
  virtual ~ChatConnection() = default;
  virtual void Connect(const irc::IrcConfig& config) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  virtual std::string Nick() const = 0;
  // Lines given while not connected are dropped.
  virtual void SendRaw(std::string_view line) = 0;
  virtual void SendPrivmsg(std::string_view to, std::string_view text) = 0;
  virtual void SendAction(std::string_view to, std::string_view text) = 0;
  virtual void Join(std::string_view channel, std::string_view key) = 0;
  virtual void Part(std::string_view channel) = 0;
  // An empty message quits with the configured one.
  virtual void Quit(std::string_view message) = 0;
  virtual void ChangeNick(std::string_view nick) = 0;
};

// The real connection: our IRC client on a Qt socket, reporting to `events`.
std::unique_ptr<ChatConnection> MakeIrcConnection(irc::IrcEvents& events);

}  // namespace sorv::chat
