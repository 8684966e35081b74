/*
 * Turns the recorder's controls into calls on the wave input and shows what the recording code
 * reports back. A change of source, format or rate closes the open input and opens it again with
 * the new choice; a 10 ms timer then collects the filled buffers until the input closes. The
 * recording code reaches this window as its installed peer, so creation installs it, a source
 * change installs it again if another peer took over, and destruction removes it. Deactivating or
 * closing the window stops a running recording first and closes the input second.
 */
#include "tracker/shell/recorder/record_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "platform/forms/prompts.h"
#include "tracker/shell/controls/gradients.h"

namespace sorv {

namespace {

constexpr int kClientWidth = 292;
constexpr int kClientHeight = 226;
constexpr int kWaveInDataMessage = 0x3C0;
// Item role that carries the icon kind, 0 for a wave input. An item without it also reads as 0,
// since an invalid variant converts to 0.
constexpr int kSourceKindRole = Qt::UserRole + 1;

// Each row holds a child's object name, the property to set and its English text, so the names
// must match those given in the constructor. The rows cover the widgets built there with French
// captions.
const DesignText kEnglish[] = {
    {"Label1", "text", "Length:"}, {"stereoc", "text", "Stereo"}, {"Label2", "text", "Frequency:"},
    {"Label3", "text", "Start:"},  {"Label4", "text", "Length:"},
};

// The two pictures of the source list: a wave for an input, a disc for a CD drive.
QPixmap SourceIcon(int kind) {
  QPixmap pixmap(16, 16);
  // A new pixmap has undefined pixels. Clearing it to transparent also lets the row's highlight
  // show around the picture.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind == 0) {
    p.setPen(QPen(QColor(0, 0, 160), 1.5));
    QPainterPath wave;
    wave.moveTo(1, 8);
    wave.cubicTo(4, 0, 5, 0, 8, 8);
    wave.cubicTo(11, 16, 12, 16, 15, 8);
    p.drawPath(wave);
  } else {
    p.setPen(QColor(64, 64, 64));
    p.setBrush(QColor(200, 200, 210));
    p.drawEllipse(1, 1, 14, 14);
    p.setBrush(Qt::white);
    p.drawEllipse(6, 6, 4, 4);
  }
  return pixmap;
}

// The owner-drawn source items: the picture at x + 1, the text at x + 22.
class SourceDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    p->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const QRect r = option.rect;
    p->drawPixmap(r.x() + 1, r.y() + (r.height() - 16) / 2, SourceIcon(index.data(kSourceKindRole).toInt()));
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    p->drawText(QRect(r.x() + 22, r.y(), r.width() - 22, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                index.data(Qt::DisplayRole).toString());
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The 22 extra pixels match the text offset in paint. The minimum of 18 leaves one pixel above
    // and below the 16-pixel icon.
    return {size.width() + 22, std::max(size.height(), 18)};
  }
};

// The parent owns the label. The object name is the key by which the English texts find it, so it
// is more than a debugging aid.
QLabel* AddLabel(QWidget* parent, const char* name, const char* text, const QRect& r) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromUtf8(name));
  label->setGeometry(r);
  return label;
}

QLineEdit* AddEdit(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setGeometry(r);
  return edit;
}

// The digits of a text as a number ("44 100 Hz" is 44100).
std::uint32_t ParseUnsigned(const QString& text) {
  // The limit keeps the result within 32 bits: the largest value that still takes a digit is
  // 99999999, which gives at most 999999999. Digits after that are dropped, and a text without
  // digits gives 0.
  std::uint32_t value = 0;
  for (const QChar c : text) {
    if (c.isDigit() && value < 100000000u) value = value * 10 + static_cast<std::uint32_t>(c.digitValue());
  }
  return value;
}

}  // namespace

int ScopeRow(int column, int bits) {
  // 8-bit 127 becomes height 63 and row 1; 16-bit -64 becomes row 128, the last one. The clamp
  // keeps a height outside the expected range inside the bitmap.
  const int height = bits == 8 ? column - 64 : column;
  return std::clamp(64 - height, 0, kScopeHeight - 1);
}

