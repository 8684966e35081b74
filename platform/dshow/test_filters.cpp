/*
 * Implements one filter class whose pins, accepted formats and failures follow from a shape
 * number, so that tests can meet unusual filters. The shape travels in Data1 of the class
 * identifier: ClsidOf puts it there and Create reads it back for the constructor. Audio is copied
 * into a buffer of the filter's own, scaled for the gain shape, and passed to the first output
 * pin. AddTestFilters has to run before such a filter can be created by its identifier.
 */
#include "platform/dshow/test_filters.h"

#include <atomic>
#include <cstring>

namespace dshow::test {
namespace {

// Raised by the constructor and lowered by the destructor, so a count that stays up after a test
// points to an unreleased reference.
std::atomic<int> gLive{0};

class TestFilter final : public BaseFilter, public IPersistStream {
 public:
  explicit TestFilter(Shape shape) : BaseFilter(ClsidOf(shape)), shape_(shape) {
    ++gLive;
    switch (shape) {
      case Shape::OnePin: AddPin(PINDIR_INPUT, u"In"); break;
      case Shape::TwoOutputs:
        AddPin(PINDIR_OUTPUT, u"Out 1");
        AddPin(PINDIR_OUTPUT, u"Out 2");
        break;
      case Shape::TwoInputs:
        AddPin(PINDIR_INPUT, u"In 1");
        AddPin(PINDIR_INPUT, u"In 2");
        break;
      case Shape::ThreePins:
        AddPin(PINDIR_INPUT, u"In");
        AddPin(PINDIR_OUTPUT, u"Out");
        AddPin(PINDIR_INPUT, u"Side");
        break;
      // Gain, NoState, Only44100 and RunFails share the plain layout; they differ in later checks
      // on shape_, not in pins.
      default:
        AddPin(PINDIR_INPUT, u"In");
        AddPin(PINDIR_OUTPUT, u"Out");
    }
  }
  HRESULT QueryInterface(REFIID iid, void** object) override { return BaseFilter::QueryInterface(iid, object); }
  ULONG AddRef() override { return BaseFilter::AddRef(); }
  ULONG Release() override { return BaseFilter::Release(); }
  HRESULT GetClassID(CLSID* clsid) override { return BaseFilter::GetClassID(clsid); }

  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT GetSizeMax(std::uint64_t* size) override {
    *size = 4;
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL) override {
    const float g = gain_.load();
    return stream->Write(&g, 4, nullptr);
  }
  HRESULT Load(IStream* stream) override {
    float g = 0;
    ULONG read = 0;
    // A short read fails before the store, so the old gain survives a truncated stream.
    if (FAILED(stream->Read(&g, 4, &read)) || read != 4) return STG_E_READFAULT;
    gain_.store(g);
    return S_OK;
  }

  bool AcceptsInput(const AM_MEDIA_TYPE* type) override {
    if (!IsPlainAudio(type)) return false;
    return shape_ != Shape::Only44100 || WaveFormatOf(type)->nSamplesPerSec == 44100;
  }
  HRESULT OnAllocate(BasePin*, ULONG largest) override {
    // OnReceive copies into this buffer without resizing it, so a chunk must not exceed the size
    // announced here.
    buffer_.assign(largest, 0);
    return S_OK;
  }
  HRESULT OnReceive(BasePin* in, const BYTE* data, ULONG bytes) override {
    std::memcpy(buffer_.data(), data, bytes);
    // Scaling works on the copy, leaving the sender's bytes alone; 16 bytes are 4 floats. PCM
    // passes unscaled.
    if (shape_ == Shape::Gain && in->format().wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
      auto* f = reinterpret_cast<float*>(buffer_.data());
      const float g = gain_.load();
      for (ULONG i = 0; i < bytes / 4; ++i) f[i] *= g;
    }
    BasePin* out = FirstPin(PINDIR_OUTPUT);
    // A shape without an output ends the chunk here and reports success.
    return out ? out->Deliver(buffer_.data(), bytes) : S_OK;
  }

 protected:
  void* OtherInterface(REFIID iid) override {
    // NoState also derives from IPersistStream, but answering null here keeps callers from
    // obtaining it.
    if (iid == IID_IPersistStream && shape_ != Shape::NoState) return static_cast<IPersistStream*>(this);
    return nullptr;
  }
  HRESULT OnRun() override { return shape_ == Shape::RunFails ? E_FAIL : S_OK; }

 private:
  // Private, so instances cannot live on the stack or be deleted from outside; they end through
  // their reference count.
  ~TestFilter() override { --gLive; }
  Shape shape_;
  std::atomic<float> gain_{1.0f};
  std::vector<BYTE> buffer_;
};

HRESULT Create(REFCLSID clsid, REFIID iid, void** object) {
  return CreateAndQuery<TestFilter>(iid, object, static_cast<Shape>(clsid.Data1));
}

}  // namespace

CLSID ClsidOf(Shape shape) {
  return CLSID{static_cast<std::uint32_t>(shape), 0x5445, 0x5354, {0, 0, 0, 0, 0, 0, 0, 1}};
}

void AddTestFilters(RegNode& root) {
  const char* names[] = {"Test Gain", "Test One Pin", "Test Two Outputs", "Test Two Inputs", "Test No State",
                         "Test 44100 Only", "Test Run Fails", "Test Three Pins", "Test Missing"};
  for (std::uint32_t s = 1; s <= 9; ++s) {
    const Shape shape = static_cast<Shape>(s);
    // Missing gets its keys but no class, so the tree lists a filter that cannot be created.
    if (shape != Shape::Missing) RegisterClass(ClsidOf(shape), Create);
    // The catalogue offers only filters with an audio input and output; list every shape as such so that the
    // engine meets the pins the filter really has.
    AddFilterKeys(root, ClsidOf(shape), names[s - 1], kLadspaMerit, {{"In", 0}, {"Out", 1}});
  }
}

int LiveCount() { return gLive.load(); }

}  // namespace dshow::test
