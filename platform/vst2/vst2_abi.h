// The VST 2 interface as plug-ins and hosts speak it on x86-64 Linux: the records, their layouts and the
// opcode numbers. Host and plug-ins share this header; every layout is checked at compile time, because a
// single shifted field breaks every plug-in a host loads.
#pragma once

#include <cstddef>
#include <cstdint>

// Four characters read as one big-endian 32-bit number, as unique ids and magic numbers are written.
constexpr std::int32_t vst2FourCC(char a, char b, char c, char d) {
  // Each char goes through unsigned char first, because one above 0x7F would otherwise be
  // sign-extended and overwrite the bytes to its left. The shifts are unsigned for the sake of the
  // top bit. 'V', 's', 't', 'P' gives 0x56737450.
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                   (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Stands in AEffect::magic, where a host can recognise a valid record.
constexpr std::int32_t kEffectMagic = vst2FourCC('V', 's', 't', 'P');
// The answer to effIdentify.
constexpr std::int32_t kEffectIdentify = vst2FourCC('N', 'v', 'E', 'f');

// Declared ahead because the function types below take a pointer to the record, and the record in
// turn holds pointers of those types.
struct AEffect;

using audioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                              std::intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                std::intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          std::int32_t frames);
using AEffectSetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, std::int32_t index);

// The plug-in's effect record. `process` is the accumulating (older) call, `processReplacing` overwrites.
struct AEffect {
  // Four bytes of padding follow, because the next pointer must start at a multiple of 8.
  std::int32_t magic;
  AEffectDispatcherProc dispatcher;
  // Adds to what is already in the output buffers, so the caller has to clear them first if it
  // wants the plain result.
  AEffectProcessProc process;
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  std::int32_t numPrograms;
  std::int32_t numParams;
  std::int32_t numInputs;
  std::int32_t numOutputs;
  // A combination of the effFlags bits. The compiler leaves four bytes unused after it, up to
  // offset 64.
  std::int32_t flags;
  std::intptr_t resvd1;
  std::intptr_t resvd2;
  std::int32_t initialDelay;
  std::int32_t realQualities;
  std::int32_t offQualities;
  float ioRatio;
  // The plug-in's own C++ object; AudioEffect keeps a pointer to itself here.
  void* object;
  void* user;
  std::int32_t uniqueID;
  std::int32_t version;
  AEffectProcessProc processReplacing;
  // Null in a plug-in that offers single precision only.
  AEffectProcessDoubleProc processDoubleReplacing;
  // Brings the record to its full size: 136 + 56 = 192 bytes.
  char future[56];
};

// These numbers hold for 8-byte pointers, so a 32-bit build stops here instead of producing a
// record that hosts misread. The offsets pin down the padding as well as the order of the fields.
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, magic) == 0);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, numParams) == 44);
static_assert(offsetof(AEffect, numInputs) == 48);
static_assert(offsetof(AEffect, numOutputs) == 52);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, resvd2) == 72);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, realQualities) == 84);
static_assert(offsetof(AEffect, offQualities) == 88);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

