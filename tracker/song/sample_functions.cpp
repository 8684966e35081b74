/*
 * Carries out the sample editor's processing functions, reached through a table of routines that
 * takes its built-in entries from InitSampleProcesses. RunSampleProcess picks the entry, looks up
 * the current sample's data and shape, and passes them on with the selection in frames. Normalise,
 * reverse and fade keep the length, so they rewrite the values in place under the audio lock.
 * Resample and delay change the length, so they ask the user for a number, fill a new block and
 * commit it through a staged sample; until that commit every early return leaves the song's sample
 * as it was.
 */
#include "tracker/song/sample_functions.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "tracker/song/audio_lock.h"
#include "tracker/song/file_work.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"

namespace sorv {

// Zero-initialised, so an unfilled slot has a null Routine, which both lookups below test for.
std::array<std::array<TSampleProcess, kSampleProcessesPerGroup>, kSampleProcessGroups> SampleProcesses{};

namespace {

constexpr std::int64_t kMinResampleRate = 5000;
constexpr std::int64_t kMaxModuleRate = 96000;
constexpr std::int64_t kMaxFT2Rate = 65535;
constexpr double kMinResampleRatio = 0.0625;
constexpr std::int64_t kMaxDelayFrames = 44100;

// The signed values of interleaved 8- or 16-bit data.
class Values {
 public:
  // Any width other than 2 is taken as 8-bit, so LayoutOf must have accepted the width first.
  Values(std::uint8_t* data, int bytes_per_sample) : data_(data), wide_(bytes_per_sample == 2) {}
  int Get(std::size_t i) const {
    if (!wide_) return static_cast<std::int8_t>(data_[i]);
    // Joins the bytes low byte first whatever the machine's own order; the cast restores the sign,
    // so 0x00 0x80 gives -32768.
    return static_cast<std::int16_t>(data_[2 * i] | (data_[2 * i + 1] << 8));
  }
  // Saturates instead of wrapping: 130 is stored as 127 in 8-bit data. It can be const because the
  // object only holds a pointer to the values.
  void Set(std::size_t i, long long v) const {
    const long long top = wide_ ? 32767 : 127;
    v = std::clamp(v, -top - 1, top);
    if (!wide_) {
      data_[i] = static_cast<std::uint8_t>(v);
    } else {
      data_[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      data_[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
  }
  int Lowest() const { return wide_ ? -32768 : -128; }
  int Highest() const { return wide_ ? 32767 : 127; }

 private:
  std::uint8_t* data_;
  bool wide_;
};

struct Layout {
  std::size_t FrameBytes = 0;
  std::size_t Frames = 0;
  int Channels = 0;
};

// Nothing for data that the functions cannot work on.
std::optional<Layout> LayoutOf(const std::uint8_t* data, std::int32_t length, std::int32_t bytes_per_sample,
                               std::int32_t channels) {
  if (data == nullptr || length <= 0 || (bytes_per_sample != 1 && bytes_per_sample != 2) ||
      (channels != 1 && channels != 2))
    return std::nullopt;
  Layout l;
  l.Channels = channels;
  l.FrameBytes = static_cast<std::size_t>(bytes_per_sample * channels);
  // The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2. Fewer bytes
  // than one frame give 0 frames, which callers must be ready for.
  l.Frames = static_cast<std::size_t>(length) / l.FrameBytes;
  return l;
}

// The sign is tested before the cast, since a negative frame would otherwise turn into a huge
// unsigned one.
std::size_t Clamped(std::int32_t frame, std::size_t most) {
  return frame < 0 ? 0 : std::min(static_cast<std::size_t>(frame), most);
}

// A whole number typed by the user; nothing for any other text.
std::optional<long long> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  long long value = 0;
  // from_chars does not skip blanks, hence the trimming above. Comparing `end` with the end of the
  // text refuses trailing characters such as "44100 Hz", and a number too large for the type comes
  // back as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool French() {
  return Language == kLanguageFrench;
}

}  // namespace

void InitSampleProcesses() {
  // Empties every group, not just the menu's, so entries added by others must come after this
  // call.
  SampleProcesses = {};
  auto& menu = SampleProcesses[0];
  menu[kNormalizeProcess] = {&NormalizeSample, 0};
  menu[kReverseProcess] = {&ReverseSample, 0};
  menu[kFadeInProcess] = {&FadeSample, 0};
  // Both fades share one routine, which tells them apart by the index it is called with.
  menu[kFadeOutProcess] = {&FadeSample, 0};
  menu[kResampleProcess] = {&ResampleSample, 0};
  menu[kDelayProcess] = {&DelaySampleChannel, kProcessNotForMono};
}

bool SampleProcessOffered(int index, int channels) {
  if (index < 0 || index >= kSampleProcessesPerGroup) return false;
  const TSampleProcess& entry = SampleProcesses[0][static_cast<std::size_t>(index)];
  if (entry.Routine == nullptr) return false;
  if (channels == 2 && (entry.Flags & kProcessNotForStereo) != 0) return false;
  // Any channel count other than 2 is treated as mono here.
  if (channels != 2 && (entry.Flags & kProcessNotForMono) != 0) return false;
  return true;
}

// Does not look at the entry's Flags; they only decide what SampleProcessOffered reports, so a
// routine has to check the channel count itself.
void RunSampleProcess(int index, std::uint32_t sel_start, std::uint32_t sel_end) {
  if (index < 0 || index >= kSampleProcessesPerGroup) return;
  const TSampleProcess& entry = SampleProcesses[0][static_cast<std::size_t>(index)];
  if (entry.Routine == nullptr) return;
  const bool ft2 = FT2Mode;
  const int instrument = CurInstrument;
  const int sample = CurSample;
  std::optional<SampleContents> contents = CurrentSample(instrument, sample, ft2);
  if (!contents) return;
  std::uint8_t* data = ft2 ? XMSampleData[instrument][sample] : SampleData[static_cast<std::size_t>(sample)];
  const SampleShape& s = contents->Shape;
  // An empty selection means the whole sample; its end is then the frame count, one past the last
  // frame.
  if (sel_start == sel_end) {
    sel_start = 0;
    sel_end = s.Frames;
  }
  // The routines take signed 32-bit numbers, so larger values are capped at 2147483647 rather than
  // turning negative.
  const auto to32 = [](std::uint64_t v) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::int32_t>::max()));
  };
  entry.Routine(index, instrument, sample, data, to32(s.Length), to32(sel_start), to32(sel_end),
                s.BytesPerSample, s.Channels);
}

