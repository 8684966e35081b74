/*
 * Turns a block of 32-bit stereo bus frames into device samples. SelectOutputConversion reduces
 * the device settings to a format and a shift, and ConvertOutput bounds the frame count and
 * dispatches to a ConvertRun instantiation, so the format is chosen once per call and not once per
 * sample. Hard-limited 16-bit stereo goes through an SSE2 path first, with the scalar loop
 * finishing the last zero to three frames. The soft-clipping formats read SoftClipTable, so
 * BuildSoftClipTable has to run before them; until then the table holds zeros and they output
 * silence.
 */
#include "tracker/engine/output_conversion.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace sorv {

// Indexed by v - kSoftClipLow, so entry 0 belongs to -65536 and entry 65536 to silence. SoftClip
// does no bounds check; callers must limit v first.
std::array<std::int16_t, kSoftClipHigh - kSoftClipLow + 1> SoftClipTable{};

// The static local is initialised once even if threads race, but the copy into SoftClipTable is
// not synchronised with readers.
void BuildSoftClipTable() {
  // The curve is worked out once (every offline render sets the mixer up again); later calls copy it.
  static const auto curve = [] {
    // The table takes 256 KB, so it is built on the heap and not on the stack.
    auto table = std::make_unique<std::array<std::int16_t, kSoftClipHigh - kSoftClipLow + 1>>();
    // For example, v = 32768 gives 32768 x atan(1) = 25735.9, stored as 25736. Above roughly 51000
    // the curve passes 32767, so the clamp is needed before the narrowing cast.
    for (std::int32_t v = kSoftClipLow; v <= kSoftClipHigh; ++v) {
      // nearbyint keeps the default rounding: to nearest, ties to even.
      const double shaped = std::nearbyint(32768.0 * std::atan(v / 32768.0));
      (*table)[static_cast<std::size_t>(v - kSoftClipLow)] =
          static_cast<std::int16_t>(std::clamp(shaped, -32768.0, 32767.0));
    }
    return table;
  }();
  SoftClipTable = *curve;
}

// The offline and soft_clipping settings matter only for 16-bit stereo. Any channel count other
// than 1 is treated as stereo, and any sample size other than 4 or 2 bytes as 8-bit.
OutputConversion SelectOutputConversion(std::uint8_t bytes_per_sample, std::uint8_t channels, bool offline,
                                        bool soft_clipping, std::uint8_t output_gain) {
  // The gain is capped before the subtraction so the shift cannot go negative: gain 4 gives 8,
  // gain 12 or more gives 0.
  const int s = kMaxOutputGainShift - std::min<int>(output_gain, kMaxOutputGainShift);
  const bool mono = channels == 1;
  OutputConversion c;
  c.shift = s;
  if (bytes_per_sample == 4) {
    c.format = mono ? OutputFormat::Int32Mono : OutputFormat::Int32Stereo;
  } else if (bytes_per_sample == 2) {
    if (mono) {
      c.format = OutputFormat::Int16Mono;
    } else if (offline) {
      c.format = soft_clipping ? OutputFormat::Soft16Offline : OutputFormat::Hard16Offline;
    } else {
      c.format = soft_clipping ? OutputFormat::Soft16Live : OutputFormat::Hard16Live;
    }
  } else {
    // Eight further bits are dropped to get from the 16-bit range to the 8-bit one, so gain 4
    // gives a shift of 16.
    c.format = mono ? OutputFormat::UInt8Mono : OutputFormat::UInt8Stereo;
    c.shift = s + 8;
  }
  return c;
}

// The default covers the four 16-bit stereo forms. The result is never 0, which ConvertOutput
// relies on when it divides by it.
std::size_t OutputBytesPerFrame(OutputFormat format) {
  switch (format) {
    case OutputFormat::Int32Stereo:
      return 8;
    case OutputFormat::Int32Mono:
      return 4;
    case OutputFormat::Int16Mono:
      return 2;
    case OutputFormat::UInt8Stereo:
      return 2;
    case OutputFormat::UInt8Mono:
      return 1;
    default:
      return 4;
  }
}

