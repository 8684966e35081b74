#pragma once
// The automatic update check: the update page asked once per run on a worker thread of its own (libcurl),
// again while the server closes the connection without an answer and retries remain; the page's text is
// handed to the user-interface thread. Network failures end it without a message.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace sorv {

inline constexpr const char* kUpdateAgent = "Mozilla/4.0 (compatible; ICS) Sorvinaxel/2.6.1";
inline constexpr int kUpdateRetries = 5;

struct UpdateServer {
  std::string url;
  // "host:port" of an HTTP proxy, or empty; of a SOCKS proxy (level 4 or 5), or empty. Both go to libcurl's
  // proxy options, never into the request.
  std::string httpProxy;
  std::string socksProxy;
  int socksLevel = 5;
};

class UpdateCheck {
 public:
  // Runs a task on the user-interface thread.
  using Post = std::function<void(std::function<void()>)>;
  explicit UpdateCheck(Post post);
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  void SetServer(const UpdateServer& server);
  // Starts the check with its retries; a second start in the same run does nothing.
  void Start(int retries = kUpdateRetries);
  // Ends a running check and waits for its thread.
  void Abort();
  bool Running() const { return running_.load(); }
  // Connections tried so far.
  int Attempts() const { return attempts_.load(); }

  // The page's text, on the user-interface thread (updatesDocData); set before Start.
  std::function<void(const std::string& data)> OnDocData;

 private:
  void Run(UpdateServer server, int retries, std::function<void(const std::string&)> handler);
  Post post_;
  std::mutex mutex_;
  UpdateServer server_;
  std::thread thread_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> attempts_{0};
  bool started_ = false;
};

// updatesDocData: an answer beginning with "Y" opens the update page; any other opens nothing. True when the
// page was handed to the opener.
bool updatesDocData(const std::string& data, const std::string& update_page);

}  // namespace sorv
