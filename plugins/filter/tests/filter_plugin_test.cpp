// The older framework's plug-in object around the filter's DSP root, in process: chunks, host calls,
// parameter commands, the rounding guard.
#include <gtest/gtest.h>

#include <cfenv>
#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "plugins/filter/tests/reference.h"
#include "plugins/filter/pomraddle_dsp.h"
#include "plugins/framework/byte_order.h"
#include "plugins/framework/vst2_plugin.h"

namespace sklenvoy {
namespace {

// The host callback is a plain function without a context of its own, so its records live in
// globals. Plugin's constructor empties opcodes and automated; directory_answer keeps its value
// until a test sets it again.
std::vector<int> opcodes;
std::vector<std::pair<int, float>> automated;
const char* directory_answer = nullptr;

// Logs every call before answering it. Opcodes other than the version and directory queries get 0,
// and so does the directory query while directory_answer is null.
std::intptr_t host(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t, void*, float opt) {
  opcodes.push_back(opcode);
  if (opcode == audioMasterAutomate) automated.emplace_back(index, opt);
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetDirectory) return reinterpret_cast<std::intptr_t>(directory_answer);
  return 0;
}

int count(int opcode) { return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), opcode)); }

// Brings a plug-in up to the running state as a host would. Only plugin is deleted here; dsp and
// the adapter are passed on as raw pointers.
struct Plugin {
  Plugin() {
    opcodes.clear();
    automated.clear();
    mppi::BankManager bank;
    const std::vector<std::uint8_t> image = table_bank();
    EXPECT_EQ(mppi::read_bank_memory(image.data(), image.size(), bank, false), 0);
    dsp = new PomraddleDsp;
    auto* adapter = new mppi::HostDspVst2Win;
    dsp->set_host(adapter);
    plugin = new mppi::Vst2WinPlugin(host, dsp, nullptr, dsp, bank, mppi::unique_id("QBsk"));
    // The adapter and the plug-in refer to each other: the DSP needs its host before the plug-in
    // is built, so the link back can be set only now, and it must be in place before init.
    adapter->plugin = plugin;
    plugin->set_key_path("Quor Belle\\Sklenvoy VST2");
    plugin->init();
    plugin->start();
    plugin->setProgram(0);
    plugin->setSampleRate(44100);
    plugin->resume();
  }
  ~Plugin() { delete plugin; }
  // Copies the bytes out, so that a chunk kept by a test does not depend on later calls. preset
  // chooses the current program instead of the bank, and a size of zero or less gives an empty
  // vector.
  std::vector<std::uint8_t> chunk(bool preset) {
    void* data = nullptr;
    const std::int32_t n = plugin->getChunk(&data, preset);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return n > 0 ? std::vector<std::uint8_t>(bytes, bytes + n) : std::vector<std::uint8_t>{};
  }
  // Takes its bytes by value because setChunk wants a mutable pointer; the caller's vector stays
  // as it was for later comparisons.
  std::int32_t set_chunk(std::vector<std::uint8_t> bytes, bool preset) {
    return plugin->setChunk(bytes.data(), static_cast<std::int32_t>(bytes.size()), preset);
  }
  PomraddleDsp* dsp;
  mppi::Vst2WinPlugin* plugin;
};

TEST(FilterPlugin, FreshBankChunkIsTheTableAndChunksRoundTrip) {
  Plugin p;
  const std::vector<std::uint8_t> bank = p.chunk(false);
  EXPECT_EQ(bank, table_bank());
  ASSERT_EQ(p.set_chunk(bank, false), 1);
  EXPECT_EQ(p.chunk(false), bank);

  // A program chunk: the current program with a 100-character name comes back cut to 63.
  p.plugin->setProgram(5);
  const std::string long_name(100, 'L');
  p.plugin->setProgramName(const_cast<char*>(long_name.c_str()));
  const std::vector<std::uint8_t> program = p.chunk(true);
  // A record is 12 bytes of header, 64 of name and eight 4-byte values: 12 + 64 + 32 = 108.
  ASSERT_EQ(program.size(), 108u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(program.data() + 12)), std::string(63, 'L'));
  // Moving to another slot shows that a program chunk lands in the current program and not in the
  // one it was saved from.
  p.plugin->setProgram(2);
  ASSERT_EQ(p.set_chunk(program, true), 1);
  EXPECT_EQ(p.chunk(true), program);
  char name[80] = {};
  p.plugin->getProgramNameIndexed(0, 2, name);
  EXPECT_EQ(std::string(name), std::string(63, 'L'));
  EXPECT_NEAR(p.plugin->getParameter(kCutoff), factory_programs()[5].values[kCutoff], 1e-6);
}

