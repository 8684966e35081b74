/*
 * Runs two sample property pages, one for the module's sample pool and one for the FT2 samples of
 * the current instrument, plus the preview heard while browsing files. The number edit drives each
 * page: its change handler sets the shared CurSample and refills the widgets from the song model,
 * and load and delete call that same handler to refresh. The other handlers write one value to the
 * model, mostly under the audio lock, and then update the paired widget with its signals blocked,
 * so that a bar and its text do not trigger each other. Links carries optional callbacks to the
 * rest of the program, tested before use.
 */
#include "tracker/shell/pages/sample_page.h"

#include <QAction>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/prompts.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/pages/instrument_page.h"
#include "tracker/shell/pages/sample_commands.h"
#include "tracker/shell/pages/sample_page_values.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/engine/voices.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/song_buffers.h"
#include "tracker/song/song_services.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// The language is looked up at the call, so a caption built in a constructor keeps the language of
// that moment.
QString Tr(const char* french, const char* english) {
  return QString::fromUtf8(FormsEnglish() ? english : french);
}

// `digits` is a minimum width: Hex(5, 2) gives "05", while Hex(128, 1) still gives "80".
QString Hex(int value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The length is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QLabel* Label(const QString& text, QWidget* parent, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y + 2);
  return l;
}

QLineEdit* Edit(const char* name, QWidget* parent, QRect r, int length) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setGeometry(r);
  e->setMaxLength(length);
  return e;
}

QSlider* Bar(const char* name, QWidget* parent, QRect r, int low, int high) {
  auto* b = new QSlider(Qt::Horizontal, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setGeometry(r);
  b->setRange(low, high);
  return b;
}

// The range and position live in the PositionArrows record; the click handlers do the stepping and
// clamping themselves.
void Arrows(PositionArrows& a, const char* name, QWidget* parent, QRect r, int low, int high) {
  a.Arrows = new UpDown(parent);
  a.Arrows->setObjectName(QString::fromUtf8(name));
  a.Arrows->setGeometry(r);
  a.Minimum = low;
  a.Maximum = high;
  a.Position = low;
}

// Runs `set` with the widget's change signals held back.
template <typename W, typename F>
void Quietly(W* w, F&& set) {
  // The blocker lasts until after `set` has run. Without it, filling a bar from the model would
  // run its change handler, which writes the model again and rewrites the text beside it.
  const QSignalBlocker blocker(w);
  set();
}

QAction* Tool(QToolBar* bar, const char* name, const QImage& tools, int image, const char* french,
              const char* english) {
  QAction* a = bar->addAction(ImageListIcon(tools, image, kToolImageSize), Tr(french, english));
  a->setObjectName(QString::fromUtf8(name));
  return a;
}

// A note outside 1 to 96 gives an empty text, which also keeps the index within the named notes.
QString NoteText(int note) { return note >= 1 && note <= 96 ? Q(NoteNames[note].View()) : QString(); }

// The dialog's starting name: the linked file (and its folder), or else the sample's name when it is a
// valid file name.
void ProposeLoad(FileDialogRequest& request, std::string_view linked, std::string_view name) {
  // A linked file replaces the folder that LoadRequest filled in; a proposal from the sample's
  // name leaves that folder alone. A name such as "kick/snare" holds a path character, so no file
  // name is proposed.
  if (!linked.empty()) {
    const std::filesystem::path file{std::string(linked)};
    request.folder = QString::fromStdString(file.parent_path().string());
    request.file_name = QString::fromStdString(file.filename().string());
    return;
  }
  const std::string text(name);
  if (text.find_first_of("/\\:*?\"<>|") == std::string::npos) request.file_name = QString::fromStdString(text);
}

FileDialogRequest LoadRequest(const std::string* folder) {
  FileDialogRequest request;
  request.title = QStringLiteral("Load a sample");
  request.filter = QString::fromStdString(FileFilters.SampleOpenFilter);
  request.filter_index = SampleFormatTable.Count + 1;
  if (folder != nullptr) request.folder = QString::fromStdString(*folder);
  return request;
}

// Shared by both pages, with `ft2` telling DeleteSample which kind is meant. The callers refresh
// their page afterwards whatever the answer was.
void Delete(bool ft2) {
  const QString question = QString::fromStdString(
      FormatText(TextKey::EraseFormat, FormsEnglish() ? "this sample" : "cet échantillon"));
  if (Prompts().MessageBox(question, kDefaultCaption, kMbYesNo | kMbIconQuestion) == kIdNo) return;
  DeleteSample(static_cast<std::uint8_t>(CurInstrument), CurSample, ft2, 0);
}

// 262144, handed to the loader for a preview, where the loads into a real slot pass 0.
constexpr std::int32_t kPreviewBytes = 0x40000;
constexpr int kNoPreviewWhilePlayingSwitch = 13;

}  // namespace

