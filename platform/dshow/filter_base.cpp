/*
 * Carries out the connection and streaming rules of a push-style audio filter. An output pin's
 * Connect drives the setup: it checks its own side, has the receiver check the type in
 * ReceiveConnection, announces the largest chunk through NotifyAllocator and only then records its
 * peer. Chunks later go from Deliver straight into the peer's Receive, which calls its filter's
 * OnReceive on the same thread. The filter's state gates both paths: connecting and disconnecting
 * need it stopped, receiving needs it running. Pins keep no count of their own, so a reference to
 * a pin is one to its filter.
 */
#include "platform/dshow/filter_base.h"

#include <algorithm>
#include <cstring>

namespace dshow {
namespace {

class PinEnumerator final : public SingleInterface<IEnumPins, IID_IEnumPins> {
 public:
  // The reference keeps the filter, and with it the pins, alive until the enumerator is destroyed.
  explicit PinEnumerator(BaseFilter* filter) : filter_(filter) { filter_->AddRef(); }
  // Each pin handed out carries a reference the caller must release. On a filter with two pins, a
  // first Next(3) stores both, reports 2 and returns S_FALSE.
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (!pins) return E_POINTER;
    ULONG n = 0;
    while (n < count && next_ < filter_->pinCount()) {
      IPin* pin = filter_->pin(next_++);
      pin->AddRef();
      pins[n++] = pin;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    next_ = std::min<std::size_t>(filter_->pinCount(), next_ + count);
    return next_ < filter_->pinCount() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  ~PinEnumerator() override { filter_->Release(); }
  BaseFilter* filter_;
  std::size_t next_ = 0;
};

}  // namespace

BasePin::BasePin(BaseFilter* filter, PIN_DIRECTION dir, std::u16string name)
    : filter_(filter), dir_(dir), name_(std::move(name)) {}

BasePin::~BasePin() { Clear(); }

// Lets go of this end only. The peer keeps its own reference back until its Disconnect runs, so a
// connection is fully undone only when both ends are disconnected.
void BasePin::Clear() {
  if (peerInput_) peerInput_->Release();
  if (peer_) peer_->Release();
  peerInput_ = nullptr;
  peer_ = nullptr;
  largest_ = 0;
  format_ = {};
}

HRESULT BasePin::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPin) *object = static_cast<IPin*>(this);
  else if (iid == IID_IMemInputPin && dir_ == PINDIR_INPUT) *object = static_cast<IMemInputPin*>(this);
  else return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// Pins live as long as their filter.
ULONG BasePin::AddRef() { return filter_->AddRef(); }
ULONG BasePin::Release() { return filter_->Release(); }

HRESULT BasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (!receiver || !type) return E_POINTER;
  if (dir_ != PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->state() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!filter_->AcceptsOutput(type)) return VFW_E_TYPE_NOT_ACCEPTED;
  // By default this is what the filter's first input was told to expect, so a filter that passes
  // audio on must have its input connected before its output. A size of 0 ends the attempt before
  // the receiver is touched.
  const ULONG largest = filter_->LargestOutput(this);
  if (largest == 0) return VFW_E_NO_ALLOCATOR;
  IMemInputPin* input = nullptr;
  if (FAILED(receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))))
    return VFW_E_TYPE_NOT_ACCEPTED;
  HRESULT hr = receiver->ReceiveConnection(this, type);
  if (SUCCEEDED(hr)) {
    // ReceiveConnection has already made the receiver hold this pin, so a refused size has to be
    // undone with Disconnect or the receiver would stay connected to a pin that gave up.
    hr = input->NotifyAllocator(largest);
    if (FAILED(hr)) receiver->Disconnect();
  }
  if (FAILED(hr)) {
    input->Release();
    return hr;
  }
  receiver->AddRef();
  peer_ = receiver;
  // The reference from QueryInterface is kept here rather than released; Clear drops it.
  peerInput_ = input;
  largest_ = largest;
  // Copies the fixed WAVEFORMATEX part only, not any extra bytes behind it. An override of
  // AcceptsOutput must refuse types for which WaveFormatOf returns null, since the result is read
  // unchecked; the same holds for AcceptsInput in ReceiveConnection.
  std::memcpy(&format_, WaveFormatOf(type), sizeof(format_));
  return S_OK;
}

HRESULT BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  if (dir_ != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  if (peer_) return VFW_E_ALREADY_CONNECTED;
  if (filter_->state() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!filter_->AcceptsInput(type)) return VFW_E_TYPE_NOT_ACCEPTED;
  std::memcpy(&format_, WaveFormatOf(type), sizeof(format_));
  // The filter may still refuse here, for example when it can't set itself up for the format. The
  // peer is recorded only after it agrees, so a refusal leaves the pin unconnected with an empty
  // format.
  const HRESULT hr = filter_->OnInputConnected(this, format_);
  if (FAILED(hr)) {
    format_ = {};
    return hr;
  }
  connector->AddRef();
  peer_ = connector;
  return S_OK;
}

