#pragma once
// The entry point of VQ2: one instance per user (a second start hands its arguments to the running one and
// ends), the process set up, the main window made and started, then the program's loop.
namespace sorv {

int ProgramBody(int argc, char** argv);

// A second start's part: sends the joined arguments to the running instance. Nothing without arguments.
void ForwardCommandLine();

}  // namespace sorv
