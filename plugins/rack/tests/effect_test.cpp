// The rack as a host meets it: through the test host with a context file written here, compared with the
// LADSPA SDK's applyplugin and with sox running the same plug-ins; and the effect's handle rules in process.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry/registry.h"
#include "plugins/rack/context_store.h"
#include "plugins/rack/rack_bitmaps.h"
#include "plugins/rack/rack_effect.h"
#include "plugins/rack/tests/rack_fixture.h"
#include "tools/vst2host/wav.h"

namespace rack_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& b, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  b.insert(b.end(), p, p + n);
}
// Bytes go low byte first whatever the machine's own order: 133 becomes 85 00 00 00 in hex. CLSIDs
// and floats go through Append instead and keep their layout in memory.
void U32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One slot of a rack state holding a LADSPA plug-in with these control values.
Bytes LadspaSlot(std::uint32_t id, const char* label, const std::vector<float>& controls) {
  Bytes b;
  const dshow::CLSID clsid = dshow::LadspaClsid(id, label);
  Append(b, &clsid, 16);
  U32(b, 0);
  // The size covers the id, the count and the controls, but not the CLSID, the zero word or
  // itself: one control gives 12, ten give 48.
  U32(b, static_cast<std::uint32_t>(8 + 4 * controls.size()));
  U32(b, id);
  U32(b, static_cast<std::uint32_t>(controls.size()));
  for (float v : controls) Append(b, &v, 4);
  return b;
}
Bytes EmptySlot() {
  // The zeros cover the CLSID and the word after it. The size field then holds all ones instead of
  // a length and no payload follows, so an empty slot takes 24 bytes.
  Bytes b(20, 0);
  U32(b, 0xFFFFFFFFu);
  return b;
}
// A context file of one record at offset 0 holding the four slots.
Bytes ContextFile(const std::vector<Bytes>& slots) {
  Bytes state;
  for (const Bytes& s : slots) state.insert(state.end(), s.begin(), s.end());
  // A state ends with 24 zero bytes after its slots; the sizes checked in EffectTest count them
  // too.
  state.resize(state.size() + 24, 0);
  Bytes file;
  // The record header is a zero word and the state's length, 8 bytes that the length itself leaves
  // out.
  U32(file, 0);
  U32(file, static_cast<std::uint32_t>(state.size()));
  file.insert(file.end(), state.begin(), state.end());
  return file;
}

Bytes Read(const fs::path& p) {
  // A file that is missing or can't be opened reads as empty Bytes, so an empty result doesn't
  // prove that the file exists.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Write(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string PluginFile(const char* label) {
  // A LADSPA descriptor starts with its unsigned long id, and the label pointer follows directly,
  // so the label is read at that offset without the SDK's header. An unknown label gives an empty
  // string, which callers must check before building a command from it.
  for (const auto& p : dshow::LadspaPlugins())
    if (std::strcmp(*reinterpret_cast<const char* const*>(reinterpret_cast<const char*>(p.descriptor) +
                                                           sizeof(unsigned long)),
                    label) == 0)
      return p.file;
  return {};
}

bool Have(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives each test a fresh folder with the settings, the context file's path, a chunk file and the
// input sound. The rack itself runs in the separate test host process, so everything it needs
// travels through files, the environment and the command line.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Tests within one process share the name, hence the
    // removal before the folder is created.
    dir = fs::path(testing::TempDir()) / ("rack-host-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // ctest runs test cases side by side: each keeps its settings and user folder to itself (the test host
    // inherits them).
    ::setenv("SORVINAXEL_REGISTRY_DIR", (dir / "settings").c_str(), 1);
    ::setenv("SORVINAXEL_USER_DIR", (dir / "user").c_str(), 1);
    ctx = dir / "rack.ctx";
    sorv::reg::Key key;
    ASSERT_EQ(sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio\\QELM\\DXRack", key),
              sorv::reg::Status::Ok);
    sorv::reg::SetString(key, "QZR_Ctx", ctx.string());
    // The chunk is a single 32-bit handle. A handle is the record's offset plus one, so 1 names
    // the record that ContextFile puts at offset 0.
    Write(dir / "h1.bin", Bytes{1, 0, 0, 0});
    // Each channel gets its own tone, so swapped channels would fail the comparisons. The 1.5
    // seconds make 66,150 frames, which is no multiple of the block sizes used below.
    ASSERT_EQ(Run("sox -n -r 44100 -b 16 -c 2 '" + (dir / "in.wav").string() +
                  "' synth 1.5 sine 440 sine 660 synth pinknoise amod 0.3 vol 0.5 >/dev/null 2>&1"),
              0);
  }
  void TearDown() override {
    sorv::reg::DeleteKey(sorv::reg::Root::CurrentUser, "Tesmond_Audio");
    fs::remove_all(dir);
  }
  // Returns the raw status of system(), which is 0 only when the shell ran and the command exited
  // with 0.
  static int Run(const std::string& command) { return std::system(command.c_str()); }
  // The rack through the test host; the result and the chunk it gives afterwards.
  sorv::vst2host::Audio Rack(int block, bool accumulate, Bytes* chunk = nullptr) {
    const fs::path out = dir / "rack.wav", after = dir / "after.bin";
    const std::string command = std::string(SORV_VST2HOST) + " " + SORV_RACK_PLUGIN +
                                " --rate 44100 --block " + std::to_string(block) + " --chunk-in " +
                                (dir / "h1.bin").string() + " --input " + (dir / "in.wav").string() +
                                " --output " + out.string() + " --chunk-out " + after.string() +
                                (accumulate ? " --accumulate" : "") + " >/dev/null";
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value;
    // the command text shows which run failed.
    EXPECT_EQ(Run(command), 0) << command;
    if (chunk) *chunk = Read(after);
    return Load(out);
  }
  static sorv::vst2host::Audio Load(const fs::path& p) {
    sorv::vst2host::Audio a;
    std::string error;
    EXPECT_TRUE(sorv::vst2host::readWav(p.string(), a, error)) << error;
    return a;
  }
  fs::path dir, ctx;
};

