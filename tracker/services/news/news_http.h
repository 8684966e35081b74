// The news reader's HTTP side on libcurl, without widgets: a HEAD asking whether the news changed since the
// kept copy, a GET into a file, and the split of the news text into items and fields.
#pragma once

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorv::news {

inline constexpr const char* kNewsAgent = "Mozilla/4.0 (compatible; ICS) Sorvinaxel/2.6.1";

struct NewsServer {
  std::string url;  // the news page
  // "host:port" of an HTTP proxy, or empty.
  std::string httpProxy;
  // "host:port" of a SOCKS proxy, or empty; level 4 or 5. A SOCKS proxy is used before an HTTP one.
  std::string socksProxy;
  int socksLevel = 5;
};

struct HttpAnswer {
  bool answered = false;  // an HTTP status line came back
  long status = 0;
  std::string error;  // why nothing came back
  bool socksFailed = false;
};

// HEAD with If-Modified-Since `since` (none: the header is left out), waiting at most `limit`.
HttpAnswer HeadSince(const NewsServer& server, std::optional<std::time_t> since,
                     std::chrono::milliseconds limit);

// GET into `file` (created anew), following redirects to http and https only. `abort` ends it early.
HttpAnswer GetInto(const NewsServer& server, const std::filesystem::path& file,
                   const std::atomic<bool>& abort, std::chrono::milliseconds limit);

// Items (lines up to each LF) and their TAB-separated fields; a CR before the LF is dropped, empty lines are
// left out.
std::vector<std::vector<std::string>> SplitNews(std::string_view text);

}  // namespace sorv::news
