/*
 * Keeps one current object each for the engine, shell, editor and library services. Every pointer
 * starts at a static default, so the accessors return a valid reference before anything is
 * installed, and installing nullptr returns to that default. Only the pointer is stored: the
 * installer keeps ownership.
 */
#include "tracker/song/song_services.h"

#include <utility>

#include "tracker/song/audio_lock.h"
#include "tracker/song/song_model.h"

namespace sorv {

// Swapping with a null pointer empties the slot and hands over the old data in one step. The
// preview sample comes from SampleData even in FT2 mode; numbers out of range give nullptr.
std::uint8_t* EngineServices::DetachSample(std::uint8_t instrument, std::uint16_t sample, bool ft2) {
  AudioLockGuard lock;
  std::uint8_t* data = nullptr;
  if (ft2 && sample != kPreviewSample) {
    if (!XMSampleData.Contains(instrument) || sample >= kXMSamplesPerInstrument) return nullptr;
    std::swap(data, XMSampleData[instrument][sample]);
  } else if (sample <= kPreviewSample) {
    std::swap(data, SampleData[sample]);
  }
  return data;
}

double EngineServices::SamplesPerTick() {
  return ModuleSamplesPerTick;
}

namespace {

EngineServices default_engine;
ShellServices default_shell;
EditorServices default_editors;
LibraryServices default_library;

EngineServices* engine = &default_engine;
ShellServices* shell = &default_shell;
EditorServices* editors = &default_editors;
LibraryServices* library = &default_library;

}  // namespace

EngineServices& Engine() {
  return *engine;
}
ShellServices& Shell() {
  return *shell;
}
EditorServices& Editors() {
  return *editors;
}
LibraryServices& Library() {
  return *library;
}

void InstallEngineServices(EngineServices* services) {
  engine = services ? services : &default_engine;
}
void InstallShellServices(ShellServices* services) {
  shell = services ? services : &default_shell;
}
void InstallEditorServices(EditorServices* services) {
  editors = services ? services : &default_editors;
}
void InstallLibraryServices(LibraryServices* services) {
  library = services ? services : &default_library;
}

}  // namespace sorv
