// The synthesizer's sound, measured in what the library renders: in this process for the engine's
// bookkeeping, through the test host (vst2host with --note, --midi, --tempo) for what a host hears.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

#include "plugins/synth/synth_plugin.h"
#include "tools/vst2host/run_tool.h"
#include "tools/vst2host/wav.h"

namespace {

using namespace sorv::synth;
namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// The tempo HostCallback reports to instances created in this process. SetUp puts it back to 120
// before each test. Renders through the test host take theirs from --tempo instead.
double hostTempo = 120.0;
// Answers the two questions handled here, the version and the time info, and gives 0 to other
// opcodes. The flags mark the tempo alone as valid, so a plug-in that checks them must not rely on
// a song position or a time signature.
std::intptr_t HostCallback(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  // Static because its address is handed back to the plug-in and must outlive the call. One object
  // serves all instances in the process and is overwritten on each request.
  static VstTimeInfo info{};
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetTime) {
    info = {};
    info.sampleRate = 44100;
    info.tempo = hostTempo;
    info.flags = kVstTempoValid;
    return reinterpret_cast<std::intptr_t>(&info);
  }
  return 0;
}

// Parameter places used below.
constexpr int kOscBal = 87, kEnvDepth = 81, kVoicesParam = 95, kSpreadParam = 91;

// A sound: changes to a fresh plug-in's modules, moved to the library as a program chunk.
using Sound = std::function<void(SynthPlugin&)>;

// The common starting point of most tests. At velocity 127 it leaves one steady sine with an
// amplitude of 0.35, the figure the level checks below divide by or compare with. Tests that need
// another wave, filter or route call this first and then change single parameters.
void Plain(SynthPlugin& p) {
  // Oscillator 1 alone on "Sine", no chorus, the filter only applying the level.
  p.program.Param(0, kOscBal)->SetValue(0);
  p.shared.chorus.Param(0, 6)->SetValue(0);
  p.voices[0].filter.Param(0, 1)->SetValue(0);
}

