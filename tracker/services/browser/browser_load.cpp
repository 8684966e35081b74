/*
 * Loads a file picked in the browser into the song, either over the current item or into the first
 * free slot. LoadBrowserFile chooses the loader by the file type's kind, and the FirstFree
 * functions find the slot when nothing is replaced. Replacing an instrument has to clear it before
 * reading, so InstrumentSnapshot first copies its records and sample data and puts them back if
 * the read fails. The current instrument, sample and pattern, and the FT2 mode, come from the
 * song's globals.
 */
#include "tracker/services/browser/browser_load.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tracker/engine/voices.h"
#include "tracker/services/browser/browser_items.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vqi.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

// A sample's records with a copy of its data, to put it back byte for byte.
struct SavedSample {
  int Sample = 0;
  // Pool, FileName and FileTime are filled in module mode, XM in FT2 mode; the other mode's fields
  // keep their defaults.
  TSampleHeader Pool{};
  TXMSampleHeader XM{};
  std::string Name;
  std::string FileName;
  std::int64_t FileTime = 0;
  // Empty when the slot had no data pointer, which differs from a present block of length 0.
  std::optional<std::vector<std::uint8_t>> Data;
};

// An instrument as it was before a replacing load cleared it: its records and the samples it plays.
class InstrumentSnapshot {
 public:
  // Must run before the instrument is deleted, since it copies from the live tables.
  InstrumentSnapshot(int instrument, bool ft2) : i_(instrument), ft2_(ft2) {
    name_ = InstrumentNames[i_].Str();
    used_ = InstrumentUsed[i_];
    count_ = InstrumentCount;
    record_ = Instruments[i_];
    entries_ = InstrumentSamples[i_];
    envelopes_ = InstrumentEnvelopes[i_];
    if (ft2_) {
      // Empty slots are saved too, so Restore also clears whatever a failed load left in them.
      for (int s = 0; s < kXMSamplesPerInstrument; ++s) Save(s);
    } else {
      std::vector<bool> seen(kPoolSamples, false);
      const int entries = std::min<int>(record_.SampleCount, kInstrumentSampleEntries);
      for (int k = 0; k < entries; ++k) {
        const int s = entries_[k].Sample;
        // Several entries may name the same pool sample; saving it once avoids copying and
        // restoring its data again.
        if (!seen[s]) Save(s);
        seen[s] = true;
      }
    }
  }

  // The records go back together under one lock. That lock ends before the samples, because Put
  // takes it again for each one.
  void Restore() {
    {
      AudioLockGuard lock;
      InstrumentNames[i_] = name_;
      InstrumentUsed[i_] = used_;
      InstrumentCount = count_;
      Instruments[i_] = record_;
      InstrumentSamples[i_] = entries_;
      InstrumentEnvelopes[i_] = envelopes_;
    }
    for (SavedSample& saved : samples_) Put(saved);
  }

 private:
  void Save(int s) {
    SavedSample saved;
    saved.Sample = s;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    if (ft2_) {
      saved.XM = XMSamples[i_][s];
      saved.Name = XMSampleNames[i_][s].Str();
      data = XMSampleData[i_][s];
      length = saved.XM.Length;
    } else {
      saved.Pool = Samples[s];
      saved.Name = SampleNames[s].Str();
      saved.FileName = SampleFileNames[s].Str();
      saved.FileTime = SampleFileTimes[s];
      data = SampleData[s];
      length = saved.Pool.Length;
    }
    // Length is used as a count of bytes, so the copy is exact whatever the sample format.
    if (data != nullptr) saved.Data.emplace(data, data + length);
    samples_.push_back(std::move(saved));
  }

  // Allocates and copies before taking the lock, so the audio side waits only for the pointer and
  // record changes.
  void Put(SavedSample& saved) {
    const int s = saved.Sample;
    SampleBlock block;
    if (saved.Data) {
      block = SampleBlock::Allocate(saved.Data->size());
      if (!block) return;
      if (!saved.Data->empty()) std::memcpy(block.Frames(), saved.Data->data(), saved.Data->size());
    }
    std::uint8_t* old = nullptr;
    {
      AudioLockGuard lock;
      // The engine must let go of the old data before the slot is overwritten. Module samples
      // belong to no instrument, so 0 is passed for them.
      old = Engine().DetachSample(static_cast<std::uint8_t>(ft2_ ? i_ : 0), static_cast<std::uint16_t>(s),
                                  ft2_);
      if (ft2_) {
        XMSamples[i_][s] = saved.XM;
        XMSampleNames[i_][s] = saved.Name;
        XMSampleData[i_][s] = saved.Data ? block.Release() : nullptr;
      } else {
        Samples[s] = saved.Pool;
        SampleNames[s] = saved.Name;
        SampleFileNames[s] = saved.FileName;
        SampleFileTimes[s] = saved.FileTime;
        SampleData[s] = saved.Data ? block.Release() : nullptr;
      }
    }
    // Freed after the lock is released, which keeps the locked section short.
    SampleBlock::Free(old);
  }

