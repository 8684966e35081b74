/*
 * Turns received bytes into lines and lines into their parts, and prepares text for sending. Only
 * LineBuffer keeps state between calls, because a read may stop anywhere in a line; the other
 * functions depend on their arguments alone. Feed returns lines without their ends, the form
 * ParseMessage expects, and ParseCtcp can then split a message text further.
 */
#include "tracker/services/irc/irc_codec.h"

#include <algorithm>
#include <cctype>

namespace sorv::irc {

// "PING\r" followed by "\n" gives "PING", while "a\r" followed by "b\n" gives "a\rb": the held CR
// is dropped at the line's end and restored when text follows.
std::vector<std::string> LineBuffer::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view part = bytes.substr(0, end);
    // A CR at the end of a read may be the first half of CR LF: it is held apart and only becomes text
    // when more of the line follows, so a line at the limit still fits the buffer.
    const bool trailingCr = !part.empty() && part.back() == '\r';
    if (trailingCr) part.remove_suffix(1);
    if (!discarding_) {
      const std::size_t heldCr = heldCr_ && (!part.empty() || trailingCr) ? 1 : 0;
      // Checked before appending, so the buffer never exceeds the limit. A line that is too long
      // is lost whole, and reading resumes after its LF.
      if (pending_.size() + heldCr + part.size() > kMaxIncomingLine) {
        pending_.clear();
        discarding_ = true;
      } else {
        if (heldCr) pending_.push_back('\r');
        pending_.append(part);
        if (!part.empty() || trailingCr) heldCr_ = trailingCr;
      }
    }
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
    if (!discarding_) lines.push_back(std::move(pending_));
    pending_.clear();
    discarding_ = false;
    heldCr_ = false;
  }
  return lines;
}

void LineBuffer::Clear() {
  pending_.clear();
  discarding_ = false;
  heldCr_ = false;
}

std::string CleanOutgoing(std::string_view line) {
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.size() > kMaxOutgoingLine) {
    // line[cut] is the first byte left out. If a two-byte character sits at 509 and 510, byte 510
    // is a continuation byte, so the cut moves back to 509 and the character is dropped whole.
    std::size_t cut = kMaxOutgoingLine;
    // Back up over continuation bytes so the last character stays whole.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  return std::string(line);
}

const std::string& Message::Param(std::size_t i) const {
  // Static, so the returned reference stays valid; callers can read a missing parameter as empty
  // text.
  static const std::string empty;
  return i < params.size() ? params[i] : empty;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool ParseMessage(std::string_view line, Message& out) {
  out = Message{};
  // Message tags of newer servers carry nothing the events use.
  if (!line.empty() && line.front() == '@') {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    line.remove_prefix(space + 1);
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (!line.empty() && line.front() == ':') {
    const std::size_t space = line.find(' ');
    out.prefix = std::string(line.substr(1, space == std::string_view::npos ? line.npos : space - 1));
    line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
    const std::size_t bang = out.prefix.find('!');
    const std::size_t at = out.prefix.find('@');
    // npos is the largest value, so min picks whichever mark exists, or the whole prefix if
    // neither does. "bob!b@host" gives nick "bob", user "b" and host "host".
    out.nick = out.prefix.substr(0, std::min(bang, at));
    if (bang != std::string::npos) {
      out.user = out.prefix.substr(bang + 1,
                                   at == std::string::npos || at < bang ? std::string::npos : at - bang - 1);
    }
    if (at != std::string::npos) out.host = out.prefix.substr(at + 1);
  }
  while (!line.empty()) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty()) break;
    // A colon starts the last parameter only once the command is known. "PRIVMSG #a :hi there"
    // gives the parameters "#a" and "hi there", spaces kept.
    if (!out.command.empty() && line.front() == ':') {
      out.params.emplace_back(line.substr(1));
      break;
    }
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    if (out.command.empty()) {
      out.command = ToUpper(word);
    } else {
      out.params.emplace_back(word);
    }
    line.remove_prefix(space == std::string_view::npos ? line.size() : space);
  }
  return !out.command.empty();
}

bool ParseCtcp(std::string_view text, Ctcp& out) {
  if (text.size() < 2 || text.front() != '\001') return false;
  text.remove_prefix(1);
  if (!text.empty() && text.back() == '\001') text.remove_suffix(1);
  const std::size_t space = text.find(' ');
  out.command = ToUpper(text.substr(0, space));
  out.argument = space == std::string_view::npos ? std::string() : std::string(text.substr(space + 1));
  // A bare pair of code 1 bytes leaves no command and is refused.
  return !out.command.empty();
}

std::string MakeCtcp(std::string_view command, std::string_view argument) {
  std::string out = "\001";
  out.append(command);
  if (!argument.empty()) {
    out.push_back(' ');
    out.append(argument);
  }
  out.push_back('\001');
  return out;
}

bool IsChannelName(std::string_view name) {
  return !name.empty() &&
         (name.front() == '#' || name.front() == '&' || name.front() == '+' || name.front() == '!');
}

int ParsePort(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return 6667;
  // Five digits reach at most 99999, so the sum cannot overflow. The price is that "000080" is
  // refused.
  if (text.size() > 5) return 0;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  // 0 stands for failure, so the text "0" is no port either.
  return port <= 65535 ? port : 0;
}

}  // namespace sorv::irc