namespace {

// Copies through memcpy because the output is a plain byte buffer that need not be aligned for T.
template <typename T>
void Put(std::uint8_t* out, T value) {
  std::memcpy(out, &value, sizeof value);
}

// Counts one clip per limited value; a value exactly on a bound passes uncounted.
template <std::int32_t Low, std::int32_t High>
std::int32_t Limit(std::int32_t v, std::uint32_t& clips) {
  if (v < Low) {
    ++clips;
    return Low;
  }
  if (v > High) {
    ++clips;
    return High;
  }
  return v;
}

// Adds the last bit shifted out, so that offline renders round half up instead of flooring.
std::int32_t ShiftRounded(std::int32_t bus, int shift) {
  // A shift of 0 loses no bits, and shift - 1 would be a negative shift count. Otherwise 384 >> 8
  // is 1 and bit 7 is set, giving 2 for 1.5; likewise -384 gives -2 + 1 = -1 for -1.5.
  if (shift == 0) return bus;
  return (bus >> shift) + ((bus >> (shift - 1)) & 1);
}

// The 16-bit stereo forms four frames at a time: shifted (rounded offline), limited by the saturating pack
// (and the live ceiling), the values outside the range counted. Returns the frames done; the rest are left
// to the frame-by-frame loop.
template <OutputFormat F>
std::size_t ConvertHard16Quads(const std::int32_t* bus, std::size_t frames, int s, std::uint8_t* out,
                               std::uint32_t& clips) {
  constexpr bool kOffline = F == OutputFormat::Hard16Offline;
  constexpr std::int16_t kHigh = kOffline ? 32767 : 32703;
  const __m128i shift = _mm_cvtsi32_si128(s);
  const __m128i round_shift = _mm_cvtsi32_si128(s > 0 ? s - 1 : 0);
  // A zero mask cancels the rounding term for live output and for a shift of 0, so one expression
  // serves both cases and matches ShiftRounded.
  const __m128i round_bit = _mm_set1_epi32(kOffline && s > 0 ? 1 : 0);
  const __m128i high = _mm_set1_epi32(kHigh);
  const __m128i low = _mm_set1_epi32(-32768);
  const __m128i ceiling = _mm_set1_epi16(kHigh);
  __m128i outside = _mm_setzero_si128();  // minus the count, per lane
  const std::size_t quads = frames / 4;
  for (std::size_t q = 0; q < quads; ++q) {
    __m128i v[2];
    for (int h = 0; h < 2; ++h) {
      // Each vector holds two stereo frames, so q advances eight bus values and h picks the half.
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bus + 8 * q + 4 * h));
      v[h] = _mm_add_epi32(_mm_sra_epi32(x, shift), _mm_and_si128(_mm_sra_epi32(x, round_shift), round_bit));
      // The comparison is made on the 32-bit values, since the pack below would hide which ones
      // were out of range. Each true lane is -1.
      const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(v[h], high), _mm_cmplt_epi32(v[h], low));
      outside = _mm_add_epi32(outside, beyond);
    }
    __m128i packed = _mm_packs_epi32(v[0], v[1]);
    // The pack saturates at 32767, so the lower live ceiling needs its own step.
    if constexpr (!kOffline) packed = _mm_min_epi16(packed, ceiling);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * q), packed);
  }
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), outside);
  // The lanes sum to minus the count, so subtracting adds it: a sum of -3 raises clips by 3, with
  // unsigned wraparound making the cast exact.
  clips -= static_cast<std::uint32_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  return quads * 4;
}

