/*
 * Builds, edits and runs a chain of DirectShow filters between a source and a sink. An edit takes
 * the lock, stops and disconnects the chain, changes the slots, then connects and restarts it;
 * BeginChange and EndChange wrap this, and RackEngine_LoadFilter does the same with a trial run in
 * between. RackEngine_Process pushes the host's buffer through the chain in place, piece by piece.
 * The edits keep activeCount equal to the number of slots for which Active holds, and the audio
 * path relies on it to know whether there is a chain at all.
 */
#include "plugins/rack/rack_engine.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "plugins/rack/filter_window.h"
#include "plugins/rack/rack_module.h"

using namespace dshow;

namespace {

// Connecting, running, stopping and disconnecting visit the slots this accepts, so its three
// inputs may change only while the chain is apart, or by swapping whole slots without altering the
// chain's order.
bool Active(const RackSlot& s) { return s.filter && !s.switchedOff && !s.soloExcluded; }

// Holds the lock for an edit.
class Edit {
 public:
  // The mutex is not recursive: a function holding an Edit must not call another that makes one,
  // or the thread locks itself out.
  explicit Edit(RackEngine* e) : e_(e) {
    e_->lock->lock();
    e_->busy.store(1);
  }
  ~Edit() {
    e_->busy.store(0);
    e_->lock->unlock();
  }
  // A copy would unlock the mutex a second time.
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

