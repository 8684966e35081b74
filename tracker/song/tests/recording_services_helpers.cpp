/*
 * Turns each service call into a line of text and gives back an answer the test controls. An
 * acting method builds its text with Args() and passes it to Record(), which either keeps or drops
 * it; effects on State, AllocCount and the Last fields happen regardless of that filter. Query
 * methods just return their field. The object puts itself in place for all four areas on
 * construction, so tests need no wiring of their own.
 */
#include <algorithm>

#include "tracker/song/tests/recording_services.h"

namespace sorv::testing {

namespace {
// Joins numbers with commas and no spaces, so expected texts must be written the same way: {3, 1}
// gives "3,1". Booleans come out as 1 or 0, and an empty list gives an empty string.
std::string Args(std::initializer_list<long long> values) {
  std::string text;
  for (long long v : values) {
    if (!text.empty()) text += ",";
    text += std::to_string(v);
  }
  return text;
}
}  // namespace

// The same object serves all four areas, which puts their calls into one shared list and so
// preserves the order between areas.
RecordingServices::RecordingServices() {
  InstallEngineServices(this);
  InstallShellServices(this);
  InstallEditorServices(this);
  InstallLibraryServices(this);
}

// Hands null to the same four installers, so this object isn't left installed once it is gone.
// Creating a second recorder before the first is destroyed would have its installation replaced by
// these nulls.
RecordingServices::~RecordingServices() {
  InstallEngineServices(nullptr);
  InstallShellServices(nullptr);
  InstallEditorServices(nullptr);
  InstallLibraryServices(nullptr);
}

void RecordingServices::Record(std::string call) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // With Keep set to "Engine.", "Engine.FreeMixBuffers()" stays and "Shell.RefreshSamplePage()" is
  // dropped.
  if (!Keep.empty() && std::none_of(Keep.begin(), Keep.end(),
                                    [&](const std::string& prefix) { return call.rfind(prefix, 0) == 0; }))
    return;
  Calls.push_back(std::move(call));
}

int RecordingServices::Count(const std::string& call) const {
  return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

std::uint8_t RecordingServices::PlayState() {
  return State;
}
bool RecordingServices::SoundOn() {
  return Sound;
}
bool RecordingServices::StartPlayback(std::uint8_t mode) {
  Record("Engine.StartPlayback(" + Args({mode}) + ")");
  // Mode 0 is recorded like the others but leaves the current state as it was.
  if (mode != 0) State = mode;
  return true;
}
bool RecordingServices::StopPlayback(bool force) {
  Record("Engine.StopPlayback(" + Args({force}) + ")");
  State = 0;
  return true;
}
void RecordingServices::FreeMixBuffers() {
  Record("Engine.FreeMixBuffers()");
}
bool RecordingServices::AllocMixBuffers() {
  Record("Engine.AllocMixBuffers()");
  ++AllocCount;
  return true;
}
int RecordingServices::ClosePlugin(TVSTPlugin* plugin, bool renumber) {
  // The pointer is reduced to "plugin" or "nil", since an address would differ between runs and
  // couldn't be compared.
  Record(std::string("Engine.ClosePlugin(") + (plugin ? "plugin" : "nil") + "," + Args({renumber}) + ")");
  return 0;
}
void RecordingServices::ClearPluginTrackTables() {
  Record("Engine.ClearPluginTrackTables()");
}
void RecordingServices::UpdateTrackMask() {
  Record("Engine.UpdateTrackMask()");
}
void RecordingServices::UpdateInstrumentMask() {
  Record("Engine.UpdateInstrumentMask()");
}
void RecordingServices::UpdateSampleMask() {
  Record("Engine.UpdateSampleMask()");
}
void RecordingServices::UpdateInstrumentFilter(std::uint8_t instrument) {
  Record("Engine.UpdateInstrumentFilter(" + Args({instrument}) + ")");
}
void RecordingServices::StopInstrumentVoices(std::uint8_t instrument) {
  Record("Engine.StopInstrumentVoices(" + Args({instrument}) + ")");
}
std::uint8_t* RecordingServices::DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) {
  Record("Engine.DetachSample(" + Args({instrument, sample, ft2}) + ")");
  // After recording, the base class does the real work and its pointer is returned. The class name
  // in front is required; without it the method would call itself without end.
  return EngineServices::DetachSample(instrument, sample, ft2);
}
void RecordingServices::ResetPlayPosition(std::uint16_t order, std::uint16_t pattern,
                                          std::uint16_t drum_pattern) {
  Record("Engine.ResetPlayPosition(" + Args({order, pattern, drum_pattern}) + ")");
}
void RecordingServices::ClearMixerMeters() {
  Record("Engine.ClearMixerMeters()");
}
double RecordingServices::SamplesPerTick() {
  return PlayerSamplesPerTick;
}
std::uint32_t RecordingServices::MixRate() {
  return Rate;
}

