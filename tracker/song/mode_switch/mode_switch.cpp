/*
 * Rewrites a loaded song from one pattern and sample layout to the other in two phases. The
 * staging functions read the song's global tables and fill a Staged object. ConvertModuleMode then
 * exchanges that object's contents with the globals inside one locked block. Sample frames mostly
 * change owner by pointer and are not copied, so the swap has to work out which old blocks are
 * still in use before it queues the rest for freeing. The two cell functions at the end do the
 * per-cell work for StagePatterns.
 */
#include "tracker/song/mode_switch/mode_switch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

constexpr int kFT2TitleLength = 20;
constexpr std::uint16_t kDefaultSamplesPerBeat = 21168;
constexpr std::uint32_t kHighestXMRate = 65535;

// A header of the other mode with the fields both layouts have (length, frames, rate, loop, format).
TSampleHeader PoolShapeOf(const TXMSampleHeader& header) {
  // Goes through the layout-neutral SampleShape, so only the shared fields cross over.
  // StagePoolSamples sets volume, panning, base note and the other mode-specific fields
  // afterwards.
  StagedSample from;
  from.FT2 = true;
  from.XM = header;
  StagedSample to;
  to.SetShape(from.Shape());
  return to.Pool;
}

TXMSampleHeader XMShapeOf(const TSampleHeader& header) {
  StagedSample from;
  from.Pool = header;
  // A rate of 96000 becomes 65535 here; cut to its low 16 bits it would turn into 30464.
  SampleShape shape = from.Shape();
  // The FT2 header holds the rate in 16 bits; a higher rate keeps the highest one it can hold.
  shape.Rate = std::min(shape.Rate, kHighestXMRate);
  StagedSample to;
  to.FT2 = true;
  to.SetShape(shape);
  return to.XM;
}

// Everything the swap puts into the song, built beforehand.
struct Staged {
  // Owns the new buffers until the swap calls Release on them.
  std::array<PatternBuffer, kPatternSlots> Patterns;
  // Module mode's tables.
  std::array<TSampleHeader, kPoolSamples> Pool{};
  std::array<ShortString<32>, kPoolSamples> PoolNames{};
  // Borrowed pointers to blocks the song still owns, so dropping a Staged object after a failure
  // must not free them. XMData below mixes such pointers with ones into Copies.
  std::array<std::uint8_t*, kPoolSamples> PoolData{};
  // FT2 mode's tables.
  OffsetArray<std::array<TXMSampleHeader, kXMSamplesPerInstrument>, 1, 128> XM{};
  OffsetArray<std::array<ShortString<22>, kXMSamplesPerInstrument>, 1, 128> XMNames{};
  OffsetArray<std::array<std::uint8_t*, kXMSamplesPerInstrument>, 1, 128> XMData{};
  // Copies of data that a second entry uses (owned until the swap).
  std::vector<SampleBlock> Copies;
  // Used in both directions. Zero-initialised, so an instrument that staging skips ends up with a
  // count of 0 and a blank list.
  OffsetArray<std::array<TInstrumentSample, kInstrumentSampleEntries>, 1, 255> Entries{};
  OffsetArray<std::uint16_t, 1, 255> EntryCounts{};
  OffsetArray<std::array<std::uint8_t, 96>, 1, 255> NoteMaps{};
};

bool StagePatterns(Staged& staged, bool to_ft2, ModeSwitchBlocks& blocks) {
  for (int p = 0; p < kPatternSlots; ++p) {
    std::uint8_t* old = PatternData[p];
    // An empty slot stays empty and takes no block; the swap skips it by the same null test.
    if (old == nullptr) continue;
    PatternBuffer buffer = blocks.Pattern(to_ft2 ? kXMPatternBytes : kPatternBytes);
    if (!buffer) return false;
    for (int row = 0; row < kMaxRows; ++row) {
      // Runs to kMaxTracks and not to the song's current track count, so cells in tracks outside
      // that count are converted too.
      for (int track = 0; track < kMaxTracks; ++track) {
        if (to_ft2) {
          *XMPatternCellAt(buffer.Get(), row, track) = XMCellFromModule(*PatternCellAt(old, row, track));
        } else {
          *PatternCellAt(buffer.Get(), row, track) = ModuleCellFromXM(*XMPatternCellAt(old, row, track));
        }
      }
    }
    staged.Patterns[p] = std::move(buffer);
  }
  return true;
}