TEST_F(HostTest, TwoPluginsMatchApplypluginAndStateStaysPut) {
  if (!Have("applyplugin") || !Have("sox")) GTEST_SKIP() << "applyplugin or sox missing";
  const std::string amp = PluginFile("amp_stereo"), echo = PluginFile("tap_stereo_echo");
  ASSERT_FALSE(amp.empty() || echo.empty());
  const std::vector<float> echoControls = {50, 30, 75, 20, -3, -6, 0, 0, 0, 0};
  // The empty slot between the two plug-ins also checks that the chain bridges a gap.
  const Bytes file = ContextFile({LadspaSlot(1068, "amp_stereo", {0.5f}), EmptySlot(),
                                  LadspaSlot(2143, "tap_stereo_echo", echoControls), EmptySlot()});
  Write(ctx, file);
  std::string controls;
  for (float v : echoControls) controls += " " + std::to_string(v);
  const fs::path reference = dir / "apply.wav";
  ASSERT_EQ(Run("applyplugin '" + (dir / "in.wav").string() + "' '" + reference.string() + "' " + amp +
                " amp_stereo 0.5 " + echo + " tap_stereo_echo" + controls + " >/dev/null 2>&1"),
            0);
  const auto expected = Load(reference);
  const auto input = Load(dir / "in.wav");
  double echoed = 0;  // the echo must be there, not only the gain
  // With the gain alone, output minus half the input would be about zero, so whatever is left
  // comes from the echo.
  for (std::size_t i = 0; i < input.frames(); ++i)
    echoed = std::max(echoed, std::fabs(double(expected.channels[0][i]) - 0.5 * input.channels[0][i]));
  EXPECT_GT(echoed, 0.01);
  // The sizes run from far below to above the 22,050 frames that the effect handles in one piece.
  // Accumulating and replacing must give the same audio.
  for (int block : {64, 512, 30000}) {
    for (bool accumulate : {false, true}) {
      Bytes chunk;
      const auto got = Rack(block, accumulate, &chunk);
      ASSERT_EQ(got.channels.size(), 2u);
      ASSERT_EQ(got.frames(), expected.frames());
      // Scaling by 32768 expresses the difference in 16-bit sample steps; one step is allowed for
      // rounding.
      double worst = 0;
      for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < got.frames(); ++i)
          worst = std::max(worst, std::fabs(double(got.channels[c][i]) - expected.channels[c][i]) * 32768.0);
      EXPECT_LE(worst, 1.0) << "block " << block << (accumulate ? " accumulating" : "");
      // The handle the host gets back is still 1, since the state it stands for didn't change.
      EXPECT_EQ(chunk, (Bytes{1, 0, 0, 0}));
      EXPECT_EQ(Read(ctx), file) << "an unchanged state rewrites nothing";
    }
  }
}

