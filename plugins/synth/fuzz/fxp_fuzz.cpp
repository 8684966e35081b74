/*
 * Feeds arbitrary bytes through ReadFxp as a file on disk; the process id in the path keeps
 * parallel fuzzing processes from overwriting each other's input.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "plugins/synth/fuzz/fuzz_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/synth_fxp_fuzz_" + std::to_string(getpid()) + ".fxp";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  synth_fuzz::Plugin().ReadFxp(path);
  std::remove(path.c_str());
  return 0;
}