// Bits of AEffect::flags.
enum : std::int32_t {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  // Bits 6 and 7 have no name here. The values are part of the binary interface, so the gap must
  // not be closed up.
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsExtIsAsync = 1 << 10,
  effFlagsExtHasBuffer = 1 << 11,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes (host to plug-in).
enum : std::int32_t {
  // The numbers are what host and plug-in exchange, so they are written out one by one;
  // renumbering or reusing one breaks existing binaries.
  effOpen = 0,
  // With AudioEffect this deletes the plug-in object, so the host must not use the AEffect pointer
  // afterwards.
  effClose = 1,
  // The program number comes as the value. AudioEffect ignores one outside the bank and keeps the
  // current program.
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effGetVu = 9,
  // The rate travels in opt, being a float, while effSetBlockSize carries its number as the value.
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  // Value 1 switches processing on (resume) and 0 switches it off (suspend).
  effMainsChanged = 12,
  // ptr is the address of an ERect pointer that the plug-in fills in, not of a rectangle.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditDraw = 16,
  effEditMouse = 17,
  effEditKey = 18,
  effEditIdle = 19,
  effEditTop = 20,
  effEditSleep = 21,
  effIdentify = 22,
  // Index 1 means the current program and 0 the bank. The plug-in stores the address of its data
  // through ptr and returns the size.
  effGetChunk = 23,
  // Same index as effGetChunk, with the data in ptr and its size as the value.
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetNumProgramCategories = 28,
  // The index is the program and the value the category, which is -1 when no category is meant.
  effGetProgramNameIndexed = 29,
  effCopyProgram = 30,
  effConnectInput = 31,
  effConnectOutput = 32,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effGetCurrentPosition = 36,
  effGetDestinationBuffer = 37,
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  // Both numbers in one call: the block size as the value and the rate as opt.
  effSetBlockSizeAndSampleRate = 43,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetErrorText = 46,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetIcon = 54,
  effSetViewPosition = 55,
  effGetParameterProperties = 56,
  // The sense is reversed on the wire: 1 says that the plug-in needs no keys.
  effKeysRequired = 57,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Host callback opcodes (plug-in to host).
enum : std::int32_t {
  audioMasterAutomate = 0,
  // A plug-in asks this before it builds its effect; the test plug-in returns no effect if the
  // answer is 0.
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  // The answer is reversed as well: 0 means connected. The index is the pin, and the value is 0
  // for an input and 1 for an output.
  audioMasterPinConnected = 4,
  // Number 5 has no name here, so the numbering jumps from 4 to 6.
  audioMasterWantMidi = 6,
  // The answer is the address of a VstTimeInfo cast to an integer, or 0 if the host has none.
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterSetTime = 9,
  audioMasterTempoAt = 10,
  audioMasterGetNumAutomatableParameters = 11,
  audioMasterGetParameterQuantization = 12,
  audioMasterIOChanged = 13,
  audioMasterNeedIdle = 14,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetPreviousPlug = 20,
  audioMasterGetNextPlug = 21,
  audioMasterWillReplaceOrAccumulate = 22,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterOfflineStart = 25,
  audioMasterOfflineRead = 26,
  audioMasterOfflineWrite = 27,
  audioMasterOfflineGetCurrentPass = 28,
  audioMasterOfflineGetCurrentMetaPass = 29,
  audioMasterSetOutputSampleRate = 30,
  audioMasterGetOutputSpeakerArrangement = 31,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterSetIcon = 36,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterOpenWindow = 39,
  audioMasterCloseWindow = 40,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
  audioMasterEditFile = 47,
  audioMasterGetChunkFile = 48,
  audioMasterGetInputSpeakerArrangement = 49,
};

// Customary text room: what plug-ins may assume a host offers. Our host offers far more and terminates
// every text itself.
enum : std::int32_t {
  kVstMaxProgNameLen = 24,
  kVstMaxParamStrLen = 8,
  kVstMaxVendorStrLen = 64,
  // The terminator counts as part of the room, so 63 characters are left for the text.
  kVstMaxProductStrLen = 64,
  kVstMaxEffectNameLen = 32,
};

// The general form of an event. A receiver looks at type and then casts to the matching struct,
// which must start with the same four fields.
struct VstEvent {
  std::int32_t type;
  std::int32_t byteSize;
  // Position of the event in frames, counted from the start of the block it belongs to.
  std::int32_t deltaFrames;
  std::int32_t flags;
  // Payload whose meaning depends on type; with the four numbers before it, it makes up the 32
  // bytes.
  char data[16];
};
static_assert(sizeof(VstEvent) == 32);

enum : std::int32_t { kVstMidiType = 1 };

// Takes the place of a VstEvent whose type is kVstMidiType. Its first four fields and its size
// match, which is what makes the cast between the two work.
struct VstMidiEvent {
  std::int32_t type;
  std::int32_t byteSize;
  std::int32_t deltaFrames;
  std::int32_t flags;
  std::int32_t noteLength;
  std::int32_t noteOffset;
  // Raw MIDI bytes, status first. Plain char is signed here, so cast to unsigned char before
  // comparing or printing: 0x90 would otherwise read as -112.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, type) == 0);
static_assert(offsetof(VstMidiEvent, byteSize) == 4);
static_assert(offsetof(VstMidiEvent, deltaFrames) == 8);
static_assert(offsetof(VstMidiEvent, flags) == 12);
static_assert(offsetof(VstMidiEvent, noteLength) == 16);
static_assert(offsetof(VstMidiEvent, noteOffset) == 20);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);

// The list a host passes with effProcessEvents. Senders allocate room for as many pointers as they have
// events; the two declared here are only the customary minimum.
struct VstEvents {
  // Loops must run to this count and not to the size of the array below.
  std::int32_t numEvents;
  std::intptr_t reserved;
  // With more than two events the list goes on past the declared end, so sizeof(VstEvents) is not
  // the size of a list. Five events need 16 + 5 * 8 = 56 bytes.
  VstEvent* events[2];
};
static_assert(offsetof(VstEvents, numEvents) == 0);
static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);
// The step from one event pointer to the next, which the offsets above do not cover.
static_assert(sizeof(VstEvent*) == 8);

// Eight doubles come before six 32-bit numbers, so there is no padding: 64 + 24 = 88 bytes.
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  std::int32_t timeSigNumerator;
  std::int32_t timeSigDenominator;
  std::int32_t smpteOffset;
  std::int32_t smpteFrameRate;
  std::int32_t samplesToNextClock;
  // Says which of the optional fields hold real values; check the matching bit before reading one.
  std::int32_t flags;
};
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, samplePos) == 0);
static_assert(offsetof(VstTimeInfo, sampleRate) == 8);
static_assert(offsetof(VstTimeInfo, nanoSeconds) == 16);
static_assert(offsetof(VstTimeInfo, ppqPos) == 24);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, barStartPos) == 40);
static_assert(offsetof(VstTimeInfo, cycleStartPos) == 48);
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, smpteOffset) == 72);
static_assert(offsetof(VstTimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(VstTimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// Bits of VstTimeInfo::flags; the same bits ask for fields in audioMasterGetTime's value.
enum : std::int32_t {
  kVstTransportChanged = 1,
  kVstTransportPlaying = 1 << 1,
  kVstTransportCycleActive = 1 << 2,
  kVstTransportRecording = 1 << 3,
  // Bits 4 and 5 have no name here, hence the jump from 1 << 3.
  kVstAutomationWriting = 1 << 6,
  kVstAutomationReading = 1 << 7,
  // From here on the bits name fields and not states. A plug-in that needs the tempo passes
  // kVstTempoValid, 1024, and finds the same bit set in the answer if the field was filled.
  kVstNanosValid = 1 << 8,
  kVstPpqPosValid = 1 << 9,
  kVstTempoValid = 1 << 10,
  kVstBarsValid = 1 << 11,
  kVstCyclePosValid = 1 << 12,
  kVstTimeSigValid = 1 << 13,
  kVstSmpteValid = 1 << 14,
  kVstClockValid = 1 << 15,
};

// Four 16-bit numbers with top before left, so an initialiser in the order left, top would swap
// the axes. The width is right - left and the height bottom - top.
struct ERect {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};
static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0);
static_assert(offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4);
static_assert(offsetof(ERect, right) == 6);

struct VstPinProperties {
  char label[64];
  // Built from the kVstPin bits. The test gain plug-in reports 3, active and stereo, for both of
  // its inputs.
  std::int32_t flags;
  std::int32_t arrangementType;
  char shortLabel[8];
  char future[48];
};
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, label) == 0);
static_assert(offsetof(VstPinProperties, flags) == 64);
static_assert(offsetof(VstPinProperties, arrangementType) == 68);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(offsetof(VstPinProperties, future) == 80);