TEST_F(HostTest, MonoPluginPerChannelMatchesSox) {
  if (!Have("sox")) GTEST_SKIP() << "sox missing";
  const std::string butter = PluginFile("buttlow_iir");
  ASSERT_FALSE(butter.empty());
  Write(ctx, ContextFile({LadspaSlot(1903, "buttlow_iir", {1000.0f, 0.7f}), EmptySlot(), EmptySlot(), EmptySlot()}));
  const fs::path reference = dir / "sox.wav";
  // The -r option makes sox repeat the mono plug-in for each channel. Output in 32-bit float keeps
  // 16-bit rounding out of the reference, which is why the tolerance can be as small as 2e-6.
  ASSERT_EQ(Run("sox '" + (dir / "in.wav").string() + "' -e floating-point -b 32 '" + reference.string() +
                "' ladspa -r " + butter + " buttlow_iir 1000 0.7 2>/dev/null"),
            0);
  const auto expected = Load(reference);
  for (int block : {64, 30000}) {
    const auto got = Rack(block, false);
    ASSERT_EQ(got.frames(), expected.frames());
    double worst = 0, peak = 0;
    for (int c = 0; c < 2; ++c)
      for (std::size_t i = 0; i < got.frames(); ++i) {
        worst = std::max(worst, std::fabs(double(got.channels[c][i]) - expected.channels[c][i]));
        peak = std::max(peak, std::fabs(double(expected.channels[c][i])));
      }
    // Guards against a silent reference, which a silent rack would match.
    EXPECT_GT(peak, 0.01);
    EXPECT_LE(worst, 2e-6) << "block " << block;
  }
}

TEST_F(HostTest, HostVersionZeroGetsNoPlugin) {
  EXPECT_NE(Run(std::string(SORV_VST2HOST) + " " + SORV_RACK_PLUGIN + " --host-version 0 --info >/dev/null 2>&1"),
            0);
}

// The effect in process, over the test filters.
class EffectTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    UseTestClasses();
    // Closing the store makes the next RackEffect open it anew on this test's context file.
    ContextStore_Close();
  }
  // Only the version question gets an answer. It must not be 0, because a host of version 0 gets
  // no plug-in.
  static std::intptr_t Host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
  }
};

std::uint32_t Bits(float v) {
  // The handle travels as a bit pattern, not as a number: handle 1 is a float of about 1.4e-45, so
  // it has to be compared as an integer.
  std::uint32_t b;
  std::memcpy(&b, &v, 4);
  return b;
}