// Called on each selection change in the load dialogs. It does nothing while the sound is off or
// suspended, or when the selection is not a regular file, such as a folder; the error_code form of
// the test reports a failure instead of throwing.
void PreviewSampleFile(const QString& file, const SamplePageLinks& links) {
  const std::filesystem::path path(file.toStdString());
  std::error_code error;
  if (!Engine().SoundOn() || SuspendCount > 0 || !std::filesystem::is_regular_file(path, error)) return;
  // The previous preview is released first, since every preview shares the one slot
  // kPreviewSample.
  EndSamplePreview();
  if (!LoadSampleFile(path, 0, kPreviewSample, kPreviewBytes, false)) return;
  // Checked after the load, so with this option on during playback the file sits loaded in the
  // preview slot but no note is queued.
  if (Engine().PlayState() != 0 && OptionSwitches[kNoPreviewWhilePlayingSwitch] != 0) return;
  // Without a callback the preview plays on track 0. The clamp comes before the narrowing to a
  // byte, so an out-of-range answer ends up on the first or last track.
  const int track = links.PreviewTrack ? links.PreviewTrack() : 0;
  QueuePreviewNote(static_cast<std::uint8_t>(std::clamp(track, 0, kMaxTracks - 1)), 0, kPreviewNote, 0, 0);
}

// The order matters: the engine lets go of the sample and hands back its data, and only then is
// the block freed, so that no voice reads freed memory. Both load dialogs call this once they
// close.
void EndSamplePreview() {
  std::uint8_t* data = Engine().DetachSample(0, kPreviewSample, false);
  SampleBlock::Free(data);
}

// ---------------------------------------------------------------------------------------------------------
// spage

