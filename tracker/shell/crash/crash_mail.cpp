/*
 * Turns the user's comments and the crash log into a plain-text mail and hands it to an SMTP
 * server through libcurl. CrashMailBody joins the two texts, and SendCrashMail checks both
 * addresses and the server, adds the headers with CrashMailMessage and lets libcurl fetch the
 * result through ReadUpload. The checks must come first, because these values go unescaped into
 * the headers, the envelope and the URL, and CrashMailMessage does not check them itself.
 */
#include "tracker/shell/crash/crash_mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace sorv {
namespace {

// Lines of the text with every ending (CR LF, LF, lone CR) made CR LF.
void AppendLines(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  // A last line without an ending gets one: "abc" becomes "abc\r\n", while "abc\n" has been given
  // its ending above and gets no second.
  if (!text.empty() && out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
}

bool HasLines(std::string_view text) {
  return !text.empty();
}

struct Upload {
  std::string_view Data;
  std::size_t Done = 0;
};

// libcurl calls this until it answers 0, the end of the data: with a 16384-byte buffer a
// 20000-byte message goes out as 16384, 3616 and 0 bytes.
size_t ReadUpload(char* to, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->Data.size() - upload->Done);
  std::memcpy(to, upload->Data.data() + upload->Done, n);
  upload->Done += n;
  return n;
}

}  // namespace

bool IsPlainAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  std::size_t ats = 0;
  for (char c : address) {
    const auto u = static_cast<unsigned char>(c);
    // Refusing control characters keeps CR and LF out, so an address cannot add a header line of
    // its own; the angle brackets would break the envelope form.
    if (u <= 0x20 || u >= 0x7F || std::strchr("<>,;", c)) return false;
    ats += c == '@';
  }
  const std::size_t at = address.find('@');
  // "a@b" passes, while "@b" fails on at > 0 and "a@" on at + 1 < size.
  return ats == 1 && at > 0 && at + 1 < address.size();
}

bool IsPlainServer(std::string_view server) {
  // Without a colon, find gives npos and the host is the whole text. A second colon would fall
  // into the port and fail its digit test.
  const std::size_t colon = server.find(':');
  const std::string_view host = server.substr(0, colon);
  if (host.empty() || host.size() > 253) return false;
  for (char c : host)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  if (colon == std::string_view::npos) return true;
  const std::string_view port = server.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  return std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string CrashMailBody(std::string_view comments, std::string_view log) {
  std::string body;
  if (HasLines(comments)) {
    body += "Comments:\r\n";
    AppendLines(body, comments);
    body += "\r\n";
  }
  body += "Log:\r\n";
  AppendLines(body, log);
  return body;
}

std::string CrashMailMessage(std::string_view from, std::string_view to, std::string_view body) {
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S %z", &local);
  std::string message;
  message += "Return-Path: <" + std::string(from) + ">\r\n";
  message += "Date: " + std::string(date) + "\r\n";
  message += "From: " + std::string(from) + "\r\n";
  message += "Sender: " + std::string(from) + "\r\n";
  message += "To: " + std::string(to) + "\r\n";
  message += "Subject: " + std::string(kCrashMailSubject) + "\r\n";
  message += "MIME-Version: 1.0\r\n";
  // The body's bytes go out unconverted, so letters beyond ASCII read correctly only when the
  // caller hands them over in this charset.
  message += "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n";
  message += "Content-Transfer-Encoding: 8bit\r\n";
  message += "\r\n";
  message += body;
  return message;
}

bool SendCrashMail(std::string_view server, std::string_view from, std::string_view to, std::string_view body,
                   std::string& error) {
  if (!IsPlainAddress(from) || !IsPlainAddress(to)) {
    error = "not a plain e-mail address";
    return false;
  }
  if (!IsPlainServer(server)) {
    error = "not a plain server name";
    return false;
  }
  // Runs once per process; a failed start is remembered, so later calls fail too.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  CURL* curl = ready ? curl_easy_init() : nullptr;
  if (!curl) {
    error = "libcurl is not available";
    return false;
  }
  // The URL's path is the name the greeting announces.
  const std::string url = "smtp://" + std::string(server) + "/sorvinaxel";
  const std::string envelope_from = "<" + std::string(from) + ">";
  const std::string envelope_to = "<" + std::string(to) + ">";
  // libcurl doubles a "." that begins a line of the data, so no comment line can end the data early.
  const std::string message = CrashMailMessage(from, to, body);
  // Upload holds only a view, so message must live until curl_easy_perform has returned.
  Upload upload{message};
  curl_slist* recipients = curl_slist_append(nullptr, envelope_to.c_str());
  char reason[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelope_from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kCrashMailTimeoutSeconds);
  // Keeps libcurl from using signals for its timeouts, which is unsuited to programs with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, reason);
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) {
    error = reason[0] ? reason : curl_easy_strerror(result);
    return false;
  }
  return true;
}

}  // namespace sorv
