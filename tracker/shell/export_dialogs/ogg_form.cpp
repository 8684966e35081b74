/*
 * Builds the Ogg export dialog and answers the questions the export asks while it runs. FormShow
 * loads the shared OggExport settings into the widgets, edits to the file name and the bitrate go
 * straight back into them, and the two check boxes are read when the export button is clicked.
 * That click runs the export from inside the open dialog, which is installed as the OggExportHost,
 * so the export can ask for Escape, show progress and put its overwrite and save questions through
 * the same object.
 */
#include "tracker/shell/export_dialogs/ogg_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/shell/controls/themed_controls.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/module_file_host.h"

namespace sorv {

namespace {

// Each row gives a widget's object name, the property and its English text. The names have to
// match the setObjectName calls in the constructor, whose own texts are French.
const DesignText kEnglish[] = {
    {"Label1", "text", "File:"},          {"browseb", "text", "Browse"},
    {"cvbr", "text", "Variable Bitrate"}, {"crealtime", "text", "Realtime export"},
    {"buildb", "text", "&Export"},        {"cancelb", "text", "Ca&ncel"},
};

// Passes the length along, because a string_view need not end in a zero byte.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Filled by OggForm and cleared by the destructor, so a dialog deleted along with its parent is
// made anew on the next call.
TOggForm* the_form = nullptr;

}  // namespace

TOggForm::TOggForm(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Ogg Export"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(402, 120);
  QWidget* c = Client();
  Label1 = new QLabel(QStringLiteral("Fichier :"), c);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 12, 56, 16);
  oggfile = new SorEdit(c);
  oggfile->setObjectName(QStringLiteral("oggfile"));
  oggfile->setGeometry(64, 8, 244, 22);
  browseb = new SorButton(QStringLiteral("Parcourir"), c);
  browseb->setObjectName(QStringLiteral("browseb"));
  browseb->setGeometry(316, 8, 78, 22);
  Label2 = new QLabel(QStringLiteral("Bitrate:"), c);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(8, 42, 56, 16);
  tbbitrate = new QSlider(Qt::Horizontal, c);
  tbbitrate->setObjectName(QStringLiteral("tbbitrate"));
  tbbitrate->setGeometry(64, 38, 244, 24);
  tbbitrate->setRange(kOggSliderMin, kOggSliderMax);
  tbbitrate->setSingleStep(8);
  tbbitrate->setPageStep(32);
  tbbitrate->setTickInterval(8);
  tbbitrate->setTickPosition(QSlider::TicksBelow);
  tbbitrate->setValue(kOggSliderMax);
  lbitrate = new QLabel(c);
  lbitrate->setObjectName(QStringLiteral("lbitrate"));
  lbitrate->setGeometry(316, 42, 78, 16);
  cvbr = new SorCheckBox(QStringLiteral("Bitrate variable"), c);
  cvbr->setObjectName(QStringLiteral("cvbr"));
  cvbr->setGeometry(8, 68, 150, 18);
  // The box stays hidden on the spot that crealtime occupies, yet buildbClick still reads its
  // state.
  cvbr->setVisible(false);
  crealtime = new SorCheckBox(QStringLiteral("Export en temps-réel"), c);
  crealtime->setObjectName(QStringLiteral("crealtime"));
  crealtime->setGeometry(8, 68, 180, 18);
  buildb = new SorButton(QStringLiteral("&Exporter"), c);
  buildb->setObjectName(QStringLiteral("buildb"));
  buildb->setGeometry(236, 90, 78, 24);
  buildb->setDefault(true);
  cancelb = new SorButton(QStringLiteral("A&nnuler"), c);
  cancelb->setObjectName(QStringLiteral("cancelb"));
  cancelb->setGeometry(316, 90, 78, 24);
  statep = new SorProgressBar(c);
  statep->setObjectName(QStringLiteral("statep"));
  statep->setGeometry(8, 94, 220, 16);
  statep->setVisible(false);
  // The signals are connected after the first setValue, so that call does not reach the handlers.
  // The two direct calls below fill the bitrate label and set the button's state instead, and also
  // store the starting slider value and file name in OggExport.
  connect(oggfile, &QLineEdit::textChanged, this, [this] { oggfileChange(); });
  connect(tbbitrate, &QSlider::valueChanged, this, [this] { tbbitrateChange(); });
  connect(browseb, &QPushButton::clicked, this, [this] { browsebClick(); });
  connect(buildb, &QPushButton::clicked, this, [this] { buildbClick(); });
  connect(cancelb, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
  tbbitrateChange();
  oggfileChange();
  SetOggExportHost(this);
}

TOggForm::~TOggForm() {
  // Another host may have been installed since, so the registration is withdrawn only if it still
  // points to this dialog.
  if (&GetOggExportHost() == this) SetOggExportHost(nullptr);
  if (the_form == this) the_form = nullptr;
}

std::span<const DesignText> TOggForm::EnglishTexts() const {
  return kEnglish;
}

void TOggForm::FormShow() {
  // Runs before the widgets are filled, since they take their values from OggExport.
  ShowOggExportDialog(OggExport, ProgramFolder());
  oggfile->setText(Q(OggExport.FileName));
  // A stored bitrate outside the slider's range is moved to the nearer end.
  tbbitrate->setValue(std::clamp(OggExport.Bitrate, kOggSliderMin, kOggSliderMax));
  crealtime->setChecked(OggExport.RealTime);
  // setText sends textChanged only when the text differs, so the button's state is worked out here
  // for an unchanged name too.
  oggfileChange();
}

void TOggForm::oggfileChange() {
  OggExport.FileName = oggfile->text().toStdString();
  buildb->setEnabled(OggExportEnabled(OggExport));
}

void TOggForm::tbbitrateChange() {
  OggExport.Bitrate = tbbitrate->value();
  lbitrate->setText(Q(OggBitrateLabel(tbbitrate->value())));
}

void TOggForm::browsebClick() {
  // The typed name is stored first, so browsing starts from what the field shows. Afterwards the
  // field is filled from OggExport again.
  OggExport.FileName = oggfile->text().toStdString();
  BrowseOggExportFile(OggExport, ProgramFolder(), std::filesystem::path(FolderSettings.Samples));
  oggfile->setText(Q(OggExport.FileName));
}

void TOggForm::buildbClick() {
  OggExport.FileName = oggfile->text().toStdString();
  OggExport.Bitrate = tbbitrate->value();
  OggExport.VariableBitrate = cvbr->isChecked();
  OggExport.RealTime = crealtime->isChecked();
  // Without a file name the click does nothing and the dialog stays open.
  if (std::filesystem::path(OggExport.FileName).empty()) return;
  // The export runs within this call, so the dialog and its progress bar stay up until it returns;
  // the modal result is set only then.
  RunOggExportDialog(OggExport);
  SetModalResult(kModalOk);
}

// Returning true swallows the event for the whole application. Painting and timers fall to the
// default branch and go on, so the progress bars keep redrawing.
bool TOggForm::eventFilter(QObject*, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) escape_ = true;
      return true;
    // While the export runs no other input reaches the windows.
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
      return true;
    default:
      return false;
  }
}

