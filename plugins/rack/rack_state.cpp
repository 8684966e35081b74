// The rack's serialised form: a 24-byte header per slot {CLSID, switched-off flag, state size s} with s state
// bytes when s > 0, and 24 zero bytes at the end. The single-filter form is one header and its bytes.
#include <cstring>

#include "plugins/rack/rack_engine.h"
#include "plugins/rack/rack_module.h"

using namespace dshow;

namespace {

#pragma pack(push, 1)
struct RackSlotHeader {
  GUID clsid;
  std::uint32_t switchedOff;
  // Above 0, that many state bytes follow. Saving the whole rack writes 0 when the filter failed
  // to save and -1 when the slot has no state to save.
  std::int32_t stateSize;
};
#pragma pack(pop)
static_assert(sizeof(RackSlotHeader) == 24);
static_assert(offsetof(RackSlotHeader, switchedOff) == 16 && offsetof(RackSlotHeader, stateSize) == 20);

// Headers are read and written byte for byte (the layout is little-endian, as is the machine's).
RackSlotHeader ReadHeader(const BYTE* p) {
  RackSlotHeader h;
  std::memcpy(&h, p, sizeof h);
  return h;
}

// The upper limit keeps the size within the header's signed 32-bit field.
bool HasState(const RackSlot& s) {
  return s.filter && s.persistence && s.stream && s.stateSize > 0 && s.stateSize <= 0x7FFFFFFF;
}

GUID ClsidOf(const RackSlot& s) {
  const FilterCatalogEntry* entry = FilterCatalog_Entry(s.catalogIndex);
  return entry ? entry->clsid : GUID{};
}

// The filter saves into its stream from the start; the bytes are read back into `out`.
bool SaveFilter(RackSlot& s, BYTE* out, ULONG n) {
  // The stream is rewound before saving and again before reading, since both move the same
  // position. A short read counts as failure.
  if (FAILED(s.stream->Seek(0, STREAM_SEEK_SET, nullptr)) || FAILED(s.persistence->Save(s.stream, 1))) return false;
  ULONG read = 0;
  return SUCCEEDED(s.stream->Seek(0, STREAM_SEEK_SET, nullptr)) && SUCCEEDED(s.stream->Read(out, n, &read)) &&
         read == n;
}

// Expects a slot with persistence and stream. The bytes reach the filter only if their number
// equals the slot's stateSize; on a mismatch the filter keeps its present state, and the switch is
// still applied.
void ReplaceState(RackEngine* e, int i, const BYTE* bytes, std::int32_t n, std::uint32_t switchedOff) {
  RackSlot& s = e->slots[i];
  if (s.stateSize == static_cast<std::uint64_t>(n) && SUCCEEDED(s.stream->Seek(0, STREAM_SEEK_SET, nullptr))) {
    ULONG written = 0;
    if (SUCCEEDED(s.stream->Write(bytes, static_cast<ULONG>(n), &written)) && written == static_cast<ULONG>(n) &&
        SUCCEEDED(s.stream->Seek(0, STREAM_SEEK_SET, nullptr)))
      s.persistence->Load(s.stream);
  }
  // The switch is set by toggling, so the call is made just when the two flags differ as truth
  // values: 1 against 5 needs none.
  if ((s.switchedOff != 0) != (switchedOff != 0)) RackEngine_ToggleSwitch(e, i);
}

bool SameFilter(const RackSlot& s, const GUID& clsid) {
  return s.filter && s.persistence && s.stream && ClsidOf(s) == clsid;
}

}  // namespace

// Four slots of which one has 100 state bytes give 24 + 124 + 3 * 24 = 220. A total past
// 0x7FFFFFFF is reported as 0, the same as an engine with nothing to save.
int RackEngine_StateSize(RackEngine* e) {
  if (!e || !e->initialised || e->slotCount <= 0 || !e->slots) return 0;
  long long size = 24;
  for (int i = 0; i < e->slotCount; ++i) {
    const RackSlot& s = e->slots[i];
    size += 24 + (HasState(s) ? static_cast<long long>(s.stateSize) : 0);
  }
  return size > 0x7FFFFFFF ? 0 : static_cast<int>(size);
}

