// What our filters share: the counted filter object with its pins, the pin connection hand-shake and the push
// of chunks from an output pin to the input pin it is connected to. A filter says which types it takes and
// what it does with a chunk; the base does the rest.
#pragma once

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"

namespace dshow {

class BaseFilter;

class BasePin final : public IPin, public IMemInputPin {
 public:
  BasePin(BaseFilter* filter, PIN_DIRECTION dir, std::u16string name);
  ~BasePin();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* dir) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* type) override;

  HRESULT NotifyAllocator(ULONG largestChunk) override;
  HRESULT Receive(const BYTE* data, ULONG bytes) override;

  // Output pins: hands a chunk to the connected input pin.
  HRESULT Deliver(const BYTE* data, ULONG bytes);
  bool IsConnected() const { return peer_ != nullptr; }
  PIN_DIRECTION direction() const { return dir_; }
  // The connection's format (valid while connected).
  const WAVEFORMATEX& format() const { return format_; }
  ULONG largestChunk() const { return largest_; }

 private:
  void Clear();

  BaseFilter* filter_;
  PIN_DIRECTION dir_;
  std::u16string name_;
  IPin* peer_ = nullptr;               // one reference while connected
  IMemInputPin* peerInput_ = nullptr;  // one reference, output pins only
  WAVEFORMATEX format_{};
  ULONG largest_ = 0;
};

class BaseFilter : public IBaseFilter {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) override;

  FILTER_STATE state() const { return state_.load(std::memory_order_acquire); }
  std::size_t pinCount() const { return pins_.size(); }
  BasePin* pin(std::size_t i) const { return pins_[i].get(); }

  // What the pins ask of their filter.
  virtual bool AcceptsInput(const AM_MEDIA_TYPE* type) { return IsPlainAudio(type); }
  virtual bool AcceptsOutput(const AM_MEDIA_TYPE* type) { return AcceptsInput(type); }
  virtual HRESULT OnInputConnected(BasePin*, const WAVEFORMATEX&) { return S_OK; }
  virtual HRESULT OnAllocate(BasePin*, ULONG) { return S_OK; }
  virtual void OnDisconnected(BasePin*) {}
  // The largest chunk an output pin sends: by default what its filter's first input receives.
  virtual ULONG LargestOutput(BasePin* out);
  virtual HRESULT OnReceive(BasePin* in, const BYTE* data, ULONG bytes) = 0;

 protected:
  explicit BaseFilter(const CLSID& clsid) : clsid_(clsid) {}
  virtual ~BaseFilter();
  // Interfaces beyond the filter's own; null when there are none.
  virtual void* OtherInterface(REFIID) { return nullptr; }
  virtual HRESULT OnRun() { return S_OK; }
  virtual void OnStop() {}
  BasePin* AddPin(PIN_DIRECTION dir, std::u16string name);
  BasePin* FirstPin(PIN_DIRECTION dir) const;

 private:
  RefCount refs_;
  CLSID clsid_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  IFilterGraph* graph_ = nullptr;
  std::vector<std::unique_ptr<BasePin>> pins_;
};

// Creates an object and asks it for the interface; the new object's own reference is dropped.
template <class T, class... Args>
HRESULT CreateAndQuery(REFIID iid, void** object, Args&&... args) {
  if (!object) return E_POINTER;
  *object = nullptr;
  T* created = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

}  // namespace dshow
