/*
 * Answers the program's questions with Qt dialogs or from a scripted queue. One installed service,
 * held in a function-local static, serves the callers; it is created on first use and can be
 * swapped. The file dialogs turn the filter string into a list of Qt name filters, and the 1-based
 * filter indexes of requests, callbacks and results all count positions in that list. Message
 * boxes are built separately from being run, with the answer number stored on each button. The
 * scripted methods share one step that records the question and takes the front answer if its kind
 * fits.
 */
#include "platform/forms/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace sorv {

// Gives one entry per pair, in order, because callers translate positions in this list to filter
// indexes. "Sound|*.wav;*.mp3" becomes "Sound (*.wav *.mp3)". An empty string splits into a single
// field, so the list comes out empty; a last field without a partner is left out.
QStringList ConvertFileFilter(const QString& filter) {
  QStringList out;
  const QStringList fields = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    const QString desc = fields[i].trimmed();
    QStringList patterns = fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (auto& p : patterns) p = p.trimmed();
    const QString joined = patterns.join(QLatin1Char(' '));
    const QString bracketed = QStringLiteral("(") + joined + QStringLiteral(")");
    if (desc.endsWith(bracketed)) {
      out << desc;
    } else {
      out << desc + QStringLiteral(" ") + bracketed;
    }
  }
  return out;
}

namespace {

// A null pointer here means that the next Prompts() call creates the Qt service.
std::unique_ptr<PromptService>& Installed() {
  static std::unique_ptr<PromptService> service;
  return service;
}

// Null when no window of the application is active; the dialog then has no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

void PrepareFileDialog(QFileDialog& d, const FileDialogRequest& r, const QStringList& filters) {
  d.setWindowTitle(r.title);
  d.setOption(QFileDialog::DontUseNativeDialog);
  if (!filters.isEmpty()) {
    d.setNameFilters(filters);
    // The request counts from 1 and the list from 0: with three filters, 3 selects entry 2, while
    // 0 or 4 falls back to entry 0.
    const int index = r.filter_index >= 1 && r.filter_index <= filters.size() ? r.filter_index - 1 : 0;
    d.selectNameFilter(filters[index]);
  }
  if (!r.folder.isEmpty()) d.setDirectory(r.folder);
  if (!r.file_name.isEmpty()) d.selectFile(r.file_name);
  if (!r.default_extension.isEmpty()) d.setDefaultSuffix(r.default_extension);
  // The handlers are connected after the set-up above, so signals raised by those calls reach no
  // callback.
  if (r.on_selection_change) {
    QObject::connect(&d, &QFileDialog::currentChanged, &d,
                     [cb = r.on_selection_change](const QString& path) { cb(path); });
  }
  if (r.on_type_change) {
    // The list is captured by reference, so it must outlive the dialog. Both callers declare it
    // before the dialog, which is therefore destroyed first.
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&filters, cb = r.on_type_change](const QString& f) {
      cb(static_cast<int>(filters.indexOf(f)) + 1);
    });
  }
}

std::optional<FileDialogResult> RunFileDialog(QFileDialog& d, const QStringList& filters) {
  if (d.exec() != QDialog::Accepted) return std::nullopt;
  FileDialogResult result;
  result.files = d.selectedFiles();
  const auto index = filters.indexOf(d.selectedNameFilter());
  // Without filters the lookup gives -1, and the result reports type 1.
  result.filter_index = index >= 0 ? static_cast<int>(index) + 1 : 1;
  return result;
}

}  // namespace

PromptService& Prompts() {
  auto& s = Installed();
  if (!s) s = std::make_unique<QtPrompts>();
  return *s;
}

std::unique_ptr<PromptService> SetPromptService(std::unique_ptr<PromptService> service) {
  // The old service is moved out first, since assigning over it would destroy it. The caller then
  // owns it, and references obtained earlier from Prompts() last only as long as it keeps it.
  auto old = std::move(Installed());
  Installed() = std::move(service);
  return old;
}

