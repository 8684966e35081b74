/*
 * Carries the steps that module readers share: getting the file's bytes, reporting why a file was
 * refused, and finishing and storing samples. A ModuleImportFrame spans an import, and its bytes
 * stay valid only as long as it does. The two public error reporters differ only in whether the
 * error boxes are owned by the main window.
 */
#include "tracker/song/formats/module_import.h"

#include <string>

#include "tracker/song/byte_stream.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/sample_conversions.h"

namespace sorv {
namespace {

// The format warning is never owned; the error boxes are the main window's when `owned`.
bool ShowImportError(ModuleImportError error, bool owned) {
  ModuleFileHost& host = GetModuleFileHost();
  switch (error) {
    case ModuleImportError::None:
      return true;
    case ModuleImportError::InvalidFormat:
      host.ShowMessage(Text(TextKey::InvalidFormatText), MessageIcon::Warning, false);
      return false;
    case ModuleImportError::ReadError:
      host.ShowMessage(Text(TextKey::ReadErrorText), MessageIcon::Error, owned);
      return false;
    case ModuleImportError::OutOfMemory:
      host.ShowMessage(Text(TextKey::OutOfMemoryText), MessageIcon::Error, owned);
      return false;
  }
  return false;
}

}  // namespace

bool ReadModuleFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (ReadWholeFile(file, bytes, error)) return true;
  GetModuleFileHost().ShowMessage(error, MessageIcon::Error, false);
  return false;
}

ModuleImportFrame::ModuleImportFrame(const std::filesystem::path& file) : file_(file) {
  GetModuleFileHost().SetStatusText(FormatText(TextKey::ReadingFormat, file.filename().string()));
}

// The suspension is the first member and so is destroyed last: the displays are put back and the
// file's bytes released while playback is still suspended.
ModuleImportFrame::~ModuleImportFrame() {
  ModuleFileHost& host = GetModuleFileHost();
  host.ResetProgress();
  host.RestoreStatusText();
}

bool ModuleImportFrame::Read() {
  if (!ReadModuleFile(file_, bytes_)) return false;
  data_ = bytes_;
  // The offset is compared first because subspan past the end is undefined; an offset equal to the
  // size gives an empty span.
  data_ = ModuleStartOffset <= data_.size() ? data_.subspan(static_cast<std::size_t>(ModuleStartOffset))
                                            : std::span<const std::uint8_t>{};
  return true;
}

bool ModuleImportFrame::Check(ModuleImportError error) const {
  return ShowImportError(error, false);
}

bool ShowFT2ImportError(ModuleImportError error) {
  return ShowImportError(error, true);
}

void FlipSampleSign(std::span<std::uint8_t> data, std::size_t bytes_per_sample) {
  if (bytes_per_sample == 2)
    FlipSign16(data);
  else
    FlipSign8(data);
}

// Header and name are copied, while the data block changes owner and leaves the staged sample
// without one.
void CommitXMSample(StagedXMSample& sample, int i, int k) {
  XMSamples[i][k] = sample.Header;
  XMSampleNames[i][k] = sample.Name;
  SampleBlock::Free(XMSampleData[i][k]);
  XMSampleData[i][k] = sample.Data.Release();
}

void RepeatSampleEnd(std::uint8_t* data, std::size_t length) {
  static_assert(kSampleMargin >= 24);
  for (std::size_t group = 0; group < 3; ++group) {
    for (std::size_t k = 0; k < 8; ++k) {
      // Group 0 copies the last 8 bytes, group 1 the 8 before them, group 2 the 8 before those.
      // With a length of 10, group 0 takes bytes 2 to 9, group 1 six zeros and then bytes 0 and 1,
      // group 2 only zeros.
      const std::size_t back = 8 * (group + 1) - k;  // distance of the source byte from the end
      data[length + 8 * group + k] = back <= length ? data[length - back] : 0;
    }
  }
}

}  // namespace sorv
