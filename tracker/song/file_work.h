#pragma once
// What the pattern, instrument, envelope and sample files and the sample functions need of the windows
// around them: the status text and cursor of a file operation, the refusal messages, the editor views that
// show what a load changed, and the questions the sample functions ask. The shell installs its views at
// start-up; without them every call does nothing and every question is cancelled.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"

namespace sorv {

// The automation editor's envelope view.
struct AutomationViewRange {
  std::uint16_t RangeX = 0;
  std::uint16_t MinY = 0;
  std::uint16_t MaxY = 0;
};

// The answer of the delay dialog of the sample functions.
struct DelayAnswer {
  std::string Frames;  // the edit's text
  bool RightChannel = false;
};

class SongFileViews {
 public:
  virtual ~SongFileViews() = default;
  // Pattern window and main window.
  virtual void ClampCursorRow() {}
  virtual void inbrtChange() {}
  virtual void snbrtChange() {}
  virtual void xsnbrtChange() {}
  // Instrument parameter editor and automation editor.
  virtual void ShowEnvelopeSettings(int /*mode*/) {}
  virtual void DrawEnvelope(int /*a*/, int /*b*/, int /*c*/) {}
  virtual AutomationViewRange AutomationView() { return {}; }
  // An input box with a caption, a prompt and a preset text; nothing when cancelled.
  virtual std::optional<std::string> InputText(std::string_view /*caption*/, std::string_view /*prompt*/,
                                               std::string_view /*preset*/) {
    return std::nullopt;
  }
  // The delay dialog of the sample functions (caption, preset frames "441", left channel chosen).
  virtual std::optional<DelayAnswer> AskDelay(std::string_view /*caption*/) { return std::nullopt; }
};

SongFileViews& FileViews();
// nullptr puts the do-nothing views back; the views must outlive their use.
void SetFileViews(SongFileViews* views);

// Hourglass cursor and "Reading %s..." / "Saving as %s..." with the file's bare name for the lifetime of the
// object; the saved status text and the normal cursor come back on every exit.
class FileWorkStatus {
 public:
  FileWorkStatus(TextKey format, const std::filesystem::path& file);
  ~FileWorkStatus();
  FileWorkStatus(const FileWorkStatus&) = delete;
  FileWorkStatus& operator=(const FileWorkStatus&) = delete;
};

// Why a file was refused: the message and its icon.
struct FileRefusal {
  TextKey Text = TextKey::ReadErrorText;
  MessageIcon Icon = MessageIcon::Error;
};
inline constexpr FileRefusal kReadError{TextKey::ReadErrorText, MessageIcon::Error};
inline constexpr FileRefusal kInvalidFormat{TextKey::InvalidFormatText, MessageIcon::Warning};
inline constexpr FileRefusal kCompressedFile{TextKey::CompressedNotSupportedText, MessageIcon::Warning};

// Shows the refusal in a message box of the main window.
void ShowRefusal(const FileRefusal& refusal);
// Writes a file image through a temporary file; shows "Write error on this file!" and returns false when
// that fails (the old file stays as it was).
bool WriteFileImage(const std::filesystem::path& file, const std::vector<std::uint8_t>& image);
// The file's last-write time in seconds since 1970, 0 when it cannot be had.
std::int64_t FileWriteTime(const std::filesystem::path& file);

}  // namespace sorv
