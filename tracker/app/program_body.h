#pragma once
// The entry point of VQ2: one instance per user (a second start hands its arguments to the running one and
// ends), the process set up, the main window made and started, then the program's loop.
#include <string_view>

namespace sorv {

// "VQ2 --crash-notice TEXT" only shows TEXT in a message box and ends: the crash handler starts it, since no
// window may open in the process that faulted.
inline constexpr std::string_view kCrashNoticeSwitch = "--crash-notice";

int ProgramBody(int argc, char** argv);

// A second start's part: sends the joined arguments to the running instance. Nothing without arguments.
void ForwardCommandLine();

}  // namespace sorv