// The directory name carries the process id, so test processes running side by side do not share
// files. It holds the registry directory, the chunk and the rendered audio, and goes away with the
// test.
struct SynthSound : ::testing::Test {
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("synth_sound_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Set before the test body creates a plug-in. Host passes the same directory to the child
    // process explicitly, so both sides use the one that belongs to this test.
    setenv("SORVINAXEL_REGISTRY_DIR", dir_.c_str(), 1);
    hostTempo = 120.0;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A ready instance for in-process rendering: the rate is set before resume, in the order a VST2
  // host uses. The instance that Host creates skips both calls because it only writes a chunk.
  std::unique_ptr<SynthPlugin> Make(float rate = 44100) {
    auto p = std::make_unique<SynthPlugin>(HostCallback);
    p->setSampleRate(rate);
    p->resume();
    return p;
  }

  // Copies the bytes out, because the memory behind the pointer from getChunk belongs to the
  // plug-in. One test hands the copy back to the same instance, which must not read its own buffer
  // while loading.
  static std::vector<std::uint8_t> ProgramChunk(SynthPlugin& p) {
    void* data = nullptr;
    const std::int32_t size = p.getChunk(&data, true);
    const auto* bytes = static_cast<std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
  }

  // Renders through the test host; channel 0 of the output.
  std::vector<float> Host(const Sound& sound, std::vector<std::string> args, double rate = 44100,
                          std::size_t frames = 44100, bool bank = false) {
    // This instance makes no sound. It is the place where the changes of the caller are applied
    // and turned into bytes; an empty function leaves the fresh settings.
    auto p = std::make_unique<SynthPlugin>(HostCallback);
    if (sound) sound(*p);
    std::vector<std::uint8_t> chunk = ProgramChunk(*p);
    // A bank chunk replaces the program chunk when a test changes something outside the program,
    // such as "Glo Tune". The chunk kind must agree with the --preset switch below.
    if (bank) {
      void* data = nullptr;
      const std::int32_t size = p->getChunk(&data, false);
      chunk.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    // Both names are the same for each call within a test, so a second render overwrites the files
    // of the first. The samples are already in memory by then.
    const std::string chunkPath = (dir_ / "sound.chunk").string(), wavPath = (dir_ / "out.wav").string();
    // The stream is a temporary and closes at the end of this statement, so the chunk is
    // completely on disk before the host process starts reading it.
    std::ofstream(chunkPath, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    std::vector<std::string> command = {SORV_VST2HOST, SORV_SYNTH_LIBRARY,     "--chunk-in", chunkPath,
                                        "--rate",      std::to_string(rate),   "--frames",   std::to_string(frames),
                                        "--output",    wavPath};
    // Tells the host that the file holds one program. Without the switch the same option loads a
    // bank.
    if (!bank) command.push_back("--preset");
    command.insert(command.end(), args.begin(), args.end());
    const auto result = sorv::vst2host::runTool(command, {"SORVINAXEL_REGISTRY_DIR=" + dir_.string()});
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the caller may get an empty vector; the analysis below then divides 0 by 0,
    // and the resulting NaN fails the comparisons instead of passing them.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    sorv::vst2host::Audio audio;
    std::string error;
    EXPECT_TRUE(sorv::vst2host::readWav(wavPath, audio, error)) << error;
    return audio.channels.empty() ? std::vector<float>{} : audio.channels[0];
  }

  // Created in SetUp and removed in TearDown, so nothing may be expected here from an earlier
  // test.
  fs::path dir_;
};

// The value of --note: key, velocity, start frame and length in frames. The tests pass length 0
// for a note that is to be held until the render ends or another message releases it.
std::string Note(int key, int velocity, long start, long length) {
  return std::to_string(key) + ":" + std::to_string(velocity) + ":" + std::to_string(start) + ":" +
         std::to_string(length);
}
// The value of --midi, written in decimal: Midi(0, 0x90, 60, 100) becomes "0:144:60:100". The
// status is the full byte with the channel in its low four bits.
std::string Midi(long frame, int status, int d1, int d2) {
  return std::to_string(frame) + ":" + std::to_string(status) + ":" + std::to_string(d1) + ":" +
         std::to_string(d2);
}

// Hann-windowed single-frequency analysis: the complex amplitude of a component at f.
std::complex<double> Bin(const std::vector<float>& x, double f, double rate, std::size_t start, std::size_t n) {
  std::complex<double> sum = 0, turn = 1;
  const std::complex<double> step = std::polar(1.0, -2 * kPi * f / rate);
  double weight = 0;
  for (std::size_t i = 0; i < n && start + i < x.size(); ++i) {
    // The half-sample offset centres the window on the n samples, so it is symmetric and close to
    // zero at both ends. Components farther than about 2 x rate / n from f hardly leak in: about
    // 11 Hz for 8192 samples at 44100 Hz, 2 Hz for 44100 samples.
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * (i + 0.5) / n);
    sum += w * x[start + i] * turn;
    turn *= step;
    // The repeated multiplication slowly changes the length of the rotating factor through
    // rounding. Bringing it back to 1 every 1024 samples keeps long windows exact.
    if (i % 1024 == 1023) turn /= std::abs(turn);
    weight += w;
  }
  // The factor 2 makes up for a real sine having half of its amplitude at the negative frequency,
  // so a sine of amplitude 0.35 reads as 0.35. Dividing by the weights really summed also covers a
  // window cut short by the end of x.
  return 2.0 * sum / weight;
}
double Amplitude(const std::vector<float>& x, double f, double rate, std::size_t start, std::size_t n) {
  return std::abs(Bin(x, f, rate, start, n));
}
// The frequency of the component near f0 from the phase advance between two windows.
double Frequency(const std::vector<float>& x, double f0, double rate, std::size_t start, std::size_t n = 8192,
                 std::size_t lag = 256) {
  // Bin starts its phase at the start of its own window, so a steady tone turns by f x lag / rate
  // between the two results. A shorter window follows a moving pitch more closely but separates
  // neighbouring notes less well.
  const std::complex<double> a = Bin(x, f0, rate, start, n), b = Bin(x, f0, rate, start + lag, n);
  const double turn = std::arg(b * std::conj(a)) / (2 * kPi);
  // The angle lacks the whole turns, and f0 supplies them. For 441 Hz with the guess 440 and lag
  // 256 the true advance is 2.56 turns and the angle shows -0.44; round(2.554 + 0.44) is 3, and (3
  // - 0.44) x 44100 / 256 is 441. The guess must lie within half of rate / lag, here 86 Hz; lag 64
  // widens that to 344 Hz.
  const double k = std::round(f0 * lag / rate - turn);
  return (k + turn) * rate / lag;
}
double Cents(double f, double reference) {
  return 1200 * std::log2(f / reference);
}
// The expected pitch comes from the synthesizer's own table, freshly built and not retuned. These
// checks therefore show that a voice follows the table, not that the table itself is right.
double NoteHz(int note) {
  TuningTable t;
  t.Build();
  return t.Frequency(static_cast<float>(note));
}

// In-process rendering: one stereo block with the given MIDI events.
struct Block {
  std::vector<float> left, right;
};
// Hands the events over first and then renders one block, the order in which a VST2 host delivers
// them; the frame offsets count from the start of this block. State stays in p, so successive
// calls form one continuous sound.
Block Render(SynthPlugin& p, int frames, const std::vector<std::array<int, 4>>& events = {}) {
  // Sized once and not grown afterwards, because the pointers stored below refer to its elements.
  // It lives until the block is rendered.
  std::vector<VstMidiEvent> list(events.size());
  // VstEvents ends in an array declared with two pointers that is meant to run on past its end.
  // The buffer holds as many as needed, but at least two, so that it covers the declared structure
  // even for an empty list.
  std::vector<unsigned char> bytes(offsetof(VstEvents, events) + std::max<std::size_t>(events.size(), 2) *
                                                                      sizeof(VstEvent*));
  auto* header = reinterpret_cast<VstEvents*>(bytes.data());
  header->numEvents = static_cast<std::int32_t>(events.size());
  auto** pointers = reinterpret_cast<VstEvent**>(bytes.data() + offsetof(VstEvents, events));
  for (std::size_t i = 0; i < events.size(); ++i) {
    list[i] = {};
    list[i].type = kVstMidiType;
    list[i].byteSize = sizeof(VstMidiEvent);
    list[i].deltaFrames = events[i][0];
    list[i].midiData[0] = static_cast<char>(events[i][1]);
    list[i].midiData[1] = static_cast<char>(events[i][2]);
    list[i].midiData[2] = static_cast<char>(events[i][3]);
    pointers[i] = reinterpret_cast<VstEvent*>(&list[i]);
  }
  // A block without events makes no call at all, as a host with nothing to send would do.
  if (!events.empty()) p.processEvents(header);
  Block b{std::vector<float>(frames), std::vector<float>(frames)};
  float* outs[2] = {b.left.data(), b.right.data()};
  p.processReplacing(nullptr, outs, frames);
  return b;
}

// Compares exactly: even places hold -1e-7 and odd ones 1e-7, counted anew in each block. The
// place is counted from the start of x, not from `from`. With an even block length the restart
// cannot be seen; with an odd one `block` must be the real length. An empty vector counts as
// silent, so callers check the size where that matters.
bool IsSilencePattern(const std::vector<float>& x, std::size_t from = 0, std::size_t block = 512) {
  for (std::size_t i = from; i < x.size(); ++i)
    if (x[i] != ((i % block) % 2 ? 1e-7f : -1e-7f)) return false;
  return true;
}

// --- Events and segments ---

TEST_F(SynthSound, SegmentsAreCutAtEventsAndAtMost512Frames) {
  auto p = Make();
  // An event at frame 0 makes no empty segment. The cuts at 10 and 36 leave 10, 26 and a last
  // segment of one frame.
  Render(*p, 37, {{0, 0x90, 60, 100}, {10, 0x90, 64, 100}, {36, 0x90, 67, 100}});
  EXPECT_EQ(p->LastSegments(), (std::vector<int>{10, 26, 1}));
  Render(*p, 1100);
  // With no events the block is cut by length alone: 1100 is 512 + 512 + 76.
  EXPECT_EQ(p->LastSegments(), (std::vector<int>{512, 512, 76}));
  // At or past the block's end an event takes effect at its last frame; two at one frame need no samples.
  Render(*p, 37, {{50, 0x90, 70, 100}, {20, 0x80, 60, 0}, {20, 0x80, 64, 0}});
  // Frame 50 is taken as 36, the last one of 37. That event was given first but acts after the two
  // at frame 20, hence 20, 16 and 1.
  EXPECT_EQ(p->LastSegments(), (std::vector<int>{20, 16, 1}));
  // Slots 0 to 2 still belong to the notes of the first block, so the new note lands in slot 3.
  EXPECT_EQ(p->Slots()[3].note, 70);
  EXPECT_EQ(p->QueuedEvents(), 0);
}

TEST_F(SynthSound, NoNotesWriteTheSilencePatternExactly) {
  // The block length given to the host must match the one IsSilencePattern assumes by default.
  const std::vector<float> out = Host(Plain, {"--block", "512"}, 44100, 3000);
  // Needed before the pattern check, which would accept an empty vector.
  ASSERT_EQ(out.size(), 3000u);
  EXPECT_TRUE(IsSilencePattern(out));
}

// Blocks of 64 frames without events are one segment each, so the state after a block shows what
// the end of that segment did. The limit of 100 blocks turns a voice that does not end into a
// failure rather than an endless loop.
TEST_F(SynthSound, AVoiceIsFreedAtTheEndOfTheSegmentItsEnvelopeEnds) {
  auto p = Make();
  Plain(*p);
  Render(*p, 64, {{0, 0x90, 69, 100}});
  Render(*p, 64, {{0, 0x80, 69, 0}});
  int blocks = 0;
  while (p->Slots()[0].state != 0 && blocks < 100) {
    const Block b = Render(*p, 64);
    ++blocks;
    // The block in which the slot becomes free still holds the end of the note, so it must differ
    // from the bare pattern. Freeing the slot before rendering the segment would cut that part
    // off.
    if (p->Slots()[0].state == 0) {
      EXPECT_FALSE(IsSilencePattern(b.left, 0, 64));
    }
  }
  ASSERT_LT(blocks, 100);
  // Both counters must return to zero with the slot: the one in the MIDI state and the channel's
  // parameter that shows its notes.
  EXPECT_EQ(p->MidiState().sounding, 0);
  EXPECT_EQ(p->Channel().GetParam(0, param::kChNotesOn), 0);
  const Block after = Render(*p, 64);
  // The voice no longer renders; only the chorus's short tail of silence remains.
  for (float v : after.left) EXPECT_LT(std::fabs(v), 1e-6f);
}

// --- Voices, stealing, pedal ---

struct Presence {
  // MIDI note numbers. A note in neither list is not checked, which the rows use for notes that
  // prove nothing about their rule.
  std::vector<int> present, absent;
};
// The two limits are 20 dB apart, so an amplitude between them fails whichever list the note is
// in. The window must be long enough to separate neighbours: notes 40 and 41 are about 5 Hz apart,
// which 44100 samples resolve and 8192 do not.
void ExpectPresence(const std::vector<float>& out, const Presence& want, std::size_t start, std::size_t n,
                    const std::string& row) {
  for (int note : want.present)
    EXPECT_GT(Amplitude(out, NoteHz(note), 44100, start, n), 0.03) << row << ": note " << note << " missing";
  for (int note : want.absent)
    EXPECT_LT(Amplitude(out, NoteHz(note), 44100, start, n), 0.003) << row << ": note " << note << " sounds";
}
// Both ends are included; a start above the end gives an empty list.
std::vector<int> Range(int from, int to) {
  std::vector<int> r;
  for (int n = from; n <= to; ++n) r.push_back(n);
  return r;
}

TEST_F(SynthSound, FloodsNeverSoundMoreThanTheVoiceLimit) {
  {
    std::vector<std::string> args;
    // The last of these held notes is 71. With twelve voices the newest twelve, 60 to 71, remain.
    // Measuring from frame 22050 leaves the stolen notes time to disappear.
    for (int i = 0; i < 32; ++i) args.insert(args.end(), {"--note", Note(40 + i, 100, 100L * i, 0)});
    const auto out = Host(Plain, args, 44100, 66150);
    ExpectPresence(out, {Range(60, 71), Range(40, 59)}, 22050, 44100, "32 notes");
  }
  {
    // 1024 events in one block; the 1025th does not fit the queue.
    std::vector<std::string> args = {"--block", "4096"};
    // The keys run through 30 to 93 sixteen times. The last twelve events are therefore 82 to 93,
    // and note 20 at frame 1100 would be heard if the queue had taken it. The block of 4096 frames
    // makes all 1025 arrive together.
    for (int i = 0; i < 1024; ++i) args.insert(args.end(), {"--midi", Midi(i, 0x90, 30 + i % 64, 100)});
    args.insert(args.end(), {"--midi", Midi(1100, 0x90, 20, 100)});
    const auto out = Host(Plain, args, 44100, 66150);
    std::vector<int> absent = Range(30, 81);
    absent.push_back(20);
    ExpectPresence(out, {Range(82, 93), absent}, 22050, 44100, "1024 events");
  }
  {
    std::vector<std::string> args;
    for (int i = 0; i < 32; ++i) args.insert(args.end(), {"--note", Note(40 + i, 100, 100L * i, 0)});
    const auto out = Host(
        [](SynthPlugin& p) {
          Plain(p);
          // The same flood with a limit of four leaves only the newest four, 68 to 71.
          p.program.Param(0, kVoicesParam)->SetValue(4);
        },
        args, 44100, 66150);
    ExpectPresence(out, {Range(68, 71), Range(40, 67)}, 22050, 44100, "\"Voices\" 4");
  }
}

TEST_F(SynthSound, StealOrderForOneChannel) {
  // A linear release of 10 seconds keeps a released note nearly at full level through the
  // measurement: let go at frame 2000, it has lost less than 6 % by frame 26460. A missing note
  // was therefore stolen and did not merely fade.
  const Sound longRelease = [](SynthPlugin& p) {
    Plain(p);
    p.voices[0].ampEnvelope.Param(0, 5)->SetValue(10000);
    p.voices[0].ampEnvelope.Param(0, 9)->SetValue(0);
  };
  // Twelve held notes a whole tone apart: 40, 42, ..., 62, then what the row adds.
  struct Row {
    const char* rule;
    std::vector<std::string> extra;
    Presence want;
  };
  // Each row adds one note-on that finds twelve slots in use. In the last row note 54 takes its
  // own slot again although 46 was released earlier, so the same note goes before the age of the
  // release. The second row shows the same for held slots.
  const std::vector<Row> rows = {
      {"held slot, earliest note-on", {"--midi", Midi(3000, 0x90, 70, 100)}, {{42, 62, 70}, {40}}},
      {"held slot with the same note", {"--midi", Midi(3000, 0x90, 50, 100)}, {{40, 50, 62}, {}}},
      {"released slot before held ones",
       {"--midi", Midi(2000, 0x80, 54, 0), "--midi", Midi(3000, 0x90, 70, 100)},
       {{40, 62, 70}, {54}}},
      {"earliest released slot",
       {"--midi", Midi(2000, 0x80, 46, 0), "--midi", Midi(2100, 0x80, 54, 0), "--midi",
        Midi(3000, 0x90, 70, 100)},
       {{40, 54, 70}, {46}}},
      {"released slot with the same note first",
       {"--midi", Midi(2000, 0x80, 46, 0), "--midi", Midi(2100, 0x80, 54, 0), "--midi",
        Midi(3000, 0x90, 54, 100)},
       {{40, 46, 54, 62}, {}}},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args;
    for (int i = 0; i < 12; ++i) args.insert(args.end(), {"--midi", Midi(100L * i, 0x90, 40 + 2 * i, 100)});
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const auto out = Host(longRelease, args, 44100, 26460);
    // The window begins after the last event at frame 3000 and ends exactly with the render.
    ExpectPresence(out, row.want, 4410, 22050, row.rule);
  }
}

TEST_F(SynthSound, PedalKeeps24NotesAndReleasesTheRestAtOnce) {
  // The pedal goes down before the first note, so the note-offs that follow are held back instead
  // of starting a release.
  std::vector<std::string> args = {"--midi", Midi(0, 0xb0, 64, 127)};
  for (int i = 0; i < 25; ++i)
    args.insert(args.end(), {"--midi", Midi(100L * i + 10, 0x90, 40 + i, 100), "--midi",
                             Midi(100L * i + 60, 0x80, 40 + i, 0)});
  // Lets the kept notes go. The second measurement starts 1000 frames later to leave out their
  // release.
  args.insert(args.end(), {"--midi", Midi(30000, 0xb0, 64, 0)});
  const auto out = Host(Plain, args, 44100, 52000);
  // 12 voices sound the last notes; the 25th note-off found the list full and released its note.
  ExpectPresence(out, {Range(53, 63), {64}}, 5000, 22050, "pedal down");
  ExpectPresence(out, {{}, Range(53, 64)}, 31000, 20000, "pedal up");
}

TEST_F(SynthSound, ControllerReleasesAllNotes) {
  std::vector<std::string> args;
  for (int i = 0; i < 5; ++i) args.insert(args.end(), {"--note", Note(50 + 3 * i, 100, 0, 0)});
  // Controller 123 is MIDI's All Notes Off. The notes were started without a length, so nothing
  // but this message ends them.
  args.insert(args.end(), {"--midi", Midi(20000, 0xb0, 123, 0)});
  const auto out = Host(Plain, args, 44100, 44100);
  ExpectPresence(out, {{50, 53, 56, 59, 62}, {}}, 2000, 16384, "before");
  ExpectPresence(out, {{}, {50, 53, 56, 59, 62}}, 22000, 16384, "after");
}

TEST_F(SynthSound, MuteSoloAndMidiChannel) {
  auto p = Make();
  Plain(*p);
  Render(*p, 64, {{0, 0x90, 60, 100}});
  // Set directly, with no call to OnParamChanged, and yet the next note-on obeys it. The change of
  // "Solo" below is announced by a call.
  p->Channel().Param(0, param::kChMute)->SetValue(1);
  Render(*p, 64, {{0, 0x90, 64, 100}});
  // A muted channel starts nothing but lets its notes sound on.
  EXPECT_EQ(p->SoundingVoices(), 1);
  EXPECT_EQ(p->Slots()[0].note, 60);
  // Solo on: the solo channel sounds with "Mute" off; off again: its own "Mute" comes back.
  p->Channel().Param(0, param::kChSolo)->SetValue(1);
  p->OnParamChanged(0, &p->Channel(), param::kChSolo);
  EXPECT_EQ(p->Channel().GetParam(0, param::kChMute), 0);
  // The note that the mute refused before now starts and makes two voices.
  Render(*p, 64, {{0, 0x90, 64, 100}});
  EXPECT_EQ(p->SoundingVoices(), 2);
  p->Channel().Param(0, param::kChSolo)->SetValue(0);
  p->OnParamChanged(0, &p->Channel(), param::kChSolo);
  EXPECT_EQ(p->Channel().GetParam(0, param::kChMute), 1);
  // The mute that came back must be cleared again, or the next two checks would fail for the wrong
  // reason.
  p->Channel().Param(0, param::kChMute)->SetValue(0);
  // "InsChIdx" 05 takes no notes; every message counts as channel 1.
  p->Channel().Param(0, param::kChInsChIdx)->SetValue(5);
  // The status carries channel index 5, the same number as the setting, and still no note starts.
  // The channel in the message is thus not compared with "InsChIdx"; the same bytes sound once it
  // is 0.
  Render(*p, 64, {{0, 0x95, 67, 100}});
  EXPECT_EQ(p->SoundingVoices(), 2);
  p->Channel().Param(0, param::kChInsChIdx)->SetValue(0);
  Render(*p, 64, {{0, 0x95, 67, 100}});
  EXPECT_EQ(p->SoundingVoices(), 3);
}

// --- Chunks and the shared wave set ---

TEST_F(SynthSound, ProgramChunkRendersBitIdenticallyInASecondInstance) {
  auto a = Make();
  a->waves[0].Param(0, 1)->SetValue(2);
  a->waves[1].Param(0, 3)->SetValue(13);
  a->voices[0].filter.Param(0, 2)->SetValue(2);
  a->voices[0].filter.Param(0, 3)->SetValue(3000);
  a->program.Param(0, kSpreadParam)->SetValue(700);
  auto b = Make();
  const auto chunk = ProgramChunk(*a);
  b->setChunk(const_cast<std::uint8_t*>(chunk.data()), static_cast<std::int32_t>(chunk.size()), true);
  // The first instance loads its own chunk too, so both have gone through the same loading and
  // start from the same state. Comparing it as edited by hand with one that was loaded could
  // differ for reasons outside the chunk.
  a->setChunk(const_cast<std::uint8_t*>(chunk.data()), static_cast<std::int32_t>(chunk.size()), true);
  const std::vector<std::array<int, 4>> notes = {{0, 0x90, 48, 100}, {100, 0x90, 55, 90}, {300, 0x90, 64, 80}};
  const Block first = Render(*a, 2048, notes), second = Render(*b, 2048, notes);
  // Exact equality with no tolerance: the chunk has to carry each setting that affects the sound,
  // and nothing outside it may make two instances differ.
  EXPECT_EQ(first.left, second.left);
  EXPECT_EQ(first.right, second.right);
  // Another instance at another rate builds its own wave set; the tables in use stay as they are.
  auto c = Make(96000);
  // Rendering at 96000 Hz here comes between two blocks of the others, whose notes are still held.
  // If it replaced or rebuilt tables they use, the comparison after it or the rate of the set
  // would show that.
  Render(*c, 512, notes);
  EXPECT_NE(c->mixes[0].Set(), a->mixes[0].Set());
  EXPECT_EQ(Render(*a, 2048).left, Render(*b, 2048).left);
  EXPECT_EQ(b->mixes[0].Set()->rate, 44100.0f);
}

TEST_F(SynthSound, ChorusWithoutWetPassesTheDrySignalAtGainOne) {
  auto p = Make();
  SynthModule& m = p->shared.chorus;
  for (int mode = 0; mode < 2; ++mode) {
    m.Param(0, 6)->SetValue(0);
    m.Param(0, 7)->SetValue(mode);
    // The chorus is driven directly, without voices: Reset, then Update with the module's values,
    // then Process. The loop repeats this for both values of parameter 7, since the dry path must
    // not depend on it.
    Chorus chorus;
    chorus.Reset(p->Random());
    chorus.Update(m, 0, 44100);
    std::vector<float> in(300), left(300, 0.0f), right(300, 0.0f), shared(300, 0.0f);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(i * 0.1));
    chorus.Process(in.data(), left.data(), right.data(), 300);
    EXPECT_EQ(left, in);
    EXPECT_EQ(right, in);
    Chorus one;
    one.Reset(p->Random());
    one.Update(m, 0, 44100);
    // One buffer serves as both outputs. The result must still have gain 1, not the two sides
    // added to gain 2.
    one.Process(in.data(), shared.data(), shared.data(), 300);
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(shared[i], in[i], 1e-6f);
  }
}

// --- Pitch ---

TEST_F(SynthSound, PitchFollowsTheTuningTable) {
  struct Row {
    const char* name;
    // The inputs are the key and the raw parameter values. The ranges count octaves from 8" as 0,
    // so 1 is 4", 2 is 2" and -2 is 32".
    int note, octave, semitone, cent, range1, range2, track;
    // The place in the tuning table after key, octave, semitone and cent, and then the frequency
    // factor of the first range: range 2 gives 2^2 = 4.
    double expectedNote, factor;
  };
  // With "Track" off the key has no influence and the sound stays at note 24, while the octave
  // still counts: 24 + 2 x 12 = 48 whatever key is played.
  const std::vector<Row> rows = {
      {"note 36", 36, 0, 0, 0, 0, 0, 1, 36, 1},
      {"note 60", 60, 0, 0, 0, 0, 0, 1, 60, 1},
      {"note 69", 69, 0, 0, 0, 0, 0, 1, 69, 1},
      {"note 96", 96, 0, 0, 0, 0, 0, 1, 96, 1},
      {"Octave +1", 60, 1, 0, 0, 0, 0, 1, 72, 1},
      {"Octave -2", 60, -2, 0, 0, 0, 0, 1, 36, 1},
      {"Semitone +7", 60, 0, 7, 0, 0, 0, 1, 67, 1},
      {"Semitone -11", 60, 0, -11, 0, 0, 0, 1, 49, 1},
      {"Cent +50", 60, 0, 0, 50, 0, 0, 1, 60.5, 1},
      {"Cent -100", 60, 0, 0, -100, 0, 0, 1, 59, 1},
      {"ranges 4\" and 2\"", 60, 0, 0, 0, 1, 2, 1, 60, 2},
      {"ranges 32\" and 8\"", 60, 0, 0, 0, -2, 0, 1, 60, 0.25},
      {"ranges 2\" over 8\"", 60, 0, 0, 0, 2, 0, 1, 60, 4},
      {"Track off", 72, 0, 0, 0, 0, 0, 0, 24, 1},
      {"Track off, Octave +2", 90, 2, 0, 0, 0, 0, 0, 48, 1},
  };
  TuningTable table;
  table.Build();
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (const Row& row : rows) {
      const auto out = Host(
          [&](SynthPlugin& p) {
            Plain(p);
            auto& tune = p.voices[0].tunes[0];
            tune.Param(0, 2)->SetValue(row.cent);
            tune.Param(0, 3)->SetValue(row.octave);
            tune.Param(0, 4)->SetValue(row.semitone);
            tune.Param(0, 5)->SetValue(row.track);
            p.waves[0].Param(0, 2)->SetValue(row.range1);
            p.waves[0].Param(0, 4)->SetValue(row.range2);
            // Balance 0 leaves the first table alone. The second range in the rows must therefore
            // not move the measured pitch.
            p.waves[0].Param(0, 5)->SetValue(0);
          },
          {"--note", Note(row.note, 100, 0, 0)}, rate, static_cast<std::size_t>(rate * 0.6));
      const double expected = table.Frequency(static_cast<float>(row.expectedNote)) * row.factor;
      // Twice the samples at 96000 Hz keep the window about as long in time, 171 against 186 ms,
      // so the precision is similar at each rate.
      const std::size_t n = rate > 50000 ? 16384 : 8192;
      EXPECT_NEAR(Cents(Frequency(out, expected, rate, static_cast<std::size_t>(rate * 0.2), n), expected), 0, 0.5)
          << row.name << " at " << rate;
    }
  }
  // "Glo Tune" 450.0 Hz moves every note by the ratio to 440.
  const auto out = Host(
      [](SynthPlugin& p) {
        Plain(p);
        // The parameter counts tenths of a hertz. It is a global setting, which is why this call
        // asks for a bank chunk with its last argument.
        p.Global().Param(0, param::kGloTune)->SetValue(4500);
      },
      {"--note", Note(69, 100, 0, 0)}, 44100, 44100, true);
  const double expected = table.Frequency(69) * 4500 / 4400;
  EXPECT_NEAR(Cents(Frequency(out, expected, 44100, 8820), expected), 0, 0.5);
}

