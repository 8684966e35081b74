/*
 * Fetches news over HTTP with libcurl, either asking only for headers or writing the body to a
 * file, and splits news text into fields. Both requests get a handle with the same protocol, proxy
 * and time settings, add their own options, run it in the calling thread and turn the outcome into
 * one answer. A shared abort flag can stop a download from another thread.
 */
#include "tracker/services/news/news_http.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace sorv::news {
namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Headers = std::unique_ptr<curl_slist, SlistDeleter>;

Easy NewEasy(const NewsServer& server, std::chrono::milliseconds limit) {
  // A function-local static is initialised once, even when several threads make their first
  // request together, and before any handle exists.
  static CurlGlobal global;
  Easy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, server.url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kNewsAgent);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
  // Only web addresses are fetched, also after a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The limit covers the whole transfer, redirects included, not each wait for data.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  // A SOCKS proxy wins when both kinds are set. With level 4 the host name is resolved locally;
  // any other level leaves that to the proxy.
  if (!server.socksProxy.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, server.socksProxy.c_str());
    curl_easy_setopt(
        c, CURLOPT_PROXYTYPE,
        static_cast<long>(server.socksLevel == 4 ? CURLPROXY_SOCKS4 : CURLPROXY_SOCKS5_HOSTNAME));
  } else if (!server.httpProxy.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXY, server.httpProxy.c_str());
    curl_easy_setopt(c, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  } else {
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment either
  }
  return easy;
}

HttpAnswer Finish(CURL* c, CURLcode code) {
  HttpAnswer answer;
  long status = 0;
  // The code stays 0 when no response arrived. A download cut off halfway can therefore count as
  // answered and still carry an error text, while a 404 has a status and no error.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  answer.status = status;
  answer.answered = status != 0;
  if (code != CURLE_OK) answer.error = curl_easy_strerror(code);
  answer.socksFailed = code == CURLE_COULDNT_RESOLVE_PROXY || (code == CURLE_PROXY && status == 0) ||
                       (code == CURLE_COULDNT_CONNECT && status == 0);
  return answer;
}

// Claims every byte as handled, since a smaller count would make libcurl fail the transfer.
size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

struct FileSink {
  std::FILE* file;
  const std::atomic<bool>* abort;
};

size_t WriteFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  if (sink->abort->load()) return 0;  // ends the transfer
  // libcurl expects a byte count, so the items written are multiplied by their size. A short
  // write, as on a full disk, then ends the transfer with an error.
  return std::fwrite(data, size, count, sink->file) * size;
}

// Also called while no data arrives, so an abort takes effect on a stalled connection, where the
// write callback wouldn't run. A nonzero result stops the transfer.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<FileSink*>(user)->abort->load() ? 1 : 0;
}

}  // namespace

HttpAnswer HeadSince(const NewsServer& server, std::optional<std::time_t> since,
                     std::chrono::milliseconds limit) {
  Easy easy = NewEasy(server, limit);
  if (!easy) return {false, 0, "no HTTP client", false};
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  // With a time given, the server may answer 304 for an unchanged page, which reaches the caller
  // as the status.
  if (since) {
    curl_easy_setopt(c, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
    curl_easy_setopt(c, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(*since));
  }
  return Finish(c, curl_easy_perform(c));
}

HttpAnswer GetInto(const NewsServer& server, const std::filesystem::path& file,
                   const std::atomic<bool>& abort, std::chrono::milliseconds limit) {
  // Opening empties an existing file before the request starts, so a failed transfer leaves it
  // empty or partial.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return {false, 0, "cannot write " + file.string(), false};
  Easy easy = NewEasy(server, limit);
  if (!easy) {
    std::fclose(out);
    return {false, 0, "no HTTP client", false};
  }
  CURL* c = easy.get();
  // libcurl keeps only the pointer to this object, which must live until the transfer returns.
  FileSink sink{out, &abort};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteFile);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
  // Progress calls are off by default; without this line the abort callback would never run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(c);
  std::fclose(out);
  return Finish(c, code);
}

// Blank lines are dropped but empty fields are kept: "a\t\tb\r\n\nc" gives {a, "", b} and {c}. A
// last line without a newline counts too.
std::vector<std::vector<std::string>> SplitNews(std::string_view text) {
  std::vector<std::vector<std::string>> items;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    from = end + 1;
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
      const std::size_t tab = line.find('\t', at);
      fields.emplace_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    items.push_back(std::move(fields));
  }
  return items;
}

}  // namespace sorv::news
