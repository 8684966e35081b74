/*
 * Tests create one RecordingServices, set the public fields that queries read, run song code and
 * then inspect the results. Calls that act on something go through Record(), which filters them by
 * Keep and appends them to Calls, while plain queries such as PlayState() leave no trace there.
 * The constructor installs the object for all four service areas and the destructor takes it out
 * again, so it has to outlive the code under test.
 */
#pragma once
// A stand-in for the engine, main window, editors and library that records every call the song makes, in
// order, as "Area.Method(args)" texts, and answers queries from settable values.
#include <cstdint>
#include <string>
#include <vector>

#include "tracker/song/song_services.h"

namespace sorv::testing {

class RecordingServices : public EngineServices,
                          public ShellServices,
                          public EditorServices,
                          public LibraryServices {
 public:
  RecordingServices();
  ~RecordingServices() override;

  std::vector<std::string> Calls;
  // Only calls whose text starts with one of these are kept (all when empty).
  std::vector<std::string> Keep;

  // Returned by PlayState(). It isn't fixed: starting with a nonzero mode stores that mode here,
  // and stopping sets it to 0.
  std::uint8_t State = 0;
  bool Sound = false;
  bool PatternWindow = false;
  // Answers OptionSwitch() for index 12 alone; HexSwitch does the same for DisplaySwitch() at
  // index 3. Other indexes read as false.
  bool ConfirmOption = true;
  bool HexSwitch = false;
  bool Answer = false;
  std::uint32_t Rate = 44100;
  double PlayerSamplesPerTick = 882.0;
  // The Last fields keep the newest data passed in, and Keep has no effect on them.
  ModuleDisplay LastDisplay;
  std::vector<InstrumentListRow> LastList;
  std::string LastCaption;
  // Counts AllocMixBuffers() calls, including those Keep filters out; Clear() doesn't reset it.
  int AllocCount = 0;

  void Clear() { Calls.clear(); }
  // Matches the whole text, arguments included, unlike the prefixes in Keep.
  int Count(const std::string& call) const;

  // Engine
  std::uint8_t PlayState() override;
  bool SoundOn() override;
  bool StartPlayback(std::uint8_t mode) override;
  bool StopPlayback(bool force) override;
  void FreeMixBuffers() override;
  bool AllocMixBuffers() override;
  int ClosePlugin(TVSTPlugin* plugin, bool renumber) override;
  void ClearPluginTrackTables() override;
  void UpdateTrackMask() override;
  void UpdateInstrumentMask() override;
  void UpdateSampleMask() override;
  void UpdateInstrumentFilter(std::uint8_t instrument) override;
  void StopInstrumentVoices(std::uint8_t instrument) override;
  std::uint8_t* DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) override;
  void ResetPlayPosition(std::uint16_t order, std::uint16_t pattern, std::uint16_t drum_pattern) override;
  void ClearMixerMeters() override;
  double SamplesPerTick() override;
  std::uint32_t MixRate() override;

  // Shell
  bool PatternWindowExists() override;
  void SetCaption(std::string_view caption) override;
  void ResetDisplayEffects() override;
  void ResetPatternCursor() override;
  void ResizePatternView() override;
  void ApplyTrackCount() override;
  void ShowModuleDisplay(const ModuleDisplay& display) override;
  void ShowInstrumentList(std::span<const InstrumentListRow> rows, std::uint8_t selected,
                          std::string_view name) override;
  void SetInstrumentRow(std::uint8_t instrument, std::string_view caption) override;
  void ShowInstrumentName(std::string_view name) override;
  void SetInstrumentIcon(std::uint8_t instrument, int icon) override;
  void SetInstrumentRowCut(std::uint8_t instrument, bool cut) override;
  void RefreshInstrumentPage() override;
  void RefreshSamplePage() override;
  void RefreshXMSamplePage() override;
  bool OptionSwitch(int index) override;
  bool DisplaySwitch(int index) override;
  bool AskYesNo(std::string_view question) override;

  // Editors
  void ResetAllParameters() override;
  void UpdateSampleList() override;
  void cdpatttChange() override;

  // Library
  void ItemChanged(int kind, int instrument, int sample) override;
  void ItemDeleted(int kind, int number, int sample) override;

 private:
  // Takes the finished text by value so that it can be moved into Calls.
  void Record(std::string call);
};

}  // namespace sorv::testing