 private:
  RackEngine* e_;
};

int RunFilter(RackSlot& s, bool run) {
  if (!s.filter) return 1;
  const HRESULT hr = run ? s.filter->Run(0) : s.filter->Stop();
  if (hr == S_OK) return 0;
  // S_FALSE means the filter is still changing state, so its state is asked for up to four times.
  // A filter that can't cue gives 4096, which callers count as a failure like any other nonzero
  // result.
  if (hr != S_FALSE) return 1;
  const FILTER_STATE wanted = run ? State_Running : State_Stopped;
  for (int i = 0; i < 4; ++i) {
    FILTER_STATE state;
    const HRESULT q = s.filter->GetState(INFINITE, &state);
    if (q < 0) return 1;
    if (q == VFW_S_CANT_CUE) return 4096;
    if (state == wanted) return 0;
  }
  return 1;
}

// Sums of results that are almost always 0; kept from overflowing.
void Add(int& sum, long long value) {
  // Keeps the first nonzero value and turns a negative one into 1. A failed HRESULT followed by
  // 4096 therefore leaves 1, and a later success can't hide the failure.
  if (value) sum = sum ? sum : static_cast<int>(value > 0 ? value : 1);
}

int Connect(RackEngine* e) {
  if (e->connected) return 0;
  int sum = 0;
  IPin* out = e->source.outputPin;
  // The variable out is the open end of the chain. With slots 0 and 2 active the joints are source
  // to 0, 0 to 2 and 2 to sink; an inactive slot is passed over.
  for (int i = 0; i < e->slotCount; ++i) {
    RackSlot& s = e->slots[i];
    if (!Active(s)) continue;
    Add(sum, e->graph->ConnectDirect(out, s.inputPin, &e->mediaType));
    out = s.outputPin;
  }
  Add(sum, e->graph->ConnectDirect(out, e->sink.inputPin, &e->mediaType));
  // Without a reference clock the sink doesn't hold samples back until their presentation time.
  e->sink.filter->SetSyncSource(nullptr);
  e->connected = 1;
  if (sum) {
    // A half-made chain: every pin of it lets go, whichever pairs were made.
    e->graph->Disconnect(e->sink.inputPin);
    for (int i = e->slotCount - 1; i >= 0; --i) {
      RackSlot& s = e->slots[i];
      if (!Active(s)) continue;
      e->graph->Disconnect(s.outputPin);
      e->graph->Disconnect(s.inputPin);
    }
    e->graph->Disconnect(e->source.outputPin);
    e->connected = 0;
  }
  return sum;
}

// Must run before a slot's filter, switch or solo mark changes: it finds the pins to release
// through Active, and a slot that has just become inactive would keep its connections.
int Disconnect(RackEngine* e) {
  if (!e->connected) return 0;
  int sum = 0;
  Add(sum, FAILED(e->graph->Disconnect(e->sink.inputPin)));
  for (int i = e->slotCount - 1; i >= 0; --i) {
    RackSlot& s = e->slots[i];
    if (!Active(s)) continue;
    Add(sum, FAILED(e->graph->Disconnect(s.outputPin)));
    Add(sum, FAILED(e->graph->Disconnect(s.inputPin)));
  }
  Add(sum, FAILED(e->graph->Disconnect(e->source.outputPin)));
  e->connected = 0;
  return sum;
}

int RunChain(RackEngine* e) {
  int sum = 0;
  if (e->source.sourceControl) e->source.sourceControl->Deliver(nullptr, 0, -1);
  // Started from the sink back to the source, so each filter's receiver is already running when
  // data can reach it.
  Add(sum, RunFilter(e->sink, true));
  for (int i = e->slotCount - 1; i >= 0; --i)
    if (Active(e->slots[i])) Add(sum, RunFilter(e->slots[i], true));
  Add(sum, RunFilter(e->source, true));
  return sum;
}

int StopChain(RackEngine* e) {
  int sum = 0;
  if (e->source.sourceControl) e->source.sourceControl->Deliver(nullptr, 0, 4);
  // The source stops first, so no new data enters while the filters after it stop in turn.
  Add(sum, RunFilter(e->source, false));
  for (int i = 0; i < e->slotCount; ++i)
    if (Active(e->slots[i])) Add(sum, RunFilter(e->slots[i], false));
  Add(sum, RunFilter(e->sink, false));
  return sum;
}

// Every edit: stop when running, disconnect when filters are active; afterwards the reverse.
void BeginChange(RackEngine* e) {
  // DirectShow pins can't be disconnected while their filter runs, hence stop before disconnect.
  // The running flag is left alone, since EndChange reads it to decide on a restart.
  if (e->running) StopChain(e);
  if (e->activeCount > 0) Disconnect(e);
}
void EndChange(RackEngine* e) {
  if (e->activeCount > 0 && Connect(e) == 0 && e->running) RunChain(e);
}

bool Usable(RackEngine* e) { return e->slotCount > 0 && e->slots && e->sink.filter && e->sink.inputPin; }

// Returns 0 when the slot can be used, otherwise the code its caller hands on. With needFilter an
// empty slot is refused too.
int CheckSlot(RackEngine* e, int slot, bool needFilter) {
  if (!RackModule_IsStarted()) return -1;
  if (!e) return kRackNoEngine;
  if (!e->initialised) return -1;
  if (!Usable(e)) return kRackNoEngine;
  if (slot < 0 || slot >= e->slotCount) return kRackBadSlot;
  if (needFilter && !e->slots[slot].filter) return -1;
  return 0;
}

void EmptySlot(RackEngine* e, RackSlot& s) {
  // Counted before the release, which zero-fills the slot and with it the marks that Active reads.
  if (Active(s)) --e->activeCount;
  RackSlot_Release(&s);
}

void DropRefusing(RackEngine* e) {
  // The callbacks here run under the engine's lock, so the receiver must not start an edit.
  // Switched-off and solo-excluded filters are asked about the format as well.
  RackEngine_Notify(e, kRackFormatBegins, 0);
  for (int i = 0; i < e->slotCount; ++i) {
    RackSlot& s = e->slots[i];
    if (!s.filter || !s.inputPin || s.inputPin->QueryAccept(&e->mediaType) == S_OK) continue;
    // Sent while the slot is still filled, so the receiver can look up which filter is going.
    RackEngine_Notify(e, kRackFormatDrops, i);
    if (Active(s)) --e->activeCount;
    if (e->soloSlot == i) e->soloSlot = -1;
    RackSlot_Release(&s);
  }
  // If the solo filter was dropped, the others come back. With filters in 0, 1 and 2 and solo on
  // 1, losing 1 brings the count to 0, and this recount makes it 2 if neither is switched off.
  if (e->soloSlot < 0) {
    int count = 0;
    for (int i = 0; i < e->slotCount; ++i) {
      RackSlot& s = e->slots[i];
      s.soloExcluded = 0;
      if (s.filter && !s.switchedOff) ++count;
    }
    e->activeCount = count;
  }
  RackEngine_Notify(e, kRackFormatEnds, 0);
}

// Only overwrites the fields and frees nothing, so a live engine has to go through
// RackEngine_Destroy first.
void ResetEngine(RackEngine* e) {
  e->running = 0;
  e->initialised = 0;
  e->firstChunk = 0;
  e->connected = 0;
  e->mute = 0;
  e->lock = nullptr;
  e->ownerWindow = nullptr;
  e->graph = nullptr;
  e->chunkBytes = 0;
  std::memset(&e->sink, 0, sizeof e->sink);
  std::memset(&e->source, 0, sizeof e->source);
  e->slots = nullptr;
  e->slotCount = 0;
  std::memset(&e->mediaType, 0, sizeof e->mediaType);
  std::memset(&e->waveFormat, 0, sizeof e->waveFormat);
  e->busy = 0;
  e->processing = 0;
  e->activeCount = 0;
  e->callback = nullptr;
  e->user = nullptr;
  e->value = 0;
  std::memset(e->name, 0, sizeof e->name);
  // No solo is -1, because 0 is a valid slot.
  e->soloSlot = -1;
}

}  // namespace

