/*
 * Shows and edits the module's properties in one dialog that is made once and then reused. Each
 * opening runs FormShow, which copies the global module state into the controls; applybClick
 * copies the switches and the message back. Pictures bypass that step: loading or deleting one
 * changes ModulePictures at once, so Cancel does not bring the old one back. The showing_ flag
 * separates filling the memo from the user typing in it. The free functions at the top supply the
 * file's dates, label and icon name.
 */
#include "tracker/editors/properties/params_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cctype>

#include "platform/forms/prompts.h"
#include "tracker/services/windows/intro_window.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/controls/themed_controls.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_pictures.h"
#include "tracker/song/song_model.h"

namespace sorv {

bool ParamsOpenOnMessage = false;

namespace {

namespace fs = std::filesystem;

// Tab titles, picture rows and the name of an unsaved module are not in this table. FormCreate and
// ModuleFileLabel choose those by language.
const DesignText kEnglish[] = {
    {"", "windowTitle", "Parameters"},
    {"cancelb", "text", "Cancel"},
    {"applyb", "text", "&Apply"},
    {"Label2", "text", "Created on:"},
    {"Label3", "text", "Modified on:"},
    {"packpattc", "text", "Packed Patterns"},
    {"showc", "text", "Display message when loaded"},
    {"bdel1", "text", "Delete"},
    {"bdelall", "text", "Delete all"},
};

constexpr std::size_t kMessageLimit = kModuleMessageBytes - 1;  // 65535 characters and the zero

TParamsForm* the_form = nullptr;

QString Q(std::string_view text) {
  // The length is passed along because a string_view need not end with a zero.
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString DefaultDate(std::time_t t) {
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)), QLocale::ShortFormat);
}

std::string Upper(std::string text) {
  // The cast to unsigned char is needed: toupper is undefined for negative values, which bytes
  // above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Gives a null image both for an empty slot and for data that does not decode, so the caller needs
// only one test.
QImage PictureImage(const TModulePicture& picture) {
  if (picture.Jpeg.empty()) return {};
  return QImage::fromData(picture.Jpeg.data(), static_cast<int>(picture.Jpeg.size()), "JPG");
}

}  // namespace

// On any failure the result keeps its defaults, with Readable false, and the dialog greys the date
// rows.
ModuleFileDates ReadModuleFileDates(const fs::path& file) {
  ModuleFileDates dates;
  if (file.empty()) return dates;
  // Opening the file, not just looking it up, makes Readable mean that this user can read it.
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return dates;
  struct statx st {};
  // With AT_EMPTY_PATH and an empty path, statx describes the open descriptor itself, so the dates
  // belong to the very file that was opened.
  const bool known = ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &st) == 0;
  ::close(fd);
  if (!known) return dates;
  dates.Readable = true;
  dates.Modified = static_cast<std::time_t>(st.stx_mtime.tv_sec);
  // statx can succeed without a birth time. Only the returned mask tells, and without its bit
  // Created stays empty instead of showing a false date.
  if ((st.stx_mask & STATX_BTIME) != 0) dates.Created = static_cast<std::time_t>(st.stx_btime.tv_sec);
  return dates;
}

// Drops the folders: /songs/a.xm becomes a.xm. The ft2 and english arguments matter only when
// there is no file name.
QString ModuleFileLabel(const std::string& file_name, bool ft2, bool english) {
  if (!file_name.empty()) return Q(fs::path(file_name).filename().string());
  return (english ? QStringLiteral("Untitled") : QStringLiteral("Sans titre")) +
         (ft2 ? QStringLiteral(".xm2") : QStringLiteral(".vq2"));
}

// Looks only at the extension, in upper case, so song.It and song.IT give the same icon. An
// unknown or missing extension gets the general one.
const char* ModuleTypeIcon(const fs::path& file) {
  const std::string ext = Upper(file.extension().string());
  if (ext == ".VQ2") return "VQ2_1";
  if (ext == ".XM" || ext == ".SKM") return "VQ2_2";
  if (ext == ".IT") return "VQ2_3";
  if (ext == ".MOD") return "VQ2_4";
  if (ext == ".S3M") return "VQ2_10";
  return "VQ2";
}