TEST_F(SynthSound, PitchBendReachesItsTargetIn8Over110Seconds) {
  // The span works out to exactly 3200 frames, since 44100 / 110.25 is 400.
  const double rate = 44100, bendAt = 22050, span = 8 / 110.25 * rate;
  const auto out = Host(Plain, {"--note", Note(81, 100, 0, 0), "--midi", Midi(22050, 0xe0, 127, 127)}, rate, 30000);
  const double f0 = NoteHz(81);
  // The two 7-bit halves make 16383, and the wheel reaches 0.9999 rather than 1 at its upper end.
  // The target is therefore slightly under two semitones.
  const double wheel = (127 * 128 + 127) / 8192.0 - 1;
  const double target = 2 * wheel;  // semitones
  auto semitones = [&](double at) {
    const std::size_t n = 256;
    // The two windows start 32 samples apart, and taking 128 + 16 off the start puts their common
    // middle at `at`. The guess lies half-way to the target, so it is about one semitone at most
    // from each pitch on the way.
    const double f = Frequency(out, f0 * std::exp2(target / 24), rate, static_cast<std::size_t>(at - n / 2 - 16), n, 32);
    return 12 * std::log2(f / f0);
  };
  EXPECT_NEAR(semitones(bendAt - 2000), 0, 0.05);
  EXPECT_NEAR(semitones(bendAt + span * 0.5), target * 0.5, 0.15);
  // A bend that jumps or arrives early fails here; together with the half-way value this pins down
  // both the straight course and its length.
  EXPECT_LT(semitones(bendAt + span * 0.8), target * 0.95);
  EXPECT_NEAR(semitones(bendAt + span + 600), target, 0.05);
}