int RackEngine_Notify(RackEngine* e, std::uint32_t code, std::int32_t argument) {
  if (!e || !e->callback) return 1;
  // The record lives on the stack: a receiver must copy what it wants to keep.
  RackCallbackRecord record{e->value, e, code, argument};
  return e->callback(e->user, &record);
}

const char* RackError_Text(int code) {
  static constexpr const char* kTexts[] = {
      "Filter can't be loaded.",
      "This plug-in is not a filter.",
      "This filter has no PIN.",
      "Filter Pin do not want to give information.",
      "Not enough pin for a filter.",
      "Too many input pin.",
      "Too many output pin.",
      "MediaFilter Interface not provided.",
      "MemInputPin Interface not provided.",
      "Filter can't be inserted in the filter graph.",
      "INPUT PIN does not accept Format.",
      "OUTPUT PIN does not accept Format.",
      "Failed to connect Filter.",
      "Failed to initialize filter Allocator.",
      "Failed to run filter.",
  };
  // The table follows the order of RackError: kRackErrConnect, 0x1000000D, picks entry 12, "Failed
  // to connect Filter."
  if (code >= 0x10000001 && code <= 0x1000000F) return kTexts[code - 0x10000001];
  return "Plug-in error";
}

int RackEngine_Create(RackEngine* e, int slots, RackCallback callback, void* user, std::uint32_t value,
                      const char* name) {
  if (!e) return -1;
  ResetEngine(e);
  if (!RackModule_IsStarted()) return -1;
  IClassFactory* factory = nullptr;
  if (FAILED(CoGetClassObject(CLSID_FilterGraph, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                              IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return -1;
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IFilterGraph, reinterpret_cast<void**>(&e->graph));
  factory->Release();
  if (FAILED(hr) || !e->graph) return -1;
  e->lock = new (std::nothrow) std::mutex();
  if (!e->lock) {
    RackEngine_Destroy(e);
    return -1;
  }
  if (slots > 0) {
    // Zeroed memory is what an empty slot looks like, so the slots need no further set-up.
    e->slots = static_cast<RackSlot*>(std::calloc(slots, sizeof(RackSlot)));
    if (!e->slots) {
      RackEngine_Destroy(e);
      return -1;
    }
    e->slotCount = slots;
  }
  int code = RackSlot_CreateSource(e->graph, &e->source);
  if (!code) code = RackSlot_CreateSink(e->graph, &e->sink);
  if (code) {
    RackEngine_Destroy(e);
    return code;
  }
  // The callback is set only now, so a creation that fails reports through its return value alone.
  e->value = value;
  e->callback = callback;
  e->user = user;
  // The name was zeroed by ResetEngine, so copying at most 63 characters leaves it terminated.
  std::strncpy(e->name, name && *name ? name : "noName", sizeof e->name - 1);
  e->initialised = 1;
  return 0;
}

void RackEngine_Destroy(RackEngine* e) {
  if (!e) return;
  if (e->lock) {
    {
      // The inner block ends the Edit before the mutex it holds is deleted.
      Edit edit(e);
      if (e->running && e->activeCount > 0) StopChain(e);
      if (e->graph) Disconnect(e);
    }
    delete e->lock;
    e->lock = nullptr;
  }
  // Cleared before the slots are released, so the owner gets no notices from an engine being torn
  // down.
  e->callback = nullptr;
  for (int i = 0; i < e->slotCount; ++i)
    if (e->slots[i].filter) RackSlot_Release(&e->slots[i]);
  std::free(e->slots);
  e->slots = nullptr;
  RackSlot_Release(&e->source);
  RackSlot_Release(&e->sink);
  if (e->graph) e->graph->Release();
  FreeMediaType(e->mediaType);
  ResetEngine(e);
}

int RackEngine_SetFormat(RackEngine* e, int rate, int chunkBytes, int sampleType, int channels) {
  if (!RackModule_IsStarted() || !e || !e->initialised) return -1;
  if (chunkBytes < 1024) chunkBytes = 1024;
  if (channels != 1 && channels != 2) return -1;
  const bool pcm = (sampleType & 0xFFFF) == 2;
  const int sampleBytes = pcm ? 2 : 4;
  WAVEFORMATEX& wf = e->waveFormat;
  // Nothing is done when the format is the same and the present chunk size is large enough: with
  // 65536 set, a request for 1024 keeps 65536. The channel test comes first because a new engine
  // has 0 channels, which would be divided by.
  if ((wf.nChannels == 1 || wf.nChannels == 2) && e->chunkBytes >= static_cast<std::uint32_t>(chunkBytes) &&
      wf.nSamplesPerSec == static_cast<DWORD>(rate) && wf.nBlockAlign / wf.nChannels == sampleBytes &&
      wf.nChannels == channels)
    return 0;
  Edit edit(e);
  BeginChange(e);
  FreeMediaType(e->mediaType);
  wf.nChannels = static_cast<WORD>(channels);
  e->chunkBytes = static_cast<std::uint32_t>(chunkBytes);
  wf.nSamplesPerSec = static_cast<DWORD>(rate);
  wf.cbSize = 0;
  wf.wFormatTag = pcm ? WAVE_FORMAT_PCM : WAVE_FORMAT_IEEE_FLOAT;
  wf.wBitsPerSample = pcm ? 16 : 32;
  // Two float channels give 4 * 2 = 8 bytes a frame, and at 44100 frames a second 352800 bytes a
  // second.
  wf.nBlockAlign = static_cast<WORD>(sampleBytes * channels);
  wf.nAvgBytesPerSec = static_cast<DWORD>(rate) * wf.nBlockAlign;
  AM_MEDIA_TYPE& mt = e->mediaType;
  mt.majortype = MEDIATYPE_Audio;
  mt.subtype = pcm ? MEDIASUBTYPE_PCM : MEDIASUBTYPE_IEEE_FLOAT;
  mt.bFixedSizeSamples = 1;
  mt.bTemporalCompression = 0;
  mt.lSampleSize = wf.nBlockAlign;
  mt.formattype = FORMAT_WaveFormatEx;
  mt.pUnk = nullptr;
  // The format block must come from the COM allocator, as FreeMediaType gives it back there at the
  // next change.
  mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX) + wf.cbSize));
  if (mt.pbFormat) {
    std::memcpy(mt.pbFormat, &wf, sizeof wf);
    mt.cbFormat = sizeof(WAVEFORMATEX) + wf.cbSize;
  }
  // Both ends learn the new format before the chain is joined again with the new media type.
  if (e->source.sourceControl) e->source.sourceControl->SetFormat(&wf, e->chunkBytes);
  if (e->sink.sinkControl) e->sink.sinkControl->SetFormat(&wf);
  if (e->activeCount > 0) {
    DropRefusing(e);
    EndChange(e);
  }
  return 0;
}

