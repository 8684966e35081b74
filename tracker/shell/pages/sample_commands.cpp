/*
 * Loads, reverts and saves samples by slot number, checking that number before touching the shared
 * song tables. Each command runs the file operation first and changes the slot's linked name or
 * base note only after it succeeds, so a refused file returns early. A module load can then go on
 * to build an instrument, while the FT2 load addresses its sample through the instrument and keeps
 * no linked name.
 */
#include "tracker/shell/pages/sample_commands.h"

#include "platform/forms/prompts.h"
#include "tracker/shell/pages/sample_page_values.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

constexpr int kAutomaticInstrumentsSwitch = 3;
constexpr std::uint16_t kPlaysPluginFlag = 1 << 2;

bool InstrumentListsSample(std::uint16_t sample) {
  for (int i = 1; i <= 255; ++i) {
    if (!InstrumentUsed[i]) continue;
    // The count is capped at the size of the entry table, so a larger SampleCount cannot run the
    // loop past its end.
    const int entries = std::min<int>(Instruments[i].SampleCount, kInstrumentSampleEntries);
    for (int k = 0; k < entries; ++k)
      if (InstrumentSamples[i][k].Sample == sample) return true;
  }
  return false;
}

// The first instrument with an empty sample list that plays no plug-in gets the sample.
void MakeInstrumentFor(std::uint16_t sample) {
  for (int i = 1; i <= 255; ++i) {
    if (Instruments[i].SampleCount != 0 || (Instruments[i].KindFlags & kPlaysPluginFlag)) continue;
    // Held until the return, so list, count, used mark and name change as one step for other
    // holders of the lock. When no instrument qualifies, nothing changes and the load still counts
    // as successful.
    AudioLockGuard lock;
    InstrumentSamples[i] = {};
    InstrumentSamples[i][0].Sample = static_cast<std::uint8_t>(sample);
    InstrumentSamples[i][0].Volume = 128;
    Instruments[i].SampleCount = 1;
    InstrumentUsed[i] = true;
    InstrumentNames[i] = SampleNames[sample].View();
    CurInstrument = static_cast<std::uint16_t>(i);
    return;
  }
}

}  // namespace

bool LoadSampleIntoSlot(const std::filesystem::path& file, std::uint16_t sample) {
  if (sample >= kPoolSamples) return false;
  if (!LoadSampleFile(file, 0, sample, 0, false)) return false;
  SampleFileNames[sample] = file.string().substr(0, 255);
  if (OptionSwitches[kAutomaticInstrumentsSwitch] != 0 && !InstrumentListsSample(sample))
    MakeInstrumentFor(sample);
  return true;
}

bool LoadFT2Sample(const std::filesystem::path& file, std::uint8_t instrument, std::uint16_t sample) {
  if (instrument < 1 || instrument > kXMInstrumentSlots || sample >= kXMSamplesPerInstrument) return false;
  return LoadSampleFile(file, instrument, sample, 0, true);
}

bool SRevert(std::uint16_t sample) {
  if (sample >= kPoolSamples || SampleFileNames[sample].View().empty()) return false;
  const std::filesystem::path file(std::string(SampleFileNames[sample].View()));
  // Read before the load, which refills the slot, and put back afterwards under the lock.
  const std::uint8_t base_note = Samples[sample].BaseNote;
  if (!LoadSampleFile(file, 0, sample, 0, false)) return false;
  AudioLockGuard lock;
  Samples[sample].BaseNote = base_note;
  return true;
}

bool SSave(std::uint16_t sample, std::string& samples_folder) {
  if (sample >= kPoolSamples || SampleData[sample] == nullptr || Samples[sample].Length == 0) return false;
  const SaveProposal proposal = ProposeSampleSave(SampleFileNames[sample].View(), SampleNames[sample].View());
  FileDialogRequest request;
  request.title = QStringLiteral("Save a sample");
  request.filter = QString::fromStdString(FileFilters.SampleSaveFilter);
  request.filter_index = proposal.FilterIndex;
  request.folder = QString::fromStdString(samples_folder);
  request.file_name = QString::fromStdString(proposal.FileName);
  const std::optional<FileDialogResult> chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return false;
  const std::string path = WithSaveExtension(chosen->files[0].toStdString(), chosen->filter_index);
  // The folder is remembered before the write, so it stays chosen even if the write fails; the
  // linked name changes only after a successful one.
  samples_folder = std::filesystem::path(path).parent_path().string();
  if (!SaveSampleFile(path, 0, sample, false)) return false;
  SampleFileNames[sample] = path.substr(0, 255);
  return true;
}

}  // namespace sorv