TEST(FilterPlugin, BadChunksAreRefusedAndTheBankStays) {
  Plugin p;
  const std::vector<std::uint8_t> good = p.chunk(false);
  // Patches a copy of the good bank first and cuts it to size afterwards, so the patch has to fit
  // inside the full bank.
  auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes, std::size_t size) {
    std::vector<std::uint8_t> c = good;
    std::copy(bytes.begin(), bytes.end(), c.begin() + static_cast<std::ptrdiff_t>(at));
    c.resize(size);
    return c;
  };
  // A good bank is 16 + 8 x 108 = 880 bytes. Its byte count leaves out the first 8 bytes and is
  // 872, so 0x369 = 873 is one too many. The last record begins at 16 + 7 x 108 = 772, which puts
  // the damage of the two "last" rows behind seven good programs.
  struct Row {
    const char* what;
    std::vector<std::uint8_t> chunk;
  } rows[] = {
      {"no magic", with(0, {'X'}, good.size())},
      {"cut short", with(0, {}, good.size() - 1)},
      {"byte count beyond the chunk", with(4, {0, 0, 3, 0x69}, good.size())},
      {"negative program count", with(8, {0x80, 0, 0, 0}, good.size())},
      {"program count beyond the bytes", with(8, {0, 0, 0, 9}, good.size())},
      {"stride beyond the bytes", with(12, {0, 0, 4, 0}, good.size())},
      {"last value count overlong", with(16 + 7 * 108 + 6, {0, 9}, good.size())},
      {"last name without a zero", with(16 + 7 * 108 + 12, std::vector<std::uint8_t>(64, 'z'), good.size())},
      {"header only", with(0, {}, 8)},
      // Records that read whole but hold fewer values than the parameters.
      {"programs of seven values", [&] {
         // Repacks the bank with records of 104 bytes, each without its last float, and corrects
         // the stride, the value counts and the byte count to match. The chunk is then consistent
         // in itself, and only the number of values is left as a ground for refusal.
         std::vector<std::uint8_t> c = with(12, {0, 0, 0, 104}, 16 + 8 * 104);
         for (int i = 0; i < 8; ++i) {
           std::copy(good.begin() + 16 + 108 * i, good.begin() + 16 + 108 * i + 104, c.begin() + 16 + 104 * i);
           c[16 + 104 * static_cast<std::size_t>(i) + 7] = 7;
         }
         mppi::be::put32(c.data() + 4, 8 + 8 * 104);
         return c;
       }()},
  };
  // Any program but the first will do: a refused load that reset the selection to 0 would then be
  // noticed.
  p.plugin->setProgram(3);
  for (const Row& r : rows) {
    EXPECT_EQ(p.set_chunk(r.chunk, false), 0) << r.what;
    EXPECT_EQ(p.chunk(false), good) << r.what;
    EXPECT_EQ(p.plugin->getProgram(), 3) << r.what;
  }
  const std::vector<std::uint8_t> program = p.chunk(true);
  std::vector<std::uint8_t> bad = program;
  bad[7] = 200;  // more values than the record holds
  EXPECT_EQ(p.set_chunk(bad, true), 0);
  // Sixty bytes end in the middle of the name, which runs from 12 to 75.
  EXPECT_EQ(p.set_chunk(std::vector<std::uint8_t>(program.begin(), program.begin() + 60), true), 0);
  bad = program;
  bad[7] = 7;  // a whole record of seven values
  EXPECT_EQ(p.set_chunk(std::vector<std::uint8_t>(bad.begin(), bad.end() - 4), true), 0);
  EXPECT_EQ(p.chunk(true), program);
}

TEST(FilterPlugin, BankSwapsNeverMeetAValueBeingStored) {
  // One thread replaces the bank while another sets parameters: every value lands in a whole bank (the
  // sanitizers see a store into a bank being swapped out).
  Plugin p;
  const std::vector<std::uint8_t> image = table_bank();
  std::atomic<bool> done{false};
  std::thread host_thread([&] {
    // Each round loads a fresh copy, since setChunk takes a mutable pointer.
    for (int i = 0; i < 300; ++i) {
      std::vector<std::uint8_t> copy = image;
      EXPECT_EQ(p.plugin->setChunk(copy.data(), static_cast<std::int32_t>(copy.size()), false), 1);
    }
    done = true;
  });
  int n = 0;
  while (!done) p.plugin->setParameter(n++ % 8, 0.25f);
  host_thread.join();
  mppi::BankManager read;
  // Read only after the join, when no thread is changing the bank any more. The values depend on
  // how the threads interleaved, so the test asks only for a readable bank of eight programs.
  const std::vector<std::uint8_t> after = p.chunk(false);
  ASSERT_EQ(mppi::read_bank_memory(after.data(), after.size(), read, false), 0);
  EXPECT_EQ(read.get_nbr_programs(), 8);
}