void RackEngine_SetView(RackEngine* e, void* user) {
  if (e) e->user = user;
}

void RackEngine_SetWindowParent(RackEngine* e, void* window) {
  if (!e) return;
  // The filter windows close while their owner is still recorded; only then is it forgotten.
  if (!window) FilterWindow_CloseAll(e);
  e->ownerWindow = window;
}

int RackEngine_Process(RackEngine* e, void* buffer, int bytes) {
  if (!RackModule_IsStarted() || !e || !e->initialised || bytes < 4 || !buffer) return -1;
  // The buffer is left untouched, so a stopped, muted or empty rack passes its input through.
  if (e->activeCount == 0 || !e->running || e->mute) return 0;
  // The audio thread must not wait for an edit, which may load a filter or open a window.
  if (!e->lock->try_lock()) {
    std::memset(buffer, 0, static_cast<std::size_t>(bytes));
    return 0;
  }
  e->processing = 1;
  auto* p = static_cast<BYTE*>(buffer);
  std::uint32_t left = static_cast<std::uint32_t>(bytes);
  while (left > 0) {
    // With 65536-byte chunks a block of 176400 bytes goes as 65536, 65536 and 45328.
    const std::uint32_t n = left < e->chunkBytes ? left : e->chunkBytes;
    // The same range is both destination and input, so the result replaces the signal in place.
    // The destination has to be set before the delivery that fills it.
    e->sink.sinkControl->SetDestination(p, n);
    const HRESULT hr = e->source.sourceControl->Deliver(p, n, e->firstChunk ? 1 : 2);
    e->firstChunk = 0;
    // A refused piece ends the loop; the pieces after it keep their input, and the call still
    // returns 0.
    if (hr != S_OK) break;
    p += n;
    left -= n;
  }
  e->processing = 0;
  e->lock->unlock();
  return 0;
}

