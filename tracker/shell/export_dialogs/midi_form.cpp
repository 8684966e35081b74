/*
 * Lets the user choose a MIDI channel and program per instrument, hear it, and write the song to a
 * MIDI file. The selected row names the instrument. Its stored settings are loaded into the edit
 * and the combo box with their signals blocked, and changes made there go straight into the global
 * Instruments table and back into the row's text. The export then works from the song's own data,
 * so the form keeps no pending copy to apply or discard. A single form is created on first request
 * and reused until it is destroyed.
 */
#include "tracker/shell/export_dialogs/midi_form.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/themed_controls.h"
#include "tracker/song/formats/midi_export.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

// Counted from 1, as in the channel edit. General MIDI reserves this channel for percussion, so
// the program list shows drum sounds for it.
constexpr int kDrumChannel = 10;

// Object name, property and English text; the empty name stands for the form itself. The names
// must match the setObjectName calls in the constructor. Column headers are not objects of their
// own, so the constructor picks their language directly.
const DesignText kEnglish[] = {
    {"", "windowTitle", "Export to MIDI"}, {"channell", "text", "Channel:"}, {"programl", "text", "Program:"},
    {"bclose", "text", "Close"},           {"bexport", "text", "Export"},
};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// A panel that reports presses and releases with the mouse's x.
class PreviewPanel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void(int)> OnDown;
  std::function<void()> OnUp;

 protected:
  // The base handler is left out on purpose: it would ignore the press and let it pass to the
  // parent. Accepted here, the press makes Qt deliver the release to this panel too, even when the
  // pointer has left it, so the note gets its note-off.
  void mousePressEvent(QMouseEvent* e) override {
    if (OnDown) OnDown(static_cast<int>(e->position().x()));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (OnUp) OnUp();
  }
};

TMIDIForm* the_form = nullptr;

}  // namespace

