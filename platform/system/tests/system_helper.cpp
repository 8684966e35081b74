// A second process for the system tests:
//   system_helper hold-lock NAME   takes the instance lock, says "held" on stdout and waits to be killed
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/system/instance_lock.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "hold-lock") {
    auto lock = sorv::InstanceLock::Take(argv[2]);
    std::puts(lock ? "held" : "refused");
    std::fflush(stdout);
    if (!lock) return 1;
    while (true) ::pause();
  }
  std::fprintf(stderr, "usage: system_helper hold-lock NAME\n");
  return 2;
}