// Follows one rack through saving, restoring and switching programs. The steps build on each
// other: the records written first are the ones that the handles name later.
TEST_F(EffectTest, HandlesMoveBetweenProgramsParameterAndChunk) {
  {
    RackEffect rack(&EffectTest::Host);
    EXPECT_EQ(RackEffect::InstanceCount(), 1);
    ASSERT_TRUE(ContextStore_IsOpen());
    const RackBitmap* bg = RackBitmaps_Get(500);
    ASSERT_TRUE(bg);
    // Checks both dimensions at once: 272 wide and 114 high give 272,114.
    EXPECT_EQ(bg->width * 1000 + bg->height, 272114);
    EXPECT_EQ(RackBitmaps_Get(502)->width, 400);
    EXPECT_EQ(RackBitmaps_Get(523)->height, 15);

    // An index out of range must leave the caller's buffer as it was.
    char text[64] = "untouched";
    rack.getParameterName(20000, text);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(rack.getParameter(0), 0.0f) << "an empty rack stores nothing";
    EXPECT_TRUE(Read(ctx).empty());

    RackEngine* engine = rack.engine();
    ASSERT_EQ(RackEngine_LoadFilter(engine, IndexOf(dshow::test::Shape::Gain), 0, 0, 0, 0), 0);
    EXPECT_EQ(Bits(rack.getParameter(0)), 1u) << "parameter 0 carries the handle's bits";
    // Asking again without an edit gives the same handle, and the file still holds one record.
    EXPECT_EQ(Bits(rack.getParameter(0)), 1u);
    const Bytes one = Read(ctx);
    // An 8-byte header and 124 bytes of state: the Gain slot takes 24 + 4, three empty slots 72
    // and the tail 24.
    ASSERT_EQ(one.size(), 8u + 124);

    ASSERT_EQ(RackEngine_LoadFilter(engine, IndexOf(dshow::test::Shape::Gain), 1, 0, 0, 0), 0);
    void* data = nullptr;
    ASSERT_EQ(rack.getChunk(&data), 4);
    // The first record ends at byte 132, so the new one starts there and its handle is 132 + 1.
    // The old record stays, and handle 1 goes on working.
    EXPECT_EQ(*static_cast<std::uint32_t*>(data), 133u) << "a grown state is appended";
    EXPECT_EQ(rack.getParameter(0), 0.0f) << "after a chunk was asked, parameter 0 stores nothing";
    EXPECT_EQ(Read(ctx).size(), 132u + 8 + 128);

    // The cases run in order on one rack. Handle 5000 lies past the 268-byte file: it is kept, and
    // the filter loaded by handle 1 stays. Handle 5 points inside the first record: it becomes 0,
    // and the filter stays as well. Handle 0 empties the rack.
    struct Case {
      std::uint32_t handle;
      std::uint32_t after;
      int filters;
    } cases[] = {{1, 1, 1}, {5000, 5000, 1}, {5, 0, 1}, {133, 133, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
      std::uint32_t h = c.handle;
      EXPECT_EQ(rack.setChunk(&h, 4), 4);
      EXPECT_EQ(rack.currentHandle(), c.after) << c.handle;
      EXPECT_EQ(RackEngine_HasFilter(engine, 0) + RackEngine_HasFilter(engine, 1), c.filters) << c.handle;
    }
    std::uint32_t h = 1;
    // The size is wrong, so handle 1 is not loaded, yet the call still returns 4.
    EXPECT_EQ(rack.setChunk(&h, 3), 4) << "other sizes are ignored";
    EXPECT_EQ(RackEngine_IsEmpty(engine), 1);
    rack.setParameter(0, 0.0f);  // a chunk was received: ignored
    EXPECT_EQ(rack.currentHandle(), 0u);

    // Programs keep their own handles.
    rack.setChunk(&h, 4);
    // Program 1 has no handle yet, so switching to it empties the rack; going back to 0 loads
    // handle 1 again.
    rack.setProgram(1);
    EXPECT_EQ(RackEngine_IsEmpty(engine), 1);
    rack.setProgram(0);
    EXPECT_EQ(RackEngine_HasFilter(engine, 0), 1);
    // An index past the last program is ignored, and program 0 stays current.
    rack.setProgram(4);
    EXPECT_EQ(rack.getProgram(), 0);
    {
      RackEffect second(&EffectTest::Host);
      EXPECT_EQ(RackEffect::InstanceCount(), 2);
    }
    EXPECT_TRUE(ContextStore_IsOpen()) << "the first rack keeps the shared services";
  }
  // The store and the bitmaps are shared by the instances and go away with the last one.
  EXPECT_EQ(RackEffect::InstanceCount(), 0);
  EXPECT_FALSE(ContextStore_IsOpen());
  EXPECT_EQ(RackBitmaps_Get(500), nullptr);
}

TEST_F(EffectTest, EmptyRackPassesTheInputInPiecesOf22050Frames) {
  RackEffect rack(&EffectTest::Host);
  rack.resume();
  // The outputs start at 1.0, so a frame that was never written would show. The 50,000 frames
  // split into 22,050, 22,050 and 5,900.
  std::vector<float> l(50000), r(50000), ol(50000, 1.0f), orr(50000, 1.0f);
  for (std::size_t i = 0; i < l.size(); ++i) {
    l[i] = static_cast<float>(i) * 1e-5f;
    r[i] = -l[i];
  }
  float* in[2] = {l.data(), r.data()};
  float* out[2] = {ol.data(), orr.data()};
  rack.processReplacing(in, out, 50000);
  EXPECT_EQ(ol, l);
  EXPECT_EQ(orr, r);
  // process adds to the output, which already holds the input from the call before, so the result
  // is twice the input.
  rack.process(in, out, 50000);
  EXPECT_EQ(ol[49999], 2 * l[49999]);
  ASSERT_EQ(RackEngine_LoadFilter(rack.engine(), IndexOf(dshow::test::Shape::Gain), 0, 0, 0, 0), 0);
  RackSlot* s = RackEngine_Slot(rack.engine(), 0);
  const float gain = 3.0f;
  // The stream has one position for reading and writing: it is rewound before the write, and again
  // so that Load reads the gain from the start.
  s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
  s->stream->Write(&gain, 4, nullptr);
  s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
  s->persistence->Load(s->stream);
  rack.processReplacing(in, out, 50000);
  // Frame 30,000 falls in the second piece and 49,999 in the third, so the filter must have run on
  // the later pieces too.
  EXPECT_EQ(ol[30000], 3 * l[30000]);
  EXPECT_EQ(orr[49999], 3 * r[49999]);
  rack.setSampleRate(48000);
  EXPECT_EQ(rack.engine()->waveFormat.nSamplesPerSec, 48000u);
  const auto reports = rack.TakeReports();
  ASSERT_EQ(reports.size(), 2u) << "the format change is queued for the editor";
  // The first code opens a format change and the second closes it. No dropped filter is reported
  // between them, as Gain accepts 48,000 Hz.
  EXPECT_EQ(reports[0].code, 0x10000000u);
  EXPECT_EQ(reports[1].code, 0x20000000u);
  // Taking the reports empties the queue.
  EXPECT_TRUE(rack.TakeReports().empty());
}

}  // namespace
}  // namespace rack_test
