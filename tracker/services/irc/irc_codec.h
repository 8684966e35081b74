// The IRC wire format: splitting received bytes into lines, cleaning lines before they are sent, and
// reading one line into prefix, command and parameters. No sockets here, so every rule can be tested alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::irc {

// The protocol's own limit for one line without its CR LF.
inline constexpr std::size_t kMaxOutgoingLine = 510;
// Received lines longer than this are dropped; the receive buffer never holds more.
inline constexpr std::size_t kMaxIncomingLine = 8192;

// Collects received bytes and hands out complete lines. A line ends at LF; a CR before it is removed, so
// servers that end lines with a bare LF are understood too.
class LineBuffer {
 public:
  // Appends bytes and returns the lines they completed, without their ends.
  std::vector<std::string> Feed(std::string_view bytes);
  void Clear();
  std::size_t Pending() const { return pending_.size(); }

 private:
  std::string pending_;
  bool discarding_ = false;  // inside a line that grew past the limit: skipped up to its end
  bool heldCr_ = false;
};

// The text of one outgoing line: it ends at its first CR or LF, so no text can add a second command, and is
// cut to 510 bytes without splitting a UTF-8 character. The caller adds CR LF.
std::string CleanOutgoing(std::string_view line);

struct Message {
  std::string prefix;  // without the leading colon; empty when the line has none
  std::string nick;    // the prefix up to "!" (or the whole prefix)
  std::string user;
  std::string host;
  std::string command;  // upper case
  std::vector<std::string> params;

  const std::string& Param(std::size_t i) const;
};

// Reads one received line. Returns false for a line without a command.
bool ParseMessage(std::string_view line, Message& out);

// A CTCP request or reply: a text framed by code 1 on both sides (the closing one may be missing).
struct Ctcp {
  std::string command;  // upper case
  std::string argument;
};
bool ParseCtcp(std::string_view text, Ctcp& out);
std::string MakeCtcp(std::string_view command, std::string_view argument);

// A destination that names a channel rather than a nick.
bool IsChannelName(std::string_view name);

// Port text as the settings hold it; an empty text means 6667. Returns 0 for text that is no port.
int ParsePort(std::string_view text);

std::string ToUpper(std::string_view text);

}  // namespace sorv::irc