enum : std::int32_t {
  kVstPinIsActive = 1,
  kVstPinIsStereo = 1 << 1,
  kVstPinUseSpeaker = 1 << 2,
};

// Filled by the plug-in for effGetParameterProperties. The flags tell the host which groups of
// fields count, so a plug-in must set the bit along with the numbers.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  std::int32_t flags;
  std::int32_t minInteger;
  std::int32_t maxInteger;
  std::int32_t stepInteger;
  std::int32_t largeStepInteger;
  char shortLabel[8];
  // Four 16-bit fields fill the bytes 104 to 111, so categoryLabel follows at 112 without padding.
  std::int16_t displayIndex;
  std::int16_t category;
  std::int16_t numParametersInCategory;
  std::int16_t reserved;
  char categoryLabel[24];
  char future[16];
};
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, stepFloat) == 0);
static_assert(offsetof(VstParameterProperties, smallStepFloat) == 4);
static_assert(offsetof(VstParameterProperties, largeStepFloat) == 8);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, minInteger) == 80);
static_assert(offsetof(VstParameterProperties, maxInteger) == 84);
static_assert(offsetof(VstParameterProperties, stepInteger) == 88);
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, displayIndex) == 104);
static_assert(offsetof(VstParameterProperties, category) == 106);
static_assert(offsetof(VstParameterProperties, numParametersInCategory) == 108);
static_assert(offsetof(VstParameterProperties, reserved) == 110);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(offsetof(VstParameterProperties, future) == 136);

enum : std::int32_t {
  // Bits of VstParameterProperties::flags.
  kVstParameterIsSwitch = 1,
  kVstParameterUsesIntegerMinMax = 1 << 1,
  kVstParameterUsesFloatStep = 1 << 2,
  kVstParameterUsesIntStep = 1 << 3,
  kVstParameterSupportsDisplayIndex = 1 << 4,
  kVstParameterSupportsDisplayCategory = 1 << 5,
  kVstParameterCanRamp = 1 << 6,
};

// Unscoped although it has a name, so that a category converts by itself to the integer a
// dispatcher returns.
enum VstPlugCategory : std::int32_t {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategAnalysis = 3,
  kPlugCategMastering = 4,
  kPlugCategSpacializer = 5,
  kPlugCategRoomFx = 6,
  kPlugSurroundFx = 7,
  kPlugCategRestoration = 8,
  kPlugCategOfflineProcess = 9,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11,
};

// The key an editor receives with effEditKeyDown and effEditKeyUp: the character comes as the index, the
// virtual key as the value and the modifier bits as opt. Only the editor base classes build it.
struct VstKeyCode {
  // There is no layout check for this struct because it does not cross the interface; only its
  // three parts do, as separate arguments.
  std::int32_t character;
  std::uint8_t virt;
  // Arrives as a float and must fit one byte, so a value outside the range has to be dealt with
  // before the conversion: 3.0 becomes 3, and -5.0 becomes 0.
  std::uint8_t modifier;
};

// The entry point every plug-in library exports twice, as VSTPluginMain and as main.
using VstPluginMainProc = AEffect* (*)(audioMasterCallback audioMaster);
