// The rack engine: a filter graph holding the rack's source and sink and a row of slots, each with one
// audio filter. The chain is source -> the active slots in order -> sink, joined with the engine's media
// type. Every change of the chain is an edit under the engine's lock; the audio processing only tries the
// lock and outputs silence for a buffer that meets an edit.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/dshow/dshow.h"

struct RackEngine;

// One slot (also the source's and the sink's); the engine zero-fills a slot whenever it empties it.
struct RackSlot {
  std::int32_t catalogIndex;
  std::int32_t position;
  RackEngine* engine;
  std::int32_t switchedOff;
  std::int32_t soloExcluded;
  dshow::IBaseFilter* filter;
  dshow::IPin* inputPin;
  char inputPinName[64];
  dshow::IPin* outputPin;
  char outputPinName[64];
  dshow::ISpecifyPropertyPages* propertyPages;
  // The filter window's state belongs to the editor; the engine only asks whether there is one.
  void* window;
  void* windowState;
  dshow::IFilterGraph* graph;
  dshow::IPersistStream* persistence;
  dshow::IUnknown* presets;
  std::uint64_t stateSize;
  dshow::IStream* stream;
  dshow::RackSourceControl* sourceControl;
  dshow::RackSinkControl* sinkControl;
  char presetName[32];
  std::int32_t presetPosition;
};

struct RackCallbackRecord {
  std::uint32_t value;
  RackEngine* engine;
  std::uint32_t code;
  std::int32_t argument;
};
using RackCallback = int (*)(void* user, RackCallbackRecord* record);

enum RackCallbackCode : std::uint32_t {
  kRackBypassOff = 1,
  kRackBypassOn = 2,
  kRackWindowOpened = 17,
  kRackWindowClosing = 18,
  kRackLoadBegins = 0x1000000,
  kRackLoadMissing = 0x1000001,
  kRackLoadEnds = 0x2000000,
  kRackFormatBegins = 0x10000000,
  kRackFormatDrops = 0x10000001,
  kRackFormatEnds = 0x20000000,
};

enum RackError : std::int32_t {
  kRackErrCantLoad = 0x10000001,
  kRackErrNotFilter = 0x10000002,
  kRackErrNoPin = 0x10000003,
  kRackErrPinInfo = 0x10000004,
  kRackErrOnePin = 0x10000005,
  kRackErrTwoInputs = 0x10000006,
  kRackErrTwoOutputs = 0x10000007,
  kRackErrNoMediaFilter = 0x10000008,
  kRackErrNoMemInput = 0x10000009,
  kRackErrNotInserted = 0x1000000A,
  kRackErrInputRefuses = 0x1000000B,
  kRackErrOutputRefuses = 0x1000000C,
  kRackErrConnect = 0x1000000D,
  kRackErrAllocator = 0x1000000E,
  kRackErrRun = 0x1000000F,
};
constexpr int kRackNoEngine = 256;
constexpr int kRackBadSlot = 258;

// Calls the engine's callback (1 without one).
int RackEngine_Notify(RackEngine* engine, std::uint32_t code, std::int32_t argument);

// The text shown for a code; "Plug-in error" for any other.
const char* RackError_Text(int code);

struct RackEngine {
  // The audio thread reads these three before it tries the lock.
  std::atomic<std::int32_t> running;
  std::int32_t initialised;
  std::int32_t firstChunk;
  std::int32_t connected;
  std::atomic<std::int32_t> mute;
  std::mutex* lock;
  void* ownerWindow;
  dshow::IFilterGraph* graph;
  std::uint32_t chunkBytes;
  RackSlot sink;
  RackSlot source;
  RackSlot* slots;
  std::int32_t slotCount;
  dshow::AM_MEDIA_TYPE mediaType;
  dshow::WAVEFORMATEX waveFormat;
  std::atomic<std::int32_t> busy;
  std::atomic<std::int32_t> processing;
  std::atomic<std::int32_t> activeCount;
  RackCallback callback;
  void* user;
  std::uint32_t value;
  char name[64];
  std::int32_t soloSlot;
};

int RackEngine_Create(RackEngine* engine, int slots, RackCallback callback, void* user, std::uint32_t value,
                      const char* name);
void RackEngine_Destroy(RackEngine* engine);
int RackEngine_SetFormat(RackEngine* engine, int rate, int chunkBytes, int sampleType, int channels);
void RackEngine_SetView(RackEngine* engine, void* user);
void RackEngine_SetWindowParent(RackEngine* engine, void* window);

int RackEngine_Process(RackEngine* engine, void* buffer, int bytes);
int RackEngine_Start(RackEngine* engine);
int RackEngine_Stop(RackEngine* engine);

int RackEngine_LoadFilter(RackEngine* engine, int index, int slot, int openWindow, int x, int y);
int RackEngine_MoveSlot(RackEngine* engine, int from, int to);
int RackEngine_ToggleSwitch(RackEngine* engine, int slot);
int RackEngine_FlipSwitch(RackEngine* engine, int slot);
int RackEngine_SetSolo(RackEngine* engine, int slot, int on);
void RackEngine_ToggleMute(RackEngine* engine);
void RackEngine_Clear(RackEngine* engine);

const char* RackEngine_SlotName(RackEngine* engine, int slot);
int RackEngine_SlotFilterIndex(RackEngine* engine, int slot);
int RackEngine_HasFilter(RackEngine* engine, int slot);
int RackEngine_IsSwitchedOff(RackEngine* engine, int slot);
int RackEngine_IsSolo(RackEngine* engine, int slot);
int RackEngine_IsWindowOpen(RackEngine* engine, int slot);
int RackEngine_IsMuted(RackEngine* engine);
int RackEngine_IsEmpty(RackEngine* engine);
// The slot record (for the filter windows and tests), or null.
RackSlot* RackEngine_Slot(RackEngine* engine, int slot);

int RackEngine_StateSize(RackEngine* engine);
void RackEngine_SaveState(RackEngine* engine, void* buffer);
void RackEngine_LoadState(RackEngine* engine, const void* state, int bytes);
int RackEngine_SlotStateSize(RackEngine* engine, int slot);
void RackEngine_SaveSlotState(RackEngine* engine, int slot, void* buffer);
void RackEngine_LoadSlotState(RackEngine* engine, int slot, const void* record, int bytes);

int RackSlot_LoadFilter(dshow::IFilterGraph* graph, int index, RackSlot* slot);
int RackSlot_Release(RackSlot* slot);
int RackSlot_CreateSource(dshow::IFilterGraph* graph, RackSlot* slot);
int RackSlot_CreateSink(dshow::IFilterGraph* graph, RackSlot* slot);
