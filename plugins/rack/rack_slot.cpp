// Filling a slot with a catalogue filter, with the checks that make a filter fit for the chain, and the
// rack's source and sink filters.
#include <cstring>

#include "plugins/rack/rack_engine.h"
#include "plugins/rack/filter_window.h"
#include "plugins/rack/rack_module.h"

using namespace dshow;

namespace {

constexpr IID kIID_FilterPresetList{0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};

template <class T>
void Drop(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Needs 64 bytes at name: up to 63 characters and the terminator. Characters from code 256 up
// become a question mark.
void PinName(const PIN_INFO& info, char* name) {
  int i = 0;
  for (; i < 63 && info.achName[i]; ++i)
    name[i] = info.achName[i] < 256 ? static_cast<char>(info.achName[i]) : '?';
  name[i] = 0;
}

// The class object of a class, asked in process.
HRESULT ClassObject(const CLSID& clsid, IClassFactory** factory) {
  HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(factory));
  RackModule& module = RackModule_Get();
  // COM may not be initialised on the calling thread; it is then initialised here and the request
  // repeated. The recorded result blocks a further try and tells RackModule_Exit whether the call
  // must be balanced.
  if (hr == CO_E_NOTINITIALIZED && module.extraComResult == kNotTried) {
    module.extraComResult = CoInitialize(nullptr);
    hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr, IID_IClassFactory,
                          reinterpret_cast<void**>(factory));
  }
  return hr;
}

// The source's and the sink's creation: codes base+0 (class object) to base+3 (graph).
int CreateEnd(IFilterGraph* graph, RackSlot* slot, const CLSID& clsid, PIN_DIRECTION dir, int base) {
  // A slot that already has a filter counts as done and is left as it is.
  if (slot->filter) return 0;
  std::memset(slot, 0, sizeof *slot);
  IClassFactory* factory = nullptr;
  if (FAILED(ClassObject(clsid, &factory))) return base;
  IBaseFilter* filter = nullptr;
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  factory->Release();
  if (FAILED(hr) || !filter) return base + 1;
  IEnumPins* pins = nullptr;
  IPin* pin = nullptr;
  PIN_INFO info{};
  bool ok = SUCCEEDED(filter->EnumPins(&pins)) && SUCCEEDED(pins->Reset()) && pins->Next(1, &pin, nullptr) == S_OK &&
            SUCCEEDED(pin->QueryPinInfo(&info));
  // QueryPinInfo hands over a reference to the owning filter in pFilter; without this release the
  // filter would never be destroyed.
  if (info.pFilter) info.pFilter->Release();
  Drop(pins);
  ok = ok && info.dir == dir;
  if (!ok) {
    Drop(pin);
    filter->Release();
    return base + 2;
  }
  if (FAILED(graph->AddFilter(filter, nullptr))) {
    pin->Release();
    filter->Release();
    return base + 3;
  }
  slot->filter = filter;
  slot->graph = graph;
  // The two ends come from no catalogue entry; FilterCatalog_Entry returns null for -1.
  slot->catalogIndex = -1;
  if (dir == PINDIR_OUTPUT) {
    slot->outputPin = pin;
    PinName(info, slot->outputPinName);
    filter->QueryInterface(IID_RackSourceControl, reinterpret_cast<void**>(&slot->sourceControl));
  } else {
    slot->inputPin = pin;
    PinName(info, slot->inputPinName);
    filter->QueryInterface(IID_RackSinkControl, reinterpret_cast<void**>(&slot->sinkControl));
  }
  return 0;
}

}  // namespace

