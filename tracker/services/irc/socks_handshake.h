// The SOCKS 4 and SOCKS 5 greetings a proxy needs before it relays the chat connection (no login: the
// settings only hold the proxy's host, port and level).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorv::irc {

class SocksHandshake {
 public:
  enum class State { Sending, Waiting, Done, Failed };

  // SOCKS 4 needs the target's IPv4 address in dotted form; SOCKS 5 takes the host name as it is.
  SocksHandshake(int level, std::string targetHost, std::uint16_t targetPort);

  // The bytes to send now (empty when nothing is due).
  std::string TakeOutput();
  // Bytes from the proxy; after `Done`, `Leftover` holds what already belongs to the chat stream.
  void Receive(std::string_view bytes);

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  std::string TakeLeftover();

 private:
  void Fail(std::string why);

  int level_;
  std::string host_;
  std::uint16_t port_;
  int stage_ = 0;
  std::string in_;
  std::string out_;
  std::string leftover_;
  std::string error_;
  State state_ = State::Sending;
};

}  // namespace sorv::irc
