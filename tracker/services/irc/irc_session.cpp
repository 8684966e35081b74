/*
 * Splits the server's bytes into lines, parses them into a command with parameters, and turns them
 * into calls on the events object or into replies. Lines it does not know are ignored. Replies and
 * the chat window's commands alike leave through `SendRaw`, which writes only while `open_` is
 * set, so `Register` has to come first on a new connection. `nick_` decides whether a line is
 * about us or another user, and therefore follows the nick the server confirms.
 */
#include "tracker/services/irc/irc_session.h"

#include <cctype>
#include <cstdlib>

namespace sorv::irc {

namespace {

// IRC compares nicks without case (its own folding treats []\ as the upper case of {}|).
char Fold(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  if (c == '[') return '{';
  if (c == ']') return '}';
  if (c == '\\') return '|';
  return c;
}

// Folding maps one byte to one byte, so names of different length can never match. "Bob[1]" and
// "bob{1}" are the same nick here.
bool SameNick(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

// The parameters from `first` on, joined by blanks, as one text line of a reply.
std::string JoinParams(const Message& m, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < m.params.size(); ++i) {
    if (!out.empty()) out.push_back(' ');
    out += m.params[i];
  }
  return out;
}

}  // namespace

IrcSession::IrcSession(IrcEvents& events, std::function<void(std::string_view)> write)
    : events_(events), write_(std::move(write)) {}

void IrcSession::Register(const std::string& nick, const std::string& user, const std::string& realName) {
  Reset();
  // This must be set before the two lines below, or `SendRaw` would drop them.
  open_ = true;
  nick_ = nick;
  SendRaw("NICK " + nick);
  SendRaw("USER " + user + " 0 * :" + realName);
}

// `nick_` is kept, so `Nick` still answers after the connection has ended. Clearing `motdDone_`
// lets the next connection report its own end of the message of the day.
void IrcSession::Reset() {
  buffer_.Clear();
  open_ = false;
  registered_ = false;
  motdDone_ = false;
}

void IrcSession::Receive(std::string_view bytes) {
  for (const std::string& line : buffer_.Feed(bytes)) {
    if (!open_) break;  // a handler may have closed the conversation
    HandleLine(line);
  }
}

void IrcSession::SendRaw(std::string_view line) {
  if (!open_) return;
  // Cleaning cuts the text at its first line break, so the CR LF has to be added afterwards.
  std::string out = CleanOutgoing(line);
  if (out.empty()) return;
  out += "\r\n";
  write_(out);
}

void IrcSession::SendPrivmsg(std::string_view to, std::string_view text) {
  SendRaw("PRIVMSG " + std::string(to) + " :" + std::string(text));
}

void IrcSession::SendAction(std::string_view to, std::string_view text) {
  // The closing code 1 must survive a cut at the first line end, so the text is cut first.
  const std::string body(text.substr(0, text.find_first_of("\r\n")));
  std::string line = "PRIVMSG " + std::string(to) + " :\001ACTION " + body;
  // One byte of the limit stays free for the closing code 1. With a limit of 510 and 600 bytes of
  // text to "#c", the line is 20 + 600 bytes long, is cut to 509 and reaches 510 with the code.
  if (line.size() > kMaxOutgoingLine - 1) line = CleanOutgoing(line.substr(0, kMaxOutgoingLine - 1));
  SendRaw(line + "\001");
}

void IrcSession::SendNotice(std::string_view to, std::string_view text) {
  SendRaw("NOTICE " + std::string(to) + " :" + std::string(text));
}

void IrcSession::Join(std::string_view channel, std::string_view key) {
  if (key.empty()) {
    SendRaw("Join " + std::string(channel));
  } else {
    SendRaw("Join " + std::string(channel) + " :" + std::string(key));
  }
}

void IrcSession::Part(std::string_view channel) {
  SendRaw("part " + std::string(channel));
}

void IrcSession::Quit(std::string_view message) {
  SendRaw("QUIT :" + std::string(message));
}

void IrcSession::ChangeNick(std::string_view nick) {
  // Before the server has accepted a nick, the next one we offer is the one it will know us by.
  if (!registered_) nick_ = std::string(nick);
  // Once registered, `nick_` changes only when the server's own NICK line comes back, because the
  // request may still be refused with 433.
  SendRaw("Nick :" + std::string(nick));
}

bool IrcSession::IsMe(std::string_view nick) const {
  return SameNick(nick, nick_);
}

void IrcSession::HandleLine(std::string_view line) {
  Message m;
  if (ParseMessage(line, m)) HandleMessage(m);
}

void IrcSession::HandleMessage(const Message& m) {
  const std::string& c = m.command;
  // Three digits mark a numeric reply, so `atoi` cannot fail here and "001" becomes 1. The casts
  // are needed because `isdigit` is undefined for negative values.
  if (c.size() == 3 && std::isdigit(static_cast<unsigned char>(c[0])) &&
      std::isdigit(static_cast<unsigned char>(c[1])) && std::isdigit(static_cast<unsigned char>(c[2]))) {
    HandleNumeric(std::atoi(c.c_str()), m);
  } else if (c == "PING") {
    SendRaw("PONG :" + m.Param(0));
  } else if (c == "PRIVMSG") {
    HandlePrivmsg(m);
  } else if (c == "NOTICE") {
    // A user's prefix has the form nick!user@host. Without a '!', or with no prefix, the notice
    // counts as the server's.
    const bool fromServer = m.prefix.empty() || m.prefix.find('!') == std::string::npos;
    events_.MessageNotice(fromServer ? std::string("server") : m.nick, m.Param(1), fromServer);
  } else if (c == "JOIN") {
    // The server sends our own JOIN back to us; only this line means that we are in the channel.
    if (IsMe(m.nick)) {
      events_.AfterJoined(m.Param(0));
    } else {
      events_.UserJoin(m.Param(0), m.nick, m.host);
    }
  } else if (c == "PART") {
    if (IsMe(m.nick)) {
      events_.AfterParted(m.Param(0));
    } else {
      events_.UserPart(m.Param(0), m.nick, m.host);
    }
  } else if (c == "KICK") {
    // The sender of a KICK is the one who kicks; the victim is the second parameter.
    if (IsMe(m.Param(1))) {
      events_.AfterKicked(m.Param(0), m.nick, m.Param(2));
    } else {
      events_.UserKick(m.Param(0), m.Param(1), m.nick, m.Param(2));
    }
  } else if (c == "QUIT") {
    events_.UserQuit(m.nick, m.Param(0));
  } else if (c == "NICK") {
    const std::string newNick = m.Param(0);
    if (IsMe(m.nick)) {
      // The old nick is copied before it is overwritten, and `nick_` is set before the event, so a
      // handler that asks `Nick` gets the new one.
      const std::string old = nick_;
      nick_ = newNick;
      events_.AfterNickChanged(old, newNick);
    } else {
      events_.UserNickChange(m.nick, newNick);
    }
  } else if (c == "TOPIC") {
    events_.UserTopic(m.Param(0), m.nick, m.Param(1));
  } else if (c == "MODE") {
    events_.Mode(m.nick.empty() ? m.prefix : m.nick, m.Param(0), m.Param(1), JoinParams(m, 2));
  } else if (c == "ERROR") {
    events_.ServerError(m.Param(0));
  }
}

void IrcSession::HandlePrivmsg(const Message& m) {
  const std::string& to = m.Param(0);
  const std::string& text = m.Param(1);
  Ctcp ctcp;
  // `ParseCtcp` gives the command in upper case, so "version" matches too. Answers go out as
  // NOTICE, which this class never replies to, so two clients cannot keep answering each other.
  // They go to the sender even when the request came through a channel. An unknown request ends
  // here with neither event nor reply.
  if (ParseCtcp(text, ctcp)) {
    if (ctcp.command == "ACTION") {
      events_.MessageAction(m.nick, to, ctcp.argument);
    } else if (ctcp.command == "VERSION") {
      SendNotice(m.nick, MakeCtcp("VERSION", kVersionAnswer));
    } else if (ctcp.command == "FINGER") {
      SendNotice(m.nick, MakeCtcp("FINGER", kFingerAnswer));
    } else if (ctcp.command == "PING") {
      SendNotice(m.nick, MakeCtcp("PING", ctcp.argument));
    }
    return;
  }
  if (IsChannelName(to)) {
    events_.MessageChannel(m.nick, to, text);
  } else {
    events_.MessagePrivate(m.nick, text);
  }
}

void IrcSession::HandleNumeric(int code, const Message& m) {
  switch (code) {
    case 1:
      registered_ = true;
      // The first parameter is our nick as the server knows it, which may differ from the one
      // asked for.
      if (!m.Param(0).empty()) nick_ = m.Param(0);
      break;
    case 372: {  // a line of the message of the day, "- " before the text
      std::string text = m.Param(1);
      if (text.rfind("- ", 0) == 0) text.erase(0, 2);
      events_.Motd(text);
      break;
    }
    case 376:
    case 422:
      // The end can come again when the message is requested later; only the first one on a
      // connection is reported.
      if (motdDone_) break;
      motdDone_ = true;
      if (code == 422) events_.Motd(m.Param(1));
      events_.MotdEnd();
      break;
    case 433:
      // The first parameter is our current nick, or "*" before we have one; the refused nick is
      // the second.
      events_.NickInUse(m.Param(1));
      break;
    case 401:
    case 403:
      events_.NoSuchNickChannel(m.Param(1));
      break;
    case 332:
      // The empty nick tells this topic, already set in the channel, from one that a user has just
      // changed.
      events_.UserTopic(m.Param(1), std::string(), m.Param(2));
      break;
    case 353: {
      // "= #channel :@op +voice plain": the window reads the names comma-separated.
      std::string names = m.params.empty() ? std::string() : m.params.back();
      while (!names.empty() && names.back() == ' ') names.pop_back();
      // Trailing blanks are gone by now, so "@op +voice plain " becomes "@op,+voice,plain" with no
      // comma at the end.
      for (char& ch : names) {
        if (ch == ' ') ch = ',';
      }
      // With the "=" before it the channel is parameter 2 of four; without that sign it is
      // parameter 1.
      events_.Names(m.Param(m.params.size() >= 4 ? 2 : 1), names, false);
      break;
    }
    case 366:
      events_.Names(m.Param(1), std::string(), true);
      break;
    case 303:
      events_.Notify(m.Param(1));
      break;
    case 352: {
      // "me #channel user host server nick status :hops name"
      WhoEntry e{m.Param(1), m.Param(2), m.Param(3), m.Param(4), m.Param(5), m.Param(6), {}, {}};
      const std::string& last = m.Param(7);
      const std::size_t space = last.find(' ');
      // For "0 Bob B" the blank is at 1, giving hops "0" and name "Bob B". Without a blank the
      // whole text is taken as hops.
      e.hops = last.substr(0, space);
      e.name = space == std::string::npos ? std::string() : last.substr(space + 1);
      events_.Who(e);
      break;
    }
    case 315:
      events_.WhoEnd();
      break;
    case 301:
    case 311:
    case 312:
    case 313:
    case 317:
    case 318:
    case 319:
    case 330:
    case 338:
    case 378:
    case 671:
      // Starting at 1 leaves out our own nick, which the server puts first.
      events_.Whois(JoinParams(m, 1));
      break;
    default:
      break;
  }
}

}  // namespace sorv::irc
