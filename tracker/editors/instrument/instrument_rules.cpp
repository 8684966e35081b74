/*
 * Holds the editing rules behind an instrument's sample list, its note map and its numeric fields,
 * working on the song's global tables. Nearly every operation branches on FT2Mode: there an
 * instrument owns its samples and CurSample selects one, otherwise its entries point into a shared
 * sample pool and CurSampleEntry selects the entry. Selecting a list row or picking a key sets
 * that selection, and key assignment, range mapping, sample replacement and apply-to-all then act
 * on it. Bad instrument numbers, notes and indices are refused or ignored, not reported as errors.
 */
#include "tracker/editors/instrument/instrument_rules.h"

#include <algorithm>
#include <cstdio>

#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"
#include "tracker/song/text_routines.h"

namespace sorv {

// Zero-based and shared by all instruments, so it may lie at or beyond the SampleCount of the one
// being edited; ReachCurrentEntry exists for that case.
std::uint8_t CurSampleEntry = 0;

namespace {

// The digit count is a minimum, padded with zeros: Hex(10, 2) gives "0A". The buffer holds at most
// seven characters plus the terminator.
std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Instrument numbers start at 1, and the upper limit changes with the mode.
bool ValidInstrument(int instrument) {
  return instrument >= 1 && instrument <= (FT2Mode ? kXMInstrumentSlots : kInstrumentSlots);
}

// Holds the stored count to the array size, so loops over entries stay in bounds even if the
// record claims more. The instrument must already have passed ValidInstrument.
int EntryCount(int instrument) {
  const int limit = FT2Mode ? kXMSamplesPerInstrument : kInstrumentSampleEntries;
  return std::min<int>(Instruments[instrument].SampleCount, limit);
}

// Whether the sample that entry (FT2 mode: sample) e plays has frames.
bool EntryHasData(int instrument, int e) {
  if (FT2Mode) return XMSamples[instrument][e].Frames != 0;
  return Samples[InstrumentSamples[instrument][e].Sample].Frames != 0;
}

int EntryNote(int instrument, int e) {
  if (FT2Mode) return XMSamples[instrument][e].RelativeNote;
  return Samples[InstrumentSamples[instrument][e].Sample].BaseNote;
}

// Both ends are inclusive and notes start at 1 while NoteMap starts at 0. A range that is empty
// after clamping writes nothing, which AutoRange relies on.
void MapNotes(int instrument, int from, int to, int entry) {
  from = std::max(from, 1);
  to = std::min(to, static_cast<int>(kLastNote));
  for (int n = from; n <= to; ++n) Instruments[instrument].NoteMap[n - 1] = static_cast<std::uint8_t>(entry);
}

// Copies a loop into a sample of `frames` frames, held inside it.
template <class Header>
void CopyLoop(Header& to, std::uint8_t type, std::uint32_t start, std::uint32_t end) {
  // With 100 frames, a loop of 150 to 200 becomes 99 to 100 and keeps its type. A loop of 40 to 20
  // becomes 40 to 40, and its type is cleared because nothing is left to repeat.
  const std::uint32_t frames = to.Frames;
  if (frames == 0) return;
  if (start >= frames) start = frames - 1;
  if (end > frames) end = frames;
  if (end < start) end = start;
  to.LoopStart = start;
  to.LoopEnd = end;
  to.LoopType = start >= end ? 0 : type;
}

}  // namespace

std::vector<SampleListItem> SampleListItems(int instrument) {
  std::vector<SampleListItem> items;
  if (!ValidInstrument(instrument)) return items;
  if (FT2Mode) {
    // Empty slots are listed too, so row and sample number agree here. In the pool list below, the
    // row is the entry and the data is the pool number.
    for (int s = 0; s < kXMSamplesPerInstrument; ++s)
      items.push_back({Hex(s, 1) + " " + XMSampleNames[instrument][s].Str(), s});
    return items;
  }
  for (int e = 0; e < EntryCount(instrument); ++e) {
    const int pool = InstrumentSamples[instrument][e].Sample;
    items.push_back({Hex(pool, 2) + " " + SampleNames[pool].Str(), pool});
  }
  return items;
}

// Extends the list to include the selected entry: with entry 4 selected and a count of 2, the
// count becomes 5, and entries 2 and 3 join with whatever they already hold. Returns true only if
// the count changed.
bool ReachCurrentEntry(int instrument) {
  if (FT2Mode || !ValidInstrument(instrument) || CurSampleEntry >= kInstrumentSampleEntries) return false;
  TInstrument& record = Instruments[instrument];
  if (CurSampleEntry < record.SampleCount) return false;
  record.SampleCount = static_cast<std::uint16_t>(CurSampleEntry + 1);
  InstrumentUsed[instrument] = true;
  return true;
}

bool SelectSampleListItem(int instrument, int index, int data, bool from_main_window) {
  if (!ValidInstrument(instrument) || index < 0) return false;
  if (FT2Mode) {
    if (data >= 0 && data < kXMSamplesPerInstrument) CurSample = static_cast<std::uint16_t>(data);
    return false;
  }
  if (index >= kInstrumentSampleEntries) return false;
  CurSampleEntry = static_cast<std::uint8_t>(index);
  // A selection coming from the main window moves the current entry but must not lengthen the
  // list.
  return !from_main_window && ReachCurrentEntry(instrument);
}

bool RemoveSampleEntry(int instrument, int entry) {
  if (FT2Mode || !ValidInstrument(instrument)) return false;
  TInstrument& record = Instruments[instrument];
  const int count = EntryCount(instrument);
  if (count == 0 || entry < 0 || entry >= count) return false;
  if (entry < count - 1) {
    auto& list = InstrumentSamples[instrument];
    // Entries after the removed one move down, so map values above it drop by one. Removing entry
    // 1 of three turns value 2 into 1; keys already holding 1 now play the entry that moved into
    // its place.
    std::copy(list.begin() + entry + 1, list.begin() + count, list.begin() + entry);
    for (std::uint8_t& value : record.NoteMap)
      if (value > entry) --value;
  }
  --record.SampleCount;
  return true;
}

int CurrentMapSample() {
  return FT2Mode ? CurSample : CurSampleEntry;
}

bool IsKeyMapped(int instrument, int note) {
  if (!ValidInstrument(instrument) || note < 1 || note > kLastNote) return false;
  return Instruments[instrument].NoteMap[note - 1] == CurrentMapSample();
}

void AssignKey(int instrument, int note) {
  if (!ValidInstrument(instrument) || note < 1 || note > kLastNote) return;
  Instruments[instrument].NoteMap[note - 1] = static_cast<std::uint8_t>(CurrentMapSample());
}

// The reverse of AssignKey: the key's mapped sample becomes the selection. An out-of-range note or
// map value leaves the selection alone, and the result is the selection either way.
int PickKeySample(int instrument, int note) {
  if (!ValidInstrument(instrument) || note < 1 || note > kLastNote) return CurrentMapSample();
  const std::uint8_t value = Instruments[instrument].NoteMap[note - 1];
  if (FT2Mode) {
    if (value < kXMSamplesPerInstrument) CurSample = value;
  } else if (value < kInstrumentSampleEntries) {
    CurSampleEntry = value;
  }
  return CurrentMapSample();
}

bool AutoRange(int instrument) {
  if (!ValidInstrument(instrument)) return false;
  int n = EntryCount(instrument);
  if (n < 2) return false;
  // Trailing entries on pool sample 0 are left out of the mapping. If none remain, the map stays
  // untouched but the result is still true.
  if (!FT2Mode) {
    while (n > 0 && InstrumentSamples[instrument][n - 1].Sample == 0) --n;
    if (n == 0) return true;
  }
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  // Neighbours swap only when the later one is lower, so equal notes keep their list order.
  for (int pass = 0; pass < n; ++pass)
    for (int i = 0; i + 1 < n; ++i)
      if (EntryNote(instrument, order[i + 1]) < EntryNote(instrument, order[i]))
        std::swap(order[i], order[i + 1]);
  // The lowest note not yet given to an entry.
  int next = 1;
  for (int i = 0; i + 1 < n; ++i) {
    const int a = order[i], na = EntryNote(instrument, a), nb = EntryNote(instrument, order[i + 1]);
    // The border lies halfway between neighbours: for notes 40 and 50, d is 5, so the lower entry
    // ends at 44 and the next starts at 45. A distance of 1 is kept, since halving would make it
    // 0. Entries with equal notes or no frames are skipped without moving next, so their keys fall
    // to a later entry.
    int d = nb - na;
    if (d != 1) d /= 2;
    if (d == 0 || !EntryHasData(instrument, a)) continue;
    MapNotes(instrument, next, na + d - 1, a);
    next = na + d;
  }
  MapNotes(instrument, next, kLastNote, order[n - 1]);
  return true;
}

// Tag 0 spreads the current entry's volume, 1 its pitch and 2 its sample's loop; the first two
// apply only outside FT2 mode.
bool ApplyToAll(int instrument, int tag) {
  if (!ValidInstrument(instrument)) return false;
  const int count = EntryCount(instrument);
  if (count < 2) return false;
  if (tag == 0 || tag == 1) {
    if (FT2Mode || CurSampleEntry >= kInstrumentSampleEntries) return false;
    auto& list = InstrumentSamples[instrument];
    const TInstrumentSample from = list[CurSampleEntry];
    for (int e = 0; e < count; ++e) {
      if (tag == 0)
        list[e].Volume = from.Volume;
      else
        list[e].Pitch = from.Pitch;
    }
    return true;
  }
  if (tag != 2) return false;
  // The loop type is read by the mixer while it plays.
  AudioLockGuard lock;
  if (FT2Mode) {
    if (CurSample >= kXMSamplesPerInstrument) return false;
    // A copy, because the source is also among the targets and CopyLoop may shorten its loop. All
    // slots are visited, and those without frames are left as they are.
    const TXMSampleHeader from = XMSamples[instrument][CurSample];
    for (TXMSampleHeader& to : XMSamples[instrument])
      CopyLoop(to, from.LoopType, from.LoopStart, from.LoopEnd);
    return true;
  }
  if (CurSampleEntry >= kInstrumentSampleEntries) return false;
  // Pool headers are shared, so the new loop also applies wherever else these samples are used.
  const TSampleHeader from = Samples[InstrumentSamples[instrument][CurSampleEntry].Sample];
  for (int e = 0; e < count; ++e)
    CopyLoop(Samples[InstrumentSamples[instrument][e].Sample], from.LoopType, from.LoopStart, from.LoopEnd);
  return true;
}

std::vector<SampleListItem> ChooserItems() {
  std::vector<SampleListItem> items;
  for (int s = 0; s < kPoolSamples; ++s)
    if (Samples[s].Frames != 0) items.push_back({Hex(s, 2) + " " + SampleNames[s].Str(), s});
  return items;
}

void AddPoolSamples(int instrument, std::span<const int> samples) {
  if (FT2Mode || !ValidInstrument(instrument)) return;
  TInstrument& record = Instruments[instrument];
  auto& list = InstrumentSamples[instrument];
  for (int s : samples) {
    if (s < 0 || s >= kPoolSamples) continue;
    // Read again for each sample, since the append below lengthens the list. The appended entry
    // keeps the volume and pitch already stored in its slot.
    const int count = EntryCount(instrument);
    for (int e = 0; e < count; ++e)
      if (Samples[list[e].Sample].Frames == 0) list[e].Sample = static_cast<std::uint8_t>(s);
    if (count >= kInstrumentSampleEntries) return;
    list[count].Sample = static_cast<std::uint8_t>(s);
    record.SampleCount = static_cast<std::uint16_t>(count + 1);
    InstrumentUsed[instrument] = true;
  }
}

// Changes only the sample number; the entry's volume and pitch, the note map and the count stay.
void ReplaceEntrySample(int instrument, int sample) {
  if (FT2Mode || !ValidInstrument(instrument) || sample < 0 || sample >= kPoolSamples ||
      CurSampleEntry >= kInstrumentSampleEntries)
    return;
  InstrumentSamples[instrument][CurSampleEntry].Sample = static_cast<std::uint8_t>(sample);
}

// Text without a digit, such as an empty field or a lone minus, gives no value, so callers can
// tell it from a typed 0. low must not exceed high.
std::optional<int> HeldNumber(std::string_view text, int low, int high, bool signed_text) {
  if (text.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  const long long value =
      signed_text ? static_cast<long long>(ParseSigned(text)) : static_cast<long long>(ParseUnsigned(text));
  return static_cast<int>(std::clamp<long long>(value, low, high));
}

std::string SignedText(int value) {
  return value >= 0 ? "+" + std::to_string(value) : std::to_string(value);
}

// The word packs a low byte and two four-bit fields: 0x2103 yields 3, 1 and 2 for fields 0, 1 and
// 2.
int ActionField(std::uint16_t word, int field) {
  switch (field) {
    case 0:
      return word & 0xFF;
    case 1:
      return (word >> 8) & 0xF;
    default:
      return (word >> 12) & 0xF;
  }
}

// Bits of the other fields are kept and excess bits of value are dropped: putting 5 into field 1
// of 0x2103 gives 0x2503.
std::uint16_t WithActionField(std::uint16_t word, int field, int value) {
  switch (field) {
    case 0:
      return static_cast<std::uint16_t>((word & 0xFF00) | (value & 0xFF));
    case 1:
      return static_cast<std::uint16_t>((word & 0xF0FF) | ((value & 0xF) << 8));
    default:
      return static_cast<std::uint16_t>((word & 0x0FFF) | ((value & 0xF) << 12));
  }
}

}  // namespace sorv