bool TOggForm::EscapePressed() {
  // Only the keys are looked at between blocks; everything else waits for the end of the export.
  escape_ = false;
  // The filter is on the application only while the waiting events are handled. The flag is
  // cleared before each look, so one press of Escape is reported by one call.
  qApp->installEventFilter(this);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(this);
  return escape_;
}

void TOggForm::ShowProgress(int position, int maximum) {
  statep->SetMax(maximum);
  statep->SetPosition(position);
  // The main window has a bar of its own that follows the same values, but the window may not
  // exist.
  if (VQ2Form != nullptr) {
    VQ2Form->statep->SetMax(maximum);
    VQ2Form->statep->SetPosition(position);
  }
}

void TOggForm::ShowExportRunning(bool running) {
  statep->setVisible(running);
  GetModuleFileHost().SetBusyCursor(running);
  // Only the main window's bar is set back to 0; the dialog's bar is simply hidden.
  if (!running && VQ2Form != nullptr) VQ2Form->statep->SetPosition(0);
}

OverwriteAnswer TOggForm::AskOverwrite(std::string_view question) {
  switch (Prompts().MessageBox(Q(question), kDefaultCaption, kMbYesNoCancel | kMbIconQuestion)) {
    case kIdYes:
      return OverwriteAnswer::Yes;
    case kIdNo:
      return OverwriteAnswer::No;
    // Any answer other than Yes or No counts as Cancel, so a file is overwritten only on a plain
    // Yes.
    default:
      return OverwriteAnswer::Cancel;
  }
}

std::optional<std::filesystem::path> TOggForm::AskSaveFile(std::string_view title, std::string_view filter,
                                                           const std::filesystem::path& folder,
                                                           const std::filesystem::path& name) {
  FileDialogRequest request;
  request.title = Q(title);
  request.filter = Q(filter);
  request.folder = Q(folder.string());
  request.file_name = Q(name.string());
  const auto chosen = Prompts().SaveDialog(request);
  // A dismissed dialog and an empty selection both give no path; of several files only the first
  // is used.
  if (!chosen || chosen->files.isEmpty()) return std::nullopt;
  return std::filesystem::path(chosen->files.first().toStdString());
}

// The parent matters only on the call that creates the dialog; later calls ignore it.
TOggForm& OggForm(QWidget* parent) {
  if (the_form == nullptr) the_form = CreateForm<TOggForm>(parent);
  return *the_form;
}

}  // namespace sorv