std::int32_t NormalizeSample(std::int32_t /*index*/, std::int32_t /*instrument*/, std::int32_t /*sample*/,
                             std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                             std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels) {
  const std::optional<Layout> l = LayoutOf(data, length, bytes_per_sample, channels);
  if (!l || l->Frames == 0) return 0;
  const std::size_t end = Clamped(sel_end, l->Frames);
  // Start is held at or below end, so a reversed selection shrinks to its end frame.
  const std::size_t start = std::min(Clamped(sel_start, l->Frames), end);
  // The range includes its end frame; at the end of the sample that frame lies in the zeroed margin and
  // stays zero, so it is left out.
  const std::size_t last = std::min(end, l->Frames - 1);
  // Happens when both ends lie at the frame count, where no frame is left to work on.
  if (start > last) return 0;
  const Values v(data, bytes_per_sample);
  const std::size_t first_value = start * l->Channels;
  const std::size_t end_value = (last + 1) * l->Channels;
  // One peak is taken over all channels, so a stereo sample keeps its balance.
  int peak = 0;
  for (std::size_t i = first_value; i < end_value; ++i) {
    const int value = v.Get(i);
    if (value == v.Lowest()) return 0;  // already at full scale
    peak = std::max(peak, std::abs(value));
  }
  // Silence has no gain that would raise it, and the division below needs a peak above 0.
  if (peak == 0) return 0;
  // An 8-bit peak of 64 gives 127 / 64 = 1.984, so a value of -32 becomes -63.5 and is rounded to
  // -64.
  const double gain = static_cast<double>(v.Highest()) / peak;
  // Taken only once the scan has shown that values will change, and held until the routine
  // returns.
  AudioLockGuard lock;
  for (std::size_t i = first_value; i < end_value; ++i) v.Set(i, std::llround(v.Get(i) * gain));
  return 0;
}

