/*
 * Fills a modal dialog from ModuleSummary and writes it back when OK is clicked. FormShow loads
 * the flags, texts, module title and date each time the dialog is shown, so edits abandoned by a
 * cancel do not reappear; okbClick stores the flags and texts and then ends the dialog. Include is
 * addressed by position, so the box order in FormShow and okbClick must stay the same. Comments
 * are stored with CR LF but shown with LF, and both directions convert. Stored texts pass through
 * Fit, which keeps them within the byte limit.
 */
#include "tracker/editors/song_summary/summary_form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tracker/shell/controls/themed_controls.h"
#include "tracker/song/song_model.h"

namespace sorv {

namespace {

const DesignText kEnglish[] = {
    {"", "windowTitle", "Summary"}, {"inam", "text", "Title:"},         {"iart", "text", "Artist:"},
    {"icmt", "text", "Comments:"},  {"icrd", "text", "Creation date:"}, {"cancelb", "text", "Cancel"},
};

constexpr int kSummaryText = 255;
constexpr int kEditLength = 64;

TSummaryForm* the_form = nullptr;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// At most 255 characters, and no more bytes than the stored string takes.
std::string Fit(const QString& text) {
  // This cut counts UTF-16 units while the loop below counts UTF-8 bytes. 200 letters "é" pass the
  // cut but take 400 bytes, so the loop drops letters until 127 remain in 254 bytes.
  QString cut = text.left(kSummaryText);
  QByteArray bytes = cut.toUtf8();
  while (bytes.size() > kSummaryText) {
    cut.chop(1);
    bytes = cut.toUtf8();
  }
  return bytes.toStdString();
}

std::tm Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

std::string SummaryDateText(const std::tm& local) {
  // tm_year counts from 1900 and tm_mon from 0: the fields 126, 0 and 5 give "2026-1-5".
  return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
         std::to_string(local.tm_mday);
}

std::string SummaryComments(const QString& memo_text) {
  QString joined = memo_text;
  // Pairs that are already CR LF go back to LF first; otherwise the next replace would turn them
  // into CR CR LF. Each line break then uses two of the 255 characters.
  joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  joined.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return Fit(joined);
}

TSummaryForm::TSummaryForm(QWidget* parent) : Form(parent), LocalDate(&Today) {
  setWindowTitle(QStringLiteral("Résumé"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(360, 292);
  QWidget* c = Client();
  struct Row {
    // A reference to the member pointer, so that the loop below can assign the member itself
    // through the table.
    QCheckBox*& box;
    const char* name;
    const char* caption;
  };
  const Row rows[] = {
      {inam, "inam", "Titre :"},        {iart, "iart", "Artiste :"},          {icop, "icop", "Copyright :"},
      {icmt, "icmt", "Commentaires :"}, {icrd, "icrd", "Date de création :"}, {ignr, "ignr", "Genre :"}};
  const int tops[] = {8, 36, 64, 92, 196, 224};
  for (int i = 0; i < 6; ++i) {
    rows[i].box = new SorCheckBox(QString::fromUtf8(rows[i].caption), c);
    rows[i].box->setObjectName(QString::fromLatin1(rows[i].name));
    rows[i].box->setGeometry(8, tops[i] + 2, 118, 18);
  }
  auto edit = [c](const char* name, int top, bool read_only) {
    QLineEdit* e = new SorEdit(c);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(128, top, 224, 22);
    // 64 UTF-16 units need at most 192 bytes in UTF-8, so a text typed here passes Fit uncut.
    e->setMaxLength(kEditLength);
    e->setReadOnly(read_only);
    return e;
  };
  // Title and date are read-only because they come from ModuleTitle and LocalDate; okbClick stores
  // only their flags.
  inamt = edit("inamt", 8, true);
  iartt = edit("iartt", 36, false);
  icopt = edit("icopt", 64, false);
  icmtt = new QPlainTextEdit(c);
  icmtt->setObjectName(QStringLiteral("icmtt"));
  icmtt->setGeometry(128, 92, 224, 96);
  icrdt = edit("icrdt", 196, true);
  ignrt = edit("ignrt", 224, false);
  okb = new SorButton(QStringLiteral("OK"), c);
  okb->setObjectName(QStringLiteral("okb"));
  okb->setGeometry(192, 260, 78, 24);
  okb->setDefault(true);
  cancelb = new SorButton(QStringLiteral("Annuler"), c);
  cancelb->setObjectName(QStringLiteral("cancelb"));
  cancelb->setGeometry(274, 260, 78, 24);
  connect(okb, &QPushButton::clicked, this, [this] { okbClick(); });
  connect(cancelb, &QPushButton::clicked, this, [this] { SetModalResult(kModalCancel); });
}

std::span<const DesignText> TSummaryForm::EnglishTexts() const {
  return kEnglish;
}

void TSummaryForm::FormShow() {
  const TModuleSummary& s = ModuleSummary;
  QCheckBox* boxes[] = {inam, iart, icop, icmt, icrd, ignr};
  for (int i = 0; i < 6; ++i) boxes[i]->setChecked(s.Include[i] != 0);
  iartt->setText(Q(s.Artist.View()));
  icopt->setText(Q(s.Copyright.View()));
  QString comments = Q(s.Comments.View());
  comments.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  icmtt->setPlainText(comments);
  ignrt->setText(Q(s.Genre.View()));
  inamt->setText(Q(ModuleTitle.View()));
  icrdt->setText(Q(SummaryDateText(LocalDate())));
  okb->setFocus();
}

void TSummaryForm::okbClick() {
  TModuleSummary& s = ModuleSummary;
  const QCheckBox* boxes[] = {inam, iart, icop, icmt, icrd, ignr};
  // Flags and texts are independent: a text is stored even when its box is not checked.
  for (int i = 0; i < 6; ++i) s.Include[i] = boxes[i]->isChecked() ? 1 : 0;
  s.Artist = Fit(iartt->text());
  s.Copyright = Fit(icopt->text());
  s.Comments = SummaryComments(icmtt->toPlainText());
  s.Genre = Fit(ignrt->text());
  SetModalResult(kModalOk);
}

TSummaryForm& SummaryForm(QWidget* parent) {
  // The form is created once, with the parent of the first call; a parent passed later is ignored.
  if (the_form == nullptr) the_form = CreateForm<TSummaryForm>(parent);
  return *the_form;
}

}  // namespace sorv