// FT2 mode to module mode: the instruments' samples become pool samples 0, 1, ... in instrument order.
int StagePoolSamples(Staged& staged) {
  // Allocates nothing and so cannot fail: the pool takes over the instruments' existing blocks.
  int next = 0;
  int left_out = 0;
  for (int i = 1; i <= kXMInstrumentSlots; ++i) {
    const int count = std::min<int>(Instruments[i].SampleCount, kXMSamplesPerInstrument);
    std::copy(std::begin(Instruments[i].NoteMap), std::end(Instruments[i].NoteMap),
              staged.NoteMaps[i].begin());
    int kept = 0;
    for (int k = 0; k < count; ++k) {
      // Goes on counting instead of stopping, so the result covers every entry that found no room:
      // 272 samples give 16.
      if (next >= kPoolSamples) {
        ++left_out;
        continue;
      }
      const TXMSampleHeader& x = XMSamples[i][k];
      // Since next never goes down, the entries kept are the first ones of the list and keep their
      // positions, which the copied note map relies on.
      TInstrumentSample& entry = staged.Entries[i][kept++];
      entry.Sample = static_cast<std::uint8_t>(next);
      entry.Pitch = x.FineTune;
      TSampleHeader& h = staged.Pool[static_cast<std::size_t>(next)];
      h = PoolShapeOf(x);
      // The loudness is split between pool sample and entry so that StageXMSamples gets it back:
      // 32 becomes 16384 with entry volume 128, and 16384 * 128 / 65536 is 32. Above 64 the sample
      // stays at 0x8000 and the entry carries the rest, so 100 gives 200. From 128 on, doubling
      // would overflow the byte, hence 255.
      if (x.Volume <= 64) {
        h.Volume = static_cast<std::uint16_t>(x.Volume * 512);
        entry.Volume = 128;
      } else {
        h.Volume = 0x8000;
        entry.Volume = x.Volume >= 128 ? 255 : static_cast<std::uint8_t>(2 * x.Volume);
      }
      // Panning 0 would come out as -128, which StageXMSamples reads as the middle (128), so it is
      // moved to -127.
      h.Panning = x.Panning == 0 ? std::int8_t{-127} : static_cast<std::int8_t>(x.Panning - 128);
      // Both directions subtract from kNoteC4 and wrap at 8 bits, so any relative note comes back
      // unchanged.
      h.BaseNote = static_cast<std::uint8_t>(kNoteC4 - x.RelativeNote);
      h.SamplesPerBeat = kDefaultSamplesPerBeat;
      h.Flags = 0;
      staged.PoolNames[static_cast<std::size_t>(next)] = XMSampleNames[i][k].View();
      staged.PoolData[static_cast<std::size_t>(next)] = XMSampleData[i][k];
      ++next;
    }
    staged.EntryCounts[i] = static_cast<std::uint16_t>(kept);
  }
  return left_out;
}

// Module mode to FT2 mode: each sample-list entry of instruments 1 to 128 becomes the instrument's own
// sample; a pool sample that serves a second entry is copied.
bool StageXMSamples(Staged& staged, ModeSwitchBlocks& blocks, int& left_out) {
  // Marks pool samples whose block already has a new owner. Two XM entries must not hold the same
  // block, because each entry's block is freed on its own.
  std::array<bool, kPoolSamples> taken{};
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    const int count = std::min<int>(Instruments[i].SampleCount, kInstrumentSampleEntries);
    if (i > kXMInstrumentSlots) {
      left_out += count;
      continue;
    }
    // A list of 20 entries keeps 16 and adds 4 to left_out.
    const int kept = std::min(count, kXMSamplesPerInstrument);
    left_out += count - kept;
    staged.EntryCounts[i] = static_cast<std::uint16_t>(kept);
    // A note that played an entry left out plays the first sample, as an XM file's note map is read.
    for (int n = 0; n < 96; ++n) {
      const std::uint8_t e = Instruments[i].NoteMap[n];
      staged.NoteMaps[i][static_cast<std::size_t>(n)] = e < kXMSamplesPerInstrument ? e : 0;
    }
    for (int k = 0; k < kept; ++k) {
      const TInstrumentSample& entry = InstrumentSamples[i][k];
      staged.Entries[i][k] = entry;
      // In FT2 mode an entry refers to the instrument's own sample k. The pool index is therefore
      // read from the untouched `entry` below, not from the staged one.
      staged.Entries[i][k].Sample = static_cast<std::uint8_t>(k);
      const std::size_t s = entry.Sample;
      const TSampleHeader& h = Samples[s];
      TXMSampleHeader& x = staged.XM[i][k];
      x = XMShapeOf(h);
      // Folds both volumes into one: 0x8000 with entry volume 64 gives 32. The largest product,
      // 65535 * 255, fits in 32 bits and yields 254.
      x.Volume = static_cast<std::uint8_t>(std::uint32_t{h.Volume} * entry.Volume / 65536);
      x.FineTune = entry.Pitch;
      x.RelativeNote = static_cast<std::int8_t>(kNoteC4 - h.BaseNote);
      // Both -128 and 0 land on 128, and -127 on 1.
      x.Panning = h.Panning == -128 ? std::uint8_t{128} : static_cast<std::uint8_t>(h.Panning + 128);
      staged.XMNames[i][k] = SampleNames[s].View().substr(0, 22);
      std::uint8_t* data = SampleData[s];
      // An entry without frames still keeps its header, name and settings.
      if (data == nullptr) continue;
      if (!taken[s]) {
        taken[s] = true;
        staged.XMData[i][k] = data;
        continue;
      }
      SampleBlock copy = blocks.Sample(h.Length);
      // Copies made so far belong to staged.Copies, and the song has not been changed yet, so
      // returning is enough.
      if (!copy) return false;
      std::memcpy(copy.Frames(), data, h.Length);
      staged.XMData[i][k] = copy.Frames();
      staged.Copies.push_back(std::move(copy));
    }
  }
  return true;
}

}  // namespace

