/*
 * Drives an AudioEffectX subclass through its AEffect record, as a host would, and checks what
 * reaches the virtual methods and what comes back. Opcodes go out through the record's dispatcher
 * pointer, the probe's overrides append lines to a log, and the fake callback records the calls
 * made in the other direction. The callback's records are static and the instance counters global,
 * so they outlive a single test; SetUp clears only the former. The effect is freed by effClose and
 * not by the fixture, so a test that closes it must also null the pointer.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vst2/audio_effect_x.h"

namespace {

// The scalar arguments of one host call. The effect and ptr arguments are not kept, so tests can
// check only these four.
struct HostCall {
  std::int32_t opcode;
  std::int32_t index;
  std::intptr_t value;
  float opt;
};

// A host callback that records every call and answers from a small table.
struct FakeHost {
  // The callback is a plain function pointer, so its state has to be static and is shared by the
  // effects built on it.
  static inline std::vector<HostCall> calls;
  // Zero is the answer for a connected pin, so pins count as connected again after reset().
  static inline std::intptr_t pinAnswer = 0;
  // Only the address is compared: it must survive the trip through intptr_t and back. The callback
  // never writes the struct, so reset() leaves it alone.
  static inline VstTimeInfo time{};

  static std::intptr_t callback(AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                void* ptr, float opt) {
    // Recorded before the switch, so calls that fall to the default answer, such as
    // audioMasterWantMidi, are in the list too.
    calls.push_back({opcode, index, value, opt});
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterPinConnected:
        return pinAnswer;
      case audioMasterGetTime:
        return reinterpret_cast<std::intptr_t>(&time);
      case audioMasterGetProductString:
        // A careless host that fills the whole customary room without a terminator.
        std::memset(ptr, 'P', kVstMaxProductStrLen);
        // Nonzero says that a text was written. The vendor string opcode has no case and gets the
        // default 0, which gives the tests a failing text call as well.
        return 1;
      case audioMasterNeedIdle:
      case audioMasterIOChanged:
        return 1;
      default:
        return 0;
    }
  }
  static void reset() {
    calls.clear();
    pinAnswer = 0;
  }
};

// Live instances: constructors count up and destructors down, so a test can tell that effClose
// really destroyed an object.
struct Counters {
  int effects = 0;
  int editors = 0;
};
// Not reset between tests. CloseDeletesTheEffect therefore compares with a count taken beforehand,
// while the editor test expects plain 0 and needs earlier ProbeEditors to be gone.
Counters alive;

// Counts update() calls and makes the stored window handle readable. The rest is inherited, so the
// editor test sees the base class answers for rectangle and keys.
class ProbeEditor : public AEffEditor {
 public:
  explicit ProbeEditor(AudioEffect* e) : AEffEditor(e) { ++alive.editors; }
  ~ProbeEditor() override { --alive.editors; }
  void update() override { ++updates; }
  void* window() const { return systemWindow; }
  int updates = 0;
};

// An effect with 4 programs and 3 parameters whose overrides write log lines, so that the order
// and the arguments of calls can be compared as text. The public switches make chosen overrides
// throw.
class ProbeEffect : public AudioEffectX {
 public:
  explicit ProbeEffect(audioMasterCallback master = FakeHost::callback) : AudioEffectX(master, 4, 3) {
    ++alive.effects;
  }
  ~ProbeEffect() override { --alive.effects; }

  // std::to_string prints a float with six decimals, so 0.75 is logged as 0.750000.
  void setParameter(std::int32_t index, float value) override {
    log.push_back("setParameter " + std::to_string(index) + " " + std::to_string(value));
  }
  // The base call stores the rate that rate() reads later. The log gets it cut to an integer,
  // 48000 instead of 48000.000000.
  void setSampleRate(float rate) override {
    AudioEffectX::setSampleRate(rate);
    log.push_back("setSampleRate " + std::to_string(static_cast<int>(rate)));
  }
  void setBlockSize(std::int32_t size) override {
    AudioEffectX::setBlockSize(size);
    log.push_back("setBlockSize " + std::to_string(size));
  }
  void suspend() override { log.push_back("suspend"); }
  void resume() override { log.push_back("resume"); }
  void open() override { log.push_back("open"); }
  void close() override { log.push_back("close"); }
  // Hands out the member array itself, not a copy, so the pointer is good for as long as the
  // effect lives. The result is the size in bytes, here 3.
  std::int32_t getChunk(void** data, bool isPreset) override {
    *data = chunk;
    log.push_back(isPreset ? "getChunk preset" : "getChunk bank");
    return sizeof chunk;
  }
  // Logs the kind and size only; the bytes are not looked at.
  std::int32_t setChunk(void*, std::int32_t size, bool isPreset) override {
    log.push_back(std::string(isPreset ? "setChunk preset " : "setChunk bank ") + std::to_string(size));
    return 1;
  }
  // Notes the rounding mode it was entered with, then spoils it on purpose. The mode is changed
  // before the possible throw, so the normal and the throwing path both leave with FE_DOWNWARD
  // set.
  void processReplacing(float**, float** outputs, std::int32_t) override {
    roundingSeen = std::fegetround();
    std::fesetround(FE_DOWNWARD);  // a careless plug-in
    if (throwInProcess) throw std::runtime_error("plug-in fault");
    // Not reached after a throw. The rounding test reads this sample to know that the call ran to
    // its end.
    outputs[0][0] = 1.0f;
  }
  float getVu() override { return vu; }
  // Casts each entry to VstMidiEvent without looking at its type, so lists sent to the probe must
  // hold MIDI events only.
  std::int32_t processEvents(VstEvents* events) override {
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
      const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
      // Plain char is signed on x86-64 Linux: without the cast the status byte 0x90 would be
      // logged as -112 and not as 144.
      log.push_back("event " + std::to_string(midi->deltaFrames) + " " +
                    std::to_string(static_cast<unsigned char>(midi->midiData[0])));
    }
    return 1;
  }
  // Prints each number behind its own letter, so swapped arguments show up in the text.
  bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override {
    std::snprintf(text, 64, "c%d i%d", category, index);
    return true;
  }
  bool string2parameter(std::int32_t index, char* text) override {
    log.push_back("string2parameter " + std::to_string(index) + " " + (text ? text : "null"));
    return true;
  }
  // Echoes the index in minInteger to prove that it arrived.
  bool getParameterProperties(std::int32_t index, VstParameterProperties* p) override {
    p->flags = kVstParameterIsSwitch;
    p->minInteger = index;
    return true;
  }
  std::int32_t canDo(char* text) override {
    if (throwInCanDo) throw std::runtime_error("plug-in fault");
    return std::strcmp(text, "receiveVstMidiEvent") == 0 ? 1 : 0;
  }

  // Reach the protected state and host calls from the tests.
  using AudioEffect::curProgram;
  using AudioEffect::numPrograms;
  float rate() const { return sampleRate; }
  std::int32_t block() const { return blockSize; }

  std::vector<std::string> log;
  char chunk[3] = {1, 2, 3};
  // -1 is no rounding mode, so the comparison fails if processReplacing was never reached.
  int roundingSeen = -1;
  bool throwInProcess = false;
  bool throwInCanDo = false;
  float vu = 0.0f;
};

class Vst2Effect : public ::testing::Test {
 protected:
  // The effect member is built before SetUp runs, so host calls made during its construction are
  // dropped here and tests count from zero.
  void SetUp() override { FakeHost::reset(); }
  // Takes the function pointer from the record, as a host does. Arguments default to zero or null,
  // so a call names only what its opcode reads.
  std::intptr_t dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f) {
    AEffect* e = effect->getAeffect();
    return e->dispatcher(e, opcode, index, value, ptr, opt);
  }
  // effClose deletes the effect. The check is for tests that have already closed it and set the
  // pointer to null.
  void TearDown() override {
    if (effect) dispatch(effClose);
  }
  // A raw pointer on purpose: effClose frees the object, and a smart pointer would free it a
  // second time.
  ProbeEffect* effect = new ProbeEffect;
};

// Looks at the record as the constructor leaves it, before the first opcode. The flags are 0 and
// the double precision call is null until something sets them.
TEST_F(Vst2Effect, RecordIsFilledForTheHost) {
  const AEffect* e = effect->getAeffect();
  EXPECT_EQ(e->magic, kEffectMagic);
  EXPECT_EQ(e->numPrograms, 4);
  EXPECT_EQ(e->numParams, 3);
  EXPECT_EQ(e->object, effect);
  EXPECT_EQ(e->user, nullptr);
  EXPECT_NE(e->dispatcher, nullptr);
  EXPECT_NE(e->process, nullptr);
  EXPECT_NE(e->processReplacing, nullptr);
  EXPECT_NE(e->setParameter, nullptr);
  EXPECT_NE(e->getParameter, nullptr);
  EXPECT_EQ(e->processDoubleReplacing, nullptr);
  EXPECT_EQ(e->flags, 0);
  EXPECT_FLOAT_EQ(e->ioRatio, 1.0f);
  EXPECT_FLOAT_EQ(effect->getSampleRate(), 44100.0f);
  EXPECT_EQ(effect->getBlockSize(), 1024);
  EXPECT_EQ(effect->getProgram(), 0);
}

// Compares the log as a whole, so a missing, extra or reordered call fails just as a wrong
// argument does.
TEST_F(Vst2Effect, DispatcherReachesTheOperations) {
  dispatch(effOpen);
  dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
  dispatch(effSetBlockSize, 0, 256);
  dispatch(effMainsChanged, 0, 1);
  dispatch(effMainsChanged, 0, 0);
  // One opcode makes two calls: the value 128 goes to setBlockSize first, then opt 96000 to
  // setSampleRate.
  dispatch(effSetBlockSizeAndSampleRate, 0, 128, nullptr, 96000.0f);
  void* data = nullptr;
  // Index 1 asks for the current preset and index 0 for the whole bank; the answer 3 is the size
  // of the probe's chunk.
  EXPECT_EQ(dispatch(effGetChunk, 1, 0, &data), 3);
  EXPECT_EQ(data, effect->chunk);
  EXPECT_EQ(dispatch(effGetChunk, 0, 0, &data), 3);
  EXPECT_EQ(dispatch(effSetChunk, 0, 3, effect->chunk), 1);
  EXPECT_EQ(dispatch(effSetChunk, 1, 3, effect->chunk), 1);
  const std::vector<std::string> expected = {
      "open",          "setSampleRate 48000", "setBlockSize 256",    "resume",
      "suspend",       "setBlockSize 128",    "setSampleRate 96000", "getChunk preset",
      "getChunk bank", "setChunk bank 3",     "setChunk preset 3"};
  EXPECT_EQ(effect->log, expected);
  EXPECT_EQ(effect->block(), 128);
  EXPECT_FLOAT_EQ(effect->rate(), 96000.0f);
}

TEST_F(Vst2Effect, SecondRevisionOpcodesCarryTheirArguments) {
  // A note-on for key 60 with velocity 100, 17 frames into the block. Its status byte 0x90 appears
  // in the log as 144, and the 0x80 of the note-off below as 128.
  VstMidiEvent on{kVstMidiType, sizeof(VstMidiEvent), 17, 0, 0, 0, {'\x90', 60, 100, 0}, 0, 0, 0, 0};
  VstMidiEvent off = on;
  off.deltaFrames = 40;
  off.midiData[0] = '\x80';
  VstEvents list{};
  list.numEvents = 2;
  // Two events fit the array declared in VstEvents, so no larger block has to be allocated.
  list.events[0] = reinterpret_cast<VstEvent*>(&on);
  list.events[1] = reinterpret_cast<VstEvent*>(&off);
  EXPECT_EQ(dispatch(effProcessEvents, 0, 0, &list), 1);

  char name[64] = "";
  EXPECT_EQ(dispatch(effGetProgramNameIndexed, 2, -1, name), 1);  // index 2, category -1
  EXPECT_STREQ(name, "c-1 i2");
  char text[] = "-3.5";
  EXPECT_EQ(dispatch(effString2Parameter, 1, 0, text), 1);
  VstParameterProperties properties{};
  EXPECT_EQ(dispatch(effGetParameterProperties, 2, 0, &properties), 1);
  EXPECT_EQ(properties.minInteger, 2);
  EXPECT_EQ(properties.flags, kVstParameterIsSwitch);
  const std::vector<std::string> expected = {"event 17 144", "event 40 128", "string2parameter 1 -3.5"};
  EXPECT_EQ(effect->log, expected);
}

// Four programs make 0 to 3 valid. The test moves to 3 first, so that a fallback to program 0
// would be noticed as well as an accepted 4 or -1.
TEST_F(Vst2Effect, ProgramNumbersOutsideTheBankAreIgnored) {
  dispatch(effSetProgram, 0, 3);
  EXPECT_EQ(dispatch(effGetProgram), 3);
  dispatch(effSetProgram, 0, 4);
  dispatch(effSetProgram, 0, -1);
  EXPECT_EQ(dispatch(effGetProgram), 3);
}

// Runs with no editor attached and no flag set. Opcode 79 is the highest number in the opcode list
// and 1000 lies beyond it; both must answer 0.
TEST_F(Vst2Effect, DefaultAnswers) {
  struct Case {
    std::int32_t opcode;
    std::int32_t index;
    std::intptr_t expected;
  } cases[] = {
      {effIdentify, 0, kEffectIdentify},
      {effGetVstVersion, 0, 2300},
      {effGetCurrentMidiProgram, 0, -1},
      {effKeysRequired, 0, 1},  // 1 on the wire: no keys needed
      {effGetPlugCategory, 0, kPlugCategUnknown},
      {effCanBeAutomated, 2, 1},
      {effGetNumProgramCategories, 0, 1},
      {effGetTailSize, 0, 0},
      {effGetVendorVersion, 0, 0},
      {effIdle, 0, 0},
      {effGetVu, 0, 0},
      {effEditGetRect, 0, 0},
      {effEditOpen, 0, 0},
      {effSetBypass, 0, 0},
      {effStartProcess, 0, 0},
      {79, 0, 0},
      {1000, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dispatch(c.opcode, c.index), c.expected) << "opcode " << c.opcode;
}

// The answer is the level times 32767 with the fraction cut: 0.5 gives 16383.5 and so 16383.
// Negative levels and NaN give 0. The ceiling, 65536 * 32767 = 2147418112, still fits a signed
// 32-bit number.
TEST_F(Vst2Effect, VuMeterScalesToSixteenBitsAndNeverOverflows) {
  struct Case {
    float vu;
    std::intptr_t answer;
  } cases[] = {{0.0f, 0},         {0.5f, 16383}, {1.0f, 32767},
               {2.0f, 65534},     {-1.0f, 0},    {1e30f, 65536LL * 32767},
               {std::nanf(""), 0}};
  for (const auto& c : cases) {
    effect->vu = c.vu;
    EXPECT_EQ(dispatch(effGetVu), c.answer) << c.vu;
  }
}

TEST_F(Vst2Effect, EditorKeysArriveWithTheirCodes) {
  struct KeyEditor : AEffEditor {
    using AEffEditor::AEffEditor;
    std::int32_t onKeyDown(VstKeyCode& key) override {
      // Keeps a copy, because the reference need not be valid once the call has returned.
      last = key;
      return 1;
    }
    VstKeyCode last{};
  };
  // The effect owns the editor after setEditor, so the test does not delete it.
  auto* editor = new KeyEditor(effect);
  effect->setEditor(editor);
  EXPECT_EQ(dispatch(effEditKeyDown, 'q', 7, nullptr, 3.0f), 1);
  EXPECT_EQ(editor->last.character, 'q');
  EXPECT_EQ(editor->last.virt, 7);
  EXPECT_EQ(editor->last.modifier, 3);
  // Converting a negative float to an unsigned byte is undefined in C++, so the value has to be
  // caught before the conversion; the test expects 0.
  dispatch(effEditKeyDown, 'q', 7, nullptr, -5.0f);  // nonsense modifiers from a host
  EXPECT_EQ(editor->last.modifier, 0);
  // KeyEditor overrides only onKeyDown, so this is the base class answer, -1.
  EXPECT_EQ(dispatch(effEditKeyUp, 'q', 7), -1);
}

TEST_F(Vst2Effect, TextOpcodesLeaveAnEmptyTextAndSurviveANullBuffer) {
  for (std::int32_t opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
                              effGetEffectName, effGetVendorString, effGetProductString}) {
    // Starts non-empty, so a buffer that nobody wrote to fails the check for an empty text.
    char text[16] = "untouched";
    // Opcodes 5 to 8 must write an empty text. For 45, 47 and 48 only the answer 0, no text, is
    // checked.
    if (opcode <= effGetParamName) {
      dispatch(opcode, 0, 0, text);
      EXPECT_STREQ(text, "") << "opcode " << opcode;
    } else {
      EXPECT_EQ(dispatch(opcode, 0, 0, text), 0) << "opcode " << opcode;
    }
    EXPECT_EQ(dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
  }
  // The probe's canDo, getChunk and processEvents would use the null pointer, so the zeros here
  // must come from the dispatcher without calling them.
  EXPECT_EQ(dispatch(effCanDo, 0, 0, nullptr), 0);
  EXPECT_EQ(dispatch(effGetProgramNameIndexed, 0, 0, nullptr), 0);  // the probe would write
  EXPECT_EQ(dispatch(effGetChunk, 0, 0, nullptr), 0);
  EXPECT_EQ(dispatch(effProcessEvents, 0, 0, nullptr), 0);
}

TEST_F(Vst2Effect, FlagSettersMirrorIntoTheRecord) {
  effect->canProcessReplacing();
  effect->programsAreChunks();
  effect->isSynth();
  effect->hasVu();
  effect->noTail();
  effect->canMono();
  // Compares the whole word, so a stray bit fails as surely as a missing one.
  EXPECT_EQ(effect->getAeffect()->flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth |
                                             effFlagsHasVu | effFlagsNoSoundInStop | effFlagsCanMono);
  // The default category follows the synth flag: the same question gets kPlugCategUnknown in
  // DefaultAnswers.
  EXPECT_EQ(dispatch(effGetPlugCategory), kPlugCategSynth);
  effect->isSynth(false);
  effect->canMono(false);
  EXPECT_EQ(effect->getAeffect()->flags & (effFlagsIsSynth | effFlagsCanMono), 0);
  effect->setUniqueID(vst2FourCC('K', 'R', 'C', 'A'));
  effect->setNumInputs(4);
  effect->setNumOutputs(6);
  effect->setInitialDelay(52);
  // The codes of K, R, C and A are 0x4B, 0x52, 0x43 and 0x41, with the first letter in the top
  // byte.
  EXPECT_EQ(effect->getAeffect()->uniqueID, 0x4B524341);
  EXPECT_EQ(effect->getAeffect()->numInputs, 4);
  EXPECT_EQ(effect->getAeffect()->numOutputs, 6);
  EXPECT_EQ(effect->getAeffect()->initialDelay, 52);
}

TEST_F(Vst2Effect, HostCallsCarryTheirOpcodes) {
  // One call has two effects: the value is set in the plug-in itself and reported to the host.
  effect->setParameterAutomated(2, 0.75f);
  ASSERT_EQ(effect->log.size(), 1u);
  EXPECT_EQ(effect->log[0], "setParameter 2 0.750000");
  ASSERT_EQ(FakeHost::calls.size(), 1u);
  EXPECT_EQ(FakeHost::calls[0].opcode, audioMasterAutomate);
  EXPECT_EQ(FakeHost::calls[0].index, 2);
  EXPECT_FLOAT_EQ(FakeHost::calls[0].opt, 0.75f);

  FakeHost::calls.clear();
  EXPECT_TRUE(effect->needIdle());
  EXPECT_TRUE(effect->ioChanged());
  effect->wantEvents();
  EXPECT_EQ(effect->getTimeInfo(kVstTempoValid), &FakeHost::time);
  EXPECT_EQ(effect->getMasterVersion(), 2400);
  // An ASSERT, because the indexing below would run past a shorter list.
  ASSERT_EQ(FakeHost::calls.size(), 5u);
  EXPECT_EQ(FakeHost::calls[0].opcode, audioMasterNeedIdle);
  EXPECT_EQ(FakeHost::calls[1].opcode, audioMasterIOChanged);
  EXPECT_EQ(FakeHost::calls[2].opcode, audioMasterWantMidi);
  EXPECT_EQ(FakeHost::calls[2].value, 1);
  EXPECT_EQ(FakeHost::calls[3].opcode, audioMasterGetTime);
  EXPECT_EQ(FakeHost::calls[3].value, kVstTempoValid);
  EXPECT_EQ(FakeHost::calls[4].opcode, audioMasterVersion);
}

// The index is the pin, and the value tells inputs (0) from outputs (1). Since 0 means connected,
// a host that answers 0 to opcodes it does not know leaves the pins in use.
TEST_F(Vst2Effect, PinConnectionAnswerZeroMeansConnected) {
  EXPECT_TRUE(effect->isInputConnected(1));
  EXPECT_TRUE(effect->isOutputConnected(3));
  ASSERT_EQ(FakeHost::calls.size(), 2u);
  EXPECT_EQ(FakeHost::calls[0].opcode, audioMasterPinConnected);
  EXPECT_EQ(FakeHost::calls[0].index, 1);
  EXPECT_EQ(FakeHost::calls[0].value, 0);
  EXPECT_EQ(FakeHost::calls[1].index, 3);
  EXPECT_EQ(FakeHost::calls[1].value, 1);
  FakeHost::pinAnswer = 1;
  EXPECT_FALSE(effect->isOutputConnected(3));

  // Lives on the stack, so it must never be sent effClose, which would delete it.
  ProbeEffect alone(nullptr);  // no host: everything counts as connected, host calls answer 0
  EXPECT_TRUE(alone.isInputConnected(0));
  EXPECT_EQ(alone.getMasterVersion(), 0);
  EXPECT_EQ(alone.getTimeInfo(0), nullptr);
}

TEST_F(Vst2Effect, HostTextsAreTerminatedWithinTheCustomaryRoom) {
  char text[80];
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(effect->getHostProductString(text));
  // The host wrote 64 letters and no zero byte. Ending the text inside that room costs the last
  // letter and leaves 63.
  EXPECT_EQ(std::strlen(text), static_cast<std::size_t>(kVstMaxProductStrLen - 1));
  // The callback answers 0 here, and the buffer must be emptied rather than keep the product name
  // from the call before.
  EXPECT_FALSE(effect->getHostVendorString(text));
  EXPECT_STREQ(text, "");
}

TEST_F(Vst2Effect, EditorOwnershipFlagAndUpdates) {
  auto* editor = new ProbeEditor(effect);
  effect->setEditor(editor);
  EXPECT_EQ(effect->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
  EXPECT_EQ(editor->getEffect(), effect);

  // A junk pointer that is never followed. It shows that the opcode stores null when the editor
  // has no rectangle, instead of leaving the caller's value.
  ERect* rect = reinterpret_cast<ERect*>(0x1);
  EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(rect, nullptr);
  int parent = 0;
  dispatch(effEditOpen, 0, 0, &parent);
  EXPECT_EQ(editor->window(), &parent);

  dispatch(effEditIdle);
  EXPECT_EQ(editor->updates, 0);
  // An update is remembered until the next idle call and then used up: no idle call before this
  // triggers one, and of the two after it only the first does.
  editor->postUpdate();
  dispatch(effEditIdle);
  dispatch(effEditIdle);
  EXPECT_EQ(editor->updates, 1);

  EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0), -1);
  EXPECT_EQ(dispatch(effEditKeyUp, 'a', 0), -1);
  EXPECT_EQ(dispatch(effSetEditKnobMode, 0, 2), 0);
  dispatch(effEditClose);
  EXPECT_EQ(editor->window(), nullptr);

  // Closing the effect must destroy its editor too. With the pointer nulled, TearDown does not
  // close it again.
  dispatch(effClose);
  effect = nullptr;
  EXPECT_EQ(alive.editors, 0);
}

TEST_F(Vst2Effect, CloseDeletesTheEffect) {
  const int before = alive.effects;
  EXPECT_EQ(dispatch(effClose), 1);
  effect = nullptr;
  EXPECT_EQ(alive.effects, before - 1);
}

TEST_F(Vst2Effect, FaultsStayInsideThePlugIn) {
  float out[1] = {0.0f};
  float* outputs[] = {out, out};
  effect->throwInProcess = true;
  AEffect* e = effect->getAeffect();
  // There is nothing to compare: an exception that got out of this call would fail the test by
  // itself.
  e->processReplacing(e, outputs, outputs, 1);
  effect->throwInCanDo = true;
  char text[] = "receiveVstMidiEvent";
  EXPECT_EQ(dispatch(effCanDo, 0, 0, text), 0);
  effect->throwInCanDo = false;
  // The same question now gets 1, so the 0 above came from the exception, and the effect still
  // works after it.
  EXPECT_EQ(dispatch(effCanDo, 0, 0, text), 1);
}

TEST_F(Vst2Effect, EveryCallRoundsToNearestAndLeavesTheHostsFloatStateAlone) {
  float out[1] = {0.0f};
  float* outputs[] = {out, out};
  AEffect* e = effect->getAeffect();
  const int hostMode = std::fegetround();
  // A third mode, different from the FE_TONEAREST the plug-in should see and the FE_DOWNWARD it
  // leaves behind, so the two checks cannot pass by accident.
  std::fesetround(FE_UPWARD);
  e->processReplacing(e, outputs, outputs, 1);
  const int after = std::fegetround();
  // Restored before the expectations, so that the rest of the test program runs in its usual mode.
  std::fesetround(hostMode);
  EXPECT_EQ(effect->roundingSeen, FE_TONEAREST);
  EXPECT_EQ(after, FE_UPWARD);
  EXPECT_EQ(out[0], 1.0f);
}

}  // namespace