TSamplePage::TSamplePage(QWidget* host, const QImage& tools) : QWidget(host) {
  // Widgets are created and given their first values before any signal is connected, so building
  // the page neither changes CurSample nor writes to the song. The tool bar gets its place in
  // resizeEvent.
  setObjectName(QStringLiteral("TSamplePage"));
  resize(host->size());
  stools = new QToolBar(this);
  stools->setObjectName(QStringLiteral("stools"));
  stools->setIconSize(QSize(kToolImageSize, kToolImageSize));
  tsload = Tool(stools, "tsload", tools, kToolOpen, "Charger", "Load");
  tssave = Tool(stools, "tssave", tools, kToolSave, "Sauver", "Save");
  tsedit = Tool(stools, "tsedit", tools, kToolEdit, "Editer", "Edit");
  tsdelete = Tool(stools, "tsdelete", tools, kToolDelete, "Effacer", "Delete");
  tsrec = Tool(stools, "tsrec", tools, kToolRecord, "Enregistrer", "Record");

  Label(QStringLiteral("#"), this, 2, 28);
  snbrt = Edit("snbrt", this, {12, 28, 28, 20}, 2);
  // Accepts an empty text too, so the user can clear the field before typing; snbrtChange reads
  // that as sample 0.
  snbrt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), snbrt));
  snbrt->setText(QStringLiteral("00"));
  Arrows(snbrs, "snbrs", this, {40, 28, 16, 20}, 0, 255);
  snamet = Edit("snamet", this, {60, 28, 254, 20}, 32);
  Label(QStringLiteral("Volume :"), this, 2, 52);
  svolb = Bar("svolb", this, {60, 52, 200, 20}, 0, 128);
  svolt = Edit("svolt", this, {264, 52, 50, 20}, 5);
  Label(QStringLiteral("Pan :"), this, 2, 76);
  // The range is that of the signed byte in which the module sample keeps its panning.
  spanb = Bar("spanb", this, {60, 76, 200, 20}, -128, 127);
  spant = Edit("spant", this, {264, 76, 50, 20}, 4);
  Label(QStringLiteral("Note :"), this, 2, 100);
  notet = Edit("notet", this, {60, 100, 40, 20}, 3);
  Arrows(notes, "notes", this, {100, 100, 16, 20}, 1, 96);
  notes.Position = 49;
  octaves = new UpDown(this);
  octaves->setObjectName(QStringLiteral("octaves"));
  octaves->setGeometry(120, 100, 16, 20);
  skeep = new QCheckBox(QStringLiteral("Keep-on-disk"), this);
  skeep->setObjectName(QStringLiteral("skeep"));
  skeep->setGeometry(150, 100, 160, 20);
  ssynchro = new QCheckBox(Tr("Synchronisé", "Synchronized"), this);
  ssynchro->setObjectName(QStringLiteral("ssynchro"));
  ssynchro->setGeometry(2, 124, 140, 20);
  snointerp = new QCheckBox(Tr("Pas d'interpolation", "No interpolation"), this);
  snointerp->setObjectName(QStringLiteral("snointerp"));
  snointerp->setGeometry(150, 124, 160, 20);
  Label(QStringLiteral("Beats :"), this, 2, 150);
  sbeats = Edit("sbeats", this, {60, 150, 80, 20}, 12);
  sbeats->setText(QStringLiteral("4"));
  Label(QStringLiteral("BPM :"), this, 150, 150);
  sbpm = Edit("sbpm", this, {200, 150, 100, 20}, 12);
  sbpm->setText(QStringLiteral("125.000"));

  // The number edit listens to textChanged, which also fires for setText, so the arrows can select
  // a sample just by setting the text. The other edits use textEdited, which fires for typing
  // alone, so filling them from code does not come back as an edit.
  connect(snbrt, &QLineEdit::textChanged, this, [this] { snbrtChange(); });
  snbrs.Arrows->OnClick = [this](UpDown::Button b) {
    // At either end the clamp gives the same number again, the text stays equal and no change
    // signal follows.
    const int next = std::clamp(CurSample + (b == UpDown::btNext ? 1 : -1), snbrs.Minimum, snbrs.Maximum);
    snbrt->setText(Hex(next, 2));
  };
  connect(snamet, &QLineEdit::textEdited, this, [this] {
    SetSampleName(0, CurSample, false, snamet->text().toStdString());
    // The name is shown elsewhere through this callback's listeners, so a rename reports the
    // sample as if chosen again.
    if (Links.SampleChosen) Links.SampleChosen();
  });
  connect(svolb, &QSlider::valueChanged, this, [this] { svolbChange(); });
  connect(svolt, &QLineEdit::textEdited, this, [this] { svoltChange(); });
  connect(spanb, &QSlider::valueChanged, this, [this] { spanbChange(); });
  connect(spant, &QLineEdit::textEdited, this, [this] { spantChange(); });
  connect(notet, &QLineEdit::textEdited, this, [this] { notetChange(); });
  notes.Arrows->OnClick = [this](UpDown::Button b) {
    SetBaseNote(std::clamp(notes.Position + (b == UpDown::btNext ? 1 : -1), 1, 96));
  };
  octaves->OnClick = [this](UpDown::Button b) { SetBaseNote(OctaveStep(notes.Position, b == UpDown::btNext)); };
  // The first argument is a bit number: 2, 1 and 3 stand for the masks 0x04, 0x02 and 0x08 that
  // snbrtChange tests.
  connect(skeep, &QCheckBox::clicked, this, [this](bool on) { FlagClick(2, on); });
  connect(ssynchro, &QCheckBox::clicked, this, [this](bool on) { FlagClick(1, on); });
  connect(snointerp, &QCheckBox::clicked, this, [this](bool on) { FlagClick(3, on); });
  connect(sbeats, &QLineEdit::textEdited, this, [this] { sbeatsChange(); });
  connect(sbpm, &QLineEdit::textEdited, this, [this] { sbpmChange(); });
  connect(tsload, &QAction::triggered, this, [this] { SLoad(); });
  connect(tssave, &QAction::triggered, this, [this] {
    // SSave needs a string to read and update. Being static, this one keeps the last save folder
    // between clicks when no folder is linked.
    static std::string none;
    SSave(CurSample, Links.SamplesFolder ? *Links.SamplesFolder : none);
  });
  connect(tsedit, &QAction::triggered, this, [this] {
    if (Links.EditSample) Links.EditSample();
  });
  connect(tsdelete, &QAction::triggered, this, [this] { SDelete(); });
  connect(tsrec, &QAction::triggered, this, [this] {
    if (Links.Record) Links.Record();
  });
}

// No layout manages the page, so the bar's width has to follow by hand.
void TSamplePage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  stools->setGeometry(0, 0, width(), 26);
}

