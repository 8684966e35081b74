// Arbitrary bytes given to the filter plug-in as a bank chunk and as a program chunk (the first byte picks
// which). A refused chunk must leave both chunks as they were; a taken one must come back the same when it
// is written and read again.
#include <cstdlib>
#include <vector>

#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/filter/tests/reference.h"
#include "plugins/framework/vst2_plugin.h"

namespace {

std::intptr_t host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

mppi::Vst2WinPlugin& plugin() {
  static mppi::Vst2WinPlugin* p = [] {
    mppi::BankManager bank;
    const std::vector<std::uint8_t> image = sklenvoy::table_bank();
    if (mppi::read_bank_memory(image.data(), image.size(), bank, false) != 0) std::abort();
    auto* dsp = new sklenvoy::PomraddleDsp;
    auto* adapter = new mppi::HostDspVst2Win;
    dsp->set_host(adapter);
    auto* made = new mppi::Vst2WinPlugin(host, dsp, nullptr, nullptr, bank, mppi::unique_id("QBsk"));
    adapter->plugin = made;
    made->init();
    made->start();
    return made;
  }();
  return *p;
}

std::vector<std::uint8_t> chunk(bool preset) {
  void* data = nullptr;
  const std::int32_t n = plugin().getChunk(&data, preset);
  const auto* b = static_cast<const std::uint8_t*>(data);
  return n > 0 ? std::vector<std::uint8_t>(b, b + n) : std::vector<std::uint8_t>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const bool preset = data[0] & 1;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  const std::vector<std::uint8_t> bank = chunk(false), program = chunk(true);
  if (plugin().setChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()), preset) == 0) {
    if (chunk(false) != bank || chunk(true) != program) std::abort();
    return 0;
  }
  std::vector<std::uint8_t> written = chunk(preset);
  if (plugin().setChunk(written.data(), static_cast<std::int32_t>(written.size()), preset) != 1) std::abort();
  if (chunk(preset) != written) std::abort();
  // Back to the factory bank for the next input.
  std::vector<std::uint8_t> factory = sklenvoy::table_bank();
  plugin().setChunk(factory.data(), static_cast<std::int32_t>(factory.size()), false);
  return 0;
}