// Maps the volume column by range and starts from a zeroed cell, so whatever matches no range,
// such as 0xB3 or 0xD2, leaves volume and panning at 0.
TPatternCell ModuleCellFromXM(const TXMPatternCell& cell) {
  TPatternCell out{};
  out.Note = cell.Note;
  out.Instrument = cell.Instrument;
  const std::uint8_t v = cell.Volume;
  if (v >= 0x10 && v <= 0x50) {
    // Module volumes have twice the resolution: 0x30 becomes 0x50, and the top value 0x50 becomes
    // 0x90.
    out.Volume = static_cast<std::uint8_t>((v - 0x10) * 2 + 0x10);
  } else if (v >= 0x60 && v <= 0xA0) {
    // These volume-column commands keep their order and move up as a block: 0x65 becomes 0xA5.
    out.Volume = static_cast<std::uint8_t>(v + 0x40);
  } else if (v >= 0xC0 && v <= 0xCF) {
    // The added 1 keeps the result off 0, the value of a cell without panning: 0xC0 gives 1 and
    // 0xCF gives 239.
    out.Panning = static_cast<std::uint8_t>((v - 0xC0) * 254 / 16 + 1);
  }
  out.Command = 0;
  // Command 0 carries an FT2 effect, with the parameter in Param1 and the effect number in Param2.
  // XMCellFromModule reads them back in the same places.
  out.Param1 = cell.Param;
  out.Param2 = cell.Effect;
  return out;
}

TXMPatternCell XMCellFromModule(const TPatternCell& cell) {
  TXMPatternCell out{};
  out.Note = cell.Note;
  out.Instrument = cell.Instrument;
  // Halving drops the lowest bit, so 0x11 and 0x10 both give 0x10. Values above 0x90 are
  // volume-column commands and are dropped, as is the panning.
  if (cell.Volume >= 0x10 && cell.Volume <= 0x90)
    out.Volume = static_cast<std::uint8_t>((cell.Volume - 0x10) / 2 + 0x10);
  if (cell.Command == 0) {
    out.Effect = cell.Param2;
    out.Param = cell.Param1;
  }
  return out;
}

ModeSwitchResult ConvertModuleMode(bool to_ft2) {
  ModeSwitchBlocks blocks;
  return ConvertModuleMode(to_ft2, blocks);
}

