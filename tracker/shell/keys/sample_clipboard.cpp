/*
 * Copies the current sample to the system clipboard as a WAV image and pastes such an image back
 * over it. A paste first asks about replacing a sample that has data, then builds the new sample
 * in a staged copy and commits it only once the image has been accepted, so a refusal leaves the
 * song as it was. The functions for the clipboard work on the global current instrument and
 * sample, while PasteWaveImage takes its target as arguments and can run without a clipboard.
 * After a successful paste the sample page of the active mode is refreshed.
 */
#include "tracker/shell/keys/sample_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/forms/prompts.h"
#include "tracker/song/formats/wav.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/sample_slot.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

bool SaveToClipboard() {
  // Outside FT2 mode the sample number alone names the slot, and the instrument is passed as 0.
  const int instrument = FT2Mode ? CurInstrument : 0;
  const std::optional<std::vector<std::uint8_t>> image = BuildWAVFile(instrument, CurSample, FT2Mode);
  const std::optional<SampleContents> current = CurrentSample(instrument, CurSample, FT2Mode);
  if (!image || !current || current->Data.empty()) return false;
  // The clipboard takes ownership of the mime object in setMimeData, so it is not deleted here.
  // QByteArray copies the image, which goes away on return.
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kWaveMimeType), QByteArray(reinterpret_cast<const char*>(image->data()),
                                                               static_cast<qsizetype>(image->size())));
  QGuiApplication::clipboard()->setMimeData(mime);
  return true;
}

std::optional<FileRefusal> PasteWaveImage(std::span<const std::uint8_t> image, int instrument, int sample,
                                          bool ft2) {
  std::optional<StagedSample> staged = StageSample(instrument, sample, ft2);
  if (!staged) return kInvalidFormat;
  // The old headers are copied before the reader fills the staged sample, so that volume, panning
  // and note can be put back afterwards.
  const TSampleHeader pool = staged->Pool;
  const TXMSampleHeader xm = staged->XM;
  // Every way in which the image is not a wave the program keeps is the same refusal here: a clipboard has
  // no file whose reading could have failed.
  if (ReadWAVImage(image, *staged, 0)) return kInvalidFormat;
  SampleShape shape = staged->Shape();
  if (shape.BytesPerFrame == 0) return kInvalidFormat;
  // The length is rebuilt from whole frames: 6 bytes of 16-bit stereo hold one frame of 4 bytes,
  // so the length becomes 4.
  shape.Length = shape.Frames * shape.BytesPerFrame;
  shape.LoopType = 0;
  shape.LoopStart = shape.LoopEnd = 0;
  staged->SetShape(shape);
  staged->Name.reset();
  if (ft2) {
    staged->XM.Volume = xm.Volume;
    staged->XM.Panning = xm.Panning;
    staged->XM.RelativeNote = xm.RelativeNote;
    staged->XM.FineTune = xm.FineTune;
  } else {
    staged->Pool.Volume = pool.Volume;
    staged->Pool.Panning = pool.Panning;
    staged->Pool.BaseNote = pool.BaseNote;
  }
  CommitSample(*staged);
  if (ft2 && instrument >= 1 && instrument <= kXMInstrumentSlots) {
    TInstrument& ins = Instruments[instrument];
    // The counts only grow, to take in the slot just filled: pasting into sample 3 of an
    // instrument with 2 samples makes its count 4.
    if (ins.SampleCount <= sample) ins.SampleCount = static_cast<std::uint16_t>(sample + 1);
    if (InstrumentCount < instrument) InstrumentCount = static_cast<std::uint16_t>(instrument);
  }
  return std::nullopt;
}

bool PasteFromClipboard(const PasteQuestions& questions) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  const QString type = QString::fromLatin1(kWaveMimeType);
  if (mime == nullptr || !mime->hasFormat(type)) return false;
  const QByteArray bytes = mime->data(type);
  const int instrument = FT2Mode ? CurInstrument : 0;
  const std::optional<SampleContents> current = CurrentSample(instrument, CurSample, FT2Mode);
  // An empty slot has nothing to lose, so it is filled without a question.
  if (current && !current->Data.empty()) {
    const std::string_view question = Text(TextKey::ReplaceSampleQuestion);
    const bool go = questions.Ask
                        ? questions.Ask(question)
                        : Prompts().MessageBox(QString::fromLatin1(question.data(), question.size()),
                                               kDefaultCaption, kMbYesNo | kMbIconQuestion) != kIdNo;
    if (!go) return false;
  }
  const auto refusal = PasteWaveImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                static_cast<std::size_t>(bytes.size())),
                                      instrument, CurSample, FT2Mode);
  if (refusal) {
    const std::string_view text = Text(refusal->Text);
    if (questions.Show) {
      questions.Show(text);
    } else {
      Prompts().MessageBox(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                           kDefaultCaption, kMbOk | kMbIconWarning);
    }
    return false;
  }
  if (FT2Mode) {
    Shell().RefreshXMSamplePage();
  } else {
    Shell().RefreshSamplePage();
  }
  return true;
}

}  // namespace sorv
