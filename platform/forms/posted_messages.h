#pragma once
// Messages posted to a window from any thread, as (message, wParam, lParam), handled later on the thread that
// owns the window. A post never waits for the handler; a post to a window already destroyed is dropped.
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <memory>
#include <mutex>

namespace sorv {

// The message numbers the windows use (0x400 and up are the program's own).
inline constexpr std::uint32_t kWmUser = 0x400;

class PostedMessageEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  PostedMessageEvent(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam)
      : QEvent(EventType()), Message(message), WParam(wparam), LParam(lparam) {}
  const std::uint32_t Message;
  const std::uintptr_t WParam;
  const std::intptr_t LParam;
};

// The address that threads post to. The window that owns it closes it when it goes, so that later posts are
// dropped instead of reaching a freed object.
class MessagePort {
 public:
  explicit MessagePort(QObject* target) : target_(target) {}
  // False when the window is gone.
  bool Post(std::uint32_t message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
  void Close();

 private:
  std::mutex mutex_;
  QObject* target_;
};
using MessageHandle = std::shared_ptr<MessagePort>;

bool PostMessage(const MessageHandle& to, std::uint32_t message, std::uintptr_t wparam = 0,
                 std::intptr_t lparam = 0);

}  // namespace sorv
