#include "tracker/app/program_body.h"

#include <QIcon>
#include <QMessageBox>
#include <cfenv>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/forms/form.h"
#include "platform/registry/registry.h"
#include "platform/system/instance_lock.h"
#include "tracker/app/instance_link.h"
#include "tracker/app/message_loop.h"
#include "tracker/app/program_engine.h"
#include "tracker/app/program_support.h"
#include "tracker/app/rewire_hooks.h"
#include "tracker/app/sequences.h"
#include "tracker/app/pattern_hooks.h"
#include "tracker/app/service_hooks.h"
#include "tracker/app/unit_hooks.h"
#include "tracker/app/vq2_window.h"
#include "tracker/engine/output/output_neighbours.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

// The forms are made in the language of the settings, which the start-up sequence reads in full later.
void TakeFormsLanguage() {
  reg::Key program;
  std::uint32_t language = Language;
  if (reg::OpenKey(reg::Root::CurrentUser, "Software\\Pelkwist\\Sorvinaxel", program) == reg::Status::Ok)
    reg::QueryDWord(program, "Language", language);
  SetFormsEnglish((language & 1) != 0);
}

}  // namespace

void ForwardCommandLine() {
  if (CommandArguments.empty()) return;
  const std::string line = JoinArguments(CommandArguments);
  // An instance that has just taken the lock opens its socket a moment later.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (SendForwardedLine(line) != ForwardResult::NoInstance || !InstanceLock::IsHeld()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int ProgramBody(int argc, char** argv) {
  CommandArguments.assign(argv + 1, argv + argc);
  // The application object comes first: the keyboard's state is read through it.
  VQ2Application app(argc, argv);
  if (argc == 3 && argv[1] == kCrashNoticeSwitch) {
    QMessageBox::critical(nullptr, QStringLiteral("Sorvinaxel 2"), QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  InstallUnitHooks();
  TraceStep("Body.ShiftState");
  const bool shift = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
  std::optional<InstanceLock> lock;
  if (!shift) {
    TraceStep("Body.InstanceLock");
    lock = InstanceLock::Take();
    if (!lock && InstanceLock::IsHeld()) {
      ForwardCommandLine();
      return 0;
    }
  }
  TraceStep("Body.ProgramFolder");
  TraceStep("Body.MaskFloatingPointExceptions");
  fedisableexcept(FE_ALL_EXCEPT);
  DebuggerAttached = ProcessIsTraced();
  TraceStep("Body.ParseCommandSwitches");
  ParseCommandSwitches();
  if (StartupSwitches.Debug) OpenDebugLog();
  TraceStep("Body.InstallCrashHandler");
  if (Hooks().InstallCrashHandler) Hooks().InstallCrashHandler(DebuggerAttached);
  QApplication::setApplicationName(QStringLiteral("Sorvinaxel 2"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sorvinaxel 2"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("sorvinaxel")));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallProgramEngine();
  TakeFormsLanguage();
  ProgramLoopFilter loop;
  loop.Install();
  TraceStep("Body.CreateMainWindow");
  auto* window = CreateForm<VQ2MainWindow>();
  InstallServiceHooks(*window);
  InstallPatternHooks(*window);
  InstallReWireHooks();
  ForwardedLineListener listener;
  if (lock) {
    listener.OnLine = [window](const std::string& line) {
      window->Messages()->Post(kMessageForwardedLine, AddForwardedLine(line), 0);
    };
    listener.Listen();
  }
  TraceStep("Body.StartUp");
  window->StartUp();
  TraceStep("Body.CreateDialogs");
  TraceStep("Body.ShowMainWindow");
  window->show();
  // The keys go to the editor while the window itself holds the focus; left alone, the window's activation
  // would hand it to the first control that takes it (the browser's tree, a page's list), which keeps them.
  window->setFocusPolicy(Qt::StrongFocus);
  window->setFocus(Qt::OtherFocusReason);
  if (OutputPeers().ReWireMode()) {
    TraceStep("Body.ServeReWireLink");
    if (Hooks().ServeReWireLink) Hooks().ServeReWireLink();
    TraceStep("Body.ShowReWirePanel");
    if (Hooks().ShowReWirePanel) Hooks().ShowReWirePanel();
  }
  if (DisplaySwitchOn(15)) window->showFullScreen();
  TraceStep("Body.Loop");
  const int result = window->Closing() && !window->isVisible() ? 0 : app.exec();
  TraceStep("Body.End");
  listener.Close();
  loop.Remove();
  if (StartupSwitches.Debug) CloseDebugLog();
  if (Hooks().RemoveCrashHandler) Hooks().RemoveCrashHandler();
  delete window;
  return result;
}

}  // namespace sorv
