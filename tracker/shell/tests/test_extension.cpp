// A small extension for the host's tests. TEST_EXTENSION picks what it brings:
//   1 "Plain": VQ2Initialize, an empty feature list (LastIndex -1)
//   2 "One": VQ2Initialize2 with Word1 = the host's track count read back through VQ2GetVariable, Word2 = 9,
//     one feature: effect command 200 "First"
//   3 "Many": one feature of every type, two Pattern menu items and an unknown type
//   4 no initialise entry at all, only VQ2About
// Every entry point appends "<name>:<entry>" to the file named by SORV_TEST_EXTENSION_LOG.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extensions/vq2_extension.h"

namespace {

#if TEST_EXTENSION == 1
constexpr const char* kName = "Plain";
#elif TEST_EXTENSION == 2
constexpr const char* kName = "One";
#elif TEST_EXTENSION == 3
constexpr const char* kName = "Many";
#else
constexpr const char* kName = "NoInit";
#endif

// Opens for appending and closes again on each call, so lines from several loaded extensions
// gather in one file in call order and are complete when a test reads it. Without the environment
// variable nothing is written.
void Log(const char* entry) {
  const char* path = std::getenv("SORV_TEST_EXTENSION_LOG");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s:%s\n", kName, entry);
    std::fclose(f);
  }
}

// Entries holds exactly the twelve features of variant 3, indexes 0 to 11; one more needs a larger
// array.
struct List {
  TVQ2FeatureList Head;
  TVQ2Feature Entries[12];
};
// Static storage, because the host receives a pointer into it that must outlive the initialise
// call.
List list;

// These stubs are marked maybe_unused because each variant uses only some of them, or none.
[[maybe_unused]] void Command(uint8_t, uint16_t, uint16_t, void*, const void*) {}
[[maybe_unused]] void Dsp(int32_t, int32_t, int32_t, int32_t*, int32_t*) {}
[[maybe_unused]] void MenuRoutine() {}
[[maybe_unused]] int32_t LoadSample(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 1;
}
[[maybe_unused]] int32_t Export(const char*, TVQ2MixRoutine, int32_t) {
  return 1;
}
// Clears Data and hands back the voice's own frame count, so a call leaves a visible trace in the
// voice.
[[maybe_unused]] uint32_t Resample(TVQ2Resample* voice) {
  voice->Data = nullptr;
  return voice->Frames;
}

[[maybe_unused]] void AddCommand(int i, uint8_t number, const char* name) {
  TVQ2EffectCommandFeature& c = list.Entries[i].EffectCommand;
  c.Type = VQ2_FEATURE_EFFECT_COMMAND;
  c.Number = number;
  c.Handler = Command;
  // Takes the whole field, so a name as long as the field would have no terminating zero; shorter
  // names are zero-padded by strncpy.
  std::strncpy(c.Name, name, sizeof c.Name);
  c.Value = 77;
}

[[maybe_unused]] void AddTrackEffect(int i, int32_t id, const char* name) {
  TVQ2TrackEffectFeature& t = list.Entries[i].TrackEffect;
  t.Type = VQ2_FEATURE_TRACK_EFFECT;
  t.Dsp = Dsp;
  t.Descriptor.Id = id;
  // Stops one byte short; the last byte is still zero from the clearing in Features, which ends
  // the text.
  std::strncpy(t.Descriptor.Name, name, sizeof t.Descriptor.Name - 1);
}

// The type is a parameter because Pattern and Export menu items share one record layout. The
// routine may be null.
[[maybe_unused]] void AddMenu(int i, uint32_t type, const char* caption, TVQ2MenuRoutine routine) {
  TVQ2MenuFeature& m = list.Entries[i].Menu;
  m.Type = type;
  std::strncpy(m.Caption, caption, sizeof m.Caption - 1);
  m.Routine = routine;
}

