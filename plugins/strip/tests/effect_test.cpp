// The strip's VST surface: the library in vst2host, and the effect in process (programs, chunk, blocks).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "plugins/strip/strip_effect.h"
#include "tools/vst2host/run_tool.h"

namespace {

// Checks the strip as a VST effect in two ways. The library tests run the built plugin in the
// vst2host tool and judge its exit code, its printed report and the chunk files it writes. The
// in-process tests create a StripEffect directly and follow its programs, its 280-byte chunk and
// its audio blocks, including deletion while a block is running. For audio, the sample rate is set
// and the effect resumed before the first block.
std::vector<char> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The name carries no process id or test name, so each use needs a name of its own.
std::string temp(const std::string& name) {
  return (std::filesystem::path(::testing::TempDir()) / ("strip_" + name)).string();
}

sorv::vst2host::ToolResult host(std::vector<std::string> args) {
  // The tool's path and the plugin's path come first, so callers list just the options after them.
  args.insert(args.begin(), {SORV_VST2HOST, SORV_GALLIMORE});
  return sorv::vst2host::runTool(args);
}

TEST(StripLibrary, DefaultChunkAndIdentity) {
  const std::string out = temp("default.chunk");
  const auto r = host({"--info", "--chunk-out", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The default record is compared byte for byte, so a change to any default or to the layout
  // shows here.
  EXPECT_EQ(readFile(out), readFile(std::string(SORV_STRIP_FIXTURES) + "/default.chunk"));
  EXPECT_NE(r.out.find("\"unique_id\": 1263599653"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"current_program_name\": \"Program 1\""), std::string::npos);
  EXPECT_NE(r.out.find("\"inputs\": 2"), std::string::npos);
  // The first revision answers none of the later calls: no names, vendor, indexed programs or can-dos.
  EXPECT_NE(r.out.find("\"name\": \"\""), std::string::npos);
  EXPECT_NE(r.out.find("\"vendor\": \"\""), std::string::npos);
  EXPECT_NE(r.out.find("\"vst_version\": 0"), std::string::npos);
  // These last two checks want the text to be absent: npos is the passing result.
  EXPECT_EQ(r.out.find("\"Program 2\""), std::string::npos);
  EXPECT_EQ(r.out.find(": 1, \"offline\""), std::string::npos);
}

TEST(StripLibrary, ShortChunkIsRefused) {
  auto bytes = readFile(std::string(SORV_STRIP_FIXTURES) + "/default.chunk");
  bytes[188] = 0x40;  // a ratio that would show
  // One byte less than the 280 of a full record.
  bytes.resize(279);
  const std::string in = temp("short.chunk"), out = temp("after_short.chunk");
  // The temporary stream closes at the end of the statement, so the host finds the complete file.
  std::ofstream(in, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The host hears the refusal (the in-process test shows that the record stays as it was).
  const auto r = host({"--chunk-in", in, "--chunk-out", out});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("refused the chunk"), std::string::npos) << r.err;
}

TEST(StripLibrary, HostVersionZeroGetsNoEffect) {
  const auto r = host({"--host-version", "0", "--info"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("no effect"), std::string::npos) << r.err;
}

TEST(StripEffectInProcess, ChunkRefusalAndPrograms) {
  StripEffect effect(nullptr);
  void* data = nullptr;
  ASSERT_EQ(effect.getChunk(&data, false), 280);
  StripSettings s;
  // The record is copied out, so the later getChunk calls cannot change what these checks read.
  std::memcpy(&s, data, sizeof s);
  EXPECT_EQ(s.attackTime, 0.005f);
  EXPECT_EQ(s.releaseTime, 0.15f);
  EXPECT_EQ(s.kneeStart, 0.4f);
  StripSettings edited = s;
  edited.ratio = 4.0f;
  // A refused chunk returns 0 and an accepted one its size. The ratio still reads 1 afterwards, so
  // nothing of the short chunk was taken over.
  EXPECT_EQ(effect.setChunk(&edited, 279, false), 0);
  effect.getChunk(&data, false);
  EXPECT_EQ(static_cast<StripSettings*>(data)->ratio, 1.0f);
  EXPECT_EQ(effect.setChunk(&edited, 280, true), 280);

  // The edit went into program 0. Program 3 must still show the default ratio, and going back must
  // bring 4 again, so each of the two keeps its own record.
  effect.setProgram(3);
  effect.getChunk(&data, false);
  EXPECT_EQ(static_cast<StripSettings*>(data)->ratio, 1.0f);
  effect.setProgram(0);
  effect.getChunk(&data, true);
  EXPECT_EQ(static_cast<StripSettings*>(data)->ratio, 4.0f);
  // Neither index may move the current program, which stays at 0.
  effect.setProgram(16);  // ignored
  effect.setProgram(-1);
  EXPECT_EQ(effect.getProgram(), 0);

  char name[kVstMaxProgNameLen] = {};
  for (int i = 0; i < kStripPrograms; ++i) {
    effect.setProgram(i);
    effect.getProgramName(name);
    EXPECT_EQ(std::string(name), "Program " + std::to_string(i + 1));
  }
  // 199 letters and a terminator, longer than a name may be. The name must be cut to
  // kVstMaxProgNameLen - 1 letters, leaving room for the terminator in the buffer.
  char longName[200];
  std::memset(longName, 'x', sizeof longName - 1);
  longName[sizeof longName - 1] = '\0';
  effect.setProgramName(longName);
  effect.getProgramName(name);
  EXPECT_EQ(std::string(name), std::string(kVstMaxProgNameLen - 1, 'x'));
}

struct Io {
  // The outputs start at 7, a value the inputs never reach, so an unwritten sample shows and the
  // accumulating call has something to add to. The two inputs differ, so mixed-up channels show as
  // well.
  explicit Io(std::size_t n) : in1(n), in2(n), out1(n, 7.0f), out2(n, 7.0f) {
    for (std::size_t i = 0; i < n; ++i) {
      in1[i] = 0.5f * std::sin(0.05f * i);
      in2[i] = 0.3f * std::sin(0.11f * i);
    }
  }
  std::vector<float> in1, in2, out1, out2;
};

TEST(StripEffectInProcess, BlocksByRateAndLayout) {
  const std::int32_t n = 2048;
  {
    // At 44000 Hz or less nothing is processed: the replacing call passes the input on.
    StripEffect effect(nullptr);
    // Exactly on the limit, which still counts as unprocessed. The output must then equal the
    // input bit for bit.
    effect.setSampleRate(44000.0f);
    effect.resume();
    Io io(n);
    float* ins[2] = {io.in1.data(), io.in2.data()};
    float* outs[2] = {io.out1.data(), io.out2.data()};
    effect.processReplacing(ins, outs, n);
    EXPECT_EQ(io.out1, io.in1);
    EXPECT_EQ(io.out2, io.in2);
  }
  {
    StripEffect effect(nullptr);
    effect.setSampleRate(44100.0f);
    effect.resume();
    Io io(n);
    float* ins[2] = {io.in1.data(), io.in2.data()};
    float* outs[2] = {io.out1.data(), io.out2.data()};
    effect.processReplacing(ins, outs, n);
    // At 44100 Hz the signal does go through the engine, whose fade-in and scaling alter the
    // samples slightly. By sample 1000 the fade is over, and the default settings leave the level
    // within 1e-5.
    EXPECT_NE(io.out1, io.in1);
    EXPECT_NEAR(io.out1[1000], io.in1[1000], 1e-5);
    EXPECT_NEAR(io.out2[1000], io.in2[1000], 1e-5);
  }
  // One buffer for both outputs: the first channel alone, as a mono effect would give it.
  StripEffect shared(nullptr), mono(nullptr);
  for (StripEffect* e : {&shared, &mono}) {
    e->setSampleRate(44100.0f);
    e->resume();
  }
  Io a(n), b(n);
  float* insA[2] = {a.in1.data(), a.in2.data()};
  // Both output pointers are the same buffer. If the second channel were written too, it would
  // replace or mix with the first, and the exact comparison with the mono run would fail.
  float* outsA[2] = {a.out1.data(), a.out1.data()};
  shared.processReplacing(insA, outsA, n);
  // Null second pointers ask for a mono block.
  float* insB[2] = {b.in1.data(), nullptr};
  float* outsB[2] = {b.out1.data(), nullptr};
  mono.processReplacing(insB, outsB, n);
  EXPECT_EQ(a.out1, b.out1);
  // Accumulating adds to what is there.
  StripEffect adding(nullptr);
  adding.setSampleRate(44100.0f);
  adding.resume();
  Io c(n);
  float* insC[2] = {c.in1.data(), c.in2.data()};
  float* outsC[2] = {c.out1.data(), c.out2.data()};
  adding.process(insC, outsC, n);
  EXPECT_NEAR(c.out1[1000], 7.0f + c.in1[1000], 1e-5);
}

TEST(StripEffectInProcess, DeletingTheEffectWaitsForItsRunningBlock) {
  auto* effect = new StripEffect(nullptr);
  effect->setSampleRate(44100.0f);
  effect->resume();
  // About 23 seconds of audio in one call, so that the deletion falls within the running block.
  const std::int32_t n = 1000000;
  std::vector<float> in(n, 0.25f), out1(n, 7.0f), out2(n, 7.0f);
  MeterEngine* engine = effect->getMeterEngine();
  // Ends the wait below if the block finishes before the main thread has seen it running.
  std::atomic<bool> done{false};
  std::thread audio([&] {
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out1.data(), out2.data()};
    effect->processReplacing(ins, outs, n);
    done = true;
  });
  while (!MeterEngine_BlockRunning(engine) && !done) std::this_thread::yield();
  // The effect goes while the other thread is still inside processReplacing, so the destructor has
  // to wait for that block.
  delete effect;
  // The whole block was written before the engine went.
  EXPECT_NEAR(out1[n - 1], 0.25f, 1e-5);
  // Read before the join, so it is the wait inside the deletion that is tested and not the end of
  // the thread.
  EXPECT_NEAR(out2[n - 1], 0.25f, 1e-5);
  // The thread uses these local buffers by reference and must end before they do.
  audio.join();
}

}  // namespace
