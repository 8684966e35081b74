// Replays fuzz inputs without libFuzzer: every file named on the command line (directories are walked), each
// also cut short and with bytes flipped by a fixed pseudo-random sequence, so the run is the same every time.
// SORV_FUZZ_ITERATIONS sets the number of mutations per input (default 200).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunOne(const std::vector<uint8_t>& input, int iterations, std::mt19937& rng) {
  LLVMFuzzerTestOneInput(input.data(), input.size());
  for (size_t cut = 0; cut < input.size(); cut += 1 + input.size() / 64) {
    std::vector<uint8_t> prefix(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(cut));
    LLVMFuzzerTestOneInput(prefix.data(), prefix.size());
  }
  for (int i = 0; i < iterations && !input.empty(); ++i) {
    std::vector<uint8_t> m = input;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int f = 0; f < flips; ++f) {
      const size_t at = rng() % m.size();
      switch (rng() % 3) {
        case 0: m[at] = static_cast<uint8_t>(rng()); break;
        case 1: m[at] = 0xFF; break;
        default: m[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
      }
    }
    LLVMFuzzerTestOneInput(m.data(), m.size());
  }
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 200;
  if (const char* it = std::getenv("SORV_FUZZ_ITERATIONS")) iterations = std::atoi(it);
  std::mt19937 rng(12345);
  // Empty and tiny inputs always run.
  for (size_t n = 0; n < 64; ++n) {
    std::vector<uint8_t> small(n, static_cast<uint8_t>(n * 37));
    LLVMFuzzerTestOneInput(small.data(), small.size());
  }
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(arg, ec)) {
        if (e.is_regular_file()) {
          RunOne(ReadFile(e.path()), iterations, rng);
          ++files;
        }
      }
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      RunOne(ReadFile(arg), iterations, rng);
      ++files;
    }
  }
  std::cout << "replayed " << files << " seed files\n";
  return 0;
}