// --- Envelopes ---

// The amplitude of a tone near f at sample `at` (Hann window of 256 around it), after the frequency is known.
double AmplitudeAt(const std::vector<float>& x, double f, double at) {
  return Amplitude(x, f, 44100, static_cast<std::size_t>(at - 128), 256);
}

// The envelope as the segment formulas give it, sample by sample (steps of 8 samples).
struct EnvelopeShape {
  // Attack, decay and release are in seconds and the sustain is a level from 0 to 1. The sign of f
  // gives the direction of the fade and its size the speed: the fade takes 10.01 - |f| seconds, so
  // -9.5 means 0.51 s and -10 means 0.01 s.
  double a, d, s, f, r;
  bool curved;
  double velocityFactor = 1;
  // The frame of the note-off. It may fall inside any of the earlier stages, and the release then
  // starts from the level reached there.
  long offAt;
  std::vector<double> Levels(long frames) const {
    const double rate = 44100.0 / 8;
    std::vector<double> out;
    double level = 0;
    // Moves the level to a target in straight pieces along a curve. It works on the shared level
    // and output, so the calls must come in the order of the stages; `until` is the frame at which
    // a stage is broken off.
    auto segment = [&](double target, double seconds, double c, long until) {
      std::int64_t remaining = std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * rate));
      int pieces = 1;
      const std::int64_t n = static_cast<std::int64_t>(rate * 0.0125);
      // Adding 1 avoids dividing by zero when the target is silence. If start and target differ by
      // less than about 1 % this way, one straight piece is enough.
      const double ratio = (level + 1) / (target + 1);
      // An exponent of 1 makes the stage a plain ramp. A curved stage gets about one piece per 68
      // steps, at most 32: a release of 0.3 s has 1653 steps and so 24 pieces.
      if (!curved) c = 1;
      else if (ratio < 0.99 || ratio > 1.01)
        pieces = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(remaining / double(n) + 0.5), 1, 32));
      const double start = level;
      for (int j = 1; j <= pieces; ++j) {
        // With an exponent below 1 most of the way is covered early. For the decay, 1 / 0.33 is
        // about 3, so half the time covers about 88 % of the distance: from 1 towards 0.5 the
        // level is then near 0.56. In the last piece the power is zero and the end is the target
        // itself.
        const double end = start + (target - start) * (1 - std::pow(std::fabs(1 - double(j) / pieces), 1 / c));
        // Divides what is left by the pieces left, so the remainder of the division is spread and
        // the lengths add up to the whole stage. Each piece has at least one step.
        const std::int64_t length = std::max<std::int64_t>(1, remaining / (pieces - j + 1));
        remaining -= length;
        const double inc = (end - level) / length;
        for (std::int64_t k = 0; k < length; ++k) {
          // Leaves the level where the note-off finds it. The stages after this one are still
          // called but return here before their first step, so they change nothing.
          if (static_cast<long>(out.size()) >= until) return;
          level += inc;
          for (int i = 0; i < 8; ++i) out.push_back(level);
        }
        // Removes the rounding error the increments have collected, so that it does not reach the
        // next piece.
        level = end;
      }
    };
    // A larger velocity factor shortens the attack alone; the other stages keep their times.
    segment(1.0, a / velocityFactor, 0.71, offAt);
    segment(s, d, 0.33, offAt);
    if (f != 0) segment(f > 0 ? 1.0 : 0.0, 10.01 - std::fabs(f), 0.9, offAt);
    while (static_cast<long>(out.size()) < offAt) out.push_back(level);
    // The output grows by eight samples at a time and can pass the note-off: for 26460 it reaches
    // 26464. Cutting it back lets the release begin at the exact frame.
    out.resize(offAt);
    segment(0.0, r, 0.41, frames);
    while (static_cast<long>(out.size()) < frames) out.push_back(0.0);
    return out;
  }
};

