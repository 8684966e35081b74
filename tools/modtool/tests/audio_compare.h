// Measures for comparing two renders of a song that need not agree sample by sample (another player, a lossy
// encoding, a frequency table that rounds differently): the loudness over time, the spread of the sound over
// frequency bands over time, and the overall level. Both signals are taken as mono, left plus right.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace sorv::modtool_test {

struct MonoWave {
  int Rate = 0;
  std::vector<float> Samples;  // (left + right) / 2, full scale 1
};

// A 16-bit stereo PCM WAV file; empty when the file is not one.
inline MonoWave ReadWavMono(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  MonoWave wave;
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  bool stereo16 = false;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.data() + at, 4);
    const std::size_t size = std::min<std::size_t>(u32(at + 4), bytes.size() - at - 8);
    const char* body = bytes.data() + at + 8;
    if (id == "fmt " && size >= 16) {
      std::uint16_t format, channels, bits;
      std::memcpy(&format, body, 2);
      std::memcpy(&channels, body + 2, 2);
      std::memcpy(&bits, body + 14, 2);
      stereo16 = format == 1 && channels == 2 && bits == 16;
      wave.Rate = static_cast<int>(u32(at + 12));
    } else if (id == "data" && stereo16) {
      wave.Samples.resize(size / 4);
      for (std::size_t i = 0; i < wave.Samples.size(); ++i) {
        std::int16_t frame[2];
        std::memcpy(frame, body + 4 * i, 4);
        wave.Samples[i] = static_cast<float>(frame[0] + frame[1]) / 65536.0f;
      }
      return wave;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// Root mean square of each whole window of `window` samples, from `start` on.
inline std::vector<double> Envelope(const std::vector<float>& s, std::size_t window, std::size_t start = 0,
                                    std::size_t length = SIZE_MAX) {
  std::vector<double> out;
  const std::size_t end = std::min(s.size(), length == SIZE_MAX ? SIZE_MAX : start + length);
  for (std::size_t at = start; at + window <= end; at += window) {
    double sum = 0;
    for (std::size_t i = at; i < at + window; ++i) sum += double{s[i]} * s[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

// Pearson correlation over the common length; 0 when either side is constant.
inline double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= static_cast<double>(n);
  mb /= static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The power of b against that of a over their common length, in decibels.
inline double LevelDb(const std::vector<float>& a, const std::vector<float>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  double pa = 1e-12, pb = 1e-12;
  for (std::size_t i = 0; i < n; ++i) {
    pa += double{a[i]} * a[i];
    pb += double{b[i]} * b[i];
  }
  return 10 * std::log10(pb / pa);
}

// How far the loudness of b strays from that of a over time: the root mean square, in decibels, of the
// difference of their window levels once the mean difference is taken out. Windows where both are more than
// 50 dB below a's loudest are left out (silence has no level to compare).
inline double LoudnessDeviationDb(const std::vector<float>& a, const std::vector<float>& b,
                                  std::size_t window) {
  const std::vector<double> ea = Envelope(a, window), eb = Envelope(b, window);
  const std::size_t n = std::min(ea.size(), eb.size());
  const double peak = n > 0 ? *std::max_element(ea.begin(), ea.begin() + static_cast<long>(n)) : 0;
  if (peak <= 0) return 0;
  std::vector<double> diff;
  for (std::size_t i = 0; i < n; ++i) {
    if (ea[i] < peak * 0.00316 && eb[i] < peak * 0.00316) continue;
    diff.push_back(20 * std::log10((eb[i] + peak * 1e-3) / (ea[i] + peak * 1e-3)));
  }
  if (diff.empty()) return 0;
  double mean = 0;
  for (double d : diff) mean += d;
  mean /= static_cast<double>(diff.size());
  double sum = 0;
  for (double d : diff) sum += (d - mean) * (d - mean);
  return std::sqrt(sum / static_cast<double>(diff.size()));
}

// In place, radix 2; the size is a power of two. Plain arithmetic on re and im: the library's complex
// product checks for infinities on every call.
inline void Fft(std::vector<double>& re, std::vector<double>& im) {
  const std::size_t n = re.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 0; k < len / 2; ++k) {
      const double wr = std::cos(angle * static_cast<double>(k)),
                   wi = std::sin(angle * static_cast<double>(k));
      for (std::size_t i = k; i < n; i += len) {
        const std::size_t j = i + len / 2;
        const double vr = re[j] * wr - im[j] * wi, vi = re[j] * wi + im[j] * wr;
        re[j] = re[i] - vr;
        im[j] = im[i] - vi;
        re[i] += vr;
        im[i] += vi;
      }
    }
  }
}

// Log energies of third-octave bands from 50 Hz to 8 kHz in windows of 2048 samples, one window after the
// other. A third of an octave is wide enough for frequency tables that differ by a percent and narrow enough
// that a sample played a semitone off shows.
inline std::vector<double> BandEnergies(const std::vector<float>& s, int rate, std::size_t length) {
  constexpr std::size_t kWindow = 2048;
  std::vector<double> hann(kWindow);
  for (std::size_t i = 0; i < kWindow; ++i)
    hann[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / kWindow);
  std::vector<double> out, re(kWindow), im(kWindow);
  const std::size_t end = std::min(s.size(), length);
  for (std::size_t at = 0; at + kWindow <= end; at += kWindow) {
    for (std::size_t i = 0; i < kWindow; ++i) {
      re[i] = s[at + i] * hann[i];
      im[i] = 0;
    }
    Fft(re, im);
    for (double low = 50; low < 8000; low *= std::cbrt(2.0)) {
      const auto first = static_cast<std::size_t>(low * kWindow / rate);
      const auto last =
          std::min(static_cast<std::size_t>(low * std::cbrt(2.0) * kWindow / rate), kWindow / 2);
      double energy = 1e-9;
      for (std::size_t k = first; k < last; ++k) energy += re[k] * re[k] + im[k] * im[k];
      out.push_back(std::log10(energy));
    }
  }
  return out;
}

// How far b lags a, in samples, within +-max_lag: the shift that best lines up their loudness in steps of
// `step` samples over the first `span` samples.
inline long BestLag(const std::vector<float>& a, const std::vector<float>& b, long max_lag, std::size_t step,
                    std::size_t span) {
  const std::vector<double> ea = Envelope(a, step, 0, span);
  const std::vector<double> eb = Envelope(b, step, 0, span + static_cast<std::size_t>(2 * max_lag));
  long best = 0;
  double best_corr = -2;
  const long steps = max_lag / static_cast<long>(step);
  for (long k = -steps; k <= steps; ++k) {
    std::vector<double> x, y;
    for (std::size_t i = 0; i < ea.size(); ++i) {
      const long j = static_cast<long>(i) + k;
      if (j < 0 || j >= static_cast<long>(eb.size())) continue;
      x.push_back(ea[i]);
      y.push_back(eb[static_cast<std::size_t>(j)]);
    }
    const double c = Correlation(x, y);
    if (c > best_corr) {
      best_corr = c;
      best = k * static_cast<long>(step);
    }
  }
  return best;
}

}  // namespace sorv::modtool_test
