/*
 * Fetches the update page with libcurl on a worker thread and hands its text to a handler through
 * the Post callback. Start launches Run with copies of the server and the handler, and Run calls
 * Ask until an HTTP answer comes, the retries are used up or abort_ is set. libcurl's callbacks
 * watch the same abort_, so Abort can cut a transfer short before it joins the thread. Changes
 * made after Start do not reach the running check.
 */
#include "tracker/shell/pages/update_check.h"

#include <curl/curl.h>

#include <memory>

#include "platform/system/opener.h"

namespace sorv {

namespace {

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Sink {
  std::string data;
  const std::atomic<bool>* abort;
};

// Returning less than was handed over makes libcurl end the transfer. The size is tested before
// the append, so the text can pass 65536 by one block.
size_t Keep(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  if (sink->abort->load() || sink->data.size() > 65536) return 0;
  sink->data.append(data, size * count);
  return size * count;
}

// A nonzero result ends the transfer. libcurl calls this while nothing arrives too, so an abort is
// noticed during a silent wait.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// One request; true with the page's text when an HTTP answer came.
bool Ask(const UpdateServer& server, const std::atomic<bool>& abort, std::string& text) {
  // A local static is constructed once even when threads meet here, so the global setup comes
  // before the first handle.
  static CurlGlobal global;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return false;
  CURL* c = easy.get();
  Sink sink{{}, &abort};
  curl_easy_setopt(c, CURLOPT_URL, server.url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUpdateAgent);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // libcurl must not use signals for its timeouts here, since this runs on a thread beside the
  // user interface.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // Progress is called only while this option is 0.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &abort);
  // The SOCKS proxy wins when both are given. Level 4 selects SOCKS4; other values select SOCKS5
  // with the host name resolved by the proxy.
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
  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The status decides, not the transfer's result: an error page or a text cut short counts as an
  // answer, and 0 means that none came, which lets Run try again.
  if (status == 0) return false;
  (void)code;
  text = std::move(sink.data);
  return true;
}

}  // namespace

UpdateCheck::UpdateCheck(Post post) : post_(std::move(post)) {}

UpdateCheck::~UpdateCheck() {
  Abort();
}

void UpdateCheck::SetServer(const UpdateServer& server) {
  std::lock_guard lock(mutex_);
  server_ = server;
}

void UpdateCheck::Start(int retries) {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  // Set before the thread exists, so that a quick Run cannot have its false overwritten.
  running_ = true;
  // The handler goes with the task, so that a task still queued needs nothing of this object.
  thread_ =
      std::thread([this, server = server_, retries, handler = OnDocData] { Run(server, retries, handler); });
}

void UpdateCheck::Abort() {
  abort_ = true;
  std::thread finished;
  {
    // The thread is taken out under the lock but joined without it, so the other methods are not
    // held up meanwhile. A second call finds nothing to join.
    std::lock_guard lock(mutex_);
    finished = std::move(thread_);
  }
  if (finished.joinable()) finished.join();
}

void UpdateCheck::Run(UpdateServer server, int retries, std::function<void(const std::string&)> handler) {
  for (;;) {
    ++attempts_;
    std::string text;
    if (Ask(server, abort_, text)) {
      if (!abort_ && post_ && handler) post_([handler, text = std::move(text)] { handler(text); });
      break;
    }
    // The connection closed without an answer: asked again while retries remain.
    if (abort_ || retries <= 0) break;
    // Counts repeats and not attempts: 5 allows six requests, 0 allows one.
    --retries;
  }
  // Cleared after the post, so whoever sees the check ended knows that its answer is already
  // queued.
  running_ = false;
}

bool updatesDocData(const std::string& data, const std::string& update_page) {
  return !data.empty() && data[0] == 'Y' && OpenAddress(update_page);
}

}  // namespace sorv
