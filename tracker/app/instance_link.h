#pragma once
// The forwarded command line of a second start: the running instance listens on a per-user local socket
// beside its "VQ2Mutex" lock; a second start connects, sends its joined arguments and ends. Only a peer of
// the same user is read (its credentials are checked on both sides), and a line is taken whole, up to
// kForwardedLineMax bytes; a longer one is not sent at all.
#include <QObject>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace sorv {

inline constexpr std::size_t kForwardedLineMax = 4096;

// The socket's path in the runtime folder; empty when there is no safe runtime folder.
std::filesystem::path InstanceSocketPath();

// The arguments joined with single blanks, as one name.
std::string JoinArguments(const std::vector<std::string>& arguments);

enum class ForwardResult { Sent, NothingToSend, TooLong, NoInstance, Refused };
// The second instance's side: sends `line` to the running instance and waits for its receipt.
ForwardResult SendForwardedLine(std::string_view line);

// The running instance's side, on the user-interface thread.
class ForwardedLineListener : public QObject {
 public:
  ForwardedLineListener() = default;
  ~ForwardedLineListener() override;
  ForwardedLineListener(const ForwardedLineListener&) = delete;
  ForwardedLineListener& operator=(const ForwardedLineListener&) = delete;

  // Only the holder of the instance lock listens: a file left by an instance that ended is replaced.
  bool Listen(const std::filesystem::path& path = InstanceSocketPath());
  void Close();
  bool Listening() const { return fd_ >= 0; }

  // Each line read from a peer of the same user.
  std::function<void(const std::string&)> OnLine;
  // Peers turned away (another user, a line too long, nothing sent in time).
  int Refused = 0;

  // Reads one connection now (the notifier does this when a peer connects).
  void AcceptOne();

 private:
  int fd_ = -1;
  std::filesystem::path path_;
  QSocketNotifier* notifier_ = nullptr;
};

// The store of lines waiting for their 0x401 message: AddLine keeps a line and gives its number (never 0),
// TakeLine gives it back once and forgets it.
std::uintptr_t AddForwardedLine(std::string line);
bool TakeForwardedLine(std::uintptr_t id, std::string& line);

}  // namespace sorv
