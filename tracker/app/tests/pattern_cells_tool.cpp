// A test-only reader of saved modules through the reference library: prints every non-empty cell of one
// pattern as "row channel note instrument volume-command volume effect parameter".
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole file into memory, lets the library parse it and walks the pattern row by row,
// channel by channel. It exits with 2 when arguments are missing and 1 when the library makes no
// module of the bytes.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s module pattern\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) {
    std::fprintf(stderr, "not a module\n");
    return 1;
  }
  // Text that is not a number becomes pattern 0.
  const int pattern = std::atoi(argv[2]);
  const int rows = openmpt_module_get_pattern_num_rows(mod, pattern);
  const int channels = openmpt_module_get_num_channels(mod);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < channels; ++c) {
      int v[6];
      bool any = false;
      for (int k = 0; k < 6; ++k) {
        v[k] = openmpt_module_get_pattern_row_channel_command(mod, pattern, r, c, k);
        any = any || v[k] != 0;
      }
      // The library numbers the effect 3 and the volume 4; they are swapped here so that the
      // volume follows its command.
      if (any) std::printf("%d %d %d %d %d %d %d %d\n", r, c, v[0], v[1], v[2], v[4], v[3], v[5]);
    }
  }
  openmpt_module_destroy(mod);
  return 0;
}
