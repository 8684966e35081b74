#include "platform/forms/posted_messages.h"

#include <QCoreApplication>

namespace sorv {

QEvent::Type PostedMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool MessagePort::Post(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The lock only keeps the window from going away between the check and the hand-over to Qt's queue, which
  // is thread-safe; Qt drops whatever is still queued for an object when it is destroyed.
  std::lock_guard lock(mutex_);
  if (!target_) return false;
  QCoreApplication::postEvent(target_, new PostedMessageEvent(message, wparam, lparam));
  return true;
}

void MessagePort::Close() {
  std::lock_guard lock(mutex_);
  target_ = nullptr;
}

bool PostMessage(const MessageHandle& to, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  return to && to->Post(message, wparam, lparam);
}

}  // namespace sorv