// Selects the typed sample and refills the page; also called directly as a refresh after a load or
// delete. `showing_` drops calls that arrive while the page is being filled. Text that does not
// parse selects sample 0, and the clamp keeps the number inside the pool. Showing a sample can
// also change it: see the flags and the samples per beat below.
void TSamplePage::snbrtChange() {
  if (showing_) return;
  showing_ = true;
  bool ok = false;
  const int typed = snbrt->text().toInt(&ok, 16);
  const int sample = std::clamp(ok ? typed : 0, 0, kPoolSamples - 1);
  CurSample = static_cast<std::uint16_t>(sample);
  snbrs.Position = sample;
  if (Links.SetCaption) Links.SetCaption(Tr("Échantillon ", "Sample ") + Hex(sample, 2));
  TSampleHeader& h = Samples[sample];
  Quietly(snamet, [&] { snamet->setText(Q(SampleNames[sample].View())); });
  // The model holds the volume times 256, so 32768 shows as 128 on the bar and "80" in the text.
  Quietly(svolb, [&] { svolb->setValue(h.Volume / 256); });
  Quietly(svolt, [&] { svolt->setText(Hex(h.Volume / 256, 1)); });
  Quietly(spanb, [&] { spanb->setValue(h.Panning); });
  Quietly(spant, [&] { spant->setText(Q(PanText(h.Panning))); });
  // Only the shown position is clamped; a base note outside the range stays in the sample until
  // the user sets another.
  notes.Position = std::clamp<int>(h.BaseNote, 1, 96);
  Quietly(notet, [&] { notet->setText(NoteText(notes.Position)); });
  // Keep-on-disk needs a linked file; without one the linked bits go.
  const bool linked = !SampleFileNames[sample].View().empty();
  skeep->setEnabled(linked);
  // Clears bits 0 and 2 and keeps the rest: 0x0F becomes 0x0A. This runs before the boxes are set
  // below, so they show the cleared state.
  if (!linked) {
    AudioLockGuard lock;
    h.Flags = static_cast<std::uint8_t>(h.Flags & ~0x05);
  }
  Quietly(ssynchro, [&] { ssynchro->setChecked(h.Flags & 0x02); });
  Quietly(skeep, [&] { skeep->setChecked(h.Flags & 0x04); });
  Quietly(snointerp, [&] { snointerp->setChecked(h.Flags & 0x08); });
  // A zero is replaced in the sample itself, before the BPM and beats texts are worked out from
  // it.
  if (h.SamplesPerBeat == 0) h.SamplesPerBeat = kDefaultSamplesPerBeat;
  Quietly(sbpm, [&] { sbpm->setText(Q(BpmText(h.Rate, h.SamplesPerBeat))); });
  Quietly(sbeats, [&] { sbeats->setText(Q(BeatsText(h.Frames, h.SamplesPerBeat))); });
  // Lifted before the callback, so a refresh that the listener asks for is not dropped.
  showing_ = false;
  if (Links.SampleChosen) Links.SampleChosen();
}

// The lock covers just the model write and is released before the text is updated. The top of the
// bar, 128 times 256, is 32768 and fits the 16-bit field.
void TSamplePage::svolbChange() {
  {
    AudioLockGuard lock;
    Samples[CurSample].Volume = static_cast<std::uint16_t>(svolb->value() * 256);
  }
  Quietly(svolt, [&] { svolt->setText(Hex(svolb->value(), 1)); });
}

// The bar is moved with its signals blocked, so svolbChange does not rewrite the text under the
// cursor. Typing "1F4" (500) stores 128 times 256; empty or unreadable text stores 0.
void TSamplePage::svoltChange() {
  bool ok = false;
  // The bar's range holds the value (a hexadecimal text reaches far past 128).
  const int value = std::clamp(svolt->text().toInt(&ok, 16), 0, 128);
  Quietly(svolb, [&] { svolb->setValue(ok ? value : 0); });
  AudioLockGuard lock;
  Samples[CurSample].Volume = static_cast<std::uint16_t>((ok ? value : 0) * 256);
}

void TSamplePage::spanbChange() {
  {
    AudioLockGuard lock;
    Samples[CurSample].Panning = static_cast<std::int8_t>(spanb->value());
  }
  Quietly(spant, [&] { spant->setText(Q(PanText(spanb->value()))); });
}

// Text that does not parse leaves the panning as it was, unlike the volume edit, which falls to 0.
// A half-typed value therefore does no harm to the sample.
void TSamplePage::spantChange() {
  const std::optional<int> pan = ParsePanText(spant->text().toStdString());
  if (!pan) return;
  {
    AudioLockGuard lock;
    Samples[CurSample].Panning = static_cast<std::int8_t>(*pan);
  }
  Quietly(spanb, [&] { spanb->setValue(*pan); });
}

// Nothing happens until the text parses as a note; then SetBaseNote also rewrites the edit in the
// standard spelling.
void TSamplePage::notetChange() {
  if (const std::optional<int> note = ParseNoteText(notet->text().toStdString())) SetBaseNote(*note);
}

// The one path for a base note from typing, the arrows and the octave buttons. It keeps
// notes.Position, the model and the text in step, and the next arrow click starts from that
// position.
void TSamplePage::SetBaseNote(int note) {
  note = std::clamp(note, 1, 96);
  notes.Position = note;
  {
    AudioLockGuard lock;
    Samples[CurSample].BaseNote = static_cast<std::uint8_t>(note);
  }
  Quietly(notet, [&] { notet->setText(NoteText(note)); });
}

// Changes one bit and keeps the others: bit 2 on 0x08 gives 0x0C when set and 0x08 again when
// cleared. The lock spans the whole read and write, so a change made by another holder is not
// lost.
void TSamplePage::FlagClick(int bit, bool on) {
  AudioLockGuard lock;
  std::uint8_t& flags = Samples[CurSample].Flags;
  flags = static_cast<std::uint8_t>(on ? flags | (1u << bit) : flags & ~(1u << bit));
}