// Builds the controls with French texts and connects the signals last, so that the initial "1" in
// the channel edit does not run the change handler.
TMIDIForm::TMIDIForm(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Exporter vers MIDI"));
  setFixedSize(512, 264);
  QWidget* c = Client();
  lins = new QTreeWidget(c);
  lins->setObjectName(QStringLiteral("lins"));
  lins->setGeometry(8, 8, 496, 200);
  lins->setRootIsDecorated(false);
  lins->setColumnCount(3);
  lins->setHeaderLabels({QStringLiteral("Instrument"),
                         FormsEnglish() ? QStringLiteral("Channel") : QStringLiteral("Canal"),
                         FormsEnglish() ? QStringLiteral("Program") : QStringLiteral("Programme")});
  lins->setColumnWidth(0, 256);
  lins->setColumnWidth(1, 80);
  lins->setColumnWidth(2, 128);
  lins->setIconSize(QSize(kToolImageSize, kToolImageSize));
  channell = new QLabel(QStringLiteral("Canal :"), c);
  channell->setObjectName(QStringLiteral("channell"));
  channell->setGeometry(8, 220, 56, 16);
  channelt = new SorEdit(c);
  channelt->setObjectName(QStringLiteral("channelt"));
  channelt->setGeometry(64, 216, 28, 22);
  channelt->setMaxLength(2);
  channelt->setText(QStringLiteral("1"));
  channels = new SorUpDown(c);
  channels->setObjectName(QStringLiteral("channels"));
  channels->setGeometry(92, 216, 16, 22);
  programl = new QLabel(QStringLiteral("Programme :"), c);
  programl->setObjectName(QStringLiteral("programl"));
  programl->setGeometry(116, 220, 72, 16);
  programt = new SorComboBox(c);
  programt->setObjectName(QStringLiteral("programt"));
  programt->setGeometry(188, 216, 160, 22);
  programt->setMaxVisibleItems(16);
  auto* pad = new PreviewPanel(QStringLiteral("Play"), c);
  pad->setObjectName(QStringLiteral("preview"));
  pad->setAlignment(Qt::AlignCenter);
  pad->setFrameShape(QFrame::Panel);
  pad->setGeometry(356, 216, 60, 22);
  pad->OnDown = [this](int x) { previewMouseDown(x); };
  pad->OnUp = [this] { previewMouseUp(); };
  preview = pad;
  bclose = new SorButton(QStringLiteral("Fermer"), c);
  bclose->setObjectName(QStringLiteral("bclose"));
  bclose->setGeometry(424, 240, 80, 22);
  bexport = new SorButton(QStringLiteral("Exporter"), c);
  bexport->setObjectName(QStringLiteral("bexport"));
  bexport->setGeometry(424, 214, 80, 22);
  bexport->setDefault(true);
  for (QWidget* w :
       {static_cast<QWidget*>(channelt), static_cast<QWidget*>(channels), static_cast<QWidget*>(programt)})
    w->setEnabled(false);
  connect(lins, &QTreeWidget::itemSelectionChanged, this, [this] { linsSelectItem(); });
  // Runs on every keystroke, so typing 10 stores channel 1 first and then 10. Empty or non-numeric
  // text counts as 0, and 99 is stored as 16 while the edit still shows 99.
  connect(channelt, &QLineEdit::textChanged, this, [this] {
    bool ok = false;
    const int v = channelt->text().toInt(&ok);
    channel_ = ok ? std::clamp(v, 0, 16) : 0;
    channeltChange();
  });
  channels->OnClick = [this](UpDown::Button b) {
    SetChannelPosition(channel_ + (b == UpDown::btNext ? 1 : -1));
  };
  connect(programt, &QComboBox::currentIndexChanged, this, [this] { programtChange(); });
  // Closing reports a cancel, but channel and program changes are already in the instruments and
  // stay there.
  connect(bclose, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
  connect(bexport, &QPushButton::clicked, this, [this] { bexportClick(); });
}

std::span<const DesignText> TMIDIForm::EnglishTexts() const {
  return kEnglish;
}

void TMIDIForm::FormCreate() {
  ShowProgramList(false, 0);
}

// Stores nothing in the instrument itself: the new text fires textChanged, whose handler does. At
// either limit the text stays the same, no signal comes and nothing happens.
void TMIDIForm::SetChannelPosition(int channel) {
  channel_ = std::clamp(channel, 0, 16);
  channelt->setText(QString::number(channel_));
}

// Zero means no selection. It cannot clash with a real instrument because the rows are numbered
// from 1.
int TMIDIForm::SelectedInstrument() const {
  const QList<QTreeWidgetItem*> rows = lins->selectedItems();
  return rows.isEmpty() ? 0 : rows.first()->data(0, Qt::UserRole).toInt();
}

void TMIDIForm::ShowRow(QTreeWidgetItem* row, int instrument) {
  const TInstrument& ins = Instruments[instrument];
  row->setText(1, Q(MidiExportChannelText(ins.ExportChannel)));
  row->setText(2, Q(MidiExportProgramName(ins.ExportChannel, ins.ExportProgram)));
}

// Rebuilds the rows from the instruments in use, so names and settings changed since the last
// showing appear.
void TMIDIForm::FormShow() {
  static const QImage tools = [] {
    QImage image = LoadArtwork("TOOLS");
    if (image.isNull()) image = QImage(kToolImageSize * 48, kToolImageSize, QImage::Format_ARGB32);
    return image.convertToFormat(QImage::Format_ARGB32);
  }();
  // Clearing and filling would otherwise report selection changes halfway through; linsSelectItem
  // is called once at the end instead.
  const QSignalBlocker block(lins);
  lins->clear();
  for (int i = 1; i <= kInstrumentSlots; ++i) {
    if (!InstrumentUsed[static_cast<std::size_t>(i)]) continue;
    const TInstrument& ins = Instruments[i];
    int image = kSampleInstrumentIcon;
    if (ins.KindFlags & kInstrumentPlaysOutput)
      image = ins.Output < 0 ? kMidiInstrumentIcon : kVstInstrumentIcon;
    auto* row = new QTreeWidgetItem(lins);
    row->setText(0, Q(HexByte(static_cast<unsigned>(i)) + " - " + InstrumentNames[i].Str()));
    row->setIcon(0, ImageListIcon(tools, image, kToolImageSize));
    // The slot number travels with the row, since unused slots are skipped and the row's index
    // does not give it.
    row->setData(0, Qt::UserRole, i);
    row->setData(1, Qt::UserRole, image);
    ShowRow(row, i);
  }
  linsSelectItem();
}

void TMIDIForm::linsSelectItem() {
  const int instrument = SelectedInstrument();
  for (QWidget* w :
       {static_cast<QWidget*>(channelt), static_cast<QWidget*>(channels), static_cast<QWidget*>(programt)})
    w->setEnabled(instrument != 0);
  if (instrument == 0) return;
  const TInstrument& ins = Instruments[instrument];
  {
    // Loading a value must not count as an edit. With textChanged blocked its handler does not set
    // channel_, so that is done here; a stored channel above 16 shows as 16 and stays unchanged in
    // the instrument.
    const QSignalBlocker b(channelt);
    channel_ = std::min<int>(ins.ExportChannel, 16);
    channelt->setText(QString::number(channel_));
  }
  const bool drums = channel_ == kDrumChannel;
  // The remainder keeps the index within the list's range: a stored program 100 selects entry 39
  // among the drums. Only the display is reduced, so switching back to a melodic channel shows 100
  // again.
  ShowProgramList(drums, ins.ExportProgram % (drums ? 61 : 128));
}

// Expects channel_ to be up to date. The list may switch between drums and programs here, but the
// stored program is left alone.
void TMIDIForm::channeltChange() {
  const int instrument = SelectedInstrument();
  if (instrument == 0) return;
  TInstrument& ins = Instruments[instrument];
  ins.ExportChannel = static_cast<std::uint8_t>(channel_);
  const bool drums = channel_ == kDrumChannel;
  ShowProgramList(drums, ins.ExportProgram % (drums ? 61 : 128));
  ShowRow(lins->selectedItems().first(), instrument);
}

void TMIDIForm::programtChange() {
  const int instrument = SelectedInstrument();
  // An index of -1 means no entry is chosen; cast to a byte it would be stored as 255.
  if (instrument == 0 || programt->currentIndex() < 0) return;
  Instruments[instrument].ExportProgram = static_cast<std::uint8_t>(programt->currentIndex());
  ShowRow(lins->selectedItems().first(), instrument);
}

void TMIDIForm::ShowProgramList(bool drums, int index) {
  // Clearing, filling and selecting all change the current index. Unblocked, programtChange would
  // overwrite the instrument's program with these passing values.
  const QSignalBlocker b(programt);
  // The names are refilled only on the first call or when the kind changes; otherwise just the
  // selection moves.
  if (!program_list_filled_ || drums != drums_shown_) {
    programt->clear();
    for (std::string_view name : drums ? MidiDrumSoundNames() : MidiProgramNames())
      programt->addItem(Q(name));
    drums_shown_ = drums;
    program_list_filled_ = true;
  }
  programt->setCurrentIndex(index);
}

void TMIDIForm::previewMouseDown(int x) {
  const int instrument = SelectedInstrument();
  if (instrument == 0) return;
  const int width = std::max(preview->width(), 1);
  // The horizontal position picks one of 48 notes from 25 up. On the 60-pixel panel x = 0 gives
  // 25, x = 30 gives 49 and x = 59 gives 72.
  QueuePreviewNote(0, static_cast<std::uint8_t>(instrument), static_cast<std::uint8_t>(25 + x * 48 / width),
                   128, 0);
}

void TMIDIForm::previewMouseUp() {
  const int instrument = SelectedInstrument();
  if (instrument == 0) return;
  QueuePreviewNote(0, static_cast<std::uint8_t>(instrument), kNoteOff, 0, 0);
}

void TMIDIForm::bexportClick() {
  // With no tracks to export, the click ends here without a dialog or message.
  if (AssignMidiTracks().Empty()) return;
  FileDialogRequest request;
  request.title = windowTitle();
  request.filter = QStringLiteral("MIDI File (*.mid)|*.mid");
  const std::filesystem::path proposal = ProposedMidiFileName(ProgramFolder());
  request.folder = Q(proposal.parent_path().string());
  request.file_name = Q(proposal.filename().string());
  request.default_extension = QStringLiteral("mid");
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  const std::filesystem::path file(chosen->files.first().toStdString());
  std::string reason;
  // The form stays open whatever the outcome, and success shows no message.
  switch (ExportMIDIFile(file, reason)) {
    case MidiExportError::None:
    case MidiExportError::NothingToExport:
      break;
    case MidiExportError::OutOfMemory:
      Prompts().MessageBox(Q(Text(TextKey::OutOfMemoryText)), kDefaultCaption, kMbOk | kMbIconError);
      break;
    case MidiExportError::InvalidDivision:
      Prompts().MessageBox(
          QStringLiteral("The song's ticks per line and lines per beat give no MIDI timing."),
          kDefaultCaption, kMbOk | kMbIconError);
      break;
    case MidiExportError::WriteFailed: {
      QString text = Q(FormatText(TextKey::UnableToCreateFormat, file.string()));
      if (!reason.empty()) text += QStringLiteral("\r\n") + Q(reason);
      Prompts().MessageBox(text, kDefaultCaption, kMbOk | kMbIconError);
      break;
    }
  }
}

// The parent counts only when the form is created; later calls return the existing form unchanged.
TMIDIForm& MidiForm(QWidget* parent) {
  if (the_form == nullptr) {
    the_form = CreateForm<TMIDIForm>(parent);
    // A parent deletes its children, so the pointer is cleared on destruction and the next call
    // creates a new form instead of using a dangling one.
    QObject::connect(the_form, &QObject::destroyed, [] { the_form = nullptr; });
  }
  return *the_form;
}

}  // namespace sorv
