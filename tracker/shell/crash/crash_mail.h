#pragma once
// Mailing a crash report: the address check, the message the program builds (headers and a CR LF body) and
// the blocking SMTP send through libcurl.
#include <string>
#include <string_view>

namespace sorv {

inline constexpr std::string_view kCrashMailSubject = "VQ2 Crash Report";
inline constexpr long kCrashMailTimeoutSeconds = 15;

// One plain address: printable ASCII without blanks, exactly one "@" with text on both sides, none of "<>,;".
bool IsPlainAddress(std::string_view address);
// "host" or "host:port" (letters, digits, ".", "-", and a port of digits).
bool IsPlainServer(std::string_view server);

// The text of the mail: "Comments:", the comment lines and an empty line when there are comments, then "Log:"
// and the report's lines; every line ends with CR LF whatever the input used.
std::string CrashMailBody(std::string_view comments, std::string_view log);
// Headers and body of the whole message.
std::string CrashMailMessage(std::string_view from, std::string_view to, std::string_view body);

// Connects, greets as "sorvinaxel" and sends the message from `from` to `to` alone. False, with the reason in
// `error`, when an address or the server is not plain or the transfer fails.
bool SendCrashMail(std::string_view server, std::string_view from, std::string_view to, std::string_view body,
                   std::string& error);

}  // namespace sorv
