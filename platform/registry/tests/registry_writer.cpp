// Writes into the settings store from a process of its own:
//   registry_writer many KEY PREFIX COUNT       writes COUNT values PREFIX0.. under KEY, one write each
//   registry_writer limited BYTES KEY NAME SIZE  writes one value of SIZE bytes with files limited to BYTES
// Exit 0 when every write answered as expected (Ok for "many", IoError for "limited").
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

using namespace sorv::reg;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  Key key;
  if (mode == "many" && argc == 5) {
    if (CreateKey(Root::CurrentUser, argv[2], key) != Status::Ok) return 2;
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      if (SetDWord(key, argv[3] + std::to_string(i), static_cast<std::uint32_t>(i)) != Status::Ok) return 1;
    }
    return 0;
  }
  if (mode == "limited" && argc == 6) {
    if (OpenKey(Root::CurrentUser, argv[3], key) != Status::Ok) return 2;
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead of ending us
    const rlimit limit{static_cast<rlim_t>(std::atol(argv[2])), static_cast<rlim_t>(std::atol(argv[2]))};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const std::vector<std::uint8_t> data(static_cast<std::size_t>(std::atol(argv[5])), 0x5A);
    return SetBinary(key, argv[4], data) == Status::IoError ? 0 : 1;
  }
  std::fprintf(stderr, "usage: registry_writer many KEY PREFIX COUNT | limited BYTES KEY NAME SIZE\n");
  return 2;
}
