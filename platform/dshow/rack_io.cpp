// The two filters at the ends of every rack chain: the source pushes the host's chunk into the chain, the
// sink writes what arrives into the destination the rack named (the same buffer, so the chain works in place).
#include <cstring>
#include <mutex>

#include "platform/dshow/filters.h"

namespace dshow {
namespace {

// Compares the first 16 bytes only: tag, channels, the two rates, block align and bits per sample
// (2+2+4+4+2+2). The trailing cbSize stays out, so formats that differ only there count as equal.
bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) { return std::memcmp(&a, &b, 16) == 0; }

// SetFormat comes before connecting: it fixes what the output pin accepts and the chunk size
// LargestOutput reports, which is 0 until then. Deliver hands on the host's pointer without
// copying.
class RackSource final : public BaseFilter, public RackSourceControl {
 public:
  RackSource() : BaseFilter(CLSID_RackSourceFilter) { out_ = AddPin(PINDIR_OUTPUT, u"Out"); }
  // Both bases declare these methods; the forwards give the object one reference count, whichever
  // interface the caller holds.
  HRESULT QueryInterface(REFIID iid, void** object) override { return BaseFilter::QueryInterface(iid, object); }
  ULONG AddRef() override { return BaseFilter::AddRef(); }
  ULONG Release() override { return BaseFilter::Release(); }

  HRESULT SetFormat(const WAVEFORMATEX* format, ULONG chunkBytes) override {
    if (!format) return E_POINTER;
    format_ = *format;
    hasFormat_ = true;
    chunk_ = chunkBytes;
    return S_OK;
  }
  HRESULT Unused() override { return E_NOTIMPL; }
  HRESULT Deliver(BYTE* buffer, ULONG bytes, LONG mode) override {
    // This comes before the state check, so a null buffer or another mode returns S_OK and sends
    // nothing even while the filter is stopped.
    if (!buffer || (mode != 1 && mode != 2)) return S_OK;
    if (state() != State_Running) return VFW_E_WRONG_STATE;
    // A chunk over the pin's limit is refused whole, not split: with a limit of 4096, 8192 bytes
    // give E_INVALIDARG.
    if (bytes > out_->largestChunk()) return E_INVALIDARG;
    return out_->Deliver(buffer, bytes);
  }

  bool AcceptsOutput(const AM_MEDIA_TYPE* type) override {
    // IsPlainAudio goes first so that the wave format is read only from a type that passed it.
    // Before SetFormat, plain audio of whatever layout is accepted.
    return IsPlainAudio(type) && (!hasFormat_ || SameFormat(*WaveFormatOf(type), format_));
  }
  ULONG LargestOutput(BasePin*) override { return chunk_; }
  HRESULT OnReceive(BasePin*, const BYTE*, ULONG) override { return E_UNEXPECTED; }

 protected:
  void* OtherInterface(REFIID iid) override {
    // The cast picks the control interface's own subobject, whose address differs from that of the
    // BaseFilter part.
    return iid == IID_RackSourceControl ? static_cast<RackSourceControl*>(this) : nullptr;
  }

 private:
  BasePin* out_;
  WAVEFORMATEX format_{};
  bool hasFormat_ = false;
  ULONG chunk_ = 0;
};

class RackSink final : public BaseFilter, public RackSinkControl {
 public:
  RackSink() : BaseFilter(CLSID_RackSinkFilter) { AddPin(PINDIR_INPUT, u"In"); }
  HRESULT QueryInterface(REFIID iid, void** object) override { return BaseFilter::QueryInterface(iid, object); }
  ULONG AddRef() override { return BaseFilter::AddRef(); }
  ULONG Release() override { return BaseFilter::Release(); }

  HRESULT SetDestination(BYTE* buffer, ULONG bytes) override {
    // Only the pointer is kept, so the buffer must outlive the deliveries that write to it. Null
    // withdraws it, and OnReceive then returns VFW_E_WRONG_STATE.
    destination_ = buffer;
    room_ = buffer ? bytes : 0;
    return S_OK;
  }
  HRESULT Unused() override { return E_NOTIMPL; }
  HRESULT SetFormat(const WAVEFORMATEX* format) override {
    if (!format) return E_POINTER;
    format_ = *format;
    hasFormat_ = true;
    return S_OK;
  }

  bool AcceptsInput(const AM_MEDIA_TYPE* type) override {
    return IsPlainAudio(type) && (!hasFormat_ || SameFormat(*WaveFormatOf(type), format_));
  }
  HRESULT OnReceive(BasePin*, const BYTE* data, ULONG bytes) override {
    if (!destination_) return VFW_E_WRONG_STATE;
    // Source and destination may be the same memory, hence memmove. Bytes beyond the room are
    // dropped and the result is still S_OK: with room for 8, a 12-byte chunk leaves its first 8.
    std::memmove(destination_, data, bytes < room_ ? bytes : room_);
    return S_OK;
  }

 protected:
  void* OtherInterface(REFIID iid) override {
    return iid == IID_RackSinkControl ? static_cast<RackSinkControl*>(this) : nullptr;
  }

 private:
  BYTE* destination_ = nullptr;
  ULONG room_ = 0;
  WAVEFORMATEX format_{};
  bool hasFormat_ = false;
};

HRESULT CreateRackSource(REFCLSID, REFIID iid, void** object) { return CreateAndQuery<RackSource>(iid, object); }
HRESULT CreateRackSink(REFCLSID, REFIID iid, void** object) { return CreateAndQuery<RackSink>(iid, object); }

}  // namespace

void RegisterBuiltInClasses() {
  // Callers may come here repeatedly and from several threads; call_once makes later ones wait
  // until the first registration is complete.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass(CLSID_FilterGraph, [](REFCLSID, REFIID iid, void** object) { return CreateFilterGraph(iid, object); });
    RegisterClass(CLSID_RackSourceFilter, CreateRackSource);
    RegisterClass(CLSID_RackSinkFilter, CreateRackSink);
  });
}

}  // namespace dshow