  int i_;
  bool ft2_;
  std::string name_;
  bool used_ = false;
  std::uint16_t count_ = 0;
  TInstrument record_{};
  std::array<TInstrumentSample, kInstrumentSampleEntries> entries_{};
  std::array<TEnvelope, kEnvelopeKinds> envelopes_{};
  std::vector<SavedSample> samples_;
};

// Type 0x10001 is .XI; the other instrument type, .VQI, goes to the second loader.
bool ReadInstrument(const std::filesystem::path& file, std::uint32_t type, int instrument) {
  if (type == 0x10001) return LoadXIInstrument(file, instrument, FT2Mode);
  return LoadInstrumentFile(file, static_cast<std::uint8_t>(instrument),
                            FT2Mode ? kVQIFT2Mode : kVQIModuleMode);
}

// The early returns come before LoadingInstrument is set, so they have nothing to undo. After that
// point every path reaches the reset at the end.
bool LoadInstrument(const std::filesystem::path& file, std::uint32_t type, bool replace) {
  const int last = FT2Mode ? kXMInstrumentSlots : kInstrumentSlots;
  bool loaded = false;
  if (replace) {
    const int i = CurInstrument;
    if (i < 1 || i > last) return false;
    // The engine starts no note on the instrument while it is being replaced.
    LoadingInstrument = static_cast<std::uint8_t>(i);
    Engine().StopInstrumentVoices(static_cast<std::uint8_t>(i));
    // The order matters: voices are stopped first, then the copy is taken, and only then is the
    // instrument deleted.
    InstrumentSnapshot before(i, FT2Mode);
    DeleteInstrument(static_cast<std::uint8_t>(i), FT2Mode, kDeleteQuiet);
    loaded = ReadInstrument(file, type, i);
    if (!loaded) before.Restore();
  } else {
    const int i = FirstFreeInstrument();
    if (i == 0) return false;
    loaded = ReadInstrument(file, type, i);
  }
  // Reset only after a possible Restore, so the instrument stays blocked until its old contents
  // are back.
  LoadingInstrument = 0;
  RefreshInstrumentList();
  return loaded;
}

// FirstFreeSample gives -1 when nothing is free, which the range checks turn into a failure before
// any file is read.
bool LoadSample(const std::filesystem::path& file, bool replace) {
  if (FT2Mode) {
    const int s = replace ? CurSample : FirstFreeSample();
    if (s < 0 || s >= kXMSamplesPerInstrument) return false;
    return LoadSampleFile(file, static_cast<std::uint8_t>(CurInstrument), static_cast<std::uint16_t>(s), 0,
                          true);
  }
  const int s = replace ? CurSample : FirstFreeSample();
  if (s < 0 || s >= kPoolSamples) return false;
  if (!LoadSampleFile(file, 0, static_cast<std::uint16_t>(s), 0, false)) return false;
  // FirstFreeSample treats a slot with a file name as taken, so this also reserves the slot.
  if (!replace) SampleFileNames[s] = file.string();
  return true;
}

// Slot 0 is a valid pattern, so a missing slot is reported as -1 and caught by the range check.
bool LoadPattern(const std::filesystem::path& file, bool replace) {
  const int p = replace ? CurPattern : FirstMissingPattern();
  if (p < 0 || p >= kPatternSlots) return false;
  return LoadPatternFile(file, static_cast<std::uint8_t>(p), TrackCount,
                         FT2Mode ? kXMPatternKind : kModulePatternKind);
}

}  // namespace

// Goes by the used flag alone: a slot that only has a name is listed in the browser but counts as
// free here. 0 can mean none because numbering starts at 1.
int FirstFreeInstrument() {
  const int last = FT2Mode ? kXMInstrumentSlots : kInstrumentSlots;
  for (int i = 1; i <= last; ++i)
    if (!InstrumentUsed[i]) return i;
  return 0;
}

// In FT2 mode the search stays within the current instrument, and -1 also covers an instrument
// number out of range.
int FirstFreeSample() {
  if (FT2Mode) {
    if (CurInstrument < 1 || CurInstrument > kXMInstrumentSlots) return -1;
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      if (XMSampleData[CurInstrument][s] == nullptr) return s;
    return -1;
  }
  // A pool slot without data but with a file name is skipped.
  for (int s = 0; s < kPoolSamples; ++s)
    if (SampleData[s] == nullptr && SampleFileNames[s].Str().empty()) return s;
  return -1;
}

int FirstMissingPattern() {
  for (int p = 0; p < kPatternSlots; ++p)
    if (PatternData[p] == nullptr) return p;
  return -1;
}

// Expects the type without kFileCode, as FileTypeOfCode returns it; with that bit set no case
// matches and the result is false. For modules, replace has no effect.
bool LoadBrowserFile(const std::filesystem::path& file, std::uint32_t type, bool replace) {
  switch (CodeKind(type)) {
    case kInstrumentCode:
      return LoadInstrument(file, type, replace);
    case kSampleCode:
      return LoadSample(file, replace);
    case kPatternCode:
      return LoadPattern(file, replace);
    case kModuleFileType:
      return LoadModuleFile(file, true);
    default:
      return false;
  }
}

}  // namespace sorv