int RackEngine_Start(RackEngine* e) {
  if (!e || !e->initialised) return -1;
  Edit edit(e);
  if (!e->running && e->activeCount != 0) {
    e->running = 1;
    e->firstChunk = 1;
    return RunChain(e);
  }
  // With no active filter only the wish to run is stored, and the edit that brings in the first
  // one starts the chain.
  e->running = 1;
  return 0;
}

int RackEngine_Stop(RackEngine* e) {
  if (!e || !e->initialised) return -1;
  Edit edit(e);
  if (e->running && e->activeCount != 0) {
    // Cleared before the chain stops, so audio calls turn back at their first test instead of
    // meeting the lock.
    e->running = 0;
    e->firstChunk = 1;
    return StopChain(e);
  }
  e->running = 0;
  return 0;
}

int RackEngine_LoadFilter(RackEngine* e, int index, int slot, int openWindow, int x, int y) {
  if (int c = CheckSlot(e, slot, false)) return c;
  // An index outside the catalogue empties the slot; RackEngine_Clear uses -1 for this.
  const bool removal = index < 0 || index >= FilterCatalog_Count();
  // Removing the solo filter lifts the solo first, so the others aren't left excluded. It has to
  // happen before the Edit below, because RackEngine_SetSolo takes the lock itself.
  if (e->slots[slot].filter && removal && e->soloSlot == slot) RackEngine_SetSolo(e, slot, 0);
  Edit edit(e);
  const bool wasRunning = e->running;
  if (wasRunning) StopChain(e);
  if (e->activeCount > 0) Disconnect(e);
  RackSlot& s = e->slots[slot];
  // The old filter goes before the new one is tried, so a failed load leaves the slot empty.
  if (s.filter) EmptySlot(e, s);
  int result = 0;
  if (!removal) {
    result = RackSlot_LoadFilter(e->graph, index, &s);
    if (result) {
      RackSlot_Release(&s);
    } else if (s.inputPin->QueryAccept(&e->mediaType) != S_OK) {
      RackSlot_Release(&s);
      result = kRackErrInputRefuses;
    } else {
      s.position = slot;
      s.engine = e;
      ++e->activeCount;
      // A trial of the whole chain with the new filter in it, made even when the rack is stopped.
      // Each failure takes back the count, and the chain is apart before the slot is released.
      if (Connect(e) != 0) {
        --e->activeCount;
        Disconnect(e);
        RackSlot_Release(&s);
        result = kRackErrConnect;
      } else if (RunChain(e) != 0) {
        --e->activeCount;
        StopChain(e);
        Disconnect(e);
        RackSlot_Release(&s);
        result = kRackErrRun;
      } else {
        e->sink.sinkControl->SetDestination(nullptr, 1024);
        e->source.sourceControl->Deliver(nullptr, 1024, 0);
        // The chain comes apart again before the solo mark is set below; Disconnect would skip a
        // slot already excluded.
        StopChain(e);
        Disconnect(e);
      }
    }
    if (!result) {
      if (e->soloSlot == slot) {
        s.soloExcluded = 0;
      } else if (e->soloSlot >= 0) {
        // The trial counted the new filter. With solo on slot 0 and a load into slot 2 the count
        // goes from 1 to 2 and back to 1.
        s.soloExcluded = 1;
        --e->activeCount;
      }
      if (openWindow == 1) FilterWindow_Show(&s, x, y, e->ownerWindow);
    }
  }
  // Also reached after a failed load or a removal, so the remaining filters play on. The result
  // still tells only of the new filter.
  if (e->activeCount > 0 && Connect(e) == 0 && wasRunning) RunChain(e);
  return result;
}

