// The filter graph: it holds its filters and connects their pins directly; there is no clock and no
// automatic building of chains.
#include <algorithm>
#include <vector>

#include "platform/dshow/filter_base.h"

namespace dshow {
namespace {

class FilterGraph final : public SingleInterface<IFilterGraph, IID_IFilterGraph> {
 public:
  HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) override {
    if (!filter) return E_POINTER;
    if (std::find(filters_.begin(), filters_.end(), filter) != filters_.end()) return E_INVALIDARG;
    const HRESULT hr = filter->JoinFilterGraph(this, name);
    if (FAILED(hr)) return hr;
    filter->AddRef();
    filters_.push_back(filter);
    return S_OK;
  }
  HRESULT RemoveFilter(IBaseFilter* filter) override {
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    if (it == filters_.end()) return VFW_E_NOT_IN_GRAPH;
    filters_.erase(it);
    DisconnectAll(filter);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
    return S_OK;
  }
  HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    if (!out || !in || !type) return E_POINTER;
    return out->Connect(in, type);
  }
  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    return pin->Disconnect();
  }

 private:
  // Connected pins hold each other; a filter leaving the graph lets go of its neighbours (which must be
  // stopped, as for any disconnection).
  static void DisconnectAll(IBaseFilter* filter) {
    filter->Stop();
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Put()))) return;
    for (;;) {
      ComPtr<IPin> pin;
      if (pins->Next(1, pin.Put(), nullptr) != S_OK) break;
      ComPtr<IPin> peer;
      if (pin->ConnectedTo(peer.Put()) == S_OK) peer->Disconnect();
      pin->Disconnect();
    }
  }
  ~FilterGraph() override {
    for (IBaseFilter* f : filters_) {
      DisconnectAll(f);
      f->JoinFilterGraph(nullptr, nullptr);
      f->Release();
    }
  }
  std::vector<IBaseFilter*> filters_;
};

}  // namespace

HRESULT CreateFilterGraph(REFIID iid, void** object) { return CreateAndQuery<FilterGraph>(iid, object); }

}  // namespace dshow
