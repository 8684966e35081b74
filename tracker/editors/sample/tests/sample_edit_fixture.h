/*
 * Gives sample edit tests their input bytes, WAV images and a song to work on. SetUp and TearDown
 * bracket each test with the audio locks and a module reset, because the song model is global
 * state that would otherwise carry over. A test usually builds bytes with Pcm8, Pcm16 or Pluck,
 * stores them with Make, runs an edit and compares what Bytes and Fields return. WaveImage serves
 * the clipboard reader and can describe malformed images as well as valid ones.
 */
#pragma once
// A fresh song with the audio lock, and helpers that put a sample of given bytes into it and read it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tracker/editors/sample/sample_edits.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv::testing {

// Low byte first, as in the song's 16-bit data: -2 becomes FE FF.
inline std::vector<std::uint8_t> Pcm16(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

// Keeps the low 8 bits, so signed and unsigned samples can both be written: -1 and 255 each give
// FF.
inline std::vector<std::uint8_t> Pcm8(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// A plucked tone: a falling sweep under an exponential decay, with a little noise, in the given format.
inline std::vector<std::uint8_t> Pluck(std::uint32_t frames, int bps, int channels) {
  std::vector<std::uint8_t> out;
  // The fixed seed makes the noise, and so the bytes, the same on every run.
  std::uint32_t noise = 12345;
  double phase = 0;
  for (std::uint32_t f = 0; f < frames; ++f) {
    const double t = double(f) / frames;
    // The phase step falls from 0.27 at the start towards 0.02 at the end, which makes the falling
    // sweep.
    phase += 0.02 + 0.25 * (1 - t) * (1 - t);
    noise = noise * 1103515245 + 12345;
    // Takes 15 bits of the generator's state and maps them to the range from -0.5 up to just below
    // 0.5.
    const double n = ((noise >> 16) & 0x7FFF) / 32768.0 - 0.5;
    for (int c = 0; c < channels; ++c) {
      // The peak is at most 0.9 + 0.04 = 0.94, so the scaling below stays within the sample range.
      // Each further channel is shifted by 0.7 radians, so that the channels differ.
      const double v = std::exp(-4 * t) * (std::sin(phase + c * 0.7) * 0.9 + 0.08 * n);
      if (bps == 1) {
        out.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(v * 127))));
      } else {
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
        out.push_back(static_cast<std::uint8_t>(s & 0xFF));
        out.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
      }
    }
  }
  return out;
}

// A RIFF WAVE image: the format chunk, optional chunks before the data, the data chunk.
struct WaveImage {
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint16_t bits = 16;
  std::vector<std::uint8_t> data;
  // Copied in unchanged, so it has to bring its own tag, size and any pad byte.
  std::vector<std::uint8_t> extra;  // a whole chunk put between "fmt " and "data"
  std::int64_t data_size = -1;      // the size the data chunk claims (-1: its true size)

  std::vector<std::uint8_t> Build() const {
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto u32 = [&](std::uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // A placeholder for the RIFF size, filled in once the whole image has been built.
    u32(0);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(format);
    u16(channels);
    u32(rate);
    const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
    u32(rate * align);
    u16(align);
    u16(bits);
    out.insert(out.end(), extra.begin(), extra.end());
    tag("data");
    // A claimed size changes only this field; the bytes appended below are still the true data,
    // which lets a test present a chunk that claims too much or too little.
    u32(data_size < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(data_size));
    out.insert(out.end(), data.begin(), data.end());
    // Counts everything after the tag and the size field, taken from the real image, so it stays
    // correct even when data_size does not.
    const std::uint32_t riff = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
  }
};

class SampleEditFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locks are created before anything else and freed last in TearDown, so they exist for as
    // long as the song is in use.
    CreateAudioLocks();
    FT2Mode = false;
    TrackCount = 16;
    InitModuleData();
    ClearAllVoices();
  }
  void TearDown() override {
    // Voices are cleared before the module is reset, so none is left referring to a sample of the
    // finished test.
    ClearAllVoices();
    FT2Mode = false;
    ResetModule(kResetAll);
    FreeAudioLocks();
  }

  // Puts `bytes` into the sample as its data (none when empty) with the format given.
  static void Make(const SampleRef& r, const std::vector<std::uint8_t>& bytes, int bytes_per_sample,
                   int channels, std::uint32_t rate = 22050, std::uint32_t loop_start = 0,
                   std::uint32_t loop_end = 0, std::uint8_t loop_type = 0) {
    // A reference to the song's pointer, so the assignment below installs the block. The sample
    // reference is not checked here and must be valid.
    std::uint8_t*& slot = r.FT2 ? XMSampleData[r.Instrument][r.Sample] : SampleData[r.Sample];
    SampleBlock::Free(slot);
    if (!bytes.empty()) {
      SampleBlock block = SampleBlock::Allocate(bytes.size());
      std::memcpy(block.Frames(), bytes.data(), bytes.size());
      slot = block.Release();
    }
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // Must not be 0, since it divides the length. Length keeps every byte while Frames rounds
    // down: 5 bytes of 16-bit mono give Length 5 and 2 frames.
    const auto bpf = static_cast<std::uint8_t>(bytes_per_sample * channels);
    if (r.FT2) {
      TXMSampleHeader& h = XMSamples[r.Instrument][r.Sample];
      h.Length = length;
      h.Frames = length / bpf;
      h.BytesPerSample = static_cast<std::uint8_t>(bytes_per_sample);
      h.Channels = static_cast<std::uint8_t>(channels);
      h.BytesPerFrame = bpf;
      // This header's rate is narrowed to 16 bits, so FT2 tests should pass rates up to 65535.
      h.Rate = static_cast<std::uint16_t>(rate);
      h.LoopStart = loop_start;
      h.LoopEnd = loop_end;
      h.LoopType = loop_type;
    } else {
      TSampleHeader& h = Samples[r.Sample];
      h.Length = length;
      h.Frames = length / bpf;
      h.BytesPerSample = static_cast<std::uint8_t>(bytes_per_sample);
      h.Channels = static_cast<std::uint8_t>(channels);
      h.BytesPerFrame = bpf;
      h.Rate = rate;
      h.LoopStart = loop_start;
      h.LoopEnd = loop_end;
      h.LoopType = loop_type;
    }
  }

  // Returns a copy of all Length bytes, including a trailing part of a frame, so it can be
  // compared after a later edit has replaced the block.
  static std::vector<std::uint8_t> Bytes(const SampleRef& r) {
    const std::optional<SampleFields> f = ReadSampleFields(r);
    if (!f || f->Data == nullptr) return {};
    return {f->Data, f->Data + f->Length};
  }

  // value() throws for a reference that names no sample, which makes the test fail instead of
  // comparing default fields.
  static SampleFields Fields(const SampleRef& r) { return ReadSampleFields(r).value(); }
};

}  // namespace sorv::testing
