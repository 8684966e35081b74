// Arbitrary bytes from a server. Whatever they hold, every line the client answers with is one line: it ends
// in CR LF, holds no other CR or LF, and keeps to the protocol's 512 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tracker/services/irc/irc_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sorv::irc::IrcEvents events;
  sorv::irc::IrcSession session(events, [](std::string_view line) {
    if (line.size() < 3 || line.size() > sorv::irc::kMaxOutgoingLine + 2) std::abort();
    if (line.substr(line.size() - 2) != "\r\n") std::abort();
    if (line.substr(0, line.size() - 2).find_first_of("\r\n") != std::string_view::npos) std::abort();
  });
  session.Register("me", "sorvinaxel", "Sorvinaxel User");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Once whole and once a byte at a time: the line buffer must not depend on how reads are cut.
  session.Receive(bytes);
  session.Receive("\r\n");
  for (char c : bytes) session.Receive(std::string_view(&c, 1));
  return 0;
}