// Turns a typed beat count into samples per beat over the measured length, which takes the loop
// into account. A sample of length zero has no tempo to work out and is left alone.
void TSamplePage::sbeatsChange() {
  TSampleHeader& h = Samples[CurSample];
  const std::uint32_t length = MeasuredFrames(h.LoopType, h.LoopStart, h.LoopEnd, h.Frames);
  if (length == 0) return;
  const double fallback = h.SamplesPerBeat != 0 ? h.SamplesPerBeat : kDefaultSamplesPerBeat;
  const double beats = Links.ParseNumber ? Links.ParseNumber(sbeats->text(), fallback) : sbeats->text().toDouble();
  // Written as a negation so that a NaN is refused along with zero and negative numbers.
  if (!(beats > 0)) return;
  // Capped before the narrowing: 70000 would otherwise wrap to 4464 in the 16-bit field.
  h.SamplesPerBeat = static_cast<std::uint16_t>(std::min<std::uint32_t>(SamplesPerBeatForBeats(length, beats), 65535));
  // The other edit alone is refreshed, so the text being typed stays untouched.
  Quietly(sbpm, [&] { sbpm->setText(Q(BpmText(h.Rate, h.SamplesPerBeat))); });
}

// The counterpart of sbeatsChange: the tempo and the sample rate give the samples per beat, with
// the same refusals and the same cap, and the beats text follows.
void TSamplePage::sbpmChange() {
  TSampleHeader& h = Samples[CurSample];
  const std::uint32_t length = MeasuredFrames(h.LoopType, h.LoopStart, h.LoopEnd, h.Frames);
  if (length == 0) return;
  const double fallback = h.SamplesPerBeat != 0 ? h.SamplesPerBeat : kDefaultSamplesPerBeat;
  const double bpm = Links.ParseNumber ? Links.ParseNumber(sbpm->text(), fallback) : sbpm->text().toDouble();
  if (!(bpm > 0)) return;
  h.SamplesPerBeat = static_cast<std::uint16_t>(std::min<std::uint32_t>(SamplesPerBeatForBpm(h.Rate, bpm), 65535));
  Quietly(sbeats, [&] { sbeats->setText(Q(BeatsText(length, h.SamplesPerBeat))); });
}

// A target from 1 to 255 loads into that instrument's name using free slots; any other value loads
// into the pool from the current sample on, replacing what is there. Returns true when at least
// one file loaded.
bool TSamplePage::SLoad(int target) {
  FileDialogRequest request = LoadRequest(Links.SamplesFolder);
  request.allow_multiple = true;
  ProposeLoad(request, SampleFileNames[CurSample].View(), SampleNames[CurSample].View());
  request.on_selection_change = [this](const QString& file) { PreviewSampleFile(file, Links); };
  const std::optional<FileDialogResult> chosen = Prompts().OpenDialog(request);
  // Done before the result is looked at, so the preview data is released on a cancel as well.
  EndSamplePreview();
  if (!chosen || chosen->files.isEmpty()) return false;
  if (Links.SamplesFolder != nullptr)
    *Links.SamplesFolder = std::filesystem::path(chosen->files[0].toStdString()).parent_path().string();
  bool loaded = false;
  if (target >= 1 && target <= 255) {
    // Filled slots are skipped, so nothing is overwritten: from slot 3, with 3 and 4 taken, the
    // first file goes to 5 and the search for the next starts at 6. Files left over when the pool
    // runs out are not loaded.
    int slot = CurSample;
    for (const QString& file : chosen->files) {
      while (slot < kPoolSamples && SampleData[slot] != nullptr) ++slot;
      if (slot >= kPoolSamples) break;
      if (LoadSampleFile(file.toStdString(), static_cast<std::uint8_t>(target), static_cast<std::uint16_t>(slot), 0,
                         false)) {
        // This branch calls the loader directly, so the linked name that LoadSampleIntoSlot would
        // record is set here.
        SampleFileNames[slot] = file.toStdString().substr(0, 255);
        loaded = true;
      }
      ++slot;
    }
  } else if (chosen->files.size() == 1) {
    loaded = LoadSampleIntoSlot(chosen->files[0].toStdString(), CurSample);
  } else {
    // Several files go into consecutive slots from the current one; past the last slot they are not loaded.
    int slot = CurSample;
    // A refused file still uses up its slot number: with three files from slot 10 and the second
    // refused, the others land in 10 and 12 and slot 11 stays as it was.
    for (const QString& file : chosen->files) {
      if (slot >= kPoolSamples) break;
      if (LoadSampleIntoSlot(file.toStdString(), static_cast<std::uint16_t>(slot))) loaded = true;
      ++slot;
    }
  }
  // The load may have filled an instrument, so the list is refreshed before the page.
  RefreshInstrumentList();
  snbrtChange();
  return loaded;
}

void TSamplePage::SDelete() {
  Delete(false);
  snbrtChange();
}

// ---------------------------------------------------------------------------------------------------------
// xspage