[[maybe_unused]] const TVQ2FeatureList* Features() {
  // Clearing first makes every field not set below zero and gives repeated calls the same list. It
  // also sets LastIndex to 0, which would mean one entry, so -1 has to follow.
  list = {};
  list.Head.LastIndex = -1;
#if TEST_EXTENSION == 2
  AddCommand(0, 200, "First");
  list.Head.LastIndex = 0;
#elif TEST_EXTENSION == 3
  // Same command number as "First" in variant 2, so the two extensions compete for 200 when both
  // are loaded.
  AddCommand(0, 200, "Second");
  AddCommand(1, 12, "Mine");
  AddTrackEffect(2, 3, "Replaced three");
  AddTrackEffect(3, 300, "New effect");
  TVQ2SampleFormatFeature& s = list.Entries[4].SampleFormat;
  s.Type = VQ2_FEATURE_SAMPLE_FORMAT;
  std::memcpy(s.Extension, ".TST", 4);
  std::memset(s.Description, 'D', sizeof s.Description);  // all 32 used: no zero
  s.Load = LoadSample;
  TVQ2ExportFormatFeature& e = list.Entries[5].ExportFormat;
  e.Type = VQ2_FEATURE_EXPORT_FORMAT;
  std::memcpy(e.Extension, ".TXP", 4);
  // Copies the 11 characters without a terminator; the zeros behind them come from the cleared
  // list.
  std::memcpy(e.Description, "Test export", 11);
  e.Flags = VQ2_EXPORT_CARRIES_SUMMARY;
  e.Export = Export;
  AddMenu(6, VQ2_FEATURE_PATTERN_MENU, "Pattern one", MenuRoutine);
  AddMenu(7, VQ2_FEATURE_PATTERN_MENU, "Pattern two", nullptr);
  AddMenu(8, VQ2_FEATURE_EXPORT_MENU, "Export item", MenuRoutine);
  TVQ2SampleProcessFeature& p = list.Entries[9].SampleProcess;
  p.Type = VQ2_FEATURE_SAMPLE_PROCESS;
  p.Process = 42;
  std::memcpy(p.Caption, "Process", 7);
  TVQ2InterpolationFeature& m = list.Entries[10].Interpolation;
  m.Type = VQ2_FEATURE_INTERPOLATION;
  m.Flags = VQ2_MODE_FOR_EXPORT;
  std::memcpy(m.Name, "Test mode", 9);
  // Only slot 2 gets a routine; the other slots are null.
  for (int i = 0; i < VQ2_RESAMPLE_ROUTINES; ++i) m.Routines[i] = i == 2 ? Resample : nullptr;
  list.Entries[11].Type = 99;  // unknown: skipped
  // An index, not a count: 11 stands for twelve entries.
  list.Head.LastIndex = 11;
#endif
  return &list.Head;
}

}  // namespace

#if TEST_EXTENSION == 1 || TEST_EXTENSION == 3
// C linkage keeps the name unmangled, so it can be looked up in the loaded library. The caller's
// name buffer must hold kName and its zero, 6 bytes for "Plain".
extern "C" VQ2_EXPORT void VQ2Initialize(char* name, int32_t, void*, const TVQ2FeatureList** features) {
  Log("init");
  std::strcpy(name, kName);
  *features = Features();
}
#endif

#if TEST_EXTENSION == 2
extern "C" VQ2_EXPORT void VQ2Initialize2(char* name, int32_t, void*, const TVQ2FeatureList** features,
                                          uint32_t* word1, uint32_t* word2) {
  Log("init2");
  std::strcpy(name, kName);
  // Starts at 0 so that Word1 is defined even if the query writes nothing.
  uint16_t tracks = 0;
  VQ2GetVariable(VQ2_VAR_SONG, VQ2_SONG_TRACK_COUNT, &tracks, sizeof tracks);
  *word1 = tracks;
  *word2 = 9;
  *features = Features();
}
#endif

#if TEST_EXTENSION != 4
extern "C" VQ2_EXPORT void VQ2Terminate() {
  Log("terminate");
}
#endif

extern "C" VQ2_EXPORT void VQ2About() {
  Log("about");
}