// The buffer must have the number of bytes that RackEngine_StateSize reports at this moment.
// Clearing them first also provides the zero end record.
void RackEngine_SaveState(RackEngine* e, void* buffer) {
  if (!e || !e->initialised || !buffer) return;
  const int total = RackEngine_StateSize(e);
  auto* out = static_cast<BYTE*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(total));
  std::size_t at = 0;
  for (int i = 0; i < e->slotCount; ++i) {
    RackSlot& s = e->slots[i];
    RackSlotHeader h{};
    if (HasState(s)) {
      h.clsid = ClsidOf(s);
      h.switchedOff = s.switchedOff ? 1 : 0;
      h.stateSize = static_cast<std::int32_t>(s.stateSize);
      if (SaveFilter(s, out + at + 24, static_cast<ULONG>(s.stateSize))) {
        std::memcpy(out + at, &h, 24);
        at += 24 + s.stateSize;
        continue;
      }
      // A failed save may have left part of the state behind; it is wiped, and the position moves
      // on by 24 alone, so the next header follows directly.
      std::memset(out + at + 24, 0, s.stateSize);
      h.stateSize = 0;
    } else {
      // The -1 keeps the header from being all zero, which the loader would take for the end of
      // the rack.
      h.stateSize = -1;
    }
    std::memcpy(out + at, &h, 24);
    at += 24;
  }
}

void RackEngine_LoadState(RackEngine* e, const void* state, int bytes) {
  if (!e || !e->initialised || !state || bytes < 0) return;
  if (e->soloSlot >= 0) RackEngine_SetSolo(e, e->soloSlot, 0);
  RackEngine_Notify(e, kRackLoadBegins, 0);
  const auto* p = static_cast<const BYTE*>(state);
  const std::size_t end = static_cast<std::size_t>(bytes);
  std::size_t at = 0;
  static const BYTE kZero[24] = {};
  for (int i = 0; i < e->slotCount; ++i) {
    if (at + 24 > end || std::memcmp(p + at, kZero, 24) == 0) break;
    const RackSlotHeader h = ReadHeader(p + at);
    RackSlot& s = e->slots[i];
    if (h.stateSize > 0) {
      // A record reaching past the data ends the load, and the slots from here on keep their
      // filters. The test at the top of the loop guarantees that this subtraction cannot wrap.
      if (static_cast<std::size_t>(h.stateSize) > end - at - 24) break;
      s.soloExcluded = 0;
      const BYTE* body = p + at + 24;
      if (SameFilter(s, h.clsid)) {
        ReplaceState(e, i, body, h.stateSize, h.switchedOff);
      } else {
        const int index = FilterCatalog_FindByClsid(h.clsid);
        // An unknown class gives index -1, the value also used for emptying a slot; the slot's
        // number is then reported as missing.
        const int result = RackEngine_LoadFilter(e, index, i, 0, 0, 0);
        if (index < 0 || result != 0) RackEngine_Notify(e, kRackLoadMissing, i);
        if (e->slots[i].persistence && e->slots[i].stream) ReplaceState(e, i, body, h.stateSize, h.switchedOff);
      }
      at += 24 + static_cast<std::size_t>(h.stateSize);
    } else {
      if (s.filter) RackEngine_LoadFilter(e, -1, i, 0, 0, 0);
      at += 24;
    }
  }
  RackEngine_Notify(e, kRackLoadEnds, 0);
}

int RackEngine_SlotStateSize(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  if (!s || !s->filter) return 0;
  return 24 + (HasState(*s) ? static_cast<int>(s->stateSize) : 0);
}

void RackEngine_SaveSlotState(RackEngine* e, int slot, void* buffer) {
  RackSlot* s = RackEngine_Slot(e, slot);
  if (!s || !s->filter || !buffer) return;
  auto* out = static_cast<BYTE*>(buffer);
  // The size starts at -1 and gets its real value after the bytes were read back, so
  // RackEngine_LoadSlotState refuses a record without state.
  RackSlotHeader h{ClsidOf(*s), s->switchedOff ? 1u : 0u, -1};
  if (HasState(*s) && SaveFilter(*s, out + 24, static_cast<ULONG>(s->stateSize)))
    h.stateSize = static_cast<std::int32_t>(s->stateSize);
  std::memcpy(out, &h, 24);
}

void RackEngine_LoadSlotState(RackEngine* e, int slot, const void* record, int bytes) {
  if (!e || !e->initialised || !record || slot < 0 || slot >= e->slotCount || bytes < 24) return;
  const auto* p = static_cast<const BYTE*>(record);
  const RackSlotHeader h = ReadHeader(p);
  if (h.stateSize < 1 || bytes - 24 < h.stateSize) return;
  if (SameFilter(e->slots[slot], h.clsid)) {
    ReplaceState(e, slot, p + 24, h.stateSize, h.switchedOff);
    return;
  }
  const int index = FilterCatalog_FindByClsid(h.clsid);
  // Unlike in a rack load, a filter missing from the catalogue leaves the slot untouched.
  if (index < 0) return;
  if (RackEngine_LoadFilter(e, index, slot, 1, 10, 10) != 0) return;
  if (e->slots[slot].persistence && e->slots[slot].stream) ReplaceState(e, slot, p + 24, h.stateSize, h.switchedOff);
}