// The flags word holds three fields: buttons in the low four bits, icon in the next four, default
// button in the next. For example 0x124 gives Yes and No, the question icon, and No as the
// default.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& r, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setWindowTitle(r.caption.isEmpty() ? kDefaultCaption : r.caption);
  box->setText(r.text);
  switch (r.flags & 0xF0) {
    case kMbIconError: box->setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box->setIcon(QMessageBox::Question); break;
    case kMbIconWarning: box->setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
  switch (r.flags & 0x0F) {
    case kMbOkCancel: buttons = {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}}; break;
    case kMbYesNoCancel:
      buttons = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
      break;
    case kMbYesNo: buttons = {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}}; break;
    default: buttons = {{QMessageBox::Ok, kIdOk}}; break;
  }
  // Qt numbers its standard buttons differently from the kId answers, so each button carries its
  // answer for MessageBox() to read back.
  for (const auto& [b, id] : buttons) box->addButton(b)->setProperty("sorvAnswer", id);
  std::size_t def = (r.flags & 0xF00) == kMbDefButton2 ? 1 : (r.flags & 0xF00) == kMbDefButton3 ? 2 : 0;
  // A default beyond the last button falls back to the first: 0x100 on a box with only OK gives
  // position 1 of 1, hence OK.
  if (def >= buttons.size()) def = 0;
  box->setDefaultButton(buttons[def].first);
  // Escape and the close button answer Cancel where there is one, else the only or the "No" button.
  const bool has_cancel = std::any_of(buttons.begin(), buttons.end(), [](auto& b) { return b.second == kIdCancel; });
  box->setEscapeButton(has_cancel ? QMessageBox::Cancel : buttons.back().first);
  return box;
}

int QtPrompts::MessageBox(const MessageBoxRequest& request) {
  auto box = BuildMessageBox(request, DialogParent());
  box->exec();
  auto* clicked = box->clickedButton();
  if (!clicked) return kIdCancel;
  return clicked->property("sorvAnswer").toInt();
}

std::optional<QString> QtPrompts::InputBox(const QString& caption, const QString& prompt, const QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(DialogParent(), caption.isEmpty() ? kDefaultCaption : caption,
                                             prompt, QLineEdit::Normal, value, &ok);
  // The flag, not the text, tells a cancel from an empty text that was accepted.
  if (!ok) return std::nullopt;
  return text;
}

std::optional<FileDialogResult> QtPrompts::OpenDialog(const FileDialogRequest& r) {
  const QStringList filters = ConvertFileFilter(r.filter);
  QFileDialog d(DialogParent());
  PrepareFileDialog(d, r, filters);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(r.allow_multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  return RunFileDialog(d, filters);
}

std::optional<FileDialogResult> QtPrompts::SaveDialog(const FileDialogRequest& r) {
  const QStringList filters = ConvertFileFilter(r.filter);
  QFileDialog d(DialogParent());
  PrepareFileDialog(d, r, filters);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setOption(QFileDialog::DontConfirmOverwrite, !r.confirm_overwrite);
  return RunFileDialog(d, filters);
}

// Only the front answer is considered. If its kind differs it stays in the queue, so a message box
// asked while an input box answer is in front goes unanswered and Pending() does not change.
std::optional<ScriptedPrompts::Answer> ScriptedPrompts::Take(Kind kind, Question question) {
  question.kind = kind;
  if (answers_.empty() || answers_.front().kind != kind) {
    question.answered = false;
    asked_.push_back(std::move(question));
    return std::nullopt;
  }
  asked_.push_back(std::move(question));
  Answer a = std::move(answers_.front());
  // The answer leaves the queue before the caller runs any callback, so a prompt opened from a
  // callback gets the next answer.
  answers_.pop_front();
  return a;
}

int ScriptedPrompts::MessageBox(const MessageBoxRequest& request) {
  auto a = Take(Kind::MessageBox, {Kind::MessageBox, request.caption, request.text, request.flags, {}, true});
  return a ? a->button : kIdCancel;
}

std::optional<QString> ScriptedPrompts::InputBox(const QString& caption, const QString& prompt,
                                                 const QString& value) {
  // The record has no field for the proposed value, so it is kept as the file name of an otherwise
  // default dialog request.
  FileDialogRequest none;
  none.file_name = value;
  auto a = Take(Kind::InputBox, {Kind::InputBox, caption.isEmpty() ? kDefaultCaption : caption, prompt, 0, none, true});
  if (!a) return std::nullopt;
  return a->text;
}

std::optional<FileDialogResult> ScriptedPrompts::OpenDialog(const FileDialogRequest& r) {
  auto a = Take(Kind::OpenDialog, {Kind::OpenDialog, r.title, r.file_name, 0, r, true});
  if (!a) return std::nullopt;
  // The browsed files are reported even when the answer then cancels, since a user can browse
  // before cancelling.
  if (r.on_selection_change)
    for (const QString& file : a->browsed) r.on_selection_change(file);
  return a->files;
}

std::optional<FileDialogResult> ScriptedPrompts::SaveDialog(const FileDialogRequest& r) {
  // The type callback compares the answer's index with the requested one: a request for type 2 met
  // by an answer left at its default of 1 calls back with 1.
  auto a = Take(Kind::SaveDialog, {Kind::SaveDialog, r.title, r.file_name, 0, r, true});
  if (!a) return std::nullopt;
  // A scripted answer that picks another file type tells the window, as the real dialog does.
  if (a->files && a->files->filter_index != r.filter_index && r.on_type_change)
    r.on_type_change(a->files->filter_index);
  return a->files;
}

}  // namespace sorv