TRecordForm::TRecordForm(QWidget* owner) : ToolWindow(owner), scope_(kScopeWidth, kScopeHeight) {
  setObjectName(QStringLiteral("RecordForm"));
  setWindowTitle(QStringLiteral("Recorder"));
  QWidget* c = Client();
  c->setFixedSize(kClientWidth, kClientHeight);

  sourcec = new QComboBox(c);
  sourcec->setObjectName(QStringLiteral("sourcec"));
  sourcec->setGeometry(8, 8, 276, 22);
  sourcec->setItemDelegate(new SourceDelegate(sourcec));

  scroll = new QStackedWidget(c);
  scroll->setObjectName(QStringLiteral("scroll"));
  scroll->setGeometry(8, 34, 276, 56);
  auto* wave = new QWidget(scroll);
  wave->setObjectName(QStringLiteral("wavepage"));
  bitc = new QCheckBox(QStringLiteral("16-bit"), wave);
  bitc->setObjectName(QStringLiteral("bitc"));
  bitc->setGeometry(0, 4, 70, 18);
  bitc->setChecked(true);
  stereoc = new QCheckBox(QString::fromUtf8("Stéréo"), wave);
  stereoc->setObjectName(QStringLiteral("stereoc"));
  stereoc->setGeometry(74, 4, 80, 18);
  recb = new QPushButton(QStringLiteral("&Start"), wave);
  recb->setObjectName(QStringLiteral("recb"));
  recb->setGeometry(190, 0, 86, 24);
  // Disabled until SetStartButton enables it.
  recb->setEnabled(false);
  AddLabel(wave, "Label1", "Longueur :", QRect(0, 33, 66, 16));
  lent = AddEdit(wave, "lent", QStringLiteral("10"), QRect(66, 30, 32, 21));
  AddLabel(wave, "Label2", "Fréquence :", QRect(104, 33, 66, 16));
  frequencyc = new QComboBox(wave);
  frequencyc->setObjectName(QStringLiteral("frequencyc"));
  frequencyc->setGeometry(170, 30, 106, 22);
  // The text itself is the rate, read back through ParseUnsigned, which skips the blanks and the
  // unit. FormCreate selects by position, so a new rate placed before 44 100 Hz would shift the
  // default.
  for (const char* rate : {"8 363 Hz", "11 025 Hz", "22 050 Hz", "44 100 Hz", "48 000 Hz"})
    frequencyc->addItem(QString::fromUtf8(rate));
  // The order of the addWidget calls numbers the pages: 0 is the wave page that FormCreate and
  // ShowWavePage select, 1 the CD page.
  scroll->addWidget(wave);

  auto* cd = new QWidget(scroll);
  cd->setObjectName(QStringLiteral("cdpage"));
  trackc = new QComboBox(cd);
  trackc->setObjectName(QStringLiteral("trackc"));
  trackc->setGeometry(0, 0, 180, 22);
  cdrecb = new QPushButton(QStringLiteral("&Record"), cd);
  cdrecb->setObjectName(QStringLiteral("cdrecb"));
  cdrecb->setGeometry(190, 0, 86, 24);
  cdrecb->setEnabled(false);
  AddLabel(cd, "Label3", "Début :", QRect(0, 33, 40, 16));
  sm = AddEdit(cd, "sm", QStringLiteral("0"), QRect(42, 30, 26, 21));
  ss = AddEdit(cd, "ss", QStringLiteral("0"), QRect(70, 30, 26, 21));
  sf = AddEdit(cd, "sf", QStringLiteral("0"), QRect(98, 30, 26, 21));
  AddLabel(cd, "Label4", "Longueur :", QRect(134, 33, 58, 16));
  lm = AddEdit(cd, "lm", QStringLiteral("0"), QRect(194, 30, 26, 21));
  ls = AddEdit(cd, "ls", QStringLiteral("0"), QRect(222, 30, 26, 21));
  lf = AddEdit(cd, "lf", QStringLiteral("0"), QRect(250, 30, 26, 21));
  scroll->addWidget(cd);

  volb = new QSlider(Qt::Vertical, c);
  volb->setObjectName(QStringLiteral("volb"));
  volb->setRange(0, 256);
  volb->setValue(128);
  // As the system's track bar: position 0 at the top.
  volb->setInvertedAppearance(true);
  volb->setInvertedControls(true);
  volb->setGeometry(8, kClientHeight - 130, 22, 128);
  volb->setEnabled(false);

  scopef = new QFrame(c);
  scopef->setObjectName(QStringLiteral("scopef"));
  scopef->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  scopef->setLineWidth(2);
  // The frame is 4 pixels larger than the view each way and starts 2 pixels before it, which
  // leaves its 2-pixel border visible on all sides.
  scopef->setGeometry(32, kClientHeight - 132, kScopeWidth + 4, 128 + 4);
  scopev = new OffscreenView(c);
  scopev->setObjectName(QStringLiteral("scopev"));
  scopev->setGeometry(34, kClientHeight - 130, kScopeWidth, 128);

  // Not started here: sourcecChange starts it once an input is open, and CloseSources stops it.
  poll_ = new QTimer(this);
  poll_->setInterval(10);
  connect(poll_, &QTimer::timeout, this, [] { ProcessWaveInNotices(); });

  // Connected after the controls are filled, because adding the first rate to an empty combo box
  // already changes its index and would run sourcecChange during construction. The check boxes use
  // clicked, so setting them from code does not reopen the input.
  connect(sourcec, &QComboBox::currentIndexChanged, this, [this] { sourcecChange(); });
  connect(bitc, &QCheckBox::clicked, this, [this] { sourcecChange(); });
  connect(stereoc, &QCheckBox::clicked, this, [this] { sourcecChange(); });
  connect(frequencyc, &QComboBox::currentIndexChanged, this, [this] { sourcecChange(); });
  connect(recb, &QPushButton::clicked, this, [this] { recbClick(); });
  for (QWidget* w :
       std::initializer_list<QWidget*>{sourcec, lent, frequencyc, trackc, sm, ss, sf, lm, ls, lf})
    w->installEventFilter(this);
  adjustSize();
  setFixedSize(size());
}

