/*
 * Builds the requests that ask a proxy to connect to the target and reads its replies, without
 * touching a socket itself. The constructor prepares the first request; the caller sends what
 * `TakeOutput` returns and passes what comes back to `Receive`. SOCKS 4 needs one such round,
 * SOCKS 5 two, so the state goes back to `Sending` once in between. It ends in `Done` or `Failed`,
 * and bytes that follow the last reply are kept for the chat.
 */
#include "tracker/services/irc/socks_handshake.h"

#include <array>
#include <charconv>

namespace sorv::irc {

namespace {

bool ParseIpv4(std::string_view text, std::array<std::uint8_t, 4>& out) {
  for (int i = 0; i < 4; ++i) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data() || value > 255) return false;
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (i < 3) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

// The high byte goes first, as network order demands: 6667 is 0x1A0B and gives 1A, then 0B.
void PutPort(std::string& out, std::uint16_t port) {
  out.push_back(static_cast<char>(port >> 8));
  out.push_back(static_cast<char>(port & 0xFF));
}

}  // namespace

SocksHandshake::SocksHandshake(int level, std::string targetHost, std::uint16_t targetPort)
    : level_(level), host_(std::move(targetHost)), port_(targetPort) {
  if (level_ == 4) {
    std::array<std::uint8_t, 4> ip{};
    if (!ParseIpv4(host_, ip)) {
      Fail("SOCKS 4 needs an IPv4 address for " + host_);
      return;
    }
    out_ = {'\x04', '\x01'};
    // SOCKS 4 puts the port before the address, then a user id that ends with a zero byte.
    PutPort(out_, port_);
    for (std::uint8_t b : ip) out_.push_back(static_cast<char>(b));
    out_.append("sorvinaxel");
    out_.push_back('\0');
  } else if (level_ == 5) {
    // The request carries the length of the name in a single byte, hence the limit of 255.
    if (host_.empty() || host_.size() > 255) {
      Fail("SOCKS 5 cannot name the host " + host_);
      return;
    }
    out_ = {'\x05', '\x01', '\x00'};  // one method offered: no authentication
  } else {
    Fail("unknown SOCKS level " + std::to_string(level_));
  }
}

void SocksHandshake::Fail(std::string why) {
  state_ = State::Failed;
  error_ = std::move(why);
  // Nothing prepared may still be sent after a failure.
  out_.clear();
}

std::string SocksHandshake::TakeOutput() {
  std::string out;
  out.swap(out_);
  if (state_ == State::Sending) state_ = State::Waiting;
  return out;
}

std::string SocksHandshake::TakeLeftover() {
  std::string out;
  out.swap(leftover_);
  return out;
}

void SocksHandshake::Receive(std::string_view bytes) {
  if (state_ == State::Done) {
    leftover_.append(bytes);
    return;
  }
  if (state_ == State::Failed) return;
  // A reply may arrive in pieces, so bytes are gathered and each step returns until it has enough.
  // `byte` does no range check and relies on those size tests.
  in_.append(bytes);
  const auto byte = [this](std::size_t i) { return static_cast<std::uint8_t>(in_[i]); };
  const auto finish = [this](std::size_t used) {
    leftover_ = in_.substr(used);
    in_.clear();
    state_ = State::Done;
  };
  if (level_ == 4) {
    if (in_.size() < 8) return;
    if (byte(1) != 0x5A)
      return Fail("the SOCKS 4 proxy refused the connection (code " + std::to_string(byte(1)) + ")");
    return finish(8);
  }
  if (stage_ == 0) {
    if (in_.size() < 2) return;
    if (byte(0) != 5 || byte(1) != 0) return Fail("the SOCKS 5 proxy wants a login method we do not offer");
    in_.erase(0, 2);
    stage_ = 1;
    // The bytes are version, connect command, reserved zero, address type 3 for a host name, and
    // the name's length. The list form keeps the zero byte, which would end a C string.
    out_ = {'\x05', '\x01', '\x00', '\x03', static_cast<char>(host_.size())};
    out_ += host_;
    PutPort(out_, port_);
    state_ = State::Sending;
    return;
  }
  // The fifth byte is needed because it holds the length when the address is a name.
  if (in_.size() < 5) return;
  if (byte(0) != 5) return Fail("the SOCKS 5 proxy answered in another protocol");
  if (byte(1) != 0)
    return Fail("the SOCKS 5 proxy refused the connection (code " + std::to_string(byte(1)) + ")");
  // The whole reply must be measured, or its tail would end up in the chat stream. It has a 4-byte
  // head, the address and a 2-byte port: 10 bytes for IPv4, 22 for IPv6, and 7 plus the name's
  // length for a name.
  std::size_t length = 0;
  switch (byte(3)) {
    case 1:
      length = 4 + 4 + 2;
      break;
    case 3:
      length = 4 + 1 + byte(4) + 2;
      break;
    case 4:
      length = 4 + 16 + 2;
      break;
    default:
      return Fail("the SOCKS 5 proxy gave an unknown address type");
  }
  if (in_.size() < length) return;
  finish(length);
}

}  // namespace sorv::irc
