#pragma once
// What the instrument editor and the sample chooser do to the song, apart from their controls: the sample
// list and its entries, the note map that the keyboard edits, auto range, apply to all, the chooser's list
// and its add and replace, and the edit fields held to their bars' ranges.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

// The selected entry of the current instrument's sample list in module mode (FT2 mode uses CurSample).
extern std::uint8_t CurSampleEntry;

// One item of a list of samples: its caption and the sample (or entry) it stands for.
struct SampleListItem {
  std::string Caption;
  int Data = 0;
};

// The instrument's sample list: FT2 mode its 16 samples ("0 name" .. "F name"), module mode one item per
// entry ("0A name", the entry's pool sample).
std::vector<SampleListItem> SampleListItems(int instrument);

// The list's selection of item `index` (data `data`). FT2 mode: CurSample := data. Module mode:
// CurSampleEntry := index and, unless the main window caused it, an index at or beyond the count lengthens
// the list to index + 1 and marks the instrument used. True when the list grew.
bool SelectSampleListItem(int instrument, int index, int data, bool from_main_window);
// An edit of the current entry's volume or pitch in module mode: a current entry at or beyond the count
// lengthens the list in the same way. True when it grew.
bool ReachCurrentEntry(int instrument);

// Removes entry `entry` (module mode): the later entries move down and every note-map value above the
// entry drops by one. False when there is no such entry.
bool RemoveSampleEntry(int instrument, int entry);

// The note map's current sample: CurSample in FT2 mode, CurSampleEntry in module mode.
int CurrentMapSample();
bool IsKeyMapped(int instrument, int note);
void AssignKey(int instrument, int note);
// Makes the note's sample current; answers it (the list item to select).
int PickKeySample(int instrument, int note);

// Auto range (at least two entries): the notes go to the entries by their base notes (module mode the pool
// sample's, FT2 mode the sample's relative note), each entry up to halfway to the next. Only notes 1-96 are
// written. False when there are fewer than two entries.
bool AutoRange(int instrument);

// Apply to all (at least two entries): tag 0 the current entry's volume, 1 its pitch (module mode), 2 the
// current sample's loop (held inside each sample's frames). False when nothing could be applied.
bool ApplyToAll(int instrument, int tag);

// The chooser: every pool sample that has frames ("0A name", data the sample).
std::vector<SampleListItem> ChooserItems();
// Adds the chosen pool samples to the instrument's list: each first fills the entries whose sample has no
// frames, then is appended unless the list holds 64 entries (adding stops there).
void AddPoolSamples(int instrument, std::span<const int> samples);
// Replaces the sample of entry CurSampleEntry.
void ReplaceEntrySample(int instrument, int sample);

// A number typed into an edit, held to [low, high]; nullopt when the text holds no number (for the fields
// where an invalid text changes nothing). `signed_text` reads a leading "-".
std::optional<int> HeldNumber(std::string_view text, int low, int high, bool signed_text);
// "+5", "+0", "-3": the texts of the signed bars.
std::string SignedText(int value);

// The action word's fields.
int ActionField(std::uint16_t word, int field);  // 0 new-note action, 1 duplicate check type, 2 its action
std::uint16_t WithActionField(std::uint16_t word, int field, int value);

}  // namespace sorv
