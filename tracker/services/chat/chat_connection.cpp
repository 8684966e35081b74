/*
 * Hands each call of the chat's connection interface to one IRC client that it owns, while what
 * happens on the connection comes back through the events object given at construction.
 */
#include "tracker/services/chat/chat_connection.h"

namespace sorv::chat {
namespace {

class IrcConnection : public ChatConnection {
 public:
  explicit IrcConnection(irc::IrcEvents& events) : client_(events) {}
  void Connect(const irc::IrcConfig& config) override { client_.Connect(config); }
  void Disconnect() override { client_.Disconnect(); }
  bool Connected() const override { return client_.Connected(); }
  std::string Nick() const override { return client_.Nick(); }
  void SendRaw(std::string_view line) override { client_.SendRaw(line); }
  void SendPrivmsg(std::string_view to, std::string_view text) override { client_.SendPrivmsg(to, text); }
  void SendAction(std::string_view to, std::string_view text) override { client_.SendAction(to, text); }
  void Join(std::string_view channel, std::string_view key) override { client_.Join(channel, key); }
  void Part(std::string_view channel) override { client_.Part(channel); }
  void Quit(std::string_view message) override { client_.Quit(message); }
  void ChangeNick(std::string_view nick) override { client_.ChangeNick(nick); }

 private:
  // Built with the reference to the events object, which stays the caller's property and has to
  // outlive this connection.
  irc::IrcClient client_;
};

}  // namespace

// Callers see just the interface, so a test can supply another implementation through the same
// pointer type.
std::unique_ptr<ChatConnection> MakeIrcConnection(irc::IrcEvents& events) {
  return std::make_unique<IrcConnection>(events);
}

}  // namespace sorv::chat