TEST_F(SynthSound, EnvelopeSegmentsFollowTheirFormulas) {
  struct Row {
    const char* name;
    EnvelopeShape shape;
    int velocity, velocityScale;
  };
  // The velocity factor of 127 ("Veloc.Scal" 100): the fourth power of the velocity curve.
  const double x = 127 * 0.031496 - 2.0;
  const double e = 1.0 + x * (0.173804692740267 + x * (0.0155045803798573 + 0.000837907344980747 * x));
  // Comes to about 4.02, so the attack of 0.4 s in the velocity row lasts about 0.1 s.
  const double fast = e * e * e * e;
  // The values follow the order of the fields: attack, decay, sustain, fade, release, curved,
  // velocity factor, note-off. The last two columns are the velocity played and "Veloc.Scal".
  const std::vector<Row> rows = {
      {"linear", {0.1, 0.2, 0.5, 0, 0.3, false, 1, 26460}, 127, 0},
      {"\"Log Decay\"", {0.1, 0.2, 0.5, 0, 0.3, true, 1, 26460}, 127, 0},
      {"fade down", {0.05, 0.05, 0.8, -9.5, 0.1, false, 1, 30000}, 127, 0},
      {"fade up", {0.05, 0.05, 0.2, 9.7, 0.1, true, 1, 30000}, 127, 0},
      {"velocity shortens the attack", {0.4, 0.1, 0.5, 0, 0.1, false, fast, 30000}, 127, 100},
      {"\"S Level\" 1.0 holds", {0.05, 0.05, 1.0, 0, 0.1, true, 1, 30000}, 127, 0},
      {"\"F Time\" -10.00 fades out in 0.01 s", {0.05, 0.05, 0.7, -10, 0.1, false, 1, 30000}, 127, 0},
  };
  for (const Row& row : rows) {
    const auto out = Host(
        [&](SynthPlugin& p) {
          Plain(p);
          auto& env = p.voices[0].ampEnvelope;
          // The times and the sustain level are stored in thousandths, the fade in hundredths.
          // Rounding matters because products such as 0.3 x 1000 need not be whole numbers in
          // floating point.
          env.Param(0, 1)->SetValue(static_cast<int>(std::lround(row.shape.a * 1000)));
          env.Param(0, 2)->SetValue(static_cast<int>(std::lround(row.shape.d * 1000)));
          env.Param(0, 3)->SetValue(static_cast<int>(std::lround(row.shape.s * 1000)));
          env.Param(0, 4)->SetValue(static_cast<int>(std::lround(row.shape.f * 100)));
          env.Param(0, 5)->SetValue(static_cast<int>(std::lround(row.shape.r * 1000)));
          env.Param(0, 7)->SetValue(row.velocityScale);
          env.Param(0, 9)->SetValue(row.shape.curved ? 1 : 0);
        },
        {"--note", Note(81, row.velocity, 0, row.shape.offAt)}, 44100, 44100);
    const std::vector<double> want = row.shape.Levels(44100);
    const double f = NoteHz(81);
    const double scale = 0.35;  // oscillator share 0.5 x main level 0.7 at velocity 127
    int checked = 0;
    // Starts and ends far enough inside the render for the window and the samples at t - 128 and t
    // + 128 to exist.
    for (long t = 400; t < 43000; t += 150) {
      const double got = AmplitudeAt(out, f, static_cast<double>(t)) / scale;
      // Within one 8-sample step of the formula (the window sees the slope around t).
      double low = 1e9, high = -1e9;
      for (long u = t - 10; u <= t + 10; ++u) {
        low = std::min(low, want[u]);
        high = std::max(high, want[u]);
      }
      // Corners are rounded by the window; check where the formula is straight.
      if (std::fabs(want[t - 128] + want[t + 128] - 2 * want[t]) > 2e-3) continue;
      ++checked;
      EXPECT_GE(got, low - 0.006) << row.name << " at " << t;
      EXPECT_LE(got, high + 0.006) << row.name << " at " << t;
    }
    // The loop skips places where the envelope bends. Without this count a row with no straight
    // places would pass without a single comparison.
    EXPECT_GT(checked, 100) << row.name;
  }
}

// --- Filter ---

// The state-variable response at w (radians per sample) for coefficient g and damping d of the first
// stage; the 24 dB types run the second stage undamped on the first one's output.
std::complex<double> SvResponse(int type, double g, double d, double w) {
  // z1 is a delay of one sample and u the difference between a sample and the one before. At w = 0
  // the difference vanishes and the stage gives 1 for the low-pass and 0 for the other two.
  const std::complex<double> z1 = std::polar(1.0, -w), u = 1.0 - z1;
  auto stage = [&](double damping, std::complex<double>& h, std::complex<double>& b, std::complex<double>& l) {
    // The three outputs of a stage share this denominator and differ only in the power of g above
    // it. A smaller damping brings it closer to zero near the cutoff and raises the peak.
    const std::complex<double> den = u * u + z1 * (g * g + damping * g * u);
    h = u * u / den;
    b = g * u / den;
    l = g * g / den;
  };
  std::complex<double> h1, b1, l1, h2, b2, l2;
  stage(d, h1, b1, l1);
  // Damping 1 is what the formula in the test gives for "Resonance" 0. The second stage thus adds
  // slope to LP24 but no further peak.
  stage(1.0, h2, b2, l2);
  switch (type) {
    case 1: return l1;
    case 2: return l1 * l2;
    case 3: return h1;
    case 5: return b1;
    default: return 0;
  }
}

TEST_F(SynthSound, FilterTypesMatchTheStateVariableResponse) {
  const int note = 45, cutoff = 2000, resonance = 50;
  // With `on` false the same sound plays without the filter and serves as the reference. The inner
  // function copies its values because it is used after this call has returned.
  auto sound = [&](int type, bool on) {
    return [=](SynthPlugin& p) {
      Plain(p);
      p.waves[0].Param(0, 1)->SetValue(2);  // Sawtooth
      // Keeps the envelope from moving the cutoff, since the expected response holds for one fixed
      // cutoff.
      p.program.Param(0, kEnvDepth)->SetValue(0);
      auto& filter = p.voices[0].filter;
      filter.Param(0, 1)->SetValue(on ? 1 : 0);
      filter.Param(0, 2)->SetValue(type);
      filter.Param(0, 3)->SetValue(cutoff);
      filter.Param(0, 4)->SetValue(resonance);
    };
  };
  // The Part's f and q from "Cutoff" and "Resonance".
  const double c = 1 - std::log2(1 / (cutoff / 20000.0)) / 8, x = 10 * c - 5;
  const double pp = 1 + x * (0.174502948013078 + x * (0.0157739370387826 + 0.00082312050791077 * x));
  // For "Cutoff" 2000, c is about 0.585, f about 0.0565 and g about 0.110.
  const double f = pp * pp * pp * pp / 32, g = f * (2 - f);
  // For "Resonance" 50, r is 0.45 and d is 1 - 0.45 x 1.55 = 0.3025.
  const double r = resonance / 100.0 * 0.9, d = 1 - r * (2 - r);
  const std::vector<std::string> notes = {"--note", Note(note, 127, 0, 0)};
  const auto dry = Host(sound(1, false), notes, 44100, 44100);
  const double f0 = NoteHz(note);
  // Late enough for attack and decay to be over, and still inside the render: the window ends at
  // frame 42000.
  const std::size_t start = 30000, n = 12000;
  const double fundamental = Amplitude(dry, f0, 44100, start, n);
  // "Fil Type" offers LP12, LP24, BP12 and HP12.
  for (int type : {1, 2, 5, 3}) {
    const auto wet = Host(sound(type, true), notes, 44100, 44100);
    int checked = 0;
    for (int h = 1; h <= 40; ++h) {
      const double in = Amplitude(dry, h * f0, 44100, start, n), got = Amplitude(wet, h * f0, 44100, start, n);
      // The expectation starts from the measured dry harmonic, so the spectrum of the wave and the
      // renderer's own losses cancel and only the filter remains.
      const double want = in * std::abs(SvResponse(type, g, d, 2 * kPi * h * f0 / 44100));
      // Harmonics more than 60 dB below the dry fundamental are left out, before or after the
      // filter, because noise would decide their ratio.
      if (want < fundamental * 1e-3 || in < fundamental * 1e-3) continue;
      ++checked;
      EXPECT_NEAR(20 * std::log10(got / want), 0, 0.5) << "type " << type << " harmonic " << h;
    }
    EXPECT_GT(checked, 10) << "type " << type;
  }
  // The filter works only above 22000 Hz.
  for (const auto& [rate, sounds] : {std::pair{22000.0, false}, std::pair{22050.0, true}}) {
    // The limit itself counts as too low: 22000 Hz must be silent and 22050 Hz must sound.
    const auto out = Host(sound(1, true), notes, rate, 11025);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak > 0.01f, sounds) << rate << " Hz: peak " << peak;
  }
}

// --- Modulators ---

// The frequency of a vibrato: the pitch track every 5 ms, its mean crossings counted.
double VibratoRate(const std::vector<float>& out, double f0, double from, double to) {
  std::vector<double> track;
  // The windows of 512 samples last about 12 ms, short against the vibrato cycles measured here.
  // The lag of 64 allows the pitch to be far from f0 without losing a turn.
  for (double t = from; t < to; t += 0.005) track.push_back(Frequency(out, f0, 44100, std::size_t(t * 44100), 512, 64));
  double mean = 0;
  for (double v : track) mean += v / track.size();
  int crossings = 0;
  double first = -1, last = -1;
  // Counts upward crossings only, one per cycle. The first one merely starts the clock, so the
  // count is the number of whole cycles between the first and the last.
  for (std::size_t i = 1; i < track.size(); ++i)
    if (track[i - 1] < mean && track[i] >= mean) {
      const double t = from + 0.005 * i;
      if (first < 0) first = t;
      else ++crossings;
      last = t;
    }
  // With fewer than two crossings this is 0 / 0, and the NaN fails the comparison: a missing
  // vibrato is not mistaken for a slow one.
  return crossings / (last - first);
}

TEST_F(SynthSound, SyncedLfoThroughTheMatrixFollowsTheTempo) {
  const Sound vibrato = [](SynthPlugin& p) {
    Plain(p);
    p.program.Param(0, param::kModSource)->SetValue(16);  // LFO 1
    p.program.Param(0, param::kModDest)->SetValue(2);     // Pitch Osc 1
    p.program.Param(0, param::kModAmount)->SetValue(100);  // 0.01 pitch units
    auto& lfo = p.voices[0].lfos[0];
    lfo.Param(0, 5)->SetValue(7);    // " 1/4 "
    lfo.Param(0, 3)->SetValue(300);  // 3.00 Hz when free
  };
  const double f0 = NoteHz(81);
  const auto at120 = Host(vibrato, {"--note", Note(81, 127, 0, 0), "--tempo", "120"}, 44100, 2 * 44100);
  // A quarter note at 120 beats a minute lasts 0.5 s, hence 2 Hz.
  EXPECT_NEAR(VibratoRate(at120, f0, 0.1, 1.9), 2.0, 0.05);
  // At tempo 5 a quarter note would last 12 s. The expected 3 Hz is the free frequency set above,
  // so the LFO must leave the tempo aside here.
  const auto at5 = Host(vibrato, {"--note", Note(81, 127, 0, 0), "--tempo", "5"}, 44100, 2 * 44100);
  EXPECT_NEAR(VibratoRate(at5, f0, 0.1, 1.9), 3.0, 0.08);
  // The modulation wheel onto "LFO 1 Speed" by 0.5: segments of 2^-1 the length, twice the rate.
  const auto faster = Host(
      [&](SynthPlugin& p) {
        // Keeps the first route and puts the speed route into the next slot, one place further in
        // each of the three parameter rows. An amount of 5000 stands for 0.5.
        vibrato(p);
        p.program.Param(0, param::kModSource + 1)->SetValue(6);
        p.program.Param(0, param::kModDest + 1)->SetValue(12);
        p.program.Param(0, param::kModAmount + 1)->SetValue(5000);
      },
      {"--midi", Midi(0, 0xb0, 1, 127), "--note", Note(81, 127, 0, 0)}, 44100, 2 * 44100);
  EXPECT_NEAR(VibratoRate(faster, f0, 0.1, 1.9), 4.0, 0.1);
  // The depth: 0.01 pitch units are 0.48 semitones each way.
  double high = 0;
  for (double t = 0.1; t < 1.0; t += 0.005) high = std::max(high, Frequency(at120, f0, 44100, std::size_t(t * 44100), 512, 64));
  EXPECT_NEAR(12 * std::log2(high / f0), 0.48, 0.05);
}