std::int32_t ReverseSample(std::int32_t /*index*/, std::int32_t /*instrument*/, std::int32_t /*sample*/,
                           std::uint8_t* data, std::int32_t length, std::int32_t sel_start,
                           std::int32_t sel_end, std::int32_t bytes_per_sample, std::int32_t channels) {
  const std::optional<Layout> l = LayoutOf(data, length, bytes_per_sample, channels);
  if (!l) return 0;
  // Unlike in normalise and fade, the end frame is not part of the range here.
  const std::size_t end = Clamped(sel_end, l->Frames);
  std::size_t a = Clamped(sel_start, l->Frames);
  // Besides skipping an empty range, this guarantees that end is at least 1, so end - 1 cannot
  // wrap around.
  if (a >= end) return 0;
  std::size_t b = end - 1;
  AudioLockGuard lock;
  // Swaps whole frames, so left and right stay on their sides. With frames 2 to 6, 2 trades with 6
  // and 3 with 5, while 4 stays.
  for (; a < b; ++a, --b)
    std::swap_ranges(data + a * l->FrameBytes, data + (a + 1) * l->FrameBytes, data + b * l->FrameBytes);
  return 0;
}

std::int32_t FadeSample(std::int32_t index, std::int32_t /*instrument*/, std::int32_t /*sample*/,
                        std::uint8_t* data, std::int32_t length, std::int32_t sel_start, std::int32_t sel_end,
                        std::int32_t bytes_per_sample, std::int32_t channels) {
  const std::optional<Layout> l = LayoutOf(data, length, bytes_per_sample, channels);
  if (!l) return 0;
  const std::size_t end = Clamped(sel_end, l->Frames);
  const std::size_t start = std::min(Clamped(sel_start, l->Frames), end);
  // Counts the end frame too. A selection from 0 to 3 gives n = 4: fading in uses gains 0, 0.25,
  // 0.5 and 0.75, fading out 1, 0.75, 0.5 and 0.25.
  const double n = static_cast<double>(end - start + 1);
  const bool fade_in = index == kFadeInProcess;
  double gain = fade_in ? 0.0 : 1.0;
  const double step = fade_in ? 1.0 / n : -1.0 / n;
  const Values v(data, bytes_per_sample);
  AudioLockGuard lock;
  // The end frame belongs to the range; past the last frame it is the zeroed margin and is left alone.
  for (std::size_t f = start; f <= end && f < l->Frames; ++f, gain += step)
    for (int c = 0; c < l->Channels; ++c) {
      const std::size_t i = f * l->Channels + c;
      v.Set(i, std::llround(v.Get(i) * gain));
    }
  return 0;
}

std::uint64_t DoubleToFixed32(double x) {
  // Written as a negation so that NaN gives 0 as well as zero and negative numbers.
  if (!(x > 0.0)) return 0;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  // Puts back the leading 1 bit that the double format leaves implied, making a 53-bit integer.
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // x = mantissa * 2^(exponent - 52); the fixed-point value is x * 2^32.
  const int shift = exponent - 52 + 32;
  // A 53-bit mantissa fits 64 bits after a shift of at most 11; larger numbers, infinity included,
  // saturate. For 1.5 the shift is -20 and the next line gives 0x180000000.
  if (shift >= 0) return shift > 11 ? std::numeric_limits<std::uint64_t>::max() : mantissa << shift;
  // Shifting by 64 or more is undefined in C++, so such tiny numbers are answered with 0 directly.
  return -shift >= 64 ? 0 : mantissa >> -shift;
}