ModeSwitchResult ConvertModuleMode(bool to_ft2, ModeSwitchBlocks& blocks) {
  ModeSwitchResult result;
  if (FT2Mode == to_ft2) {
    result.Done = true;
    return result;
  }
  // On the heap because the tables for all instruments and samples are large. Every early return
  // below destroys it together with the blocks it owns.
  auto staged = std::make_unique<Staged>();
  if (!StagePatterns(*staged, to_ft2, blocks)) return result;
  if (to_ft2) {
    // After a failure SamplesLeftOut may already hold a partial count, so look at Done first.
    if (!StageXMSamples(*staged, blocks, result.SamplesLeftOut)) return result;
  } else {
    result.SamplesLeftOut = StagePoolSamples(*staged);
  }

  // Everything is built: swap it in. What is replaced is freed once the mixer can no longer see it.
  std::array<std::uint8_t*, kPatternSlots> old_patterns{};
  std::vector<std::uint8_t*> old_data;
  std::vector<TAutomationBlock*> old_automation;
  {
    const AudioLockGuard lock;
    for (int p = 0; p < kPatternSlots; ++p) {
      if (PatternData[p] == nullptr) continue;
      old_patterns[static_cast<std::size_t>(p)] = PatternData[p];
      PatternData[p] = staged->Patterns[static_cast<std::size_t>(p)].Release();
    }
    // StagePoolSamples stages nothing above instrument 128, so those lists must stay untouched on
    // the way to module mode. On the way to FT2 mode they are overwritten with blank ones.
    const int last_instrument = to_ft2 ? kInstrumentSlots : kXMInstrumentSlots;
    for (int i = 1; i <= last_instrument; ++i) {
      Instruments[i].SampleCount = staged->EntryCounts[i];
      InstrumentSamples[i] = staged->Entries[i];
      if (i <= kXMInstrumentSlots)
        std::copy(staged->NoteMaps[i].begin(), staged->NoteMaps[i].end(), Instruments[i].NoteMap);
    }
    if (to_ft2) {
      // Pool data that no entry took goes; the pool is empty afterwards.
      for (int s = 0; s < kPoolSamples; ++s) {
        std::uint8_t* data = SampleData[static_cast<std::size_t>(s)];
        bool moved = false;
        for (int i = 1; i <= kXMInstrumentSlots && !moved; ++i)
          for (int k = 0; k < kXMSamplesPerInstrument && !moved; ++k) moved = staged->XMData[i][k] == data;
        if (data != nullptr && !moved) old_data.push_back(data);
        SampleData[static_cast<std::size_t>(s)] = nullptr;
      }
      // Has to run before XMSampleData is overwritten below, or these blocks could no longer be
      // reached.
      for (int i = 1; i <= kXMInstrumentSlots; ++i) {
        for (int k = 0; k < kXMSamplesPerInstrument; ++k)
          if (XMSampleData[i][k] != nullptr) old_data.push_back(XMSampleData[i][k]);
      }
      XMSamples = staged->XM;
      XMSampleNames = staged->XMNames;
      XMSampleData = staged->XMData;
      // XMSampleData now holds these pointers, so the wrappers must give up the blocks or they
      // would free them with `staged`.
      for (SampleBlock& copy : staged->Copies) static_cast<void>(copy.Release());
      for (auto& pattern : AutomationTable) {
        for (TAutomationTarget& target : pattern) {
          if (target.Envelopes != nullptr) old_automation.push_back(target.Envelopes);
          target = TAutomationTarget{};
        }
      }
      if (ModuleTitle.View().size() > kFT2TitleLength) {
        // Copied into a string of its own first, because the view points into the very title being
        // assigned.
        const std::string title(ModuleTitle.View().substr(0, kFT2TitleLength));
        ModuleTitle = title;
        result.TitleCut = true;
      }
    } else {
      for (int s = 0; s < kPoolSamples; ++s) {
        const auto n = static_cast<std::size_t>(s);
        if (SampleData[n] != nullptr) old_data.push_back(SampleData[n]);
        Samples[n] = staged->Pool[n];
        SampleNames[n] = staged->PoolNames[n];
        SampleData[n] = staged->PoolData[n];
      }
      for (int i = 1; i <= kXMInstrumentSlots; ++i) {
        for (int k = 0; k < kXMSamplesPerInstrument; ++k) {
          std::uint8_t* data = XMSampleData[i][k];
          // Depends on the loop above having filled SampleData. A block not found there belonged
          // to a sample that did not fit the pool, so it is queued for freeing.
          const bool moved =
              data != nullptr && std::find(SampleData.begin(), SampleData.end(), data) != SampleData.end();
          if (data != nullptr && !moved) old_data.push_back(data);
          XMSampleData[i][k] = nullptr;
        }
      }
      if (TicksPerLine < 5) LinesPerBeat = 8;
    }
    // The mode flag, cell sizes and header pointers change in the same locked block as the data.
    // With the old sizes, 5-byte cells would be read at 7-byte steps.
    FT2Mode = to_ft2;
    CellBytes = to_ft2 ? kXMCellBytes : kCellBytes;
    RowBytes = to_ft2 ? kXMRowBytes : kRowBytes;
    BuildSampleHeaderPointers(to_ft2);
  }
  for (std::uint8_t*& p : old_patterns) PatternBuffer::Free(p);
  for (std::uint8_t*& d : old_data) SampleBlock::Free(d);
  for (TAutomationBlock*& b : old_automation) AutomationBlock::Free(b);
  result.Done = true;
  return result;
}

}  // namespace sorv
