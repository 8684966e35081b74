/*
 * Runs the user's instrument commands on the shared song tables, mostly on the instrument that
 * CurInstrument names. Instruments count from 1, which leaves 0 free to mean "none". Load and save
 * take the caller's folder as the dialog's starting place and write the chosen file's folder back
 * to it, so the next dialog opens there. The play switches change their flags first and then have
 * the engine update its mask from them.
 */
#include "tracker/shell/pages/instrument_commands.h"

#include <cctype>
#include <filesystem>

#include "platform/forms/prompts.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vqi.h"
#include "tracker/song/formats/xi.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"
#include "tracker/song/track_model.h"

namespace sorv {

namespace {

int Count(bool ft2) {
  return ft2 ? kXMInstrumentSlots : 255;
}

std::string UpperExtension(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // toupper is undefined for negative values, and a plain char above 127 can be negative, hence
  // the cast to unsigned.
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

int FirstAbsentInstrument() {
  for (int i = 1; i <= 255; ++i)
    if (!InstrumentUsed[i]) return i;
  return 0;
}

}  // namespace

int PresentInstrumentFor(int typed, int current, bool ft2) {
  const int count = Count(ft2);
  // The two values outside the table, 0 and count + 1, stand for a step off either end and are
  // turned into the opposite end below. With 1 and 5 present, typing 4 from 5 searches 4, 3, 2 and
  // gives 1; typing 2 from 1 searches 3, 4 and gives 5.
  int i = std::clamp(typed, 0, count + 1);
  const bool down = typed < current;
  if (down && i == 0) i = count;
  if (!down && i == count + 1) i = 1;
  for (int steps = 0; steps < count; ++steps) {
    if (i >= 1 && i <= count && InstrumentUsed[i]) return i;
    if (down)
      i = i <= 1 ? count : i - 1;
    else
      i = i >= count ? 0 : i + 1;
  }
  // The caller gets a valid index even for an empty module, so the result may name an instrument
  // that is not present.
  return 1;
}

int INew(bool english) {
  const int i = FirstAbsentInstrument();
  if (i == 0) return 0;
  {
    // The sample list, the count and the present flag change under one lock, so code holding the
    // same lock never meets a present instrument with the old samples. The lock ends before the
    // naming and the list refresh.
    AudioLockGuard lock;
    InstrumentSamples[i] = {};
    Instruments[i].SampleCount = 0;
    InstrumentUsed[i] = true;
  }
  SetInstrumentName(static_cast<std::uint8_t>(i), FT2Mode, english ? "New instrument" : "Nouvel instrument");
  CurInstrument = static_cast<std::uint16_t>(i);
  RefreshInstrumentList();
  return i;
}

bool ILoad(bool new_instrument, std::string& instruments_folder) {
  FileDialogRequest request;
  request.title = QStringLiteral("Load an instrument");
  request.filter = QString::fromStdString(FileFilters.InstrumentFileFilters[FT2Mode ? 1 : 0]);
  request.filter_index = 3;
  request.folder = QString::fromStdString(instruments_folder);
  if (new_instrument)
    if (const int i = FirstAbsentInstrument(); i != 0) CurInstrument = static_cast<std::uint16_t>(i);
  const std::optional<FileDialogResult> chosen = Prompts().OpenDialog(request);
  if (!chosen || chosen->files.isEmpty()) return false;
  const std::filesystem::path file(chosen->files[0].toStdString());
  instruments_folder = file.parent_path().string();
  const auto instrument = static_cast<std::uint8_t>(CurInstrument);
  // Set for the time of the load and put back to 0 at the end, whether or not the file could be
  // read.
  LoadingInstrument = instrument;
  // Voices playing this instrument stop before its samples are deleted or replaced.
  Engine().StopInstrumentVoices(instrument);
  // Asked only outside FT2 mode and when there is something to delete. Any answer but Yes keeps
  // the samples in the song.
  if (!FT2Mode && Instruments[instrument].SampleCount > 0 &&
      Prompts().MessageBox(
          QString::fromUtf8(Text(TextKey::DeleteLinkedSamplesQuestion).data(),
                            static_cast<qsizetype>(Text(TextKey::DeleteLinkedSamplesQuestion).size())),
          kDefaultCaption, kMbYesNo | kMbIconQuestion) == kIdYes) {
    // The count is held to the size of the entry table. Only entries the note map refers to lose
    // their sample.
    const int entries = std::min<int>(Instruments[instrument].SampleCount, kInstrumentSampleEntries);
    for (int k = 0; k < entries; ++k)
      if (NoteMapUsesEntry(instrument, static_cast<std::uint8_t>(k)))
        DeleteSample(instrument, InstrumentSamples[instrument][k].Sample, false, kDeleteQuiet);
  }
  InstrumentUsed[instrument] = true;
  bool loaded = false;
  const std::string ext = UpperExtension(file);
  if (ext == ".VQI")
    loaded = LoadInstrumentFile(file, instrument, FT2Mode ? kVQIFT2Mode : 0);
  else if (ext == ".XI")
    loaded = LoadXIInstrument(file, instrument, FT2Mode);
  RefreshInstrumentList();
  LoadingInstrument = 0;
  return loaded;
}

std::string ProposeInstrumentSave(std::string_view name, bool ft2) {
  // A name that cannot be a file name gives an empty proposal, leaving the user to type one.
  // "Bass" becomes "Bass.xi" in FT2 mode and "Bass.vqi" otherwise.
  if (name.empty() || !IsValidFileName(name)) return {};
  return std::string(name) + (ft2 ? ".xi" : ".vqi");
}

bool ISave(std::string& instruments_folder) {
  const auto instrument = static_cast<std::uint8_t>(CurInstrument);
  FileDialogRequest request;
  request.title = QStringLiteral("Save an instrument");
  request.filter = QString::fromStdString(FileFilters.InstrumentFileFilters[FT2Mode ? 1 : 0]);
  request.filter_index = 1;
  request.folder = QString::fromStdString(instruments_folder);
  request.file_name = QString::fromStdString(
      ProposeInstrumentSave(FT2Mode ? std::string_view(InstrumentNames[instrument].View()).substr(0, 22)
                                    : InstrumentNames[instrument].View(),
                            FT2Mode));
  const std::optional<FileDialogResult> chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return false;
  std::filesystem::path file(chosen->files[0].toStdString());
  // A typed extension wins over the filter. Without one, FT2 mode gives .XI, as does a filter
  // other than the first; the first filter outside FT2 mode gives .VQI. The format is then chosen
  // by the extension alone, and an unknown one writes nothing.
  if (!file.has_extension()) file += FT2Mode || chosen->filter_index != 1 ? ".XI" : ".VQI";
  instruments_folder = file.parent_path().string();
  const std::string ext = UpperExtension(file);
  if (ext == ".VQI") return SaveInstrumentFile(file, instrument, FT2Mode ? kVQIFT2Mode : 0);
  if (ext == ".XI") return SaveXIInstrument(file, instrument, FT2Mode);
  return false;
}

void IDelete(bool english) {
  const QString question = QString::fromStdString(
      FormatText(TextKey::EraseFormat, english ? "this instrument" : "cet instrument"));
  if (Prompts().MessageBox(question, kDefaultCaption, kMbYesNo | kMbIconQuestion) == kIdNo) return;
  DeleteInstrument(static_cast<std::uint8_t>(CurInstrument), FT2Mode, kDeleteAskAboutSamples);
}

void psoloClick() {
  InstrumentPlayFlags[CurInstrument].Solo = !InstrumentPlayFlags[CurInstrument].Solo;
  Engine().UpdateInstrumentMask();
}

void ponClick() {
  InstrumentPlayFlags[CurInstrument].On = !InstrumentPlayFlags[CurInstrument].On;
  Engine().UpdateInstrumentMask();
}

void punsoloClick() {
  // Runs over all 255 in both modes, so no solo flag stays set above the FT2 range.
  for (int i = 1; i <= 255; ++i) InstrumentPlayFlags[static_cast<std::size_t>(i)].Solo = false;
  Engine().UpdateInstrumentMask();
}

void penableClick() {
  // Solo flags are left as they are: an instrument that was solo before still is.
  for (int i = 1; i <= 255; ++i) InstrumentPlayFlags[static_cast<std::size_t>(i)].On = true;
  Engine().UpdateInstrumentMask();
}

}  // namespace sorv