TXMSamplePage::TXMSamplePage(QWidget* host, const QImage& tools) : QWidget(host) {
  // Built in the same order as the module page, with first values set before the signals are
  // connected.
  setObjectName(QStringLiteral("TXMSamplePage"));
  resize(host->size());
  xtools = new QToolBar(this);
  xtools->setObjectName(QStringLiteral("xtools"));
  xtools->setIconSize(QSize(kToolImageSize, kToolImageSize));
  xtools->setGeometry(0, 0, width(), 26);
  txload = Tool(xtools, "txload", tools, kToolOpen, "Charger", "Load");
  txsave = Tool(xtools, "txsave", tools, kToolSave, "Sauver", "Save");
  txedit = Tool(xtools, "txedit", tools, kToolEdit, "Editer", "Edit");
  txdelete = Tool(xtools, "txdelete", tools, kToolDelete, "Effacer", "Delete");
  txrec = Tool(xtools, "txrec", tools, kToolRecord, "Enregistrer", "Record");

  Label(QStringLiteral("#"), this, 2, 28);
  // One hexadecimal digit is enough for the 16 samples, 0 to F, of an FT2 instrument.
  xsnbrt = Edit("xsnbrt", this, {12, 28, 24, 20}, 1);
  xsnbrt->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]?")), xsnbrt));
  xsnbrt->setText(QStringLiteral("0"));
  Arrows(xsnbrs, "xsnbrs", this, {36, 28, 16, 20}, 0, 15);
  xsnamet = Edit("xsnamet", this, {56, 28, 258, 20}, 22);
  Label(QStringLiteral("Volume :"), this, 2, 52);
  xsvolb = Bar("xsvolb", this, {60, 52, 200, 20}, 0, 128);
  xsvolt = Edit("xsvolt", this, {264, 52, 50, 20}, 2);
  Label(QStringLiteral("Pan :"), this, 2, 76);
  // FT2 panning is an unsigned byte, 0 to 255, unlike the signed range on the module page.
  xspanb = Bar("xspanb", this, {60, 76, 200, 20}, 0, 255);
  xspant = Edit("xspant", this, {264, 76, 50, 20}, 4);
  Label(QStringLiteral("Pitch :"), this, 2, 100);
  xptchb = Bar("xptchb", this, {60, 100, 200, 20}, -128, 127);
  xptcht = Edit("xptcht", this, {264, 100, 50, 20}, 4);
  Label(QStringLiteral("Note :"), this, 2, 124);
  xnotet = Edit("xnotet", this, {60, 124, 40, 20}, 4);
  Arrows(xnotes, "xnotes", this, {100, 124, 16, 20}, 1, 96);
  // 49 is the note that stands for a relative note of 0; see SetNote.
  xnotes.Position = 49;
  xoctaves = new UpDown(this);
  xoctaves->setObjectName(QStringLiteral("xoctaves"));
  xoctaves->setGeometry(120, 124, 16, 20);

  connect(xsnbrt, &QLineEdit::textChanged, this, [this] { xsnbrtChange(); });
  xsnbrs.Arrows->OnClick = [this](UpDown::Button b) {
    // CurSample is shared with the module page and may be far above 15 here; the clamp brings it
    // back, so a step from 200 selects F.
    xsnbrt->setText(Hex(std::clamp(CurSample + (b == UpDown::btNext ? 1 : -1), 0, 15), 1));
  };
  connect(xsnamet, &QLineEdit::textEdited, this, [this] {
    SetSampleName(static_cast<std::uint8_t>(CurInstrument), CurSample, true, xsnamet->text().toStdString());
  });
  connect(xsvolb, &QSlider::valueChanged, this, [this] { xsvolbChange(); });
  connect(xsvolt, &QLineEdit::textEdited, this, [this] { xsvoltChange(); });
  connect(xspanb, &QSlider::valueChanged, this, [this] { xspanbChange(); });
  connect(xspant, &QLineEdit::textEdited, this, [this] { xspantChange(); });
  connect(xptchb, &QSlider::valueChanged, this, [this] { xptchbChange(); });
  connect(xptcht, &QLineEdit::textEdited, this, [this] { xptchtChange(); });
  connect(xnotet, &QLineEdit::textEdited, this, [this] { xnotetChange(); });
  xnotes.Arrows->OnClick = [this](UpDown::Button b) {
    SetNote(std::clamp(xnotes.Position + (b == UpDown::btNext ? 1 : -1), 1, 96));
  };
  xoctaves->OnClick = [this](UpDown::Button b) { SetNote(OctaveStep(xnotes.Position, b == UpDown::btNext)); };
  connect(txload, &QAction::triggered, this, [this] { SXload(); });
  connect(txsave, &QAction::triggered, this, [this] { SXSave(); });
  connect(txedit, &QAction::triggered, this, [this] {
    if (Links.EditSample) Links.EditSample();
  });
  connect(txdelete, &QAction::triggered, this, [this] { SDelete(); });
  connect(txrec, &QAction::triggered, this, [this] {
    if (Links.Record) Links.Record();
  });
}

