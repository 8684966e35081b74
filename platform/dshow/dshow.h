// The filter-graph interfaces: media types, filters, pins, the graph. Samples are pushed on the caller's
// thread: an output pin hands a chunk to the input pin it is connected to, which processes it at once into
// buffers made when the pins were connected, and passes the result on before it returns.
#pragma once

#include <cstdint>

#include "platform/dshow/com.h"

namespace dshow {

constexpr HRESULT VFW_S_CANT_CUE = 0x00040268;
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208u);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020Au);
constexpr DWORD INFINITE = 0xFFFFFFFFu;

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

inline constexpr GUID MEDIATYPE_Audio{0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_PCM{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_IEEE_FLOAT{0x00000003, 0x0000, 0x0010,
                                              {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID FORMAT_WaveFormatEx{0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

enum PIN_DIRECTION : std::int32_t { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE : std::int32_t { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

class IBaseFilter;
class IPin;
class IFilterGraph;
class IReferenceClock;

struct PIN_INFO {
  IBaseFilter* pFilter;  // one reference for the caller
  PIN_DIRECTION dir;
  char16_t achName[128];
};

class IPin : public IUnknown {
 public:
  // Output pins: connect to `receiver` with the type.
  virtual HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) = 0;
  // Input pins: accept a connection from `connector`.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  // Breaks this side of the connection only.
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
  // S_OK when the pin would take the type, else S_FALSE.
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;

 protected:
  ~IPin() = default;
};

// The push side of an input pin. The connecting output pin tells it the largest chunk it will send; Receive
// processes one chunk of that size or less before it returns.
class IMemInputPin : public IUnknown {
 public:
  virtual HRESULT NotifyAllocator(ULONG largestChunk) = 0;
  virtual HRESULT Receive(const BYTE* data, ULONG bytes) = 0;

 protected:
  ~IMemInputPin() = default;
};

class IEnumPins : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;

 protected:
  ~IEnumPins() = default;
};

class IMediaFilter : public IPersist {
 public:
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  virtual HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;

 protected:
  ~IMediaFilter() = default;
};

class IBaseFilter : public IMediaFilter {
 public:
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  // The graph tells the filter it joined (graph non-null) or left (null). The graph holds no reference back.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;

 protected:
  ~IBaseFilter() = default;
};

class IFilterGraph : public IUnknown {
 public:
  virtual HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;

 protected:
  ~IFilterGraph() = default;
};

// Property pages of a filter: the windows that show them are the editor's business.
class ISpecifyPropertyPages : public IUnknown {
 public:
  virtual HRESULT GetPages(ULONG* count, GUID* pages, ULONG room) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

inline constexpr IID IID_IBaseFilter{0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaFilter{0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IPin{0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IEnumPins{0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMemInputPin{0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IFilterGraph{0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_ISpecifyPropertyPages{0xB196B28B, 0xBAB4, 0x101A,
                                               {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr CLSID CLSID_FilterGraph{0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The rack's own source and sink filters (created in process by these identifiers).
inline constexpr CLSID CLSID_RackSourceFilter{0x21D77A2D, 0xF371, 0x11D3,
                                              {0x81, 0x46, 0xBC, 0xDC, 0x09, 0xC1, 0x00, 0x00}};
inline constexpr CLSID CLSID_RackSinkFilter{0x21D77A28, 0xF371, 0x11D3,
                                            {0x81, 0x46, 0xBC, 0xDC, 0x09, 0xC1, 0x00, 0x00}};
inline constexpr IID IID_RackSourceControl{0x8D474A09, 0xDBC7, 0x11D2,
                                           {0x9C, 0x53, 0x78, 0x20, 0x09, 0xC1, 0x00, 0x6C}};
inline constexpr IID IID_RackSinkControl{0x45E1BBC8, 0xDD41, 0x11D2,
                                         {0x9C, 0x53, 0x6C, 0x1F, 0x09, 0xC1, 0x00, 0x00}};

class RackSourceControl : public IUnknown {
 public:
  virtual HRESULT SetFormat(const WAVEFORMATEX* format, ULONG chunkBytes) = 0;
  virtual HRESULT Unused() = 0;
  // mode 1 or 2: pushes the chunk through the running chain; returns after the sink wrote the result.
  // A null buffer (modes -1, 4 and 0) pushes nothing.
  virtual HRESULT Deliver(BYTE* buffer, ULONG bytes, LONG mode) = 0;

 protected:
  ~RackSourceControl() = default;
};

class RackSinkControl : public IUnknown {
 public:
  virtual HRESULT SetDestination(BYTE* buffer, ULONG bytes) = 0;
  virtual HRESULT Unused() = 0;
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;

 protected:
  ~RackSinkControl() = default;
};

// Creates the graph object (also reachable through CoGetClassObject with CLSID_FilterGraph).
HRESULT CreateFilterGraph(REFIID iid, void** object);

// Free a media type's format block (task allocator) and clear it.
void FreeMediaType(AM_MEDIA_TYPE& type);
// The wave format a media type carries, or null when it is no audio type with a WAVEFORMATEX block.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE* type);
// True for 32-bit float or 16-bit PCM interleaved audio whose numbers agree with each other.
bool IsPlainAudio(const AM_MEDIA_TYPE* type);

}  // namespace dshow