// Fills the slot, or leaves it zeroed and returns the code of the first check that failed. The
// slot is wiped without releasing anything, so one in use must go through RackSlot_Release first.
int RackSlot_LoadFilter(IFilterGraph* graph, int index, RackSlot* slot) {
  if (!slot) return 0x10000000;
  std::memset(slot, 0, sizeof *slot);
  const FilterCatalogEntry* entry = FilterCatalog_Entry(index);
  if (!entry || !graph) return kRackErrCantLoad;
  IClassFactory* factory = nullptr;
  if (FAILED(ClassObject(entry->clsid, &factory))) return kRackErrCantLoad;
  IBaseFilter* filter = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
  factory->Release();
  if (FAILED(hr) || !filter) return kRackErrCantLoad;

  IEnumPins* pins = nullptr;
  IPin* first = nullptr;
  IPin* second = nullptr;
  PIN_INFO a{}, b{};
  int result = 0;
  // The tests run in order and the graph comes last, so a filter that fails one has not been added
  // and just needs its references released.
  if (FAILED(filter->EnumPins(&pins)) || FAILED(pins->Reset()) || pins->Next(1, &first, nullptr) != S_OK) {
    result = kRackErrNoPin;
  } else if (FAILED(first->QueryPinInfo(&a))) {
    result = kRackErrPinInfo;
  } else if (pins->Next(1, &second, nullptr) != S_OK) {
    result = kRackErrOnePin;
  } else if (FAILED(second->QueryPinInfo(&b))) {
    result = kRackErrPinInfo;
  } else if (a.dir == b.dir) {
    result = a.dir == PINDIR_INPUT ? kRackErrTwoInputs : kRackErrTwoOutputs;
  } else if (FAILED(graph->AddFilter(filter, nullptr))) {
    result = kRackErrNotInserted;
  }
  if (a.pFilter) a.pFilter->Release();
  if (b.pFilter) b.pFilter->Release();
  Drop(pins);
  if (result) {
    Drop(first);
    Drop(second);
    filter->Release();
    return result;
  }
  // The pins may be listed in either order; the checks above left one input and one output in this
  // pair.
  const bool firstIn = a.dir == PINDIR_INPUT;
  slot->inputPin = firstIn ? first : second;
  slot->outputPin = firstIn ? second : first;
  PinName(firstIn ? a : b, slot->inputPinName);
  PinName(firstIn ? b : a, slot->outputPinName);
  filter->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&slot->propertyPages));
  filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&slot->persistence));
  filter->QueryInterface(kIID_FilterPresetList, reinterpret_cast<void**>(&slot->presets));
  // Persistence and stream are kept together or not at all, so the saving code can rely on both.
  // The stream is sized to the largest state the filter announces, and that size is what gets
  // saved.
  if (slot->persistence) {
    std::uint64_t size = 0;
    if (FAILED(slot->persistence->GetSizeMax(&size)) || FAILED(CreateStreamOnHGlobal(nullptr, 1, &slot->stream)) ||
        FAILED(slot->stream->SetSize(size))) {
      Drop(slot->stream);
      Drop(slot->persistence);
    } else {
      slot->stateSize = size;
    }
  }
  slot->filter = filter;
  slot->catalogIndex = index;
  slot->graph = graph;
  return 0;
}

int RackSlot_Release(RackSlot* slot) {
  if (!slot) return -1;
  // The window goes first, while the slot's interfaces still exist; then the filter leaves the
  // graph before its pins and the slot's own reference to it are released.
  if (slot->window || slot->windowState) FilterWindow_Close(slot);
  if (slot->graph && slot->filter) slot->graph->RemoveFilter(slot->filter);
  Drop(slot->stream);
  Drop(slot->presets);
  Drop(slot->persistence);
  Drop(slot->sourceControl);
  Drop(slot->sinkControl);
  Drop(slot->inputPin);
  Drop(slot->outputPin);
  Drop(slot->propertyPages);
  Drop(slot->filter);
  // This sets catalogIndex to 0, which is also a valid index, so an empty slot is recognised by
  // its null filter.
  std::memset(slot, 0, sizeof *slot);
  CoFreeUnusedLibraries();
  return 0;
}

int RackSlot_CreateSource(IFilterGraph* graph, RackSlot* slot) {
  // Errors are 17 for no class object, 18 for no instance, 19 for a wrong or unreadable first pin
  // and 20 for refusal by the graph.
  return CreateEnd(graph, slot, CLSID_RackSourceFilter, PINDIR_OUTPUT, 17);
}

int RackSlot_CreateSink(IFilterGraph* graph, RackSlot* slot) {
  return CreateEnd(graph, slot, CLSID_RackSinkFilter, PINDIR_INPUT, 1);
}