namespace {

// The FT2 sample being shown; null when the current instrument has no FT2 record.
TXMSampleHeader* CurrentXMSample() {
  // The index tests guard both tables' subscripts, as CurSample can hold a pool number and
  // CurInstrument can lie beyond the FT2 instruments. Callers test the result for null before
  // using it.
  if (CurInstrument < 1 || CurInstrument > 128 || CurSample >= kXMSamplesPerInstrument) return nullptr;
  return &XMSamples[CurInstrument][CurSample];
}

}  // namespace

// Selects the typed sample within the current instrument and refills the page. It also serves as
// the refresh after a load or delete, with the same `showing_` guard as the module page.
void TXMSamplePage::xsnbrtChange() {
  if (showing_) return;
  showing_ = true;
  bool ok = false;
  const int typed = xsnbrt->text().toInt(&ok, 16);
  const int sample = std::clamp(ok ? typed : 0, 0, 15);
  CurSample = static_cast<std::uint16_t>(sample);
  xsnbrs.Position = sample;
  TXMSampleHeader* h = CurrentXMSample();
  const int instrument = CurInstrument;
  // The name table is indexed only when a record was found, which means the instrument number is
  // within range.
  Quietly(xsnamet, [&] { xsnamet->setText(h ? Q(XMSampleNames[instrument][sample].View()) : QString()); });
  const bool has_data = h != nullptr && h->Length >= 1;
  if (has_data && Instruments[instrument].SampleCount <= sample) {
    // A sample beyond the instrument's count that holds data extends the count.
    {
      AudioLockGuard lock;
      // Sample 4 with data in an instrument that counts 2 raises the count to 5. InstrumentCount
      // is likewise raised to this instrument if needed and not lowered.
      Instruments[instrument].SampleCount = static_cast<std::uint16_t>(sample + 1);
      InstrumentUsed[instrument] = true;
      InstrumentCount = std::max<std::uint16_t>(InstrumentCount, static_cast<std::uint16_t>(instrument));
    }
    // Called after the lock's scope has closed, so the audio lock is not held during the list's
    // redraw.
    RefreshInstrumentList();
  }
  // The number and name edits are left out, so an empty sample can still be named or left for
  // another one.
  for (QWidget* w : std::initializer_list<QWidget*>{xsvolb, xsvolt, xspanb, xspant, xptchb, xptcht, xnotet})
    w->setEnabled(has_data);
  if (h != nullptr) {
    Quietly(xsvolb, [&] { xsvolb->setValue(h->Volume); });
    Quietly(xsvolt, [&] { xsvolt->setText(Hex(h->Volume, 1)); });
    Quietly(xspanb, [&] { xspanb->setValue(h->Panning); });
    Quietly(xspant, [&] { xspant->setText(Q(FT2PanText(h->Panning))); });
    Quietly(xptchb, [&] { xptchb->setValue(h->FineTune); });
    Quietly(xptcht, [&] { xptcht->setText(Q(FinetuneText(h->FineTune))); });
    // The inverse of SetNote: a relative note of 12 shows as 37. A value outside the note range is
    // clamped for display and stays unchanged in the record.
    xnotes.Position = std::clamp(49 - h->RelativeNote, 1, 96);
    Quietly(xnotet, [&] { xnotet->setText(NoteText(xnotes.Position)); });
  }
  showing_ = false;
  if (Links.SampleChosen) Links.SampleChosen();
}

// The FT2 volume is stored in the bar's own units, without the factor 256 of the module samples.
void TXMSamplePage::xsvolbChange() {
  if (TXMSampleHeader* h = CurrentXMSample()) {
    {
      AudioLockGuard lock;
      h->Volume = static_cast<std::uint8_t>(xsvolb->value());
    }
    Quietly(xsvolt, [&] { xsvolt->setText(Hex(xsvolb->value(), 1)); });
  }
}

// Read as hexadecimal, so "40" sets 64. Larger values stop at 128 and unreadable text gives 0,
// with the typed text left as it is.
void TXMSamplePage::xsvoltChange() {
  TXMSampleHeader* h = CurrentXMSample();
  if (h == nullptr) return;
  bool ok = false;
  const int value = std::clamp(xsvolt->text().toInt(&ok, 16), 0, 128);
  Quietly(xsvolb, [&] { xsvolb->setValue(ok ? value : 0); });
  AudioLockGuard lock;
  h->Volume = static_cast<std::uint8_t>(ok ? value : 0);
}

void TXMSamplePage::xspanbChange() {
  if (TXMSampleHeader* h = CurrentXMSample()) {
    {
      AudioLockGuard lock;
      h->Panning = static_cast<std::uint8_t>(xspanb->value());
    }
    Quietly(xspant, [&] { xspant->setText(Q(FT2PanText(xspanb->value()))); });
  }
}