bool RecordingServices::PatternWindowExists() {
  return PatternWindow;
}
void RecordingServices::SetCaption(std::string_view caption) {
  // The caption is copied into a string because a view doesn't own its characters and may outlive
  // them.
  LastCaption = caption;
  Record("Shell.SetCaption(" + std::string(caption) + ")");
}
void RecordingServices::ResetDisplayEffects() {
  Record("Shell.ResetDisplayEffects()");
}
void RecordingServices::ResetPatternCursor() {
  Record("Shell.ResetPatternCursor()");
}
void RecordingServices::ResizePatternView() {
  Record("Shell.ResizePatternView()");
}
void RecordingServices::ApplyTrackCount() {
  Record("Shell.ApplyTrackCount()");
}
void RecordingServices::ShowModuleDisplay(const ModuleDisplay& display) {
  LastDisplay = display;
  Record("Shell.ShowModuleDisplay()");
}
void RecordingServices::ShowInstrumentList(std::span<const InstrumentListRow> rows, std::uint8_t selected,
                                           std::string_view name) {
  // The rows are copied out of the span, which only refers to the caller's storage, so a test can
  // look at them after the call.
  LastList.assign(rows.begin(), rows.end());
  // The cast is needed because a size_t in a braced list of long long would be a narrowing
  // conversion and not compile.
  Record("Shell.ShowInstrumentList(" + Args({static_cast<long long>(rows.size()), selected}) + "," +
         std::string(name) + ")");
}
void RecordingServices::SetInstrumentRow(std::uint8_t instrument, std::string_view caption) {
  Record("Shell.SetInstrumentRow(" + Args({instrument}) + "," + std::string(caption) + ")");
}
void RecordingServices::ShowInstrumentName(std::string_view name) {
  Record("Shell.ShowInstrumentName(" + std::string(name) + ")");
}
void RecordingServices::SetInstrumentIcon(std::uint8_t instrument, int icon) {
  Record("Shell.SetInstrumentIcon(" + Args({instrument, icon}) + ")");
}
void RecordingServices::SetInstrumentRowCut(std::uint8_t instrument, bool cut) {
  Record("Shell.SetInstrumentRowCut(" + Args({instrument, cut}) + ")");
}
void RecordingServices::RefreshInstrumentPage() {
  Record("Shell.RefreshInstrumentPage()");
}
void RecordingServices::RefreshSamplePage() {
  Record("Shell.RefreshSamplePage()");
}
void RecordingServices::RefreshXMSamplePage() {
  Record("Shell.RefreshXMSamplePage()");
}
bool RecordingServices::OptionSwitch(int index) {
  // Index 12 is the one switch a test can set here; the rest read as off.
  return index == 12 ? ConfirmOption : false;
}
bool RecordingServices::DisplaySwitch(int index) {
  return index == 3 ? HexSwitch : false;
}
bool RecordingServices::AskYesNo(std::string_view question) {
  // The question is recorded before the preset answer is returned, so a test can check that it was
  // asked whichever way it is answered.
  Record("Shell.AskYesNo(" + std::string(question) + ")");
  return Answer;
}

void RecordingServices::ResetAllParameters() {
  Record("Editors.ResetAllParameters()");
}
void RecordingServices::UpdateSampleList() {
  Record("Editors.UpdateSampleList()");
}
void RecordingServices::cdpatttChange() {
  Record("Editors.cdpatttChange()");
}

void RecordingServices::ItemChanged(int kind, int instrument, int sample) {
  // All three numbers are written even when one has no meaning for the kind, so expected texts
  // need the full set.
  Record("Library.ItemChanged(" + Args({kind, instrument, sample}) + ")");
}
void RecordingServices::ItemDeleted(int kind, int number, int sample) {
  Record("Library.ItemDeleted(" + Args({kind, number, sample}) + ")");
}

}  // namespace sorv::testing
