/*
 * Strips a song in steps that feed one another: the pattern marks decide which cells are scanned
 * for instruments, and the instrument marks decide which note maps are followed to samples. A
 * marking step that is switched off marks everything as used, so the next step treats it all as
 * kept. The marks live for one RunCleanup() call. The silence and loop cuts do not use them; they
 * work on the samples that still have data and both go through ShortenSample().
 */
#include "tracker/services/cleanup/module_cleanup.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

constexpr std::uint32_t kFramesKeptAfterLoop = 32;

// Instruments count from 1 and slots from 0: with 16 slots, instrument 2 slot 3 gives 1 x 16 + 3 =
// 19. Instrument 0 must not be passed, as the subtraction would wrap to a huge index.
std::size_t SampleMark(int instrument, int slot) {
  return static_cast<std::size_t>(instrument - 1) * kXMSamplesPerInstrument + static_cast<std::size_t>(slot);
}

// One sample of the mode that has data, as the steps read it.
struct SampleView {
  int Instrument;  // 0 in module mode
  int Sample;
  // Borrowed from the song; RemoveSample() frees the sample's block, so the pointer must not be
  // used after it.
  const std::uint8_t* Data;
  std::uint32_t Length;
  std::size_t BytesPerFrame;
};

// Calls visit(view) for every sample of the mode that has data.
template <class F>
void ForEachSampleWithData(F&& visit) {
  // Each view is built just before its visit, so a visitor may remove or shorten the sample it is
  // given without upsetting the loop.
  if (FT2Mode) {
    for (int i = 1; i <= kXMInstrumentSlots; ++i)
      for (int s = 0; s < kXMSamplesPerInstrument; ++s)
        if (XMSampleData[i][s] != nullptr)
          visit(SampleView{i, s, XMSampleData[i][s], XMSamples[i][s].Length, XMSamples[i][s].BytesPerFrame});
  } else {
    for (int s = 0; s < kPoolSamples; ++s)
      if (SampleData[s] != nullptr)
        visit(SampleView{0, s, SampleData[s], Samples[s].Length, Samples[s].BytesPerFrame});
  }
}

// Takes a sample out of playback and frees it; its header keeps everything but the length and frame count.
void RemoveSample(int instrument, int sample) {
  std::uint8_t* old = nullptr;
  {
    AudioLockGuard lock;
    old = Engine().DetachSample(static_cast<std::uint8_t>(instrument), static_cast<std::uint16_t>(sample),
                                FT2Mode);
    if (FT2Mode) {
      // Cleared under the same lock as the detach, so a reader that holds the lock does not find
      // the old length with the data gone.
      XMSamples[instrument][sample].Length = 0;
      XMSamples[instrument][sample].Frames = 0;
    } else {
      Samples[sample].Length = 0;
      Samples[sample].Frames = 0;
    }
  }
  // Freed after the lock's scope has ended, so the lock is held only for the detach and the header
  // changes.
  SampleBlock::Free(old);
}

// Shortens a sample to `length` bytes in a new block and brings the loop within the frames that stay, so that
// the player never reads past the end of the data.
void ShortenSample(int instrument, int sample, const std::uint8_t* data, std::uint32_t length) {
  // The change is prepared on a staged sample and reaches the song only in CommitSample(); each
  // early return, a failed allocation included, leaves the song's sample as it was.
  std::optional<StagedSample> staged = StageSample(instrument, sample, FT2Mode);
  if (!staged) return;
  SampleShape shape = staged->Shape();
  if (shape.BytesPerFrame == 0 || length >= shape.Length) return;
  SampleBlock block = SampleBlock::Allocate(length);
  if (!block || data == nullptr) return;
  std::memcpy(block.Frames(), data, length);
  shape.Length = length;
  shape.Frames = length / shape.BytesPerFrame;
  // For example, 2-byte frames with a loop from 700 to 900, cut to 1200 bytes: 600 frames stay,
  // the end drops to 600 and the start, now past it, moves to 599. A loop thus keeps at least one
  // frame unless its end is 0.
  shape.LoopEnd = std::min(shape.LoopEnd, shape.Frames);
  if (shape.LoopStart >= shape.LoopEnd) shape.LoopStart = shape.LoopEnd > 0 ? shape.LoopEnd - 1 : 0;
  staged->SetShape(shape);
  staged->SetData(std::move(block));
  CommitSample(*staged);
}

}  // namespace

std::uint32_t TrimmedLength(const std::uint8_t* data, std::size_t frame_size, std::uint32_t length) {
  if (frame_size == 0) return 0;
  if (data == nullptr || length <= frame_size) return length;
  // With 2-byte frames, 13 bytes make 6 frames and one spare byte. If the spare byte is non-zero
  // the result is 13; if it is zero and so are the last two frames, 4 frames stay and the result
  // is 8.
  const std::size_t frames = length / frame_size;
  // Bytes past the last whole frame are kept when any of them carries sound.
  for (std::size_t b = frames * frame_size; b < length; ++b)
    if (data[b] != 0) return length;
  auto silent = [&](std::size_t frame) {
    const std::uint8_t* p = data + frame * frame_size;
    switch (frame_size) {
      case 1:
        return *p == 0;
      case 2: {
        std::uint16_t v;
        // Copying avoids a misaligned read, and a zero test gives the same answer in either byte
        // order.
        std::memcpy(&v, p, 2);
        return v == 0;
      }
      case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v == 0;
      }
      default:
        return std::all_of(p, p + frame_size, [](std::uint8_t byte) { return byte == 0; });
    }
  };
  std::size_t kept = frames;
  while (kept > 1 && silent(kept - 1)) --kept;
  return static_cast<std::uint32_t>(kept * frame_size);
}