TEST_F(SynthSound, GlideWithRateTakesAQuarterOfTheTimeForAnOctave) {
  for (int constant : {0, 1}) {
    // The first note has ended at frame 4410, before the second starts at 8820. The glide must
    // therefore start from the last note played, held or not.
    const auto out = Host(
        [&](SynthPlugin& p) {
          Plain(p);
          auto& glide = p.voices[0].glide;
          glide.Param(0, 1)->SetValue(3);  // "On "
          glide.Param(0, 3)->SetValue(1000);
          glide.Param(0, 4)->SetValue(constant);
        },
        {"--note", Note(57, 127, 0, 4410), "--note", Note(69, 127, 8820, 0)}, 44100, 2 * 44100);
    // In "Time" an octave takes the full second that is set; in "Rate" it takes a quarter of it.
    const double seconds = constant == 1 ? 0.25 : 1.0, f0 = NoteHz(69);
    auto semitones = [&](double t) {
      // The pitch expected on a straight glide from an octave below, held at the target once the
      // time is over. It is the guess that decides the whole turns in Frequency, so it has to move
      // along with the glide.
      const double guess = f0 * std::exp2(-std::max(0.0, 1 - t / seconds));
      return 12 * std::log2(Frequency(out, guess, 44100, std::size_t((0.2 + t) * 44100 - 256), 512, 64) / f0);
    };
    const char* name = constant ? "Rate" : "Time";
    EXPECT_NEAR(semitones(seconds * 0.5), -6, 0.3) << name;
    // A straight glide is still 2.4 semitones low at this point; one that arrives early fails.
    EXPECT_LT(semitones(seconds * 0.8), -1.5) << name;
    EXPECT_NEAR(semitones(seconds + 0.02), 0, 0.05) << name;
  }
}

// --- Spectra of the wave set ---

// The harmonic divisors of the wave recipes (0: no such harmonic).
double RecipeDivisor(int wave, int h) {
  const double x = h;
  const bool odd = h % 2 == 1;
  // Factors on top of the plain divisor for single harmonics; those not in the list keep 1. A
  // factor of 0.1 makes a harmonic ten times as strong.
  auto m = [&](std::initializer_list<std::pair<int, double>> table) {
    for (const auto& [k, v] : table)
      if (k == h) return v;
    return 1.0;
  };
  // For recipes written in groups of harmonics: tries the group starts in turn and takes the first
  // divisor that is not 0. If no group knows the harmonic the result is 0, meaning it is absent.
  auto grouped = [&](int first, int last, int stride, auto pick) {
    for (int k = first; k <= last; k += stride)
      if (double b = pick(k); b != 0) return b;
    return 0.0;
  };
  switch (wave) {
    case 0: return h == 1 ? 1 : 0;
    case 1: return odd && h <= 255 ? x * x : 0;
    case 2: return h <= 255 ? x : 0;
    case 3: return odd && h <= 253 ? x : 0;
    // The first group gives harmonics 1, 3 and 4 the divisors 1, 3 and 3 and leaves out 2; the
    // next gives 5, 7 and 8 the divisors 5, 7 and 7 and leaves out 6.
    case 4: return grouped(3, 251, 4, [&](int k) { return h == k - 2 ? k - 2.0 : h == k || h == k + 1 ? double(k) : 0.0; });
    case 5: return odd && h <= 253 ? std::sqrt(x) : 0;
    case 6: return !odd && h <= 252 ? std::sqrt(x) : 0;
    case 7: return !odd && h <= 252 ? x * x : 0;
    case 8: return !odd && h <= 252 ? x : 0;
    case 9: return h <= 255 ? x * m({{3, 0.1}, {10, 0.1}, {5, 0.3}, {6, 0.3}, {7, 0.5}, {9, 0.5}}) : 0;
    case 10: return h <= 255 ? x * m({{2, 0.5}, {4, 0.3}, {6, 2}, {7, 2.5}, {9, 1.5}}) : 0;
    case 11: return h <= 255 ? x * m({{3, 0.3}, {10, 0.3}, {5, 0.5}, {6, 0.5}, {7, 0.7}, {9, 0.7}}) : 0;
    case 12:
      // Four neighbours per group and none left out: harmonics 1 to 4 get 1, 5, 6 and 6, and
      // harmonics 5 to 8 get 5, 9, 10 and 10.
      return grouped(6, 254, 4, [&](int k) {
        return h == k - 5 ? k - 5.0 : h == k - 4 ? k - 1.0 : h == k - 3 || h == k - 2 ? double(k) : 0.0;
      });
    case 13: return h <= 255 ? std::sqrt(x) : 0;
    case 14:
    case 15: {
      const double a[6] = {1.1, 1.2, 1.1, 0.9, 0.7, 0.5}, b[6] = {1.2, 1.4, 1.2, 0.8, 0.4, 0.2};
      // The list entry is multiplied by the first harmonic of the group, not by h. Harmonic 8 is
      // second in the group from 7, so it gets 1.2 x 7 = 8.4 in wave 14 and 1.4 x 7 = 9.8 in wave
      // 15.
      return grouped(1, 247, 6, [&](int g) { return h >= g && h <= g + 5 ? (wave == 14 ? a : b)[h - g] * g : 0.0; });
    }
    // Above 31 the divisor depends on the distance from harmonic 40: 4 at 40 itself but 36 at 32,
    // which makes a bump in the spectrum. The next wave has its bump at 50.
    case 16: return h > 255 ? 0 : h <= 31 ? x : (std::abs(40 - h) + 1) * 4.0;
    case 17: return h > 255 ? 0 : h <= 31 ? x : (std::abs(50 - h) + 1) * 1.8;
    case 18: return h > 255 ? 0 : x * (h % 8 == 1 || h % 8 == 3 ? 0.7 : h % 8 == 5 || h % 8 == 7 ? 1.4 : 1.0);
    case 19: return h > 255 ? 0 : odd ? x : x * x;
    case 20: return h <= 255 ? std::pow(x, 1.25) : 0;
    case 21: return h <= 256 ? x * x : 0;
    case 22: return h > 255 ? 0 : odd ? x * x : x;
    case 23: return h <= 255 ? 2 * x * x : 0;
    case 24: return h <= 255 ? x * x * x : 0;
    case 25: return h > 255 ? 0 : h <= 9 ? x : x * x;
    case 26: return h > 255 ? 0 : h <= 3 ? x : x * x;
    case 27: return h <= 8 ? x : 0;
    case 28: return h <= 4 ? x : 0;
    case 29: return h <= 2 ? x : 0;
    default: return 0;
  }
}

// What the renderer does to harmonic h of a table played at f0: linear interpolation in the table, then
// the half-rate output whose in-between samples are the mean of their neighbours.
double RendererResponse(int h, double f0, double rate) {
  // Linear interpolation between the 1024 points of a table has the squared response sin(v) / v.
  // The harmonic must be at least 1, since 0 would divide by zero.
  const double v = kPi * h / 1024;
  const double interpolation = std::pow(std::sin(v) / v, 2);
  // Putting the mean between two samples has the gain cos^2 of pi x frequency / rate. At a quarter
  // of the rate that is one half, or 6 dB less.
  return interpolation * std::pow(std::cos(kPi * h * f0 / rate), 2);
}