// The caller guarantees 2 x frames readable bus values, room for the output and a valid shift. The
// 32-bit forms ignore the shift and report no clips.
template <OutputFormat F>
std::uint32_t ConvertRun(const std::int32_t* bus, std::size_t frames, int s, std::uint8_t* out) {
  std::uint32_t clips = 0;
  std::size_t first = 0;
  if constexpr (F == OutputFormat::Hard16Offline || F == OutputFormat::Hard16Live) {
    first = ConvertHard16Quads<F>(bus, frames, s, out, clips);
  }
  for (std::size_t i = first; i < frames; ++i) {
    const std::int32_t left = bus[2 * i];
    const std::int32_t right = bus[2 * i + 1];
    if constexpr (F == OutputFormat::Int32Stereo) {
      Put(out + 8 * i, left);
      Put(out + 8 * i + 4, right);
    } else if constexpr (F == OutputFormat::Int32Mono) {
      // The average always fits; only the sum needs the wider type.
      Put(out + 4 * i, static_cast<std::int32_t>((std::int64_t{left} + right) >> 1));
    } else if constexpr (F == OutputFormat::Soft16Live || F == OutputFormat::Soft16Offline) {
      const bool offline = F == OutputFormat::Soft16Offline;
      // Limiting to the table's range keeps the index valid. Only values beyond that range count
      // as clips, not those the curve merely bends.
      const std::int32_t l =
          Limit<kSoftClipLow, kSoftClipHigh>(offline ? ShiftRounded(left, s) : left >> s, clips);
      const std::int32_t r =
          Limit<kSoftClipLow, kSoftClipHigh>(offline ? ShiftRounded(right, s) : right >> s, clips);
      Put(out + 4 * i, SoftClip(l));
      Put(out + 4 * i + 2, SoftClip(r));
    } else if constexpr (F == OutputFormat::Hard16Live) {
      // The live limit stops short of full scale, as the mixer always has.
      Put(out + 4 * i, static_cast<std::int16_t>(Limit<-32768, 32703>(left >> s, clips)));
      Put(out + 4 * i + 2, static_cast<std::int16_t>(Limit<-32768, 32703>(right >> s, clips)));
    } else if constexpr (F == OutputFormat::Hard16Offline) {
      Put(out + 4 * i, static_cast<std::int16_t>(Limit<-32768, 32767>(ShiftRounded(left, s), clips)));
      Put(out + 4 * i + 2, static_cast<std::int16_t>(Limit<-32768, 32767>(ShiftRounded(right, s), clips)));
    } else if constexpr (F == OutputFormat::Int16Mono) {
      // Each channel is limited before averaging, so a loud channel can clip even when the average
      // would fit.
      const std::int32_t l = Limit<-32768, 32767>(left >> s, clips);
      const std::int32_t r = Limit<-32768, 32767>(right >> s, clips);
      Put(out + 2 * i, static_cast<std::int16_t>((l + r) >> 1));
    } else if constexpr (F == OutputFormat::UInt8Stereo) {
      // Unsigned 8-bit output is centred on 128: -128 becomes 0, silence 128 and 127 becomes 255.
      out[2 * i] = static_cast<std::uint8_t>(Limit<-128, 127>(left >> s, clips) + 128);
      out[2 * i + 1] = static_cast<std::uint8_t>(Limit<-128, 127>(right >> s, clips) + 128);
    } else {
      const std::int32_t l = Limit<-128, 127>(left >> s, clips);
      const std::int32_t r = Limit<-128, 127>(right >> s, clips);
      out[i] = static_cast<std::uint8_t>(((l + r) >> 1) + 128);
    }
  }
  return clips;
}

}  // namespace

std::uint32_t ConvertOutput(const OutputConversion& conversion, std::span<const std::int32_t> bus,
                            std::size_t frames, std::span<std::uint8_t> out) {
  // The smallest of the three bounds wins, so neither span is overrun; an odd trailing bus value
  // is ignored.
  const std::size_t n =
      std::min({frames, bus.size() / 2, out.size() / OutputBytesPerFrame(conversion.format)});
  if (n == 0) return 0;
  // Keeps a hand-built conversion within 0..20, since shifting a 32-bit value by a negative count
  // or by 32 and more is undefined.
  const int s = std::clamp(conversion.shift, 0, kMaxOutputGainShift + 8);
  switch (conversion.format) {
    case OutputFormat::Int32Stereo:
      return ConvertRun<OutputFormat::Int32Stereo>(bus.data(), n, s, out.data());
    case OutputFormat::Int32Mono:
      return ConvertRun<OutputFormat::Int32Mono>(bus.data(), n, s, out.data());
    case OutputFormat::Soft16Live:
      return ConvertRun<OutputFormat::Soft16Live>(bus.data(), n, s, out.data());
    case OutputFormat::Hard16Live:
      return ConvertRun<OutputFormat::Hard16Live>(bus.data(), n, s, out.data());
    case OutputFormat::Soft16Offline:
      return ConvertRun<OutputFormat::Soft16Offline>(bus.data(), n, s, out.data());
    case OutputFormat::Hard16Offline:
      return ConvertRun<OutputFormat::Hard16Offline>(bus.data(), n, s, out.data());
    case OutputFormat::Int16Mono:
      return ConvertRun<OutputFormat::Int16Mono>(bus.data(), n, s, out.data());
    case OutputFormat::UInt8Stereo:
      return ConvertRun<OutputFormat::UInt8Stereo>(bus.data(), n, s, out.data());
    case OutputFormat::UInt8Mono:
      return ConvertRun<OutputFormat::UInt8Mono>(bus.data(), n, s, out.data());
  }
  // Reached only when the format holds a value outside the enumeration; nothing is written then.
  return 0;
}

}  // namespace sorv