int RackEngine_MoveSlot(RackEngine* e, int from, int to) {
  if (!RackModule_IsStarted() || !e || !e->initialised) return -1;
  if (!Usable(e)) return kRackNoEngine;
  if (from < 0 || from >= e->slotCount || to < 0 || to >= e->slotCount) return kRackBadSlot;
  if (!e->slots[from].filter || from == to) return 0;
  // These name the places, not the filters: after the swap b is the slot at to and holds the moved
  // filter.
  RackSlot& a = e->slots[from];
  RackSlot& b = e->slots[to];
  const bool neighbours = from - to == 1 || to - from == 1;
  auto followSolo = [&] {
    if (e->soloSlot == from) e->soloSlot = to;
    else if (e->soloSlot == to) e->soloSlot = from;
  };
  // Moving into an empty neighbour keeps the filters' order, so the chain stays connected and
  // running. With filters in 0 and 2, moving 0 to 1 still gives the first before the second.
  if (neighbours && !b.filter) {
    FilterWindow_Enable(&a, 0);
    {
      Edit edit(e);
      std::swap(a, b);
      b.position = to;
      followSolo();
    }
    FilterWindow_Enable(&b, 1);
    FilterWindow_SetTitle(&b);
    return 0;
  }
  Edit edit(e);
  BeginChange(e);
  FilterWindow_Enable(&a, 0);
  FilterWindow_Enable(&b, 0);
  // The switch and solo marks travel with the filters, so activeCount stays right; only the
  // position and soloSlot need mending.
  std::swap(a, b);
  if (neighbours) {
    a.position = from;
    b.position = to;
  } else {
    a.position = a.filter ? from : -1;
    b.position = b.filter ? to : -1;
  }
  followSolo();
  for (RackSlot* s : {&a, &b}) {
    if (!s->filter) continue;
    FilterWindow_Enable(s, 1);
    FilterWindow_SetTitle(s);
  }
  EndChange(e);
  return 0;
}