TEST_F(SynthSound, WaveSpectraFollowTheRecipes) {
  const double rate = 44100;
  TuningTable table;
  table.Build();
  for (int wave = 0; wave < 30; ++wave) {
    for (int note : {36, 84}) {
      const auto out = Host(
          [&](SynthPlugin& p) {
            Plain(p);
            p.waves[0].Param(0, 1)->SetValue(wave);
            p.waves[0].Param(0, 5)->SetValue(0);
          },
          {"--note", Note(note, 127, 0, 0)}, rate, 44100);
      const double f0 = table.Frequency(static_cast<float>(note));
      // The zone of the table note (one octave up): harmonics below 0.475 of the rate over its frequency.
      const int zoneNote = std::clamp(53 + 3 * ((std::clamp(note + 12, 53, 113) - 53 + 2) / 3), 53, 113);
      // At 44100 Hz zone 53 gives the limit 119 and zone 98 gives 8. The loops stay below it, so
      // the high note is checked up to harmonic 7.
      const int limit = static_cast<int>(rate / (8.175798915643707 * std::exp2(zoneNote / 12.0)) * 0.475);
      std::vector<double> want(512, 0.0);
      double strongest = 0;
      for (int h = 1; h < limit && h <= 511; ++h) {
        const double b = RecipeDivisor(wave, h);
        if (b == 0) continue;
        // The cosine is a taper over the harmonics, 1 for the first and one half at 129. The sign
        // of a divisor is dropped because only amplitudes are measured.
        want[h] = std::pow(std::cos((h - 1) * kPi / 512), 2) / std::fabs(b) * RendererResponse(h, f0, rate);
        strongest = std::max(strongest, want[h]);
      }
      std::vector<double> got(512, 0.0);
      double gotStrongest = 0;
      int reference = 0;
      for (int h = 1; h < limit && h <= 511; ++h) {
        if (want[h] < strongest * 1e-3) continue;
        got[h] = Amplitude(out, h * f0, rate, 11025, 32768);
        // Exact comparison is fine since `strongest` was copied from one of these values. If
        // several are equal the first becomes the reference.
        if (want[h] == strongest && !reference) {
          reference = h;
          gotStrongest = got[h];
        }
      }
      for (int h = 1; h < limit && h <= 511; ++h) {
        if (want[h] < strongest * 1e-3) continue;
        // Both sides are taken relative to their strongest harmonic, so this checks the shape of
        // the spectrum and leaves the overall level of a wave open.
        EXPECT_NEAR(20 * std::log10((got[h] / gotStrongest) / (want[h] / strongest)), 0, 0.5)
            << "wave " << wave << " note " << note << " harmonic " << h;
      }
      // Harmonics the recipe leaves out stay below -60 dB.
      for (int h = 1; h < std::min(limit, 40); ++h) {
        if (RecipeDivisor(wave, h) != 0) continue;
        EXPECT_LT(Amplitude(out, h * f0, rate, 11025, 32768), gotStrongest * 1e-3)
            << "wave " << wave << " note " << note << " harmonic " << h;
      }
    }
  }
}

TEST_F(SynthSound, RangesAnOctaveApartAtBalance50MixEvenly) {
  const auto out = Host(
      [](SynthPlugin& p) {
        Plain(p);
        p.waves[0].Param(0, 2)->SetValue(0);  // 8"
        p.waves[0].Param(0, 4)->SetValue(1);  // 4"
        p.waves[0].Param(0, 5)->SetValue(50);
      },
      {"--note", Note(60, 127, 0, 0)});
  const double f0 = NoteHz(60);
  const double ratio = Amplitude(out, 2 * f0, 44100, 11025, 16384) / Amplitude(out, f0, 44100, 11025, 16384);
  // The renderer weakens the upper tone slightly more than the lower one. Dividing by its two
  // gains leaves the mix itself, which must be even within 0.1 dB.
  EXPECT_NEAR(20 * std::log10(ratio / (RendererResponse(2, f0, 44100) / RendererResponse(1, f0, 44100))), 0, 0.1);
}

TEST_F(SynthSound, GlideModes) {
  struct Row {
    const char* name;
    int mode, bend;
    // Decides whether the first note is still held when the second starts at frame 8820: it lasts
    // 20000 frames or only 4410.
    bool overlap;
    double startSemitones;  // where the second note starts, against its own pitch
  };
  // "Bend" ignores the earlier note and starts its own distance above the new one. The other modes
  // start from the earlier note, an octave below, or do not glide; for "Held" the overlap decides.
  const std::vector<Row> rows = {
      {"\"Off \"", 0, 0, true, 0},
      {"\"Bend\" +12", 1, 12, false, 12},
      {"\"Held\" without a held key", 2, 0, false, 0},
      {"\"Held\" with a held key", 2, 0, true, -12},
      {"\"On \" without a held key", 3, 0, false, -12},
  };
  for (const Row& row : rows) {
    const auto out = Host(
        [&](SynthPlugin& p) {
          Plain(p);
          auto& glide = p.voices[0].glide;
          glide.Param(0, 1)->SetValue(row.mode);
          glide.Param(0, 2)->SetValue(row.bend);
          glide.Param(0, 3)->SetValue(1000);
        },
        {"--note", Note(57, 127, 0, row.overlap ? 20000 : 4410), "--note", Note(69, 127, 8820, 0)}, 44100, 44100);
    const double f0 = NoteHz(69), guess = f0 * std::exp2(row.startSemitones / 12);
    // Measured right after the start of a glide lasting one second. The middle of the windows is
    // about 8 ms in, by which time an octave glide has moved about 0.1 semitones, well within the
    // tolerance.
    const double start = 12 * std::log2(Frequency(out, guess, 44100, 8820 + 64, 512, 64) / f0);
    EXPECT_NEAR(start, row.startSemitones, 0.5) << row.name;
  }
}

TEST_F(SynthSound, SpreadLowersTheSecondOscillatorToItsFiveVoices) {
  auto level = [&](int spread) {
    const auto out = Host(
        [&](SynthPlugin& p) {
          Plain(p);
          p.program.Param(0, kOscBal)->SetValue(100);  // oscillator 2 alone
          p.program.Param(0, kSpreadParam)->SetValue(spread);
        },
        {"--note", Note(69, 127, 0, 0)}, 44100, 8192);
    // Taken early and with the smallest spread, because the five voices drift apart and their sum
    // then no longer stands at 1.5.
    return Amplitude(out, NoteHz(69), 44100, 2048, 4096);
  };
  // Five sub-oscillators starting in phase at 0.3 of the share: 1.5 times the single one at first.
  EXPECT_NEAR(level(1) / level(0), 1.5, 0.01);
  // Oscillator 2 alone at full share: 0.5 of the main level 0.7.
  EXPECT_NEAR(level(0), 0.35, 0.005);
}

TEST_F(SynthSound, ChorusRunsOnForATenthOfASecondAfterTheLastVoice) {
  auto p = Make();
  Render(*p, 512, {{0, 0x90, 69, 127}});
  Render(*p, 512, {{0, 0x80, 69, 0}});
  int block = 0;
  // The tail can only be counted from the point where no voice is left, so the release is rendered
  // away first.
  while (p->SoundingVoices() > 0 && block < 100) {
    Render(*p, 512);
    ++block;
  }
  ASSERT_LT(block, 100);
  // 4410 frames of tail: eight blocks still pass the chorus, then the outputs keep the bare pattern.
  int running = 0;
  // Runs longer than the tail needs, so that a chorus that does not stop in time raises the count
  // as well.
  for (int i = 0; i < 12; ++i) running += IsSilencePattern(Render(*p, 512).left) ? 0 : 1;
  EXPECT_EQ(running, 9);
}

TEST_F(SynthSound, DistortionKernels) {
  std::vector<float> in(64);
  // The peaks reach 1.5, beyond full scale, so a hidden limit in the neutral setting would show.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(i * 0.3) * 1.5);
  // "Intense" 0 passes Hard and Soft unchanged; Modula without its control inputs passes too.
  for (int type : {0, 1, 2}) {
    std::vector<float> out(in.size(), 0.0f);
    Distort(in.data(), out.data(), static_cast<int>(in.size()), type, type == 2 ? 1.0 : 0.0);
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], in[i], 1e-6) << "type " << type;
  }
  // Hard at full intensity squashes everything towards 0.38; Soft at 1 shapes x((1-|x|)4+1)/2.
  std::vector<float> out(2, 0.0f);
  const float probe[2] = {0.5f, -0.25f};
  Distort(probe, out.data(), 2, 0, 1.0);
  EXPECT_NEAR(out[0], 0.5 * 0.38 / (0.001 + 0.5), 1e-5);
  out = {0.0f, 0.0f};
  Distort(probe, out.data(), 2, 1, 1.0);
  // Works out to -0.25 x 4 x 0.5 = -0.5. The negative probe also shows that the sign is kept.
  EXPECT_NEAR(out[1], -0.25 * ((1 - 0.25) * 4 + 1) * 0.5, 1e-6);
}

// An LFO's output sampled at every step for `steps` steps.
std::vector<double> LfoSteps(SynthPlugin& p, int steps, double speed = 0) {
  Lfo lfo;
  lfo.Seed(p.Random());
  // The rate is that of the steps, one for every 8 samples, or 5512.5 a second. A new LFO for each
  // call makes the curve start at the note-on.
  lfo.NoteOn(p.voices[0].lfos[0], 0, 44100 / 8.0, 120, false, 0, false, p.Random());
  std::vector<double> out;
  for (int i = 0; i < steps; ++i) {
    // Adds the increment first, stores the value and only then asks for the next segment once the
    // steps have run out. `speed` goes into Next alone, so the first segment keeps its normal
    // length.
    lfo.out.value += lfo.out.inc;
    out.push_back(lfo.out.value);
    if (--lfo.out.steps < 1) lfo.Next(speed);
  }
  return out;
}

