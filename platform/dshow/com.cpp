/*
 * Provides the small part of COM that in-process objects need: an initialisation count, a table
 * from class identifiers to creation functions, and a stream in memory. CoCreateInstance asks
 * CoGetClassObject for a factory, which looks the class up and wraps its creation function; the
 * factory then calls that function. gMutex guards the count and the table, while a stream has no
 * lock of its own.
 */
#include "platform/dshow/com.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace dshow {
namespace {

std::mutex gMutex;
int gInitCount = 0;

struct ClassEntry {
  CLSID clsid;
  CreateFunction create;
};

// Made on first use, so a registration from another file's static initialiser finds it ready.
std::vector<ClassEntry>& classes() {
  static std::vector<ClassEntry> list;
  return list;
}

class ClassFactory final : public SingleInterface<IClassFactory, IID_IClassFactory> {
 public:
  ClassFactory(REFCLSID clsid, CreateFunction create) : clsid_(clsid), create_(create) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Objects here cannot become part of an outer one.
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(clsid_, iid, object);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~ClassFactory() override = default;
  CLSID clsid_;
  CreateFunction create_;
};

class MemoryStream final : public SingleInterface<IStream, IID_IStream> {
 public:
  HRESULT Read(void* data, ULONG bytes, ULONG* read) override {
    if (!data && bytes) return E_POINTER;
    // The position may lie beyond the end after a Seek or a shrinking SetSize; nothing is left to
    // read then. With 10 bytes stored and the position at 8, a read of 4 copies 2 and returns
    // S_FALSE.
    std::uint64_t n = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    if (n > bytes) n = bytes;
    if (n) std::memcpy(data, bytes_.data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n == bytes ? S_OK : S_FALSE;
  }
  HRESULT Write(const void* data, ULONG bytes, ULONG* written) override {
    if (!data && bytes) return E_POINTER;
    try {
      // Writing beyond the end grows the stream, and resize fills the gap with zeros: position 6
      // in a stream of 4 leaves two zero bytes before the new data.
      if (position_ + bytes > bytes_.size()) bytes_.resize(position_ + bytes);
    } catch (const std::bad_alloc&) {
      if (written) *written = 0;
      return E_OUTOFMEMORY;
    }
    if (bytes) std::memcpy(bytes_.data() + position_, data, bytes);
    position_ += bytes;
    if (written) *written = bytes;
    return S_OK;
  }
  HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* position) override {
    std::int64_t base = 0;
    if (origin == STREAM_SEEK_CUR) base = static_cast<std::int64_t>(position_);
    else if (origin == STREAM_SEEK_END) base = static_cast<std::int64_t>(bytes_.size());
    else if (origin != STREAM_SEEK_SET) return STG_E_INVALIDFUNCTION;
    // Refused before position_ changes, so a failed seek leaves the stream where it was. Moving
    // beyond the end is allowed.
    if (base + move < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(base + move);
    if (position) *position = position_;
    return S_OK;
  }
  HRESULT SetSize(std::uint64_t size) override {
    if (size > 0x7FFFFFFFu) return E_OUTOFMEMORY;
    try {
      // The position stays put, even if it now lies beyond the end.
      bytes_.resize(size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 private:
  ~MemoryStream() override = default;
  std::vector<BYTE> bytes_;
  std::uint64_t position_ = 0;
};

}  // namespace

HRESULT CoInitialize(void*) {
  std::lock_guard lock(gMutex);
  // Only the first call gets S_OK; nested ones get S_FALSE, which still counts as success.
  return gInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  std::lock_guard lock(gMutex);
  // A surplus call leaves the count at 0.
  if (gInitCount > 0) --gInitCount;
}

int CoInitializeCount() {
  std::lock_guard lock(gMutex);
  return gInitCount;
}

// Keeps one entry per class: a known identifier gets its function replaced, and a null function
// removes the entry.
void RegisterClass(REFCLSID clsid, CreateFunction create) {
  std::lock_guard lock(gMutex);
  auto& list = classes();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->clsid == clsid) {
      if (create) it->create = create;
      else list.erase(it);
      // Must leave the loop here, since erasing has made the iterator invalid.
      return;
    }
  }
  if (create) list.push_back({clsid, create});
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return CLASS_E_CLASSNOTAVAILABLE;
  CreateFunction create = nullptr;
  {
    // Locked only for the lookup. The creation function runs later without the lock and may
    // therefore call back into this table.
    std::lock_guard lock(gMutex);
    for (const auto& entry : classes())
      if (entry.clsid == clsid) create = entry.create;
  }
  if (!create) return REGDB_E_CLASSNOTREG;
  auto* factory = new (std::nothrow) ClassFactory(clsid, create);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  // Gives up the reference from creation. After a successful query the caller's reference keeps
  // the factory alive; after a failed one it is destroyed here.
  factory->Release();
  return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  ComPtr<IClassFactory> factory;
  const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  // The smart pointer lets go of the factory on return; the new object does not need it any more.
  return factory->CreateInstance(outer, iid, object);
}

// Filter libraries stay loaded for the life of the process, so there is nothing to unload.
void CoFreeUnusedLibraries() {}

// malloc may return null for zero bytes, so one is asked for and null means failure only.
void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

HRESULT CreateStreamOnHGlobal(void* memory, BOOL, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // Only a new, empty stream can be made; a block supplied by the caller is refused.
  if (memory) return E_INVALIDARG;
  auto* s = new (std::nothrow) MemoryStream();
  if (!s) return E_OUTOFMEMORY;
  *stream = s;
  return S_OK;
}

}  // namespace dshow