int RackEngine_FlipSwitch(RackEngine* e, int slot) {
  if (int c = CheckSlot(e, slot, true)) return c;
  Edit edit(e);
  BeginChange(e);
  RackSlot& s = e->slots[slot];
  s.switchedOff = !s.switchedOff;
  // A solo-excluded filter is outside the count whichever way its switch stands.
  if (!s.soloExcluded) e->activeCount += s.switchedOff ? -1 : 1;
  EndChange(e);
  return 0;
}

int RackEngine_ToggleSwitch(RackEngine* e, int slot) {
  const int result = RackEngine_FlipSwitch(e, slot);
  // Redrawn after RackEngine_FlipSwitch has returned, and so outside the lock.
  if (result == 0 && e->slots[slot].window) FilterWindow_Redraw(&e->slots[slot]);
  return result;
}

int RackEngine_SetSolo(RackEngine* e, int slot, int on) {
  if (int c = CheckSlot(e, slot, true)) return c;
  Edit edit(e);
  BeginChange(e);
  int count = 0;
  for (int i = 0; i < e->slotCount; ++i) {
    RackSlot& s = e->slots[i];
    if (!s.filter) continue;
    // Recounted from the start. With filters in 0, 1 and 3, and 3 switched off, solo on 1 gives 1
    // and lifting it gives 2. Lifting works through any filled slot, not just the solo one.
    s.soloExcluded = on && i != slot;
    if (!s.soloExcluded && !s.switchedOff) ++count;
  }
  e->activeCount = count;
  e->soloSlot = on ? slot : -1;
  EndChange(e);
  return 0;
}

void RackEngine_ToggleMute(RackEngine* e) {
  // Needs no edit: the chain stays as it is and RackEngine_Process just stops feeding it.
  if (e && e->initialised) e->mute = !e->mute;
}

void RackEngine_Clear(RackEngine* e) {
  if (!e || !e->initialised) return;
  // Each removal is an edit of its own, so this function must not hold the lock around them.
  for (int i = 0; i < e->slotCount; ++i)
    if (e->slots[i].filter) RackEngine_LoadFilter(e, -1, i, 0, 0, 0);
  e->soloSlot = -1;
}

// The pointer stands for the place in the row: RackEngine_MoveSlot can put another filter behind
// it, and RackEngine_Destroy frees it.
RackSlot* RackEngine_Slot(RackEngine* e, int slot) {
  if (!e || !e->initialised || !Usable(e) || slot < 0 || slot >= e->slotCount) return nullptr;
  return &e->slots[slot];
}

const char* RackEngine_SlotName(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter ? FilterCatalog_Name(s->catalogIndex) : nullptr;
}

// Takes no lock, which lets the callback use it during a format change.
int RackEngine_SlotFilterIndex(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter ? s->catalogIndex : -1;
}

int RackEngine_HasFilter(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter ? 1 : 0;
}

int RackEngine_IsSwitchedOff(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter && s->switchedOff ? 1 : 0;
}

int RackEngine_IsSolo(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter && e->soloSlot == slot ? 1 : 0;
}

int RackEngine_IsWindowOpen(RackEngine* e, int slot) {
  RackSlot* s = RackEngine_Slot(e, slot);
  return s && s->filter && s->window ? 1 : 0;
}

int RackEngine_IsMuted(RackEngine* e) { return e && e->mute == 1 ? 1 : 0; }

// Gives -1 when there is no usable engine, so compare with 1 instead of testing for nonzero. A
// switched-off filter still counts as present.
int RackEngine_IsEmpty(RackEngine* e) {
  if (!RackModule_IsStarted() || !e || !e->initialised) return -1;
  for (int i = 0; i < e->slotCount; ++i)
    if (e->slots[i].filter) return 0;
  return 1;
}
