// Small modules for the modtool tests: an XM file built byte by byte and a native module saved through the
// song library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv::modtool_test {

// Low byte first, as XM stores its numbers; bits above the sixteenth are dropped, so 0x0104
// becomes 04 01.
inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, which keeps the whole number little-endian: 276 (0x114) becomes 14 01 00 00.
inline void Put32(std::vector<std::uint8_t>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Fills a field of exactly `width` bytes: shorter text gets zeros after it, longer text is cut
// without a closing zero. "ins" in 22 bytes is 3 letters and 19 zeros.
inline void PutText(std::vector<std::uint8_t>& b, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// `channels` channels, orders 0 1, two 8-row patterns, one instrument with one 4-frame 8-bit sample; with
// `note`, the first cell plays C-4 on the instrument.
inline std::vector<std::uint8_t> SmallXM(unsigned channels = 2, bool note = false) {
  std::vector<std::uint8_t> b;
  PutText(b, "Extended Module: ", 17);
  PutText(b, "tool song", 20);
  b.push_back(0x1A);
  PutText(b, "FastTracker v2.00", 20);
  Put16(b, 0x0104);
  // The header size counts from this field on: 4 bytes for itself, 16 for the eight numbers and
  // 256 for the order table.
  Put32(b, 276);
  for (unsigned v : {2u, 0u, channels, 2u, 1u, 1u, 6u, 125u}) Put16(b, v);
  b.push_back(0);
  b.push_back(1);
  b.resize(b.size() + 254, 0);
  for (int p = 0; p < 2; ++p) {
    Put32(b, 9);
    b.push_back(0);
    Put16(b, 8);
    const bool first_note = note && p == 0;
    // An empty cell takes one byte and the cell with the note three, hence the extra 2: two
    // channels give 16 bytes, or 18 with the note.
    Put16(b, 8 * channels + (first_note ? 2 : 0));
    if (first_note) {
      for (std::uint8_t v : {0x83, 49, 1}) b.push_back(v);  // note and instrument follow
    }
    for (unsigned c = first_note ? 1 : 0; c < 8 * channels; ++c) b.push_back(0x80);
  }
  const std::size_t start = b.size();
  Put32(b, 263);
  PutText(b, "ins", 22);
  b.push_back(0);
  Put16(b, 1);
  Put32(b, 40);
  // Pads the instrument header to the 263 bytes it declared, because the sample header has to
  // start right behind it.
  b.resize(start + 263, 0);
  Put32(b, 4);
  Put32(b, 0);
  Put32(b, 0);
  for (std::uint8_t v : {64, 0, 0, 128, 0, 0}) b.push_back(v);
  PutText(b, "smp", 22);
  // XM stores each sample value as the difference from the one before, modulo 256: these four
  // decode to 10, 12, 9, 9.
  for (std::uint8_t v : {10, 2, 253, 0}) b.push_back(v);
  return b;
}

// A native module with two patterns and two samples, saved through the song library.
inline std::filesystem::path SaveSmallModule(const std::filesystem::path& dir) {
  CreateAudioLocks();
  InitModuleData();
  ResetModule(kResetAll);
  SetTrackCount(4);
  ModuleTitle = "Small \"one\"";
  SongLength = 3;
  OrderList[0] = 0;
  OrderList[1] = 1;
  OrderList[2] = 0;
  // Release gives up ownership, so the buffer outlives the temporary that allocated it and is
  // reached through the table from here on.
  PatternData[1] = PatternBuffer::Allocate(kPatternBytes).Release();
  PatternRows[1] = 32;
  InstrumentUsed[1] = true;
  Instruments[1].SampleCount = 2;
  const struct {
    int bytes, channels;
    std::uint32_t frames, rate;
  } samples[] = {{1, 1, 100, 22050}, {2, 2, 10, 44100}};
  for (int s = 0; s < 2; ++s) {
    TSampleHeader& h = Samples[s];
    h.BytesPerSample = static_cast<std::uint8_t>(samples[s].bytes);
    h.Channels = static_cast<std::uint8_t>(samples[s].channels);
    h.BytesPerFrame = static_cast<std::uint16_t>(samples[s].bytes * samples[s].channels);
    h.Frames = samples[s].frames;
    h.Length = h.Frames * h.BytesPerFrame;
    h.Rate = samples[s].rate;
    h.LoopStart = 10;
    h.LoopEnd = 90;
    SampleData[s] = SampleBlock::Allocate(h.Length).Release();
  }
  SampleNames[0] = "kick";
  SampleNames[1] = "pad\xE9";
  const std::filesystem::path file = dir / "small.vq2";
  // EXPECT_TRUE records a failure and goes on, so the reset and the freeing of the locks below
  // still run.
  EXPECT_TRUE(SaveVQ2Module(file));
  ResetModule(kResetAll);
  FreeAudioLocks();
  return file;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorv::modtool_test
