// The sample editor's edits on the song: cuts with their loop adjustment, pastes (insert, replace,
// conversion, empty sample), format changes, the clipboard's wave data both ways, and edits while a voice
// plays the sample.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tracker/editors/sample/tests/sample_edit_fixture.h"
#include "tracker/song/sample_conversions.h"

namespace sorv::testing {
namespace {

// The two refs differ in mode: the flag is false for the module-mode sample and true for the FT2
// one. A test that runs over both expects the same result from each, except where its expected
// value asks r.FT2.
const SampleRef kPool{0, 3, false};
const SampleRef kXM{2, 5, true};

TEST(LoopAfterCut, FollowsTheRulesInOrder) {
  struct Case {
    const char* name;
    LoopPoints before;
    // The cut takes frames s up to but not including e, and frames is the count left afterwards.
    // The cases start from 100 frames, so a cut of 30 .. 40 passes 90.
    std::uint32_t s, e, frames;
    LoopPoints after;
  };
  // Frames removed ahead of the loop shift it: cutting 2 .. 5 moves 10 .. 20 to 7 .. 17. A cut
  // over the loop start keeps the bounds of what is left but turns the loop off: 5 .. 12 takes 7
  // frames, giving start 0, end 13, type 0. A cut that ends exactly on the start, 0 .. 10, counts
  // as covering it. A cut from inside the loop that reaches its end clears all three values. An
  // end beyond the sample is limited to the frames left, here 90.
  const Case cases[] = {
      {"cut after the loop", {10, 20, 1}, 30, 40, 90, {10, 20, 1}},
      {"cut before the loop", {10, 20, 1}, 2, 5, 97, {7, 17, 1}},
      {"cut inside the loop end", {10, 20, 2}, 15, 25, 90, {0, 0, 0}},
      {"cut ending on the loop end", {10, 20, 1}, 12, 20, 92, {0, 0, 0}},
      {"cut over the loop start", {10, 20, 1}, 5, 12, 93, {0, 13, 0}},
      {"cut inside the loop", {10, 40, 1}, 15, 20, 95, {10, 35, 1}},
      {"loop end past the sample", {10, 200, 1}, 50, 60, 90, {10, 90, 1}},
      {"loop start cut, end kept", {10, 12, 1}, 0, 10, 90, {0, 2, 0}},
      {"loop squeezed shut", {10, 12, 1}, 5, 15, 90, {0, 0, 0}},
      {"cut the whole sample", {10, 20, 1}, 0, 100, 0, {0, 0, 0}},
      {"no loop stays no loop", {0, 0, 0}, 5, 6, 99, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const LoopPoints got = LoopAfterCut(c.before, c.s, c.e, c.frames);
    EXPECT_EQ(got.Start, c.after.Start) << c.name;
    EXPECT_EQ(got.End, c.after.End) << c.name;
    EXPECT_EQ(got.Type, c.after.Type) << c.name;
  }
}

class SampleEditsTest : public SampleEditFixture {};

TEST_F(SampleEditsTest, CutRemovesTheFramesAndMovesTheLoop) {
  struct Case {
    SampleRef ref;
    int bps, channels;
    std::uint32_t s, e;
  };
  // The rows mix both modes, both sample widths, mono and stereo, with cuts at the start, in the
  // middle and at the end of six frames.
  const Case cases[] = {{kPool, 2, 1, 1, 3}, {kPool, 1, 2, 0, 2}, {kXM, 2, 2, 3, 5}, {kXM, 1, 1, 4, 6}};
  for (const Case& c : cases) {
    const int bpf = c.bps * c.channels;
    std::vector<std::uint8_t> bytes;
    // The largest case has 24 bytes, so the values run from 1 to 162 without wrapping or
    // repeating, and a byte kept from the wrong place shows up in the comparison.
    for (int i = 0; i < 6 * bpf; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    Make(c.ref, bytes, c.bps, c.channels, 22050, 1, 6, 1);
    ASSERT_TRUE(CutSampleFrames(c.ref, c.s, c.e));
    std::vector<std::uint8_t> expect(bytes.begin(), bytes.begin() + c.s * bpf);
    expect.insert(expect.end(), bytes.begin() + c.e * bpf, bytes.end());
    EXPECT_EQ(Bytes(c.ref), expect);
    const SampleFields f = Fields(c.ref);
    EXPECT_EQ(f.Length, expect.size());
    EXPECT_EQ(f.Frames, 6 - (c.e - c.s));
    // The expected loop comes from LoopAfterCut itself, so this checks that the cut applies that
    // rule with the frame count after the cut. The rule's own results are pinned by the table test
    // above.
    const LoopPoints loop = LoopAfterCut({1, 6, 1}, c.s, c.e, f.Frames);
    EXPECT_EQ(f.LoopStart, loop.Start);
    EXPECT_EQ(f.LoopEnd, loop.End);
    EXPECT_EQ(f.LoopType, loop.Type);
  }
}

TEST_F(SampleEditsTest, CuttingEverythingLeavesNoData) {
  Make(kPool, Pcm16({1, 2, 3, 4}), 2, 1, 22050, 1, 3, 1);
  ASSERT_TRUE(CutSampleFrames(kPool, 0, 4));
  const SampleFields f = Fields(kPool);
  // A sample cut to nothing has a null data pointer, not a block of length zero, and its loop of 1
  // .. 3 is switched off with it.
  EXPECT_EQ(f.Data, nullptr);
  EXPECT_EQ(f.Frames, 0u);
  EXPECT_EQ(f.Length, 0u);
  EXPECT_EQ(f.LoopType, 0);
}

TEST_F(SampleEditsTest, EmptyRangesAndEmptySamplesAreNotCut) {
  Make(kPool, Pcm16({1, 2, 3, 4}), 2, 1);
  EXPECT_FALSE(CutSampleFrames(kPool, 2, 2));
  EXPECT_FALSE(CutSampleFrames(kPool, 9, 12));  // past the end: clamped to nothing
  // A refused cut must leave the bytes as they were, so the content is checked after both
  // refusals.
  EXPECT_EQ(Bytes(kPool), Pcm16({1, 2, 3, 4}));
  Make(kPool, {}, 2, 1);
  EXPECT_FALSE(CutSampleFrames(kPool, 0, 4));
}

TEST_F(SampleEditsTest, CutSilencesTheVoicesOfTheSample) {
  Make(kPool, Pcm16({1, 2, 3, 4}), 2, 1);
  TVoice& v = VoiceBlocks[2].Voices[1];
  v.Sample = static_cast<std::uint8_t>(kPool.Sample);
  // The voice names the sample and holds its current block, as a playing voice would. The cut
  // leaves three frames, so the null expected below means the voice was stopped, not that the
  // sample ran empty.
  v.Data = SampleData[kPool.Sample];
  ASSERT_TRUE(CutSampleFrames(kPool, 0, 1));
  EXPECT_EQ(v.Data, nullptr);
}

// The range s .. e is replaced by the three clipboard frames, and s equal to e makes it a plain
// insert. Replacing 1 .. 2 takes out one frame and puts in three, so 4 - 1 + 3 = 6 frames remain,
// with 1 .. 4 selected.
TEST_F(SampleEditsTest, PasteInsertsReplacesAndSelectsThePastedFrames) {
  struct Case {
    const char* name;
    std::uint32_t s, e;
    std::vector<std::uint8_t> expect;
  };
  const std::vector<std::uint8_t> clip = Pcm16({100, 200, 300});
  const Case cases[] = {
      {"insert at the start", 0, 0, Pcm16({100, 200, 300, 1, 2, 3, 4})},
      {"insert in the middle", 2, 2, Pcm16({1, 2, 100, 200, 300, 3, 4})},
      {"insert at the end", 4, 4, Pcm16({1, 2, 3, 4, 100, 200, 300})},
      {"replace a longer piece", 0, 4, Pcm16({100, 200, 300})},
      {"replace a shorter piece", 1, 2, Pcm16({1, 100, 200, 300, 3, 4})},
  };
  for (const Case& c : cases) {
    Make(kPool, Pcm16({1, 2, 3, 4}), 2, 1, 11025, 1, 3, 1);
    WaveImage w;
    w.data = clip;
    // The clipboard rate differs from the sample's 11025 on purpose: the frames go in one for one,
    // without resampling, and the sample keeps its own rate.
    w.rate = 44100;
    const std::vector<std::uint8_t> image = w.Build();
    const std::optional<ClipboardWave> wave = ReadClipboardWave(image);
    ASSERT_TRUE(wave) << c.name;
    const std::optional<PasteOutcome> out = PasteClipboardWave(kPool, *wave, c.s, c.e);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(Bytes(kPool), c.expect) << c.name;
    EXPECT_EQ(out->SelStart, c.s) << c.name;
    EXPECT_EQ(out->SelEnd, c.s + 3) << c.name;
    EXPECT_FALSE(out->NewSample);
    const SampleFields f = Fields(kPool);
    EXPECT_EQ(f.Frames, c.expect.size() / 2) << c.name;
    // The rate and the loop stay.
    EXPECT_EQ(f.Rate, 11025u) << c.name;
    // Unlike a cut, a paste does not shift the loop, even when the frames go in ahead of it. The
    // shortest result has three frames, so an end of 3 still fits in each case.
    EXPECT_EQ(f.LoopStart, 1u) << c.name;
    EXPECT_EQ(f.LoopEnd, 3u) << c.name;
  }
}

TEST_F(SampleEditsTest, PasteConvertsToTheSampleFormat) {
  // 8-bit stereo (unsigned on the clipboard) into 16-bit mono: 8 to 16 bits first, then the channels.
  Make(kXM, Pcm16({7, 8}), 2, 1);
  WaveImage w;
  w.channels = 2;
  w.bits = 8;
  w.data = Pcm8({128 + 64, 128 - 32, 128 + 1, 128 + 127});
  const std::vector<std::uint8_t> image = w.Build();
  const std::optional<ClipboardWave> wave = ReadClipboardWave(image);
  ASSERT_TRUE(wave);
  ASSERT_TRUE(PasteClipboardWave(kXM, *wave, 1, 1));
  // Widening repeats the byte in both halves: 64 becomes 0x4040 = 16448, and -32 (0xE0) becomes
  // 0xE0E0, which is -7968.
  auto widen = [](int b) { return static_cast<std::int16_t>(static_cast<std::uint8_t>(b) * 0x101); };
  // Each channel is halved before the sum, which keeps the result within 16 bits: 8224 - 3984 =
  // 4240 for the first frame. Mixing at 8 bits first would give 16, widened to 4112, so the
  // expected value also fixes the order of the two steps.
  auto mono = [&](int l, int r) { return (widen(l) >> 1) + (widen(r) >> 1); };
  EXPECT_EQ(Bytes(kXM), Pcm16({7, mono(64, -32), mono(1, 127), 8}));
  EXPECT_EQ(Fields(kXM).Channels, 1);
  EXPECT_EQ(Fields(kXM).BytesPerSample, 2);
}

TEST_F(SampleEditsTest, PasteIntoAnEmptySampleTakesTheClipboardFormat) {
  for (const SampleRef& r : {kPool, kXM}) {
    // The empty sample is set up as mono, so the two channels expected below can only have come
    // from the clipboard.
    Make(r, {}, 1, 1);
    WaveImage w;
    w.channels = 2;
    w.bits = 8;
    w.rate = 16000;
    w.data = Pcm8({0, 255, 128, 129});
    const std::vector<std::uint8_t> image = w.Build();
    const std::optional<PasteOutcome> out = PasteClipboardWave(r, *ReadClipboardWave(image), 0, 0);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->NewSample);
    EXPECT_EQ(Bytes(r), Pcm8({-128, 127, 0, 1}));
    const SampleFields f = Fields(r);
    EXPECT_EQ(f.Channels, 2);
    EXPECT_EQ(f.BytesPerSample, 1);
    EXPECT_EQ(f.BytesPerFrame, 2);
    EXPECT_EQ(f.Rate, 16000u);
    EXPECT_EQ(f.Frames, 2u);
    // The volume given to a new sample depends on the mode, since the two modes use different
    // scales.
    EXPECT_EQ(f.Volume, r.FT2 ? 64u : 0x8000u);
    // The whole sample is selected in module mode; FT2 mode leaves an empty selection at 0.
    EXPECT_EQ(out->SelEnd, r.FT2 ? 0u : 2u);
  }
}

TEST_F(SampleEditsTest, ClipboardWaveReaderTakesOnlyWhatItCanCheck) {
  struct Case {
    const char* name;
    WaveImage wave;
    std::size_t cut = 0;  // bytes taken off the end of the image
    bool taken;
    // Stays 0 in the refused cases, where the size is not compared.
    std::size_t data_bytes = 0;
  };
  WaveImage plain;
  plain.data = Pcm16({1, 2, 3, 4});
  WaveImage with_chunk = plain;
  with_chunk.extra = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};  // odd size, padded
  WaveImage float_data = plain;
  float_data.format = 3;
  WaveImage bits24 = plain;
  bits24.bits = 24;
  WaveImage three = plain;
  three.channels = 3;
  // The chunk header announces 1000 bytes while 8 follow; the reader is expected to take the 8
  // that are there.
  WaveImage claims_more = plain;
  claims_more.data_size = 1000;
  WaveImage stereo_odd = plain;
  stereo_odd.channels = 2;
  stereo_odd.data = Pcm16({1, 2, 3});
  // Data is trimmed to whole frames: six bytes of 16-bit stereo keep one frame of 4, and taking 3
  // bytes off the plain image leaves 5, of which 4 are used. The longer cuts are counted back from
  // the end: 8 data bytes, 8 of chunk header, then 10 of the 16 format bytes.
  const Case cases[] = {
      {"plain", plain, 0, true, 8},
      {"an extra chunk", with_chunk, 0, true, 8},
      {"float data", float_data, 0, false},
      {"24-bit", bits24, 0, false},
      {"three channels", three, 0, false},
      {"data cut to the block", claims_more, 0, true, 8},
      {"data cut to whole frames", stereo_odd, 0, true, 4},
      {"truncated in the data", plain, 3, true, 4},
      {"truncated in the format", plain, 8 + 8 + 10, false},
      {"only the RIFF tag", plain, 8 + 8 + 16 + 8 + 4, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> image = c.wave.Build();
    image.resize(image.size() - c.cut);
    const std::optional<ClipboardWave> got = ReadClipboardWave(image);
    EXPECT_EQ(got.has_value(), c.taken) << c.name;
    if (got && c.taken) {
      EXPECT_EQ(got->Data.size(), c.data_bytes) << c.name;
    }
  }
}

TEST_F(SampleEditsTest, ClipboardWaveOfASelectionIsCanonicalAndUnsigned) {
  Make(kPool, Pcm8({-128, -1, 0, 1, 127, 5}), 1, 2, 32000);
  const std::vector<std::uint8_t> wave = BuildClipboardWave(kPool, 1, 3);
  // Frames 1 and 2 of 8-bit stereo make 4 data bytes behind a 44-byte header. Their signed values
  // 0, 1, 127, 5 are stored with 128 added, hence 128, 129, 255, 133 below.
  ASSERT_EQ(wave.size(), 44u + 4u);
  const std::optional<ClipboardWave> back = ReadClipboardWave(wave);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Channels, 2);
  EXPECT_EQ(back->Bits, 8);
  EXPECT_EQ(back->Rate, 32000u);
  EXPECT_EQ(std::vector<std::uint8_t>(back->Data.begin(), back->Data.end()), Pcm8({128, 129, 255, 133}));
  // No selection: the whole sample.
  EXPECT_EQ(BuildClipboardWave(kPool, 2, 2).size(), 44u + 6u);
  Make(kPool, {}, 1, 1);
  // An empty sample yields no bytes at all, not a header with an empty data chunk.
  EXPECT_TRUE(BuildClipboardWave(kPool, 0, 0).empty());
}

TEST_F(SampleEditsTest, FormatChangesConvertOrReinterpret) {
  // Yes: converted; No: the same bytes read in the new format.
  Make(kPool, Pcm16({0x4000, -0x4000, 0x0100}), 2, 1);
  // The last argument is the answer, here No. The 6 bytes stay, so three 16-bit frames turn into
  // six 8-bit ones.
  ASSERT_TRUE(ChangeSampleFormat(kPool, FormatField::Bits, 1, false));
  EXPECT_EQ(Bytes(kPool), Pcm16({0x4000, -0x4000, 0x0100}));
  EXPECT_EQ(Fields(kPool).Frames, 6u);
  EXPECT_EQ(Fields(kPool).BytesPerFrame, 1);

  Make(kPool, Pcm8({10, -20, 30}), 1, 1);
  ASSERT_TRUE(ChangeSampleFormat(kPool, FormatField::Channels, 2, true));
  EXPECT_EQ(Bytes(kPool), Pcm8({10, 10, -20, -20, 30, 30}));
  EXPECT_EQ(Fields(kPool).Frames, 3u);
  // This works on the stereo data the previous call left behind. Each byte is doubled, 10 to
  // 0x0A0A and -20 to 0xECEC, while the frame count stays at 3.
  ASSERT_TRUE(ChangeSampleFormat(kPool, FormatField::Bits, 2, true));
  std::vector<std::uint8_t> widened;
  for (int b : {10, 10, -20, -20, 30, 30}) {
    widened.push_back(static_cast<std::uint8_t>(b));
    widened.push_back(static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(Bytes(kPool), widened);
  EXPECT_EQ(Fields(kPool).BytesPerFrame, 4);
  EXPECT_EQ(Fields(kPool).Frames, 3u);
}

TEST_F(SampleEditsTest, RateAndLoopTypeChangeTheHeaderOnly) {
  Make(kXM, Pcm16({1, 2}), 2, 1, 8363);
  SetSampleRate(kXM, 100000);
  // A rate of 100000 is limited to 65535, the largest 16-bit value.
  EXPECT_EQ(Fields(kXM).Rate, 65535u);
  TVoice& v = VoiceBlocks[0].Voices[0];
  v.Instrument = kXM.Instrument;
  v.Sample = static_cast<std::uint8_t>(kXM.Sample);
  v.Flags = kVoiceReverse;
  // Type 2 keeps the voice's reverse flag and type 1 clears it. The calls must come in this order,
  // because setting type 1 first would lose the flag before type 2 was tried.
  SetSampleLoopType(kXM, 2);
  EXPECT_EQ(v.Flags, kVoiceReverse);
  SetSampleLoopType(kXM, 1);
  EXPECT_EQ(v.Flags, 0);
  EXPECT_EQ(Fields(kXM).LoopType, 1);
  EXPECT_EQ(Bytes(kXM), Pcm16({1, 2}));
}

TEST_F(SampleEditsTest, CutAndPasteWhileAVoicePlaysNeverLeaveItAFreedBlock) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  Make(kPool, bytes, 2, 1);
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  // Stands in for the mixer: under the audio lock it restarts the voice on the sample's current block
  // and reads the frames it would play.
  std::thread mixer([&] {
    unsigned sum = 0;
    while (!stop) {
      // The lock is taken anew on each pass and released at its end, which gives the edits on the
      // main thread a chance to get in between.
      AudioLockGuard lock;
      TVoice& v = VoiceBlocks[0].Voices[0];
      const std::uint8_t* data = SampleData[kPool.Sample];
      // The voice is restarted only after an edit has silenced it. If an edit freed the block
      // without clearing v.Data, this test would be skipped and the loop below would read the
      // freed block.
      if (v.Data == nullptr && data != nullptr) {
        v.Data = data;
        v.Sample = static_cast<std::uint8_t>(kPool.Sample);
      }
      if (v.Data != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(v.Data);
        // Length is read under the same lock as the data, so an edit has to change both within one
        // locked section. The old 4000 bytes paired with the block of 3984 left by a cut would
        // read past its end.
        for (std::uint32_t i = 0; i < Samples[kPool.Sample].Length; ++i) sum += p[i];
        ++reads;
      }
    }
    reads += sum & 1;
  });
  WaveImage w;
  w.data = Pcm16({9, 9, 9, 9, 9, 9, 9, 9});
  const std::vector<std::uint8_t> image = w.Build();
  const ClipboardWave wave = *ReadClipboardWave(image);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(CutSampleFrames(kPool, 10, 18));
    ASSERT_TRUE(PasteClipboardWave(kPool, wave, 10, 10));
  }
  stop = true;
  // The mixer uses locals of this test by reference, so it must have ended before they go away.
  mixer.join();
  // Each round cuts 8 frames and pastes 8 back, 16 bytes either way, so the length returns to
  // 4000.
  EXPECT_EQ(Fields(kPool).Length, bytes.size());
}

}  // namespace
}  // namespace sorv::testing
