#pragma once
// What the module readers share around their own formats: the frame of an import (playback suspended, the
// status bar, the file's bytes from ModuleStartOffset on, the messages of a refused file) and the sample
// step that every reader of 8- and 16-bit sample data takes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_model.h"

namespace sorv {

// Why a module import refused its file.
enum class ModuleImportError {
  None,
  InvalidFormat,  // "The file format is not valid!"
  ReadError,      // "Read error on this file!"
  OutOfMemory,    // "Out of memory!"
};

// Reads a whole file; false, with the system's reason shown, when it cannot be read.
bool ReadModuleFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);

// The frame of a module import: playback stays suspended and the status bar says "Reading <name>..." for
// the object's lifetime; the progress bar and the status text are put back at its end.
class ModuleImportFrame {
 public:
  explicit ModuleImportFrame(const std::filesystem::path& file);
  ~ModuleImportFrame();
  ModuleImportFrame(const ModuleImportFrame&) = delete;
  ModuleImportFrame& operator=(const ModuleImportFrame&) = delete;

  // Reads the file; false, with the system's reason shown, when it cannot be read.
  bool Read();
  // The module's bytes: the file from ModuleStartOffset on, empty when the offset lies past its end.
  std::span<const std::uint8_t> Data() const { return data_; }
  // True for None; otherwise shows the error's message and gives false.
  bool Check(ModuleImportError error) const;

 private:
  PlaybackSuspension suspension_;
  std::filesystem::path file_;
  std::vector<std::uint8_t> bytes_;
  std::span<const std::uint8_t> data_;
};

// The import of a reader that stages the whole module before the song is touched: the frame, `build` on the
// module's bytes, the message of a refused file, then `apply` on the staged module. False, with the song
// left as it was, when the file cannot be read or is refused.
template <typename Staged, typename Build, typename Apply>
bool ImportStagedModule(const std::filesystem::path& file, Build build, Apply apply) {
  ModuleImportFrame frame(file);
  if (!frame.Read()) return false;
  Staged staged;
  if (!frame.Check(build(frame.Data(), staged))) return false;
  apply(staged);
  return true;
}

// The messages of the readers that show a read error in a box of the main window (the FT2-mode readers and
// VQ2). True for None.
bool ShowFT2ImportError(ModuleImportError error);

// The loop of a sample header from the file's loop points: the player loops inside the frames it has, so the
// end stops at the last frame, and a loop that does not fit is no loop.
template <typename Header>
void FitSampleLoop(Header& h, std::uint32_t loop_begin, std::uint32_t loop_end, std::uint32_t frames) {
  h.LoopStart = loop_begin;
  h.LoopEnd = loop_end < frames ? loop_end : frames;
  if (h.LoopStart >= h.LoopEnd) {
    h.LoopType = 0;
    h.LoopStart = 0;
    h.LoopEnd = 0;
  }
}

// Turns unsigned 8- or 16-bit sample data into the signed data the mixer plays.
void FlipSampleSign(std::span<std::uint8_t> data, std::size_t bytes_per_sample);

// An FT2-mode sample read from a file, not yet in the song.
struct StagedXMSample {
  TXMSampleHeader Header{};
  std::string Name;
  SampleBlock Data;
};
// Puts a staged sample into sample `k` of FT2-mode instrument `instrument`; the block it replaces is freed.
void CommitXMSample(StagedXMSample& sample, int instrument, int k);

// The 24 spare bytes behind a sample repeat its last 24 bytes in 8-byte groups, in reverse group order, so
// that a voice running a little past the end hears the end again. `data` has kSampleMargin spare bytes on
// both sides; a sample shorter than 24 bytes takes the missing bytes as silence.
void RepeatSampleEnd(std::uint8_t* data, std::size_t length);

}  // namespace sorv