std::int32_t ResampleSample(std::int32_t /*index*/, std::int32_t instrument, std::int32_t sample,
                            std::uint8_t* data, std::int32_t length, std::int32_t /*sel_start*/,
                            std::int32_t /*sel_end*/, std::int32_t bytes_per_sample, std::int32_t channels) {
  const bool ft2 = FT2Mode;
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  const std::optional<Layout> l = LayoutOf(data, length, bytes_per_sample, channels);
  if (!staged || !l) return 0;
  SampleShape shape = staged->Shape();
  const std::int64_t old_rate = shape.Rate;
  const std::optional<std::string> answer = FileViews().InputText(
      French() ? "Rééchantilloner" : "Resample",
      French() ? "Entrez la nouvelle fréquence :" : "Enter the new frequency:", std::to_string(old_rate));
  if (!answer) return 0;
  // Text that is no number stands for the old rate, which within the limits ends at the equality
  // test below.
  std::int64_t rate = ParseNumber(*answer).value_or(old_rate);
  rate = std::clamp<std::int64_t>(rate, kMinResampleRate, ft2 ? kMaxFT2Rate : kMaxModuleRate);
  // Input frames per output frame: going from 44100 to 22050 gives 2.0.
  double ratio = static_cast<double>(old_rate) / static_cast<double>(rate);
  // Limits growth to 16 output frames per input frame. An old rate of 1000 with 44100 asked gives
  // 0.0227, so the ratio becomes 0.0625 and the rate 16000.
  if (ratio < kMinResampleRatio) {
    ratio = kMinResampleRatio;
    rate = old_rate * 16;
  }
  if (rate == old_rate) return 0;

  const std::size_t out_frames = static_cast<std::size_t>(std::llround(l->Frames / ratio)) + 1;
  SampleBlock block = SampleBlock::Allocate(out_frames * l->FrameBytes);
  if (!block) return 0;
  const Values in(data, bytes_per_sample);
  const Values out(block.Frames(), bytes_per_sample);
  const auto value = [&](std::uint64_t frame, int c) -> std::int64_t {
    // Frames past the end read as zero, because the last output frames and the neighbour at i + 1
    // can lie beyond the input.
    return frame < l->Frames ? in.Get(frame * l->Channels + c) : 0;
  };
  const std::uint64_t step = DoubleToFixed32(ratio);
  constexpr std::uint64_t kFraction = 0xFFFFFFFFu;
  std::uint64_t position = 0;
  // Raising the rate interpolates between two neighbouring frames; lowering it averages, so that
  // no input frame is skipped.
  if (rate > old_rate) {
    for (std::size_t j = 0; j < out_frames; ++j, position += step) {
      const std::uint64_t i = position >> 32;
      // Keeps the top 15 bits of the fraction as weight. Halfway between 100 and 200 it is 16384,
      // and 100 + ((100 * 16384) >> 15) gives 150.
      const std::int64_t w = static_cast<std::int64_t>((position & kFraction) >> 17);
      for (int c = 0; c < l->Channels; ++c) {
        const std::int64_t a = value(i, c);
        out.Set(j * l->Channels + c, a + (((value(i + 1, c) - a) * w) >> 15));
      }
    }
  } else {
    // Each output value averages the input span of one step, its partial end values weighted.
    const std::int64_t ratio24 = std::llround(ratio * (1 << 24));
    // The ratio is above 1 here, so i1 is always greater than i0 and the two partial frames are
    // never the same one. At ratio 1.5 the first span takes all of frame 0 and half of frame 1:
    // values 30 and 60 sum to 60, and 60 / 1.5 gives 40.
    for (std::size_t j = 0; j < out_frames; ++j) {
      const std::uint64_t next = position + step;
      const std::uint64_t i0 = position >> 32;
      const std::uint64_t i1 = next >> 32;
      const std::int64_t f0 = static_cast<std::int64_t>((position & kFraction) >> 17);
      const std::int64_t f1 = static_cast<std::int64_t>((next & kFraction) >> 17);
      for (int c = 0; c < l->Channels; ++c) {
        std::int64_t sum = (value(i0, c) * (32768 - f0)) >> 15;
        for (std::uint64_t k = i0 + 1; k < i1; ++k) sum += value(k, c);
        sum += (value(i1, c) * f1) >> 15;
        out.Set(j * l->Channels + c, sum * (std::int64_t{1} << 24) / ratio24);
      }
      // The next span starts exactly where this one ended, so no part of the input is counted
      // twice or lost.
      position = next;
    }
  }

  shape.Length = static_cast<std::uint32_t>(out_frames * l->FrameBytes);
  shape.Frames = static_cast<std::uint32_t>(out_frames);
  // Loop points are frame positions and shrink or grow with the data: at ratio 2.0, 1000 becomes
  // 500.
  shape.LoopStart = static_cast<std::uint32_t>(std::llround(shape.LoopStart / ratio));
  shape.LoopEnd = static_cast<std::uint32_t>(std::llround(shape.LoopEnd / ratio));
  shape.Rate = static_cast<std::uint32_t>(rate);
  staged->SetShape(shape);
  // The block is moved away here, so all writing through `out` has to be finished before.
  staged->SetData(std::move(block));
  CommitSample(*staged);
  return 0;
}