// Needs both a record and a text that parses; otherwise the record and the bar keep their values.
void TXMSamplePage::xspantChange() {
  TXMSampleHeader* h = CurrentXMSample();
  const std::optional<int> pan = ParseFT2PanText(xspant->text().toStdString());
  if (h == nullptr || !pan) return;
  {
    AudioLockGuard lock;
    h->Panning = static_cast<std::uint8_t>(*pan);
  }
  Quietly(xspanb, [&] { xspanb->setValue(*pan); });
}

void TXMSamplePage::xptchbChange() {
  if (TXMSampleHeader* h = CurrentXMSample()) {
    {
      AudioLockGuard lock;
      h->FineTune = static_cast<std::int8_t>(xptchb->value());
    }
    Quietly(xptcht, [&] { xptcht->setText(Q(FinetuneText(xptchb->value()))); });
  }
}

// Like the panning edit, ignores text that does not parse.
void TXMSamplePage::xptchtChange() {
  TXMSampleHeader* h = CurrentXMSample();
  const std::optional<int> finetune = ParseFinetuneText(xptcht->text().toStdString());
  if (h == nullptr || !finetune) return;
  {
    AudioLockGuard lock;
    h->FineTune = static_cast<std::int8_t>(*finetune);
  }
  // Narrowed the same way as the stored value, so the bar shows what the record holds.
  Quietly(xptchb, [&] { xptchb->setValue(static_cast<std::int8_t>(*finetune)); });
}

void TXMSamplePage::xnotetChange() {
  if (const std::optional<int> note = ParseNoteText(xnotet->text().toStdString())) SetNote(*note);
}

// The stored value is the distance from 49, counted downwards: note 37 stores 12. Over 1 to 96 it
// runs from 48 to -47, which fits the signed byte. Without a record the position and text still
// move, but nothing is stored.
void TXMSamplePage::SetNote(int note) {
  note = std::clamp(note, 1, 96);
  xnotes.Position = note;
  if (TXMSampleHeader* h = CurrentXMSample()) {
    AudioLockGuard lock;
    h->RelativeNote = static_cast<std::int8_t>(49 - note);
  }
  Quietly(xnotet, [&] { xnotet->setText(NoteText(note)); });
}

// Loads a single file, as an FT2 load replaces just the current sample. Returns false at once when
// there is no record to load into.
bool TXMSamplePage::SXload() {
  if (CurrentXMSample() == nullptr) return false;
  FileDialogRequest request = LoadRequest(Links.SamplesFolder);
  const std::string name(XMSampleNames[CurInstrument][CurSample].View());
  // FT2 samples have no linked file, so the name is proposed only when it looks like one:
  // "kick.wav" is, "kick" is not.
  if (std::filesystem::path(name).has_extension()) ProposeLoad(request, {}, name);
  request.on_selection_change = [this](const QString& file) { PreviewSampleFile(file, Links); };
  const std::optional<FileDialogResult> chosen = Prompts().OpenDialog(request);
  EndSamplePreview();
  if (!chosen || chosen->files.isEmpty()) return false;
  if (Links.SamplesFolder != nullptr)
    *Links.SamplesFolder = std::filesystem::path(chosen->files[0].toStdString()).parent_path().string();
  const bool loaded =
      LoadFT2Sample(chosen->files[0].toStdString(), static_cast<std::uint8_t>(CurInstrument), CurSample);
  // Besides refilling the page, this extends the instrument's sample count when the new data lies
  // beyond it.
  xsnbrtChange();
  return loaded;
}

// Refuses a sample without data before opening the dialog. The proposal rests on the sample's name
// alone, and unlike SSave no linked file is recorded afterwards.
bool TXMSamplePage::SXSave() {
  TXMSampleHeader* h = CurrentXMSample();
  if (h == nullptr || h->Length == 0) return false;
  const SaveProposal proposal = ProposeSampleSave({}, XMSampleNames[CurInstrument][CurSample].View());
  FileDialogRequest request;
  request.title = QStringLiteral("Save a sample");
  request.filter = QString::fromStdString(FileFilters.SampleSaveFilter);
  request.filter_index = proposal.FilterIndex;
  if (Links.SamplesFolder != nullptr) request.folder = QString::fromStdString(*Links.SamplesFolder);
  request.file_name = QString::fromStdString(proposal.FileName);
  const std::optional<FileDialogResult> chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return false;
  // The extension is settled from the filter chosen in the dialog, before the path is used for the
  // folder and the write.
  const std::string path = WithSaveExtension(chosen->files[0].toStdString(), chosen->filter_index);
  if (Links.SamplesFolder != nullptr) *Links.SamplesFolder = std::filesystem::path(path).parent_path().string();
  return SaveSampleFile(path, static_cast<std::uint8_t>(CurInstrument), CurSample, true);
}

// The refresh also greys out the value fields if the sample is now empty.
void TXMSamplePage::SDelete() {
  Delete(true);
  xsnbrtChange();
}

}  // namespace sorv