TRecordForm::~TRecordForm() {
  // Closed while this window is still the installed peer. The peer is then removed only if it is
  // this window, so that another one installed since keeps its place.
  CloseSources();
  if (&RecordingPeers() == this) InstallRecordingNeighbours(nullptr);
}

std::span<const DesignText> TRecordForm::EnglishTexts() const {
  return kEnglish;
}

void TRecordForm::FormCreate() {
  InstallRecordingNeighbours(this);
  scroll->setCurrentIndex(0);
  {
    // Adding the first item selects it and would signal, opening an input during creation. With
    // signals blocked, the first opening waits for FormActivate or a change by the user.
    const QSignalBlocker block(sourcec);
    for (const std::string& name : ListWaveInSources()) {
      sourcec->addItem(QString::fromStdString(name));
      sourcec->setItemData(sourcec->count() - 1, 0, kSourceKindRole);
    }
    // No CD drive is ever listed: the program has no library to reach one.
    sourcec->setCurrentIndex(sourcec->count() > 0 ? 0 : -1);
  }
  {
    const QSignalBlocker block(frequencyc);
    // Index 3 is 44 100 Hz. The blocker again keeps this from opening an input.
    frequencyc->setCurrentIndex(3);
  }
  RecordSource = kNoRecordSource;
  RealizePalette();
  scope_.Fill(0);
  ShowScope();
}

void TRecordForm::RealizePalette() {
  // The pixels are palette indices and stay as they are. The view was given a copy with the former
  // colours, so it needs a new one.
  scope_.SetColorTable(PaletteColors(Palettes.Record));
  ShowScope();
}

void TRecordForm::ReleasePalette() {
  // The bitmap keeps its colours until the next RealizePalette; nothing is drawn in between.
}

void TRecordForm::ShowScope() {
  // The bitmap has 129 rows and the view 128, so the lowest row is cut off: a column at row 128 is
  // in the bitmap but not on the screen.
  scopev->SetPicture(scope_.Image().copy(0, 0, kScopeWidth, 128));
}

void TRecordForm::CloseSources() {
  // Stopping the timer first means no tick can process notices once the input is closed. With
  // nothing open the rest just resets RecordSource, so repeated calls do no harm.
  poll_->stop();
  // Only an open input is closed: closing gives back the output state saved at its opening.
  if (WaveInOpen()) CloseWaveInSource();
  RecordSource = kNoRecordSource;
}