std::int32_t DelaySampleChannel(std::int32_t /*index*/, std::int32_t instrument, std::int32_t sample,
                                std::uint8_t* data, std::int32_t length, std::int32_t /*sel_start*/,
                                std::int32_t /*sel_end*/, std::int32_t bytes_per_sample,
                                std::int32_t channels) {
  std::optional<StagedSample> staged = StageSample(instrument, sample, FT2Mode);
  const std::optional<Layout> l = LayoutOf(data, length, bytes_per_sample, channels);
  if (!staged || !l || channels != 2) return 0;
  const std::optional<DelayAnswer> answer = FileViews().AskDelay(French() ? "Délai" : "Delay");
  if (!answer) return 0;
  // Text that is no number counts as 0 and, like a negative delay, ends the routine on the next
  // line.
  const std::int64_t delay = std::min<std::int64_t>(ParseNumber(answer->Frames).value_or(0), kMaxDelayFrames);
  if (delay <= 0) return 0;

  // Lengthened by the delay so that the end of the moved channel is not cut off.
  const std::size_t frames = l->Frames + static_cast<std::size_t>(delay);
  SampleBlock block = SampleBlock::Allocate(frames * l->FrameBytes);
  if (!block) return 0;
  const std::size_t value_bytes = static_cast<std::size_t>(bytes_per_sample);
  // Byte offsets of the two channels within a frame: for 16-bit data with the right channel
  // delayed, moved is 2 and kept is 0.
  const std::size_t moved = answer->RightChannel ? value_bytes : 0;
  const std::size_t kept = answer->RightChannel ? 0 : value_bytes;
  std::uint8_t* out = block.Frames();
  // With 4-byte frames and a delay of 10, the right value of frame 0 goes to byte 10 * 4 + 2 = 42.
  // The moved channel's first frames and the kept channel's last ones are not written here and
  // keep what Allocate put there.
  for (std::size_t f = 0; f < l->Frames; ++f) {
    const std::uint8_t* frame = data + f * l->FrameBytes;
    std::copy_n(frame + kept, value_bytes, out + f * l->FrameBytes + kept);
    std::copy_n(frame + moved, value_bytes,
                out + (f + static_cast<std::size_t>(delay)) * l->FrameBytes + moved);
  }
  // Only the size changes; rate and loop points carry over from the staged shape.
  SampleShape shape = staged->Shape();
  shape.Frames = static_cast<std::uint32_t>(frames);
  shape.Length = static_cast<std::uint32_t>(frames * l->FrameBytes);
  staged->SetShape(shape);
  staged->SetData(std::move(block));
  CommitSample(*staged);
  return 0;
}

}  // namespace sorv
