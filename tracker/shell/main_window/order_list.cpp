/*
 * Edits the song's order: two parallel lists, one of patterns and one of drum patterns, that share
 * one length. Inserting, deleting and dropping change both lists at the same index, so a position
 * keeps its pair; stepping changes just one of them. The edits write under the audio lock, so that
 * lists, length, restart and current position change as one step. Row sets from a selection are
 * sorted and stripped of duplicates first, since the loops search them by bisection.
 */
#include "tracker/shell/main_window/order_list.h"

#include <algorithm>

#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

// Falls back to the current position when no row is valid, so an edit without a selection still
// has a target. Callers must rule out an empty song first, or the fallback would be -1.
std::vector<int> ValidRows(const std::vector<int>& rows) {
  std::vector<int> valid;
  for (int r : rows) {
    if (r >= 0 && r < SongLength) valid.push_back(r);
  }
  std::sort(valid.begin(), valid.end());
  valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
  if (valid.empty()) valid.push_back(std::min<int>(CurPosition, SongLength - 1));
  return valid;
}

}  // namespace

// In a full list nothing shifts: the entry at `at` is overwritten and the result is false.
bool InsertPositionAt(int at) {
  const AudioLockGuard lock;
  at = std::clamp(at, 0, kMaxSongLength - 1);
  const bool grows = SongLength < kMaxSongLength;
  if (grows) {
    // Runs from the end down so that no entry is overwritten before it has been copied.
    for (int i = SongLength; i > at; --i) {
      OrderList[i] = OrderList[i - 1];
      DrumOrderList[i] = DrumOrderList[i - 1];
    }
    ++SongLength;
    if (CurPosition < RestartPosition) ++RestartPosition;
  }
  OrderList[at] = static_cast<std::uint8_t>(CurPattern);
  DrumOrderList[at] = static_cast<std::uint8_t>(CurDrumPattern);
  return grows;
}

void InsertCurrentPattern() { InsertPositionAt(CurPosition); }

void DeleteCurrentPosition() {
  if (SongLength <= 1) return;
  const AudioLockGuard lock;
  for (int i = CurPosition; i + 1 < SongLength; ++i) {
    OrderList[i] = OrderList[i + 1];
    DrumOrderList[i] = DrumOrderList[i + 1];
  }
  --SongLength;
  if (CurPosition < RestartPosition) --RestartPosition;
  // Needed when the last position was both current and restart: the test above leaves restart
  // alone, yet its index is now past the end.
  if (RestartPosition >= SongLength) RestartPosition = SongLength - 1;
  if (CurPosition >= SongLength) CurPosition = SongLength - 1;
}

void DeletePositions(const std::vector<int>& rows) {
  if (SongLength <= 1) return;
  const std::vector<int> gone = ValidRows(rows);
  const AudioLockGuard lock;
  // Packs the kept entries in place; `kept` never passes `i`, so unread entries survive. With 6
  // positions, restart 4 and rows 1 and 3 removed, the length becomes 4 and restart 2.
  int kept = 0, before_restart = 0;
  for (int i = 0; i < SongLength; ++i) {
    if (std::binary_search(gone.begin(), gone.end(), i)) {
      if (i < RestartPosition) ++before_restart;
      continue;
    }
    OrderList[kept] = OrderList[i];
    DrumOrderList[kept] = DrumOrderList[i];
    ++kept;
  }
  // With every position removed the first one stays as it was.
  SongLength = static_cast<std::uint16_t>(std::max(kept, 1));
  RestartPosition = static_cast<std::uint16_t>(std::max(0, RestartPosition - before_restart));
  if (RestartPosition >= SongLength) RestartPosition = SongLength - 1;
  if (CurPosition >= SongLength) CurPosition = SongLength - 1;
}

// Returns the rows where the entries landed, or none if nothing was done. Unlike the other edits
// it has no fallback to the current position.
std::vector<int> DropPositions(const std::vector<int>& selected_rows, int drop, bool copy) {
  std::vector<int> selected;
  for (int r : selected_rows) {
    if (r >= 0 && r < SongLength) selected.push_back(r);
  }
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  if (selected.empty() || SongLength == 0) return {};
  drop = std::clamp(drop, 0, static_cast<int>(SongLength));
  std::vector<std::uint8_t> patterns, drums;
  for (int r : selected) {
    patterns.push_back(OrderList[r]);
    drums.push_back(DrumOrderList[r]);
  }
  int k = static_cast<int>(selected.size());
  const AudioLockGuard lock;
  if (copy) {
    // Near the length limit only the first rows of the sorted selection are copied.
    k = std::min(k, kMaxSongLength - SongLength);
    if (k <= 0) return {};
    for (int i = SongLength - 1; i >= drop; --i) {
      OrderList[i + k] = OrderList[i];
      DrumOrderList[i + k] = DrumOrderList[i];
    }
    SongLength = static_cast<std::uint16_t>(SongLength + k);
  } else {
    std::vector<std::uint8_t> p_before, d_before, p_after, d_after;
    int shift = 0;
    for (int i = 0; i < SongLength; ++i) {
      if (std::binary_search(selected.begin(), selected.end(), i)) {
        if (i < drop) ++shift;
        continue;
      }
      if (i < drop) {
        p_before.push_back(OrderList[i]);
        d_before.push_back(DrumOrderList[i]);
      } else {
        p_after.push_back(OrderList[i]);
        d_after.push_back(DrumOrderList[i]);
      }
    }
    // `drop` counted the rows being taken out above it. Moving rows 1 and 2 of 6 to drop 5 gives
    // 3: the others fill 0 to 2, the moved ones 3 and 4, and old row 5 stays last.
    drop -= shift;
    int at = 0;
    for (std::size_t i = 0; i < p_before.size(); ++i, ++at) {
      OrderList[at] = p_before[i];
      DrumOrderList[at] = d_before[i];
    }
    at = drop + k;
    for (std::size_t i = 0; i < p_after.size(); ++i, ++at) {
      OrderList[at] = p_after[i];
      DrumOrderList[at] = d_after[i];
    }
  }
  std::vector<int> rows;
  for (int i = 0; i < k; ++i) {
    OrderList[drop + i] = patterns[i];
    DrumOrderList[drop + i] = drums[i];
    rows.push_back(drop + i);
  }
  return rows;
}

void StepPositionPatterns(const std::vector<int>& rows, int delta, bool drums) {
  if (SongLength == 0) return;
  const AudioLockGuard lock;
  for (int r : ValidRows(rows)) {
    auto& list = drums ? DrumOrderList : OrderList;
    // Entries are bytes, so the clamp stops a step at the ends instead of wrapping: 250 + 10 gives
    // 255, not 4.
    list[r] = static_cast<std::uint8_t>(std::clamp(list[r] + delta, 0, 255));
  }
}

// The lowest slot without pattern data, or -1 when all are taken, which must be checked before use
// as an index.
int FirstFreePattern() {
  for (int p = 0; p < kPatternSlots; ++p) {
    if (PatternData[p] == nullptr) return p;
  }
  return -1;
}

}  // namespace sorv