void TRecordForm::sourcecChange() {
  if (&RecordingPeers() != this) InstallRecordingNeighbours(this);
  // The old input must go before the new one opens. This also resets RecordSource, so an empty
  // source list leaves it at kNoRecordSource.
  CloseSources();
  const int index = sourcec->currentIndex();
  if (index < 0) return;
  RecordSource = static_cast<std::uint8_t>(index);
  if (index >= WaveInSourceCount) return;  // a CD drive: never listed
  WaveInChoice choice;
  choice.SixteenBit = bitc->isChecked();
  choice.Stereo = stereoc->isChecked();
  choice.Rate = ParseUnsigned(frequencyc->currentText());
  // Set before the opening so that DrawScope reads the columns in the depth asked for here.
  open_bits_ = choice.SixteenBit ? 16 : 8;
  if (OpenWaveInSource(index, choice)) {
    poll_->start();
    return;
  }
  // An input that did not open gives the output and playback back at once; left stopped, the next open
  // would take the stopped state for the one to restore.
  CloseWaveInSource();
  // The chosen index stays recorded although nothing is open.
  RecordSource = static_cast<std::uint8_t>(index);
}

void TRecordForm::recbClick() {
  // Without an open input a click does nothing. Otherwise the same button starts and stops, so
  // callers that mean to stop must check RecordBusy first.
  if (!WaveInOpen()) return;
  ToggleWaveRecording();
}

void TRecordForm::FormActivate() {
  if (OnEndShiftSelection) OnEndShiftSelection();
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // Deactivation closed the input, so it is opened again here with the current controls. An index
  // at or past WaveInSourceCount is left alone.
  if (RecordSource == kNoRecordSource || RecordSource < WaveInSourceCount) sourcecChange();
}

void TRecordForm::FormDeactivate() {
  // The toggle would start a recording if none ran, hence the test. The stop comes before the
  // close so that what has been captured is kept as the sample.
  if (RecordBusy) recbClick();
  CloseSources();
}

void TRecordForm::closeEvent(QCloseEvent* e) {
  if (RecordBusy) recbClick();
  CloseSources();
  ToolWindow::closeEvent(e);
}

bool TRecordForm::MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Does the same work as a tick of the poll timer, without waiting for it. Other messages go to
  // the base class.
  if (message == kWaveInDataMessage) {
    ProcessWaveInNotices();
    return true;
  }
  return ToolWindow::MessageReceived(message, wparam, lparam);
}

bool TRecordForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // These keys end the editing of a field. Returning true swallows the key, so neither the field
    // nor the window acts on it.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      if (auto* w = qobject_cast<QWidget*>(watched)) w->clearFocus();
      return true;
    }
  }
  return ToolWindow::eventFilter(watched, e);
}

void TRecordForm::mousePressEvent(QMouseEvent* e) {
  // A click on the bare window takes the focus out of the field being edited.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  ToolWindow::mousePressEvent(e);
}

void TRecordForm::ShowWarning(const std::string& caption, const std::string& text) {
  Prompts().MessageBox(QString::fromStdString(text), QString::fromStdString(caption), kMbOk | kMbIconWarning);
}

void TRecordForm::ShowWavePage() {
  scroll->setCurrentIndex(0);
}

void TRecordForm::SetGainEnabled(bool enabled) {
  volb->setEnabled(enabled);
}

void TRecordForm::SetStartButton(bool enabled, const std::string& caption) {
  recb->setEnabled(enabled);
  recb->setText(QString::fromStdString(caption));
}

void TRecordForm::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so two calls with true would need two restores. Ignoring a
  // repeated state keeps one set matched to one restore.
  if (busy == busy_cursor_) return;
  busy_cursor_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TRecordForm::RefreshSampleEditor() {
  if (OnRefreshSampleEditor) OnRefreshSampleEditor();
}

void TRecordForm::ProcessMessages() {
  // Runs pending events inside the caller, so a click or a timer tick can enter this window's
  // handlers before the call returns.
  QCoreApplication::processEvents();
}

int TRecordForm::GainPosition() {
  return volb->value();
}

std::string TRecordForm::LengthText() {
  return lent->text().toStdString();
}

void TRecordForm::DrawScope(const std::vector<int>& columns) {
  scope_.Fill(0);
  // Draws one pixel per column. Columns past 224 are ignored, and a shorter list leaves the rest
  // blank because the bitmap was cleared first.
  for (std::size_t x = 0; x < columns.size() && x < static_cast<std::size_t>(kScopeWidth); ++x)
    scope_.SetPixel(static_cast<int>(x), ScopeRow(columns[x], open_bits_), kScopeTraceColor);
  ShowScope();
}

}  // namespace sorv