TEST(FilterPlugin, HostCallsOfResumeAndParameterCommands) {
  Plugin p;
  // The constructor has already resumed once; clearing the log leaves the calls of a single resume
  // to count.
  opcodes.clear();
  p.plugin->resume();
  EXPECT_EQ(count(audioMasterWantMidi), 1);
  EXPECT_EQ(count(audioMasterNeedIdle), 0);
  // Every accepted command sends the automation and asks for a display update.
  opcodes.clear();
  automated.clear();
  ASSERT_TRUE(p.plugin->set_and_notify(kTone, 0.75f, 150));
  ASSERT_TRUE(p.plugin->set_and_notify(kCutoff, 0.25f, 150));
  EXPECT_EQ(count(audioMasterUpdateDisplay), 2);
  // The pairs must appear in the order of the commands. 0.75 and 0.25 are exact in binary, so
  // comparing with equality is sound here and below.
  EXPECT_EQ(automated, (std::vector<std::pair<int, float>>{{kTone, 0.75f}, {kCutoff, 0.25f}}));
  EXPECT_EQ(p.dsp->get_param(kTone)->value(), 0.75);
  // A source of lower priority loses the parameter for the hold time: nothing changes or is sent.
  opcodes.clear();
  automated.clear();
  EXPECT_FALSE(p.plugin->set_and_notify(kTone, 0.1f, 100));
  EXPECT_TRUE(opcodes.empty());
  EXPECT_EQ(p.dsp->get_param(kTone)->value(), 0.75);
  std::vector<std::uint8_t> program = p.chunk(true);
  // The refused command must not have reached the stored program either, so the value is read from
  // the saved bytes as well as from the DSP.
  EXPECT_EQ(mppi::be::getFloat(program.data() + 76 + 4 * kTone), 0.75f);
}

TEST(FilterPlugin, ProcessRunsRoundingToNearestAndGivesTheHostItsModeBack) {
  Plugin p;
  std::vector<float> l(512), r(512), outl(512), outr(512);
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = static_cast<float>((i % 37) / 37.0 - 0.4);
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {outl.data(), outr.data()};
  p.plugin->setParameter(kNbrBands, 0.5f);
  p.plugin->setParameter(kEvolution, 0.7f);
  p.plugin->processReplacing(in, out, 512);
  // A copy is needed because the later renders write into the same output buffers.
  const std::vector<float> nearest = outl;

  // Unguarded, the same render under round-toward-zero comes out otherwise: the guard is what keeps it.
  Plugin unguarded;
  unguarded.plugin->setParameter(kNbrBands, 0.5f);
  unguarded.plugin->setParameter(kEvolution, 0.7f);
  std::fesetround(FE_TOWARDZERO);
  // Naming the base class bypasses the override in Vst2WinPlugin and runs the plain render in the
  // caller's rounding mode.
  unguarded.plugin->mppi::Vst2Plugin::processReplacing(in, out, 512);
  std::fesetround(FE_TONEAREST);
  EXPECT_NE(outl, nearest);

  Plugin q;
  q.plugin->setParameter(kNbrBands, 0.5f);
  q.plugin->setParameter(kEvolution, 0.7f);
  const int before = std::fegetround();
  std::fesetround(FE_TOWARDZERO);
  q.plugin->processReplacing(in, out, 512);
  // The mode is read straight after the call and before the test puts its own back; otherwise it
  // would show the test's mode and not what processReplacing left behind.
  const int during_host = std::fegetround();
  std::fesetround(before);
  EXPECT_EQ(during_host, FE_TOWARDZERO);
  EXPECT_EQ(outl, nearest);
}

TEST(FilterPlugin, DataPathIsTheHostsTextAsItStands) {
  Plugin p;
  directory_answer = "C:\\Hosts\\Plugins\\";
  EXPECT_EQ(p.plugin->get_data_path(), "C:\\Hosts\\Plugins\\");
  directory_answer = "";
  EXPECT_EQ(p.plugin->get_data_path(), "");
  // With null the callback answers 0 and the plug-in has to find a folder itself. Ending on null
  // also leaves the global as later tests expect it.
  directory_answer = nullptr;
  EXPECT_FALSE(p.plugin->get_data_path().empty());  // the folder of the test program's own file
  EXPECT_NE(p.plugin->get_data_path().back(), '/');
}

}  // namespace
}  // namespace sklenvoy
