#include "tracker/app/rewire_hooks.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "tracker/app/sequences.h"
#include "tracker/engine/rewire/rewire_client.h"
#include "tracker/engine/transport.h"
#include "tracker/services/rewire_panel/rewire_panel.h"
#include "tracker/shell/main_window/main_window.h"

namespace sorv {
namespace {

class ProgramReWireShell final : public ReWireShell {
 public:
  // The job runs on the user-interface thread; the caller waits for it unless the link is closed meanwhile
  // (from that thread, which then never runs a job it has given up on).
  bool RunAndWait(const std::function<void()>& job, const std::atomic<bool>& cancel) override {
    if (cancel) return false;
    if (QThread::currentThread() == qApp->thread()) {
      job();
      return true;
    }
    struct State {
      std::mutex mutex;
      std::condition_variable done_event;
      bool done = false;
      bool abandoned = false;
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        qApp,
        [state, job] {
          std::lock_guard lock(state->mutex);
          if (state->abandoned) return;
          job();
          state->done = true;
          state->done_event.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    while (!state->done) {
      if (cancel) {
        state->abandoned = true;
        return false;
      }
      state->done_event.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
  }
  void ShowReWireButton(bool visible) override {
    if (!VQ2Form) return;
    if (auto* button = qobject_cast<QAction*>(VQ2Form->Item(QStringLiteral("trewire"))))
      button->setVisible(visible);
  }
  void CloseMainWindow() override {
    if (VQ2Form)
      QMetaObject::invokeMethod(
          VQ2Form,
          [] {
            if (ReWirePanel) ReWirePanel->hide();
            VQ2Form->close();
          },
          Qt::QueuedConnection);
  }
};

}  // namespace

void InstallReWireHooks() {
  static ProgramReWireShell shell;
  InstallReWireShell(&shell);
  InstallReWireHostTempo();
  Hooks().InitReWire = [] {
    try {
      sorv::InitReWire();
    } catch (...) {
      // A library that cannot be bound leaves the program without the link.
    }
  };
  Hooks().DoneReWire = [] { sorv::DoneReWire(); };
  Hooks().ReWireIsCloseOK = [] { return sorv::ReWireIsCloseOK(); };
  Hooks().ServeReWireLink = [] { sorv::ServeReWireLink(); };
  Hooks().ShowReWirePanel = [] {
    if (!ReWirePanel) ReWirePanel = CreateForm<TReWirePanel>(VQ2Form);
    ReWirePanel->show();
    ReWirePanel->raise();
    ReWirePanel->activateWindow();
  };
}

}  // namespace sorv
