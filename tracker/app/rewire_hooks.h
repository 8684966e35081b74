#pragma once
// Binds the ReWire client to the program: its start-up and shutdown hooks, the output's and the transport's
// views of the link, and the shell it runs its user-interface work on.
namespace sorv {

void InstallReWireHooks();

}  // namespace sorv
