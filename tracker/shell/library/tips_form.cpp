/*
 * Picks a random tip from the library database and shows it as formatted text. TipToRtf turns the
 * tip's small tags into RTF, ReadRtf parses that, and FillTextDocument puts the result into the
 * read-only edit. FormShow and the Next button both go through bnextClick, which closes the window
 * when there is no tip. The check box writes the option switch at once, and done saves the
 * switches when the window ends.
 */
#include "tracker/shell/library/tips_form.h"

#include <QHBoxLayout>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "platform/forms/rtf_reader.h"
#include "tracker/shell/settings/program_settings.h"

namespace sorv {

namespace {

constexpr int kShowTipsSwitch = 23;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Searching goes on behind the inserted text, so a replacement is never searched itself.
    at += to.size();
  }
}

}  // namespace

std::string TipToRtf(const std::string& tip) {
  std::string text;
  // Escaping has to come before the tags are replaced, as the control words contain backslashes of
  // their own. With the steps in this order a|<b>b</b> ends as a, a paragraph mark, then \b b\b0
  // and a space.
  for (const char c : tip) {
    if (c == '\\' || c == '{' || c == '}') text += '\\';
    text += c;
  }
  ReplaceAll(text, "|", "\\par\r\n");
  ReplaceAll(text, "<b>", "\\b ");
  ReplaceAll(text, "</b>", "\\b0 ");
  ReplaceAll(text, "<i>", "\\i ");
  ReplaceAll(text, "</i>", "\\i0 ");
  ReplaceAll(text, "<u>", "\\ul ");
  ReplaceAll(text, "</u>", "\\ulnone ");
  return "{\\rtf1\r\n" + text + "}\r\n";
}

TTipsForm::TTipsForm(DBThread* database, QWidget* parent)
    : Form(parent),
      database_(database),
      random_(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {
  setObjectName(QStringLiteral("TipsForm"));
  setWindowTitle(QStringLiteral("Astuce du jour"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  resize(400, 220);
  etip = new QTextEdit(Client());
  etip->setObjectName(QStringLiteral("etip"));
  etip->setReadOnly(true);
  etip->setFrameStyle(QFrame::NoFrame);
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  etip->setFont(font);
  etip->document()->setDefaultFont(font);
  etip->viewport()->setCursor(Qt::ArrowCursor);
  ctipshow = new QCheckBox(QStringLiteral("Voir les astuces au démarrage"), Client());
  ctipshow->setObjectName(QStringLiteral("ctipshow"));
  ctipshow->setChecked(true);
  bnext = new QPushButton(QStringLiteral("Suivante"), Client());
  bnext->setObjectName(QStringLiteral("bnext"));
  bnext->setDefault(true);
  bclose = new QPushButton(QStringLiteral("Fermer"), Client());
  bclose->setObjectName(QStringLiteral("bclose"));

  auto* layout = new QVBoxLayout(Client());
  layout->addWidget(etip, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(ctipshow, 1);
  row->addWidget(bnext);
  row->addWidget(bclose);
  layout->addLayout(row);

  connect(bnext, &QPushButton::clicked, this, [this] { bnextClick(); });
  connect(bclose, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  // The clicked signal comes from the user's clicks and not from setChecked, so showing the stored
  // state does not write the switch.
  connect(ctipshow, &QCheckBox::clicked, this,
          [this](bool on) { OptionSwitches[kShowTipsSwitch] = on ? 1 : 0; });  // ctipshowClick
}

std::span<const DesignText> TTipsForm::EnglishTexts() const {
  static constexpr DesignText kTexts[] = {
      {"", "text", "Tip of the Day"},
      {"ctipshow", "text", "Show tips on startup"},
      {"bnext", "text", "Next"},
      {"bclose", "text", "Close"},
  };
  return kTexts;
}

void TTipsForm::FormShow() {
  WriteDetached(ctipshow, [this] { ctipshow->setChecked(OptionSwitches[kShowTipsSwitch] != 0); });
  bnextClick();
}

void TTipsForm::bnextClick() {
  const std::int64_t count = database_ != nullptr ? LibraryQueries(*database_).TipCount() : 0;
  if (count <= 0) {
    // Closing while the window is being shown would be undone by the show: close once it is up.
    QTimer::singleShot(0, this, [this] { done(kModalCancel); });
    return;
  }
  // Both ends are included: five tips give 0 to 4, and a single tip gives 0 each time. The test
  // above keeps count - 1 from being negative.
  std::uniform_int_distribution<std::int64_t> pick(0, count - 1);
  const std::string tip = LibraryQueries(*database_).Tip(pick(random_));
  FillTextDocument(*etip->document(), ReadRtf(TipToRtf(tip)));
  // The whole text in the control's colour and size.
  QTextCursor cursor(etip->document());
  cursor.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setForeground(etip->palette().color(QPalette::Text));
  format.setProperty(QTextFormat::FontPixelSize, etip->font().pixelSize());
  // Merging sets just the colour and the size, so bold, italic and underline from the tip remain.
  cursor.mergeCharFormat(format);
  cursor.movePosition(QTextCursor::Start);
  etip->setTextCursor(cursor);
}

void TTipsForm::done(int result) {
  // Both buttons and the empty-table case end in done, so the switches are saved on those ways
  // out.
  SaveOptionSwitches();
  Form::done(result);
}

}  // namespace sorv