TEST_F(SynthSound, LfoWaveformsSymmetryFadeAndRandomSteps) {
  auto p = Make();
  auto& m = p->voices[0].lfos[0];
  m.Param(0, 5)->SetValue(-13);  // free running at "Frequency"
  m.Param(0, 3)->SetValue(100);  // 1 Hz: a cycle of 5512 steps
  const int cycle = 5512;
  auto range = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
    return std::pair{*std::min_element(v.begin() + from, v.begin() + to), *std::max_element(v.begin() + from, v.begin() + to)};
  };
  // Triangle: up to 1 at a quarter, down to -1 at three quarters.
  m.Param(0, 2)->SetValue(1);
  auto tri = LfoSteps(*p, 2 * cycle);
  EXPECT_NEAR(tri[cycle / 4], 1.0, 0.01);
  EXPECT_NEAR(tri[3 * cycle / 4], -1.0, 0.01);
  // "Symmetry" 25 %: the first half takes a quarter of the cycle.
  m.Param(0, 10)->SetValue(25);
  auto skewed = LfoSteps(*p, 2 * cycle);
  // The first half now fills steps 0 to 1378, with its top in the middle at 689. The other half
  // fills the remaining 4134 steps and reaches its bottom at 1378 + 2067 = 3445.
  EXPECT_NEAR(skewed[cycle / 8], 1.0, 0.01);
  EXPECT_NEAR(skewed[cycle / 4 + 3 * cycle / 8], -1.0, 0.01);
  m.Param(0, 10)->SetValue(50);
  // "Phase" 25 %: the cycle starts at its top and goes on through the rest of the wave.
  m.Param(0, 11)->SetValue(25);
  auto shifted = LfoSteps(*p, 2 * cycle);
  EXPECT_NEAR(shifted[1], 1.0, 0.01);
  EXPECT_NEAR(shifted[cycle / 2], -1.0, 0.01);
  EXPECT_NEAR(shifted[cycle], 1.0, 0.01);
  m.Param(0, 11)->SetValue(0);
  // Square: +1 for half a cycle, then -1.
  m.Param(0, 2)->SetValue(3);
  auto square = LfoSteps(*p, cycle);
  // Ten steps on either side of an edge are left out, so the exact place of the jump does not
  // matter.
  EXPECT_EQ(range(square, 10, cycle / 2 - 10), std::pair(1.0, 1.0));
  EXPECT_EQ(range(square, cycle / 2 + 10, cycle - 10), std::pair(-1.0, -1.0));
  // Sample-and-hold: eight held values a cycle, each within -1..1. The values are random bytes, so two in a row
  // can be equal and a change not show: the changes come a whole number of eighths of a cycle apart.
  m.Param(0, 2)->SetValue(5);
  auto held = LfoSteps(*p, cycle);
  std::vector<std::size_t> changes;
  for (std::size_t i = 1; i < held.size(); ++i) {
    if (held[i] != held[i - 1]) changes.push_back(i);
  }
  EXPECT_GE(changes.size(), 5u);
  EXPECT_LE(changes.size(), 9u);
  const std::size_t eighth = cycle / 8;
  for (std::size_t k = 1; k < changes.size(); ++k) {
    const std::size_t apart = changes[k] - changes[k - 1];
    // Rounding may shift a change by a step or two either way. A distance of 1377 leaves 688, just
    // under the eighth of 689, and must count as two eighths as well as 1378, which leaves 0.
    const std::size_t off = apart % eighth;
    EXPECT_TRUE(apart >= eighth - 2 && (off <= 2 || off >= eighth - 2)) << "changes at " << changes[k - 1]
                                                                        << " and " << changes[k];
  }
  for (double v : held) EXPECT_LE(std::fabs(v), 1.0);
  // "Attack" 1 s: the depth grows from 0 to full over the first second.
  m.Param(0, 2)->SetValue(3);
  m.Param(0, 7)->SetValue(1000);
  auto fading = LfoSteps(*p, 2 * cycle);
  EXPECT_LT(std::fabs(fading[100]), 0.05);
  // The last step before the square changes sign, half a second into the fade. Absolute values are
  // compared because the sign belongs to the wave and not to the depth.
  EXPECT_NEAR(std::fabs(fading[cycle / 2 - 1]), 0.5, 0.02);
  EXPECT_NEAR(std::fabs(fading[cycle + 100]), 1.0, 0.01);
  // A speed offset of 0.5 halves every segment after the first: the first cycle ends at 1378 + 3 x 689.
  m.Param(0, 7)->SetValue(0);
  m.Param(0, 2)->SetValue(1);
  auto fast = LfoSteps(*p, 2 * cycle, 0.5);
  // In the second cycle each quarter has 689 steps, so the top comes one quarter after step 3445
  // and the bottom three quarters after it.
  EXPECT_NEAR(fast[3445 + 689], 1.0, 0.02);
  EXPECT_NEAR(fast[3445 + 3 * 689], -1.0, 0.02);
}

TEST_F(SynthSound, RoutesThatScaleAnotherRouteComeFirst) {
  // Slot 1: the modulation wheel silences oscillator 1; slot 2: the velocity (1 at 127) takes slot 1's
  // amount to 0 through "ModulationDepth1". Slot 2 must act first, or the oscillator goes silent.
  auto sound = [](bool depthRoute) {
    return [depthRoute](SynthPlugin& p) {
      Plain(p);
      p.program.Param(0, param::kModSource)->SetValue(6);
      p.program.Param(0, param::kModDest)->SetValue(0);
      // An amount of -10000 stands for -1: a full wheel takes away the whole level of the
      // oscillator.
      p.program.Param(0, param::kModAmount)->SetValue(-10000);
      if (depthRoute) {
        p.program.Param(0, param::kModSource + 1)->SetValue(2);
        p.program.Param(0, param::kModDest + 1)->SetValue(10);
        p.program.Param(0, param::kModAmount + 1)->SetValue(-10000);
      }
    };
  };
  const std::vector<std::string> play = {"--midi", Midi(0, 0xb0, 1, 127), "--note", Note(69, 127, 0, 0)};
  // Shows that the first route alone really silences the note. Without this the second check would
  // also pass if the route did nothing.
  EXPECT_LT(Amplitude(Host(sound(false), play, 44100, 8192), NoteHz(69), 44100, 2048, 4096), 1e-4);
  // The full level of a plain note, as if the first route were not there.
  EXPECT_NEAR(Amplitude(Host(sound(true), play, 44100, 8192), NoteHz(69), 44100, 2048, 4096), 0.35, 0.005);
}

TEST_F(SynthSound, TestHostRefusesMalformedMidi) {
  // Covers too few and too many fields, a negative frame, a data value above 255 and text that is
  // no number.
  for (const char* bad : {"1:2:3", "-1:144:60:100", "0:144:60:256", "0:0x90:x:1", "0:144:60:100:5", ""}) {
    // Calls the tool directly because Host expects success. No audio is needed; the wrong option
    // alone must end the run with code 1 and a message naming the format.
    const auto result = sorv::vst2host::runTool({SORV_VST2HOST, SORV_SYNTH_LIBRARY, "--midi", bad},
                                                {"SORVINAXEL_REGISTRY_DIR=" + dir_.string()});
    EXPECT_EQ(result.exitCode, 1) << bad;
    EXPECT_NE(result.err.find("--midi needs FRAME:STATUS:DATA1:DATA2"), std::string::npos) << bad;
  }
}

TEST_F(SynthSound, SharedLfoPhaseKeepsVoicesInStep) {
  const Sound vibrato = [](SynthPlugin& p) {
    Plain(p);
    p.program.Param(0, param::kModSource)->SetValue(16);
    p.program.Param(0, param::kModDest)->SetValue(2);
    p.program.Param(0, param::kModAmount)->SetValue(100);
  };
  // Two voices half a 2 Hz cycle apart: with "LFO 0 Mono " both follow the channel's phase.
  auto correlation = [&](bool mono) {
    // The second note starts 11025 frames later, a quarter of a second, which is half a cycle at 2
    // Hz. The notes are an octave apart so that their pitches can be measured separately.
    std::vector<std::string> args = {"--note", Note(69, 127, 0, 0), "--note", Note(81, 127, 11025, 0)};
    if (mono) args.insert(args.end(), {"--param", "34=1"});
    const auto out = Host(vibrato, args, 44100, 2 * 44100);
    double sum = 0, a2 = 0, b2 = 0;
    // One second covers two whole vibrato cycles, so both pitch tracks average out to about their
    // own notes and no mean has to be subtracted.
    for (double t = 0.5; t < 1.5; t += 0.005) {
      const double a = std::log2(Frequency(out, NoteHz(69), 44100, std::size_t(t * 44100), 1024, 64) / NoteHz(69));
      const double b = std::log2(Frequency(out, NoteHz(81), 44100, std::size_t(t * 44100), 1024, 64) / NoteHz(81));
      sum += a * b;
      a2 += a * a;
      b2 += b * b;
    }
    // The normalised product is near 1 when both pitches rise and fall together and near -1 when
    // one rises while the other falls, whatever the vibrato depth.
    return sum / std::sqrt(a2 * b2);
  };
  EXPECT_GT(correlation(true), 0.9);
  EXPECT_LT(correlation(false), -0.9);
}

TEST_F(SynthSound, ExactnessGivesEachVoiceASmallDeviation) {
  std::vector<std::string> args;
  // The notes last 6000 frames and start 8820 apart, so each fades before the next begins and is
  // measured alone.
  for (int i = 0; i < 8; ++i) args.insert(args.end(), {"--note", Note(69, 127, 8820L * i, 6000)});
  const auto out = Host(
      [](SynthPlugin& p) {
        Plain(p);
        p.program.Param(0, 88)->SetValue(90);  // "Exactness" 90 %: deviations of up to 0.1 of their ranges
      },
      args, 44100, 8 * 8820);
  std::vector<double> cents;
  for (int i = 0; i < 8; ++i) {
    // The two windows end at frame 5352 of the note, before its release at 6000.
    const double f = Frequency(out, NoteHz(69), 44100, 8820 * i + 1000, 4096, 256);
    cents.push_back(Cents(f, NoteHz(69)));
    // Pitch: up to 0.1 x 0.02 pitch units (9.6 cents) up; level: 0.75 to 1 of the exact one.
    EXPECT_GE(cents.back(), -0.05) << i;
    EXPECT_LE(cents.back(), 9.65) << i;
    // Measured at the frequency just found and not at the nominal one, so a detuned voice does not
    // read as a quieter one.
    const double level = Amplitude(out, f, 44100, 8820 * i + 1000, 4096) / 0.35;
    EXPECT_GE(level, 0.74) << i;
    EXPECT_LE(level, 1.01) << i;
  }
  // Exact voices would satisfy the limits above as well. This demands that the eight notes really
  // differ from one another.
  EXPECT_GT(*std::max_element(cents.begin(), cents.end()) - *std::min_element(cents.begin(), cents.end()), 0.1);
}

}  // namespace