HRESULT BasePin::Disconnect() {
  if (!peer_) return S_FALSE;
  if (filter_->state() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Cleared first, so OnDisconnected sees a pin that has no peer and a largest chunk of 0.
  Clear();
  filter_->OnDisconnected(this);
  return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = peer_;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  peer_->AddRef();
  return S_OK;
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  std::memset(info, 0, sizeof(*info));
  info->pFilter = filter_;
  filter_->AddRef();
  info->dir = dir_;
  // The cut at 127 units leaves room for the terminator, which the zero fill above has already
  // written.
  const std::size_t n = std::min<std::size_t>(name_.size(), 127);
  std::copy_n(name_.begin(), n, info->achName);
  return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* dir) {
  if (!dir) return E_POINTER;
  *dir = dir_;
  return S_OK;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  const bool ok = dir_ == PINDIR_INPUT ? filter_->AcceptsInput(type) : filter_->AcceptsOutput(type);
  return ok ? S_OK : S_FALSE;
}

HRESULT BasePin::NotifyAllocator(ULONG largestChunk) {
  if (dir_ != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  // The size is recorded only once the filter has made room for it. Until then largest_ is 0 and
  // Receive turns away any chunk that isn't empty.
  const HRESULT hr = filter_->OnAllocate(this, largestChunk);
  if (SUCCEEDED(hr)) largest_ = largestChunk;
  return hr;
}

HRESULT BasePin::Receive(const BYTE* data, ULONG bytes) {
  if (dir_ != PINDIR_INPUT) return VFW_E_INVALID_DIRECTION;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  if (filter_->state() != State_Running) return VFW_E_WRONG_STATE;
  if (!data || bytes > largest_) return E_INVALIDARG;
  return filter_->OnReceive(this, data, bytes);
}

HRESULT BasePin::Deliver(const BYTE* data, ULONG bytes) {
  if (!peerInput_) return VFW_E_NOT_CONNECTED;
  return peerInput_->Receive(data, bytes);
}

BaseFilter::~BaseFilter() = default;

HRESULT BaseFilter::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
    *object = static_cast<IBaseFilter*>(this);
  } else if (void* other = OtherInterface(iid)) {
    *object = other;
  } else {
    return E_NOINTERFACE;
  }
  // Counts for both branches above, so an OtherInterface override must return its pointer without
  // adding a reference.
  AddRef();
  return S_OK;
}

ULONG BaseFilter::AddRef() { return refs_.Add(); }

ULONG BaseFilter::Release() {
  const ULONG n = refs_.Drop();
  if (n == 0) delete this;
  return n;
}

HRESULT BaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT BaseFilter::Stop() {
  if (state() != State_Stopped) OnStop();
  state_.store(State_Stopped, std::memory_order_release);
  return S_OK;
}

// OnRun is called only on leaving Stopped, here or in Run, so Pause, Run, Stop gives one OnRun and
// one OnStop. If OnRun fails the filter stays stopped.
HRESULT BaseFilter::Pause() {
  if (state() == State_Stopped) {
    const HRESULT hr = OnRun();
    if (FAILED(hr)) return hr;
  }
  state_.store(State_Paused, std::memory_order_release);
  return S_OK;
}

HRESULT BaseFilter::Run(REFERENCE_TIME) {
  if (state() == State_Stopped) {
    const HRESULT hr = OnRun();
    if (FAILED(hr)) return hr;
  }
  state_.store(State_Running, std::memory_order_release);
  return S_OK;
}

HRESULT BaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = this->state();
  return S_OK;
}

// There is no clock: chunks are processed the moment they arrive.
HRESULT BaseFilter::SetSyncSource(IReferenceClock*) { return S_OK; }

HRESULT BaseFilter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) PinEnumerator(this);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph* graph, const char16_t*) {
  // Kept without a reference: the graph holds its filters, and counting back would make a cycle
  // that is never freed.
  graph_ = graph;
  return S_OK;
}

ULONG BaseFilter::LargestOutput(BasePin*) {
  const BasePin* in = FirstPin(PINDIR_INPUT);
  // A filter without inputs gets 0, which makes Connect fail, so a source has to override this.
  return in ? in->largestChunk() : 0;
}

BasePin* BaseFilter::AddPin(PIN_DIRECTION dir, std::u16string name) {
  // Pins sit behind unique_ptr, so the returned pointer stays valid when the vector grows.
  pins_.push_back(std::make_unique<BasePin>(this, dir, std::move(name)));
  return pins_.back().get();
}

BasePin* BaseFilter::FirstPin(PIN_DIRECTION dir) const {
  for (const auto& p : pins_)
    if (p->direction() == dir) return p.get();
  return nullptr;
}

// Empties the structure but doesn't free the structure itself. The format block must come from the
// COM task allocator; the nulled fields make a second call do nothing.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.pbFormat) CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) type.pUnk->Release();
  type.pUnk = nullptr;
}

const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE* type) {
  if (!type || !(type->majortype == MEDIATYPE_Audio) || !(type->formattype == FORMAT_WaveFormatEx) ||
      !type->pbFormat || type->cbFormat < sizeof(WAVEFORMATEX))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
}

// Tag, subtype, sample size and block size must all agree. Stereo float needs a block of 4 * 2 = 8
// bytes and stereo 16-bit PCM one of 4; an extensible format tag is refused.
bool IsPlainAudio(const AM_MEDIA_TYPE* type) {
  const WAVEFORMATEX* f = WaveFormatOf(type);
  if (!f || f->nChannels == 0 || f->nSamplesPerSec == 0) return false;
  if (f->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && type->subtype == MEDIASUBTYPE_IEEE_FLOAT &&
      f->wBitsPerSample == 32)
    return f->nBlockAlign == 4 * f->nChannels;
  if (f->wFormatTag == WAVE_FORMAT_PCM && type->subtype == MEDIASUBTYPE_PCM && f->wBitsPerSample == 16)
    return f->nBlockAlign == 2 * f->nChannels;
  return false;
}

}  // namespace dshow