void CleanupPatterns(CleanupMarks& marks, bool on) {
  if (!on) {
    marks.Patterns.fill(true);
    return;
  }
  marks.Patterns.fill(false);
  // The bound keeps the loop inside OrderList even if SongLength is larger.
  const int length = std::min<int>(SongLength, kOrderSlots);
  for (int order = 0; order < length; ++order) marks.Patterns[OrderList[order]] = true;
  for (int p = 0; p < kPatternSlots; ++p) {
    if (marks.Patterns[p] || PatternData[p] == nullptr) continue;
    // The player may be reading this pattern (pattern mode plays the current one, whatever the order list).
    AudioLockGuard lock;
    PatternBuffer::Free(PatternData[p]);
  }
}

void CleanupInstruments(CleanupMarks& marks, bool on) {
  if (!on) {
    marks.Instruments.fill(true);
    return;
  }
  marks.Instruments.fill(false);
  const int tracks = std::clamp<int>(TrackCount, 0, kMaxTracks);
  for (int p = 0; p < kPatternSlots; ++p) {
    std::uint8_t* buffer = PatternData[p];
    // With the pattern step off every slot is marked, empty ones too, so the null test is still
    // needed.
    if (!marks.Patterns[p] || buffer == nullptr) continue;
    const int rows = std::min<int>(PatternRows[p], kMaxRows);
    for (int row = 0; row < rows; ++row) {
      for (int track = 0; track < tracks; ++track) {
        const std::uint8_t instrument = FT2Mode ? XMPatternCellAt(buffer, row, track)->Instrument
                                                : PatternCellAt(buffer, row, track)->Instrument;
        // An 8-bit number always fits the 256 flags. Number 0 may be marked as well, without
        // effect, because the loops over instruments start at 1.
        marks.Instruments[instrument] = true;
      }
    }
  }
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (marks.Instruments[i] || !InstrumentUsed[i]) continue;
    // The note map stays as it is, and sample data is left to CleanupSamples(), which does not
    // follow the maps of unmarked instruments.
    InstrumentUsed[i] = false;
    Instruments[i].SampleCount = 0;
  }
}

void CleanupSamples(CleanupMarks& marks, bool on) {
  if (!on) {
    marks.Samples.fill(true);
    return;
  }
  marks.Samples.fill(false);
  if (FT2Mode) {
    for (int i = 1; i <= kXMInstrumentSlots; ++i) {
      if (!marks.Instruments[i]) continue;
      for (std::uint8_t entry : Instruments[i].NoteMap)
        if (entry < kXMSamplesPerInstrument) marks.Samples[SampleMark(i, entry)] = true;
    }
  } else {
    if (DrumsOn)
      for (std::uint16_t s : DrumSampleMap)
        if (s < kPoolSamples) marks.Samples[s] = true;
    for (int i = 1; i <= kInstrumentSlots; ++i) {
      // With the instrument step off every mark is true, so InstrumentUsed is what keeps empty
      // slots from holding on to samples.
      if (!marks.Instruments[i] || !InstrumentUsed[i]) continue;
      // The player takes the entry modulo the list's size, so the same entry is kept here.
      for (std::uint8_t entry : Instruments[i].NoteMap)
        marks.Samples[InstrumentSamples[i][entry % kInstrumentSampleEntries].Sample] = true;
    }
  }
  // Removal waits until all marks are set, because in module mode several instruments and the drum
  // map can name the same pool sample.
  ForEachSampleWithData([&](const SampleView& v) {
    const bool used = FT2Mode ? marks.Samples[SampleMark(v.Instrument, v.Sample)] : marks.Samples[v.Sample];
    if (!used) RemoveSample(v.Instrument, v.Sample);
  });
}

void TrimSampleSilences() {
  ForEachSampleWithData([](const SampleView& v) {
    const std::uint32_t trimmed = TrimmedLength(v.Data, v.BytesPerFrame, v.Length);
    // A result of 0 means an empty sample or a frame size of 0; both are left alone.
    if (trimmed != 0 && trimmed < v.Length) ShortenSample(v.Instrument, v.Sample, v.Data, trimmed);
  });
}

void CutAfterLoops() {
  ForEachSampleWithData([](const SampleView& v) {
    // Staged here only to read the loop; nothing is committed from it, and ShortenSample() stages
    // the sample again.
    std::optional<StagedSample> staged = StageSample(v.Instrument, v.Sample, FT2Mode);
    if (!staged) return;
    const SampleShape shape = staged->Shape();
    if (shape.LoopType == 0 || shape.BytesPerFrame == 0) return;
    // A loop end of 1000 with 2-byte frames keeps (1000 + 32) x 2 = 2064 bytes. The 64-bit product
    // cannot wrap for a large loop end, and the cast back loses nothing because it happens only
    // when the value is below the 32-bit Length.
    const std::uint64_t kept = (std::uint64_t{shape.LoopEnd} + kFramesKeptAfterLoop) * shape.BytesPerFrame;
    if (shape.Length > kept) ShortenSample(v.Instrument, v.Sample, v.Data, static_cast<std::uint32_t>(kept));
  });
}

void RunCleanup(const CleanupChoice& choice) {
  // All marks start false, so the three marking steps are called even when switched off. Without
  // CleanupPatterns() first, CleanupInstruments() would find no pattern to scan and clear every
  // instrument in use.
  CleanupMarks marks;
  CleanupPatterns(marks, choice.Patterns);
  CleanupInstruments(marks, choice.Instruments);
  CleanupSamples(marks, choice.Samples);
  if (choice.Silences) TrimSampleSilences();
  if (choice.Loops) CutAfterLoops();
  RefreshInstrumentList();
}

}  // namespace sorv
