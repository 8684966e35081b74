/*
 * Provides a pass-through filter with many controls whose values live in one array of atomics,
 * shared by the control interface, the presets and the saved state. The audio path never reads
 * those values: a chunk is copied to the filter's buffer and sent on unchanged. Ranges are
 * computed from the control's index rather than stored, so the constructor, GetRange and
 * SelectPreset agree by calling the same function. AddPagedTestFilter must run before the filter
 * can be created by its identifier.
 */
#include "platform/dshow/test_paged_filter.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

namespace dshow::test {
namespace {

// The remainder picks the kind: index 153 gives 153 % 4 = 1, a logarithmic range. A toggle keeps
// the default bounds of ControlRange.
ControlRange RangeFor(ULONG index) {
  ControlRange r;
  switch (index % 4) {
    case 0: r.lower = 0; r.upper = 10; break;
    case 1: r.lower = 20; r.upper = 20000; r.logarithmic = true; break;
    case 2: r.lower = 0; r.upper = 8; r.integer = true; break;
    default: r.toggle = true;
  }
  return r;
}

class PagedFilter final : public BaseFilter,
                          public IPersistStream,
                          public ILadspaControls,
                          public ISpecifyPropertyPages,
                          public IControlRanges,
                          public IFilterPresetList {
 public:
  PagedFilter() : BaseFilter(PagedClsid()) {
    AddPin(PINDIR_INPUT, u"In");
    AddPin(PINDIR_OUTPUT, u"Out");
    // Controls start at their lower bound, so index 1 starts at 20, not 0.
    for (ULONG i = 0; i < kPagedControls; ++i) values_[i].store(RangeFor(i).lower);
  }
  HRESULT QueryInterface(REFIID iid, void** object) override { return BaseFilter::QueryInterface(iid, object); }
  ULONG AddRef() override { return BaseFilter::AddRef(); }
  ULONG Release() override { return BaseFilter::Release(); }
  HRESULT GetClassID(CLSID* clsid) override { return BaseFilter::GetClassID(clsid); }

  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT GetSizeMax(std::uint64_t* size) override {
    *size = 4 * kPagedControls;
    return S_OK;
  }
  HRESULT Save(IStream* stream, BOOL) override {
    // The values are gathered first and written in a single call of 160 × 4 = 640 bytes, with no
    // header or count.
    float v[kPagedControls];
    for (ULONG i = 0; i < kPagedControls; ++i) v[i] = values_[i].load();
    return stream->Write(v, sizeof v, nullptr);
  }
  HRESULT Load(IStream* stream) override {
    float v[kPagedControls];
    ULONG read = 0;
    // Reading into a local array means a short or failed read changes no control.
    if (FAILED(stream->Read(v, sizeof v, &read)) || read != sizeof v) return STG_E_READFAULT;
    for (ULONG i = 0; i < kPagedControls; ++i) values_[i].store(v[i]);
    return S_OK;
  }

  ULONG ControlCount() override { return kPagedControls; }
  HRESULT ControlName(ULONG index, std::string* name) override {
    // Names count from 1 while indices count from 0: index 152 is "Control 153".
    if (index >= kPagedControls || !name) return E_INVALIDARG;
    *name = "Control " + std::to_string(index + 1);
    return S_OK;
  }
  HRESULT GetControl(ULONG index, float* value) override {
    if (index >= kPagedControls || !value) return E_INVALIDARG;
    *value = values_[index].load();
    return S_OK;
  }
  HRESULT SetControl(ULONG index, float value) override {
    if (index >= kPagedControls) return E_INVALIDARG;
    values_[index].store(value);
    return S_OK;
  }
  HRESULT GetPages(ULONG* count, GUID* pages, ULONG room) override {
    // 160 controls at eight a page make 20 pages.
    return ControlPages(kPagedControls, count, pages, room);
  }
  HRESULT GetRange(ULONG index, ControlRange* range) override {
    if (index >= kPagedControls || !range) return E_INVALIDARG;
    *range = RangeFor(index);
    return S_OK;
  }
  HRESULT GetPresetCount(ULONG* count) override {
    if (!count) return E_POINTER;
    *count = kPagedPresets;
    return S_OK;
  }
  HRESULT GetPresetName(ULONG index, char16_t* name, ULONG room) override {
    static const char* names[] = {"Soft", "", "Hard"};
    if (index >= kPagedPresets || !name || room == 0) return E_INVALIDARG;
    ULONG i = 0;
    // Stopping at i + 1 < room keeps a place for the terminator: with room 3, "Soft" becomes "So".
    // The cast to unsigned char prevents sign extension while widening.
    for (; names[index][i] && i + 1 < room; ++i) name[i] = static_cast<unsigned char>(names[index][i]);
    name[i] = 0;
    return S_OK;
  }
  HRESULT SelectPreset(ULONG index) override {
    if (index >= kPagedPresets) return E_INVALIDARG;
    // Preset 2 sets index 0 to 0 + 2 = 2 and index 1 to 20 + 2 = 22. Controls are stored one by
    // one, so a reader on another thread may see a mix of old and new values.
    for (ULONG i = 0; i < kPagedControls; ++i) values_[i].store(RangeFor(i).lower + static_cast<float>(index));
    return S_OK;
  }

  HRESULT OnAllocate(BasePin*, ULONG largest) override {
    buffer_.assign(largest, 0);
    return S_OK;
  }
  HRESULT OnReceive(BasePin*, const BYTE* data, ULONG bytes) override {
    // The buffer was sized in OnAllocate; bytes must stay within that size.
    std::memcpy(buffer_.data(), data, bytes);
    BasePin* out = FirstPin(PINDIR_OUTPUT);
    return out ? out->Deliver(buffer_.data(), bytes) : S_OK;
  }

 protected:
  void* OtherInterface(REFIID iid) override {
    // Each interface is a separate base with its own address, so each needs its own cast; a bare
    // this would point to the wrong method table.
    if (iid == IID_IPersistStream) return static_cast<IPersistStream*>(this);
    if (iid == IID_ILadspaControls) return static_cast<ILadspaControls*>(this);
    if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
    if (iid == IID_IControlRanges) return static_cast<IControlRanges*>(this);
    if (iid == IID_IFilterPresetList) return static_cast<IFilterPresetList*>(this);
    return nullptr;
  }

 private:
  ~PagedFilter() override = default;
  // Atomic one by one, which lets a control change while another thread reads it without a lock.
  std::array<std::atomic<float>, kPagedControls> values_;
  std::vector<BYTE> buffer_;
};

HRESULT Create(REFCLSID, REFIID iid, void** object) { return CreateAndQuery<PagedFilter>(iid, object); }

}  // namespace

// The last byte is 2 where the shape filters have 1, so the two families cannot collide whatever
// Data1 holds.
CLSID PagedClsid() { return CLSID{20, 0x5445, 0x5354, {0, 0, 0, 0, 0, 0, 0, 2}}; }

void AddPagedTestFilter(RegNode& root) {
  RegisterClass(PagedClsid(), Create);
  AddFilterKeys(root, PagedClsid(), "Test Twenty Pages", kLadspaMerit, {{"In", 0}, {"Out", 1}});
}

}  // namespace dshow::test
