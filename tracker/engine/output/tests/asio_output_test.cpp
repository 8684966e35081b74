/*
 * Runs the ASIO path of the sound output against a fake driver: what an open negotiates, how a
 * failed open is reported, how mixed samples are converted, and how the driver's buffer switches
 * and messages are answered. A test first changes the settings behind Driver(), then opens through
 * StartSound and compares the engine globals with the calls the fake recorded. The conversion
 * tests write the mix buses by hand, while the switch tests let the fake ask for the two buffer
 * halves in turn. Output switches, tracks and the reset flag are globals shared between tests, so
 * the fixture's destructor or the test itself puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tracker/engine/output/tests/output_fixture.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {
namespace {

using testing::OutputTest;

// The base constructor has emptied the driver map before this one adds its driver, so the list
// holds just "Fake ASIO". Nothing is listed or opened until a test asks for it, which leaves time
// to change Driver() first.
class ASIOTest : public OutputTest {
 protected:
  ASIOTest() { backend.Asio.Drivers["Fake ASIO"] = {}; }
  audio::FakeASIOSettings& Driver() { return backend.Asio.Drivers["Fake ASIO"]; }
  // The lower-case name also covers the case-insensitive match of prefix and driver name.
  void OpenASIO() { Open("asio: fake asio"); }
  bool Called(const std::string& call) {
    const std::vector<std::string> calls = backend.Asio.Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // Replaces the whole selection, including outputs 0 and 1, which are on by default. On is stored
  // as -1 and off as 0, and the open builds the pairs from it, so call this before OpenASIO.
  void SwitchOn(std::initializer_list<int> outputs) {
    ASIOOutputSwitches.fill(0);
    for (int c : outputs) ASIOOutputSwitches[static_cast<std::size_t>(c)] = -1;
  }
};

TEST_F(ASIOTest, OpensAsSixteenBitStereoAtTheDriversBlock) {
  Driver().PreferredFrames = 128;
  Driver().MaximumFrames = 512;
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(ASIODriver, ASIODriverList[0].Driver.get());
  // The buffer takes the driver's preferred 128 frames, but the block is sized for its maximum:
  // 512 frames of 4 bytes are 2048 bytes.
  EXPECT_EQ(ASIOBufferFrames, 128);
  EXPECT_EQ(BlockBytes, 4 * 512);
  EXPECT_EQ(BytesPerFrame, 4);
  EXPECT_EQ(OutputBuffers[0], nullptr) << "the mix stays in the master bus";
  EXPECT_TRUE(Called("CreateBuffers 0 1"));
  EXPECT_TRUE(Called("Start"));
  EXPECT_FALSE(backend.Wave.IsOpen());
  EXPECT_TRUE(Boxes().empty());
}

struct RateCase {
  const char* label;
  // The rate the driver runs at; other_rates adds further ones it accepts.
  double driver_rate;
  std::vector<double> other_rates;
  std::int32_t asked;
  std::int32_t expected;
};

class ASIORateTest : public ASIOTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ASIORateTest, ARefusedRateGivesWayToTheDriversOwn) {
  const RateCase& c = GetParam();
  Driver().Rate = c.driver_rate;
  Driver().OtherRates = c.other_rates;
  EnumerateSoundDevices();
  OutputDeviceName = "ASIO: Fake ASIO";
  MixRate = c.asked;
  StartSound();
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(MixRate, c.expected);
  EXPECT_TRUE(Called("SetSampleRate " + std::to_string(c.expected)));
}

// A rate the driver takes is kept, and a refused 44100 gives way to the driver's 48000. Driver
// rates of 192000 and 0 are not taken over: both cases end at 44100, even where 48000 was asked
// for.
INSTANTIATE_TEST_SUITE_P(Cases, ASIORateTest,
                         ::testing::Values(RateCase{"Accepted", 48000, {44100}, 44100, 44100},
                                           RateCase{"DriversRate", 48000, {}, 44100, 48000},
                                           RateCase{"DriversRateTooHigh", 192000, {}, 44100, 44100},
                                           RateCase{"DriversRateUnusable", 0, {}, 48000, 44100}),
                         [](const auto& info) { return std::string(info.param.label); });

// Pair 0 is the master bus and pair 1 lies in ASIOPairBuffers[0], so pair p is found at index p -
// 1. With three outputs pair 1 has a left channel alone, and the 400 written to its right side
// reaches no output.
TEST_F(ASIOTest, ThreeOutputsMakeTwoPairsAndTheThirdTakesPairOnesLeft) {
  SwitchOn({0, 1, 2});
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(ASIOActiveOutputs, 3);
  EXPECT_EQ(ASIOPairCount, 2);
  ASSERT_NE(ASIOPairBuffers[0], nullptr);
  const std::int32_t frames = ASIOBufferFrames;
  for (std::int32_t i = 0; i < frames; ++i) {
    MasterMixBuffer[2 * i] = 100 << 3;
    MasterMixBuffer[2 * i + 1] = 200 << 3;
    ASIOPairBuffers[0][2 * i] = 300 << 3;
    ASIOPairBuffers[0][2 * i + 1] = 400 << 3;
  }
  OutputGain = 0;
  for (int k = 0; k < 3; ++k) ConvertASIOChannel(k, 1, frames);
  // At gain 0 the 32-bit conversion shifts left by 3, so the bus value 100 << 3 = 800 comes out as
  // 100 << 6 = 6400.
  const std::int32_t expected[] = {100 << 6, 200 << 6, 300 << 6};
  for (int k = 0; k < 3; ++k) {
    const auto* out = static_cast<const std::int32_t*>(ASIOBufferInfos[static_cast<std::size_t>(k)].buffers[1]);
    EXPECT_EQ(out[0], expected[k]) << k;
    // The last frame is checked too, so a conversion that ends short of the buffer fails.
    EXPECT_EQ(out[frames - 1], expected[k]) << k;
  }
}

TEST_F(ASIOTest, ATrackSentToPairOneWritesIntoItsBuffer) {
  SwitchOn({0, 1, 2, 3});
  Tracks[0].SecondOutput = 1;
  Tracks[1].SecondOutput = 2;  // no such pair with four outputs
  OpenASIO();
  // Reset before the first ASSERT, which would leave the test body on failure; the fixture does
  // not restore Tracks.
  Tracks[0].SecondOutput = 0;
  Tracks[1].SecondOutput = 0;
  ASSERT_TRUE(SoundOn);
  EXPECT_TRUE(TrackSendOn[0]);
  EXPECT_EQ(TrackSendBuffers[0], ASIOPairBuffers[0]);
  EXPECT_FALSE(TrackSendOn[1]);
}

TEST_F(ASIOTest, OutputsPastTheSixtyFourthAreNeverUsed) {
  Driver().Outputs = 70;
  ASIOOutputSwitches.fill(-1);
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(ASIOActiveOutputs, 64);
  const std::vector<std::string> calls = backend.Asio.Calls();
  const auto made = std::find_if(calls.begin(), calls.end(),
                                 [](const std::string& c) { return c.rfind("CreateBuffers", 0) == 0; });
  ASSERT_NE(made, calls.end());
  // The recorded call lists zero-based channel numbers, so ending in " 62 63" means that channels
  // 64 to 69 were not asked for.
  EXPECT_EQ(made->substr(made->size() - 6), " 62 63");
}

// The three results follow the order of the open, which ends at the first step that fails.
// own_message is the driver's own error text, and boxes holds the expected boxes in order as
// caption|text.
struct FailureCase {
  const char* label;
  bool init;
  audio::ASIOError create_buffers;
  audio::ASIOError start;
  std::string own_message;
  std::vector<std::string> boxes;
};

class ASIOFailureTest : public ASIOTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ASIOFailureTest, LeavesTheOutputClosedAfterItsBoxes) {
  const FailureCase& c = GetParam();
  Driver().InitSucceeds = c.init;
  Driver().CreateBuffersResult = c.create_buffers;
  Driver().StartResult = c.start;
  Driver().ErrorMessage = c.own_message;
  OpenASIO();
  EXPECT_FALSE(SoundOn);
  EXPECT_EQ(ASIODriver, nullptr);
  EXPECT_EQ(ASIOPairCount, 0) << "the next output kind is laid out without pairs";
  EXPECT_EQ(Boxes(), c.boxes);
}

// After a failed init the driver's text replaces the standard one in a single box. After a failed
// CreateBuffers the error code comes first and the driver's text follows in a second box. The
// start case has no driver text and gets one box.
INSTANTIATE_TEST_SUITE_P(
    Cases, ASIOFailureTest,
    ::testing::Values(
        FailureCase{"Init", false, audio::kASEOk, audio::kASEOk, "", {"Sorvinaxel - ASIO|ASIOInit failed!\r\nError: 0"}},
        FailureCase{"InitWithText", false, audio::kASEOk, audio::kASEOk, "No clock", {"Sorvinaxel - ASIO|No clock\r\nError: 0"}},
        FailureCase{"CreateBuffers",
                    true,
                    audio::kASEInvalidMode,
                    audio::kASEOk,
                    "Busy",
                    {"Sorvinaxel - ASIO|ASIOCreateBuffers failed!\r\nError -997", "Sorvinaxel - ASIO|Busy"}},
        FailureCase{
            "Start", true, audio::kASEOk, audio::kASEHWMalfunction, "", {"Sorvinaxel - ASIO|ASIOStart failed!\r\nError -999"}}),
    [](const auto& info) { return std::string(info.param.label); });

struct ConversionCase {
  const char* label;
  std::int32_t type;
  std::uint8_t gain;
  std::int32_t bus;
  std::vector<std::uint8_t> bytes;  // what the first sample becomes; empty: nothing is written
};

class ASIOConversionTest : public ASIOTest, public ::testing::WithParamInterface<ConversionCase> {};

// Converts one frame into half 0 of channel 0. The 8 pattern bytes span the widest type in the
// table and reveal a write past the sample: a 16-bit case must leave six of them at 0xAB.
TEST_P(ASIOConversionTest, WritesTheChannelsSampleType) {
  const ConversionCase& c = GetParam();
  Driver().SampleTypes = {c.type, c.type};
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  auto* out = static_cast<std::uint8_t*>(ASIOBufferInfos[0].buffers[0]);
  std::fill_n(out, 8, std::uint8_t{0xAB});
  MasterMixBuffer[0] = c.bus;
  OutputGain = c.gain;
  ConvertASIOChannel(0, 0, 1);
  std::vector<std::uint8_t> expected = c.bytes;
  expected.resize(8, 0xAB);
  EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), expected);
}

// The integer cases match a left shift by gain + 3 that keeps the top bytes, low byte first:
// 0x123456 at gain 4 becomes 0x091A2B00, of which 16 bits keep 0x091A. At gain 2 the 24-bit result
// is 0x02468A, while at gain 8 the bus value comes out unshifted. The two float types leave the
// buffer untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ASIOConversionTest,
    ::testing::Values(
        ConversionCase{"Int16", audio::kASIOSTInt16LSB, 4, 0x123456, {0x1A, 0x09}},
        ConversionCase{"Int16Negative", audio::kASIOSTInt16LSB, 0, -8192, {0xFF, 0xFF}},
        ConversionCase{"Int24", audio::kASIOSTInt24LSB, 2, 0x123456, {0x8A, 0x46, 0x02}},
        ConversionCase{"Int24HighGain", audio::kASIOSTInt24LSB, 8, 0x123456, {0x56, 0x34, 0x12}},
        ConversionCase{"Int32", audio::kASIOSTInt32LSB, 4, 0x123456, {0x00, 0x2B, 0x1A, 0x09}},
        ConversionCase{"Float32Silent", audio::kASIOSTFloat32LSB, 4, 0x123456, {}},
        ConversionCase{"Float64Silent", audio::kASIOSTFloat64LSB, 4, 0x123456, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// Gain 4 means a later left shift by 7, so a sample has to fit in 25 bits: -16777216 to 16777215.
// The lower edge, -limit - 1, is still in range and not counted, which leaves two clips among the
// three samples set here.
TEST_F(ASIOTest, TheMasterIsClippedToTheGainsRange) {
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  OutputGain = 4;
  const std::int32_t limit = 0x7FFFFFFF >> 7;
  MasterMixBuffer[0] = limit + 5;
  MasterMixBuffer[1] = -limit - 1;
  MasterMixBuffer[2] = -limit - 9;
  const std::uint8_t clips = ClipCount;
  ClipASIOMaster(2);
  EXPECT_EQ(MasterMixBuffer[0], limit);
  EXPECT_EQ(MasterMixBuffer[1], -limit - 1);
  EXPECT_EQ(MasterMixBuffer[2], -limit - 1);
  // The difference is cut to a byte so that it stays right when the counter wraps: going from 255
  // to 1 counts as 2.
  EXPECT_EQ(static_cast<std::uint8_t>(ClipCount - clips), 2);
}

TEST_F(ASIOTest, BufferSwitchesMixWhileSoundIsOnAndAreSilentOtherwise) {
  Driver().SampleTypes = {audio::kASIOSTInt16LSB, audio::kASIOSTInt16LSB};
  Driver().PreferredFrames = 64;
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  backend.Asio.Switch();
  backend.Asio.Switch();
  // Two halves of 64 frames at 2 bytes a sample, 256 bytes for this one output.
  EXPECT_EQ(backend.Asio.Output(0).size(), 2u * 64 * 2);
  EXPECT_GT(CpuLoadIndex[0].load(), 0) << "each switch is measured";
  // Half 1 was asked for second; it was written after half 0 and holds its own block.
  {
    AudioLockGuard lock;
    SoundOn = false;
  }
  auto* half = static_cast<std::uint8_t*>(ASIOBufferInfos[0].buffers[1]);
  // One half is 64 samples of 2 bytes. The pattern makes the zeros below proof that the switch
  // wrote silence and did not just leave an old silent block.
  std::fill_n(half, 128, std::uint8_t{0xAB});
  backend.Asio.Switch();  // half 0
  backend.Asio.Switch();  // half 1, silenced
  EXPECT_TRUE(std::all_of(half, half + 128, [](std::uint8_t b) { return b == 0; }));
}

struct MessageCase {
  std::int32_t selector;
  std::int32_t value;
  std::int32_t answer;
};

// For kASIOSelectorSupported the value names the selector being asked about, so one constant can
// have two answers: kASIOEngineVersion is supported (1), and sent as the message itself it returns
// 2. Unknown selectors get 0.
TEST_F(ASIOTest, AnswersTheDriversMessages) {
  const MessageCase cases[] = {{audio::kASIOSelectorSupported, audio::kASIOEngineVersion, 1},
                               {audio::kASIOSelectorSupported, audio::kASIOResetRequest, 1},
                               {audio::kASIOSelectorSupported, audio::kASIOBufferSizeChange, 0},
                               {audio::kASIOSelectorSupported, audio::kASIOMMCCommand, 1},
                               {audio::kASIOSelectorSupported, 10, 0},
                               {audio::kASIOEngineVersion, 0, 2},
                               {audio::kASIOResyncRequest, 0, 1},
                               {audio::kASIOLatenciesChanged, 0, 1},
                               {audio::kASIOSupportsTimeInfo, 0, 1},
                               {audio::kASIOSupportsTimeCode, 0, 1},
                               {audio::kASIOBufferSizeChange, 0, 0},
                               {0, 0, 0},
                               {42, 0, 0}};
  for (const MessageCase& c : cases)
    EXPECT_EQ(ASIOMessage(c.selector, c.value, nullptr, nullptr), c.answer) << c.selector << "/" << c.value;
  // The reset request is kept out of the table because it raises this flag; merely asking whether
  // it is supported must not.
  EXPECT_FALSE(ASIOResetRequest);
  EXPECT_EQ(ASIOMessage(audio::kASIOResetRequest, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(ASIOResetRequest);
}

// The driver's message raises the flag, and HandleASIOReset does the actual closing and reopening
// and then finds the flag cleared.
TEST_F(ASIOTest, AResetRequestReopensTheDriver) {
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  EXPECT_EQ(backend.Asio.Message(audio::kASIOResetRequest, 0), 1);
  ASSERT_TRUE(ASIOResetRequest);
  HandleASIOReset();
  EXPECT_FALSE(ASIOResetRequest);
  EXPECT_TRUE(SoundOn);
  EXPECT_EQ(backend.Asio.LiveDrivers(), 1);
  const std::vector<std::string> calls = backend.Asio.Calls();
  ASSERT_GE(calls.size(), 8u);
  // MixRate already holds the driver's 48000 from the first open, so the reopen asks for a single
  // rate.
  const std::vector<std::string> tail(calls.end() - 8, calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Stop", "DisposeBuffers", "Release", "Init", "GetChannels",
                                            "SetSampleRate 48000", "CreateBuffers 0 1", "Start"}))
      << "StopSound and StartSound, in that order";
}

TEST_F(ASIOTest, ARateChangeLaysTheMixMemoryOutAgain) {
  OpenASIO();
  ASSERT_TRUE(SoundOn);
  // The fixture's 8000 Hz has already given way to the driver's rate during the open.
  ASSERT_EQ(MixRate, 48000);
  backend.Asio.ChangeRate(44100.4);
  EXPECT_EQ(MixRate, 44100);
  ASSERT_NE(MixBufferBlock, nullptr);
  // The history covers at least a second at the new rate but less than a second at the old one, so
  // it cannot be a layout made for 48000.
  EXPECT_GE(HistoryFrames, 44100);
  EXPECT_LT(HistoryFrames, 48000);
  backend.Asio.Switch();
  EXPECT_EQ(backend.Asio.Switches(), 1);
}

// No output is opened here. Listing the channels creates and initialises the driver, and the
// control panel then works on that same instance.
TEST_F(ASIOTest, TheChannelListComesFromAnInitialisedDriver) {
  Driver().Outputs = 3;
  Driver().SampleTypes = {audio::kASIOSTInt16LSB, audio::kASIOSTInt32LSB, audio::kASIOSTFloat32LSB};
  EnumerateSoundDevices();
  TASIOChannelList channels;
  GetASIOChannels("Fake ASIO", channels);
  ASSERT_EQ(channels.size(), 3u);
  EXPECT_EQ(channels[2].channel, 2);
  EXPECT_EQ(channels[2].type, audio::kASIOSTFloat32LSB);
  // Channel numbers count from 0 but the fake's names count from 1, so index 1 carries the name
  // ending in 2.
  EXPECT_STREQ(channels[1].name, "Fake ASIO 2");
  ShowASIOControlPanel("Fake ASIO");
  EXPECT_TRUE(Called("ControlPanel"));
  EXPECT_EQ(backend.Asio.LiveDrivers(), 1) << "the panel used the driver the list made";
}

}  // namespace
}  // namespace sorv