// Builds the controls with their French texts and wires them, but loads no module data. FileDates
// and FormatDate get working defaults here that can be replaced before the dialog is shown.
TParamsForm::TParamsForm(QWidget* parent)
    : Form(parent), FileDates(&ReadModuleFileDates), FormatDate(&DefaultDate) {
  setWindowTitle(QStringLiteral("Paramètres"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  // All controls have fixed positions, so the size is fixed too: 4 + 376 + 4 = 384 pixels across.
  setFixedSize(384, 288);
  QWidget* c = Client();
  parameters = new SorPageControl(c);
  parameters->setObjectName(QStringLiteral("parameters"));
  parameters->setGeometry(4, 4, 376, 246);
  general = new QWidget;
  general->setObjectName(QStringLiteral("general"));
  message = new QWidget;
  message->setObjectName(QStringLiteral("message"));
  cover = new QWidget;
  cover->setObjectName(QStringLiteral("cover"));
  parameters->addTab(general, QStringLiteral("Général"));
  parameters->addTab(message, QStringLiteral("Message"));
  parameters->addTab(cover, QStringLiteral("Images"));

  micon = new QLabel(general);
  micon->setObjectName(QStringLiteral("micon"));
  micon->setGeometry(8, 8, 32, 32);
  filel = new QLabel(QStringLiteral("Sanstitre.vq2"), general);
  filel->setObjectName(QStringLiteral("filel"));
  filel->setGeometry(88, 16, 270, 16);
  // The pointers are passed by reference, so the helper fills the form's own members. The label
  // sits 3 pixels below the top of its field to line up with the text.
  auto date_row = [this](QLabel*& label, QLineEdit*& edit, const char* name, const char* edit_name,
                         const char* text, int top) {
    label = new QLabel(QString::fromUtf8(text), general);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(8, top + 3, 80, 16);
    edit = new QLineEdit(general);
    edit->setObjectName(QString::fromLatin1(edit_name));
    edit->setGeometry(88, top, 270, 22);
    edit->setReadOnly(true);
    edit->setFrame(false);
  };
  date_row(Label2, createdt, "Label2", "createdt", "Créé le :", 56);
  date_row(Label3, modifiedt, "Label3", "modifiedt", "Modifié le :", 84);
  packpattc = new SorCheckBox(QStringLiteral("Patterns compressés"), general);
  packpattc->setObjectName(QStringLiteral("packpattc"));
  packpattc->setGeometry(8, 124, 250, 18);
  packpattc->setChecked(true);

  showc = new SorCheckBox(QStringLiteral("Voir le message à l'ouverture du fichier"), message);
  showc->setObjectName(QStringLiteral("showc"));
  showc->setGeometry(6, 6, 350, 18);
  messaget = new QPlainTextEdit(message);
  messaget->setObjectName(QStringLiteral("messaget"));
  messaget->setGeometry(6, 30, 360, 182);
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  messaget->setFont(fixed);
  messaget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Keeps the Tab key for typing tabs into the message instead of moving the focus.
  messaget->setTabChangesFocus(false);
  messaget->setLineWrapMode(QPlainTextEdit::NoWrap);

  lpict = new QListWidget(cover);
  lpict->setObjectName(QStringLiteral("lpict"));
  lpict->setGeometry(6, 6, 132, 178);
  ipict = new QLabel(cover);
  ipict->setObjectName(QStringLiteral("ipict"));
  ipict->setGeometry(144, 6, 220, 178);
  ipict->setAlignment(Qt::AlignCenter);
  ipict->setFrameShape(QFrame::StyledPanel);
  bdel1 = new SorButton(QStringLiteral("Effacer"), cover);
  bdel1->setObjectName(QStringLiteral("bdel1"));
  bdel1->setGeometry(6, 190, 64, 24);
  bdel1->setEnabled(false);
  bdelall = new SorButton(QStringLiteral("Effacer tout"), cover);
  bdelall->setObjectName(QStringLiteral("bdelall"));
  bdelall->setGeometry(74, 190, 64, 24);

  okb = new SorButton(QStringLiteral("OK"), c);
  okb->setObjectName(QStringLiteral("okb"));
  okb->setGeometry(146, 258, 76, 24);
  okb->setDefault(true);
  cancelb = new SorButton(QStringLiteral("Annuler"), c);
  cancelb->setObjectName(QStringLiteral("cancelb"));
  cancelb->setGeometry(226, 258, 76, 24);
  applyb = new SorButton(QStringLiteral("&Appliquer"), c);
  applyb->setObjectName(QStringLiteral("applyb"));
  applyb->setGeometry(306, 258, 74, 24);
  applyb->setEnabled(false);

  ShowPicture = [](int picture) {
    // Without an intro window a double click on the picture does nothing.
    if (Intro != nullptr) Intro->ShowPicture(picture, false);
  };

  // clicked comes only from the user, not from setChecked, so filling the boxes in FormShow does
  // not enable Apply.
  connect(packpattc, &QCheckBox::clicked, this, [this] { eaply(); });
  connect(showc, &QCheckBox::clicked, this, [this] { eaply(); });
  connect(messaget, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText in FormShow also emits textChanged, and without this test opening the dialog
    // would write the controls back into the module. A real edit applies the switches along with
    // the text and disables Apply again.
    if (!showing_) applybClick();
  });
  connect(applyb, &QPushButton::clicked, this, [this] { applybClick(); });
  connect(okb, &QPushButton::clicked, this, [this] { okbClick(); });
  connect(cancelb, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
  // Clicking the row that is already current does not emit currentRowChanged, and moving by
  // keyboard emits no click, so both are connected. A click on a new row runs the handler twice
  // with the same result.
  connect(lpict, &QListWidget::itemClicked, this, [this] { lpictClick(); });
  connect(lpict, &QListWidget::currentRowChanged, this, [this] { lpictClick(); });
  connect(lpict, &QListWidget::itemDoubleClicked, this, [this] { lpictDblClick(); });
  connect(bdel1, &QPushButton::clicked, this, [this] { bdel1Click(); });
  connect(bdelall, &QPushButton::clicked, this, [this] { bdelallClick(); });
  // QLabel has no signal for a double click, so eventFilter picks it up.
  ipict->installEventFilter(this);
}

std::span<const DesignText> TParamsForm::EnglishTexts() const {
  return kEnglish;
}

bool TParamsForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ipict && e->type() == QEvent::MouseButtonDblClick) {
    ipictDblClick();
    return true;
  }
  return Form::eventFilter(watched, e);
}

void TParamsForm::FormCreate() {
  const bool english = FormsEnglish();
  if (english) {
    parameters->setTabText(0, QStringLiteral("General"));
    parameters->setTabText(2, QStringLiteral("Pictures"));
  }
  lpict->addItem(english ? QStringLiteral("Cover") : QStringLiteral("Couverture"));
  // Row numbers are also the indexes into ModulePictures: row 0 is the cover, so the numbered
  // pictures start at 1.
  for (int i = 1; i < kModulePictureSlots; ++i)
    lpict->addItem((english ? QStringLiteral("Picture %1") : QStringLiteral("Image %1")).arg(i));
}

// Rereads everything on each opening, because the form outlives the dialog and would otherwise
// show the values of an earlier module.
void TParamsForm::FormShow() {
  showing_ = true;
  if (EndShiftSelection) EndShiftSelection();
  const bool english = FormsEnglish();
  filel->setText(ModuleFileLabel(ModuleFileName, FT2Mode, english));

  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(palette().button().color());
  {
    // The block ends the painter before the image is turned into a pixmap.
    QPainter p(&icon);
    p.drawImage(QRect(0, 0, 32, 32), LoadArtwork(ModuleTypeIcon(fs::path(ModuleFileName))));
  }
  micon->setPixmap(QPixmap::fromImage(icon));

  const ModuleFileDates dates = FileDates(fs::path(ModuleFileName));
  createdt->setText(dates.Readable && dates.Created ? FormatDate(*dates.Created) : QString());
  modifiedt->setText(dates.Readable ? FormatDate(dates.Modified) : QString());
  const bool created = dates.Readable && dates.Created.has_value();
  createdt->setEnabled(created);
  Label2->setEnabled(created);
  modifiedt->setEnabled(dates.Readable);
  Label3->setEnabled(dates.Readable);

  packpattc->setEnabled(!FT2Mode);
  // In FT2 mode the box is ticked and locked, whatever PackedPatterns holds; applybClick then
  // leaves that setting alone.
  packpattc->setChecked(FT2Mode || PackedPatterns);
  showc->setChecked(ShowMessage);
  // The message ends at the first zero byte. If there is none, find returns the end and the whole
  // array is taken.
  const std::size_t length =
      std::find(ModuleMessage.begin(), ModuleMessage.end(), '\0') - ModuleMessage.begin();
  messaget->setPlainText(Q(std::string_view(ModuleMessage.data(), length)));
  applyb->setEnabled(false);
  parameters->setCurrentWidget(ParamsOpenOnMessage && !FT2Mode ? message : general);
  QTextCursor caret = messaget->textCursor();
  caret.movePosition(QTextCursor::Start);
  messaget->setTextCursor(caret);
  // Changing the row runs lpictClick, which clears the picture, so the cover must be drawn after
  // this. If the row was already -1 no signal comes, hence the explicit calls that follow.
  lpict->setCurrentRow(-1);
  ShowChosenPicture(0);
  bdel1->setEnabled(false);
  okb->setFocus();
  // Comes last, after every change to the memo; from here on an edit is applied at once.
  showing_ = false;
}

void TParamsForm::eaply() {
  applyb->setEnabled(true);
}

void TParamsForm::applybClick() {
  ShowMessage = showc->isChecked();
  // At most 65535 characters, cut between whole characters.
  QString text = messaget->toPlainText().left(static_cast<int>(kMessageLimit));
  QByteArray bytes = text.toUtf8();
  // left counted UTF-16 units, but the limit is in bytes. For example, 40000 letters é take 80000
  // bytes, and the loop shortens them to 32767 letters, or 65534 bytes. Encoding again after each
  // cut keeps a letter's bytes together.
  while (static_cast<std::size_t>(bytes.size()) > kMessageLimit) {
    text.chop(1);
    bytes = text.toUtf8();
  }
  // Clearing first removes the tail of a longer old message and leaves the zero that FormShow
  // searches for.
  std::fill(ModuleMessage.begin(), ModuleMessage.end(), '\0');
  std::copy(bytes.begin(), bytes.end(), ModuleMessage.begin());
  if (!FT2Mode) PackedPatterns = packpattc->isChecked();
  applyb->setEnabled(false);
}

void TParamsForm::okbClick() {
  applybClick();
  SetModalResult(kModalOk);
}

int TParamsForm::Chosen() const {
  return lpict->currentRow();
}

void TParamsForm::ShowChosenPicture(int index) {
  // Cleared before any test, so an index out of range, an empty slot or an undecodable picture
  // leaves the panel blank.
  ipict->clear();
  if (index < 0 || index >= kModulePictureSlots) return;
  const QImage image = PictureImage(ModulePictures[static_cast<std::size_t>(index)]);
  if (image.isNull()) return;
  // The 220 x 178 panel less 4 each way leaves 216 x 174 for the picture. With its proportions
  // kept, a square one becomes 174 x 174.
  ipict->setPixmap(QPixmap::fromImage(
      image.scaled(ipict->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Delete is enabled for any chosen row, even one whose slot is empty; deleting there changes
// nothing.
void TParamsForm::lpictClick() {
  const int i = Chosen();
  if (i < 0) {
    ipict->clear();
    bdel1->setEnabled(false);
    return;
  }
  ShowChosenPicture(i);
  bdel1->setEnabled(true);
}

void TParamsForm::lpictDblClick() {
  const int i = Chosen();
  if (i < 0) return;
  FileDialogRequest request;
  request.filter = QStringLiteral("Picture File (*.jpg)|*.jpg");
  const auto chosen = Prompts().OpenDialog(request);
  // Cancelling the dialog leaves the slot as it was.
  if (!chosen || chosen->files.isEmpty()) return;
  QFile file(chosen->files.first());
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  const QByteArray data = file.readAll();
  // Decoded into a local object first, so the slot is only overwritten once decoding has
  // succeeded.
  TModulePicture picture;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            static_cast<std::size_t>(data.size()));
  // A file that is no JPEG picture is refused; the old picture stays.
  if (!DecodeModulePicture(bytes, picture)) {
    Prompts().MessageBox(Q(Text(TextKey::InvalidFormatText)), kDefaultCaption, kMbOk | kMbIconError);
    return;
  }
  // Takes effect at once, without Apply.
  ModulePictures[static_cast<std::size_t>(i)] = std::move(picture);
  ShowChosenPicture(i);
}

void TParamsForm::ipictDblClick() {
  const int i = Chosen();
  if (i >= 0 && ShowPicture) ShowPicture(i);
}

void TParamsForm::bdel1Click() {
  const int i = Chosen();
  if (i < 0) return;
  // The row stays selected, so another picture can be loaded into the slot right away.
  ModulePictures[static_cast<std::size_t>(i)] = TModulePicture{};
  ipict->clear();
}

void TParamsForm::bdelallClick() {
  // Empties every slot, whichever row is chosen, and keeps the selection.
  for (TModulePicture& p : ModulePictures) p = TModulePicture{};
  ipict->clear();
}

TParamsForm& ParamsForm(QWidget* parent) {
  // The parent counts only on the first call; later calls return the existing form and ignore it.
  if (the_form == nullptr) the_form = CreateForm<TParamsForm>(parent);
  return *the_form;
}

void ShowParamsDialog() {
  // Set before the dialog opens, because FormShow picks the page from it. Otherwise the choice of
  // the last opening would remain.
  ParamsOpenOnMessage = false;
  ParamsForm(VQ2Form).ShowModal();
}

void ShowParamsOnMessage() {
  ParamsOpenOnMessage = true;
  ParamsForm(VQ2Form).ShowModal();
}

}  // namespace sorv
