/*
 * Shows the clean-up choices as check boxes and runs the chosen steps on the song when the button
 * is pressed. The constructor builds the widgets with their French texts, and EnglishTexts()
 * supplies the English ones. Choice() turns the five step boxes into a CleanupChoice, which
 * cleanupbClick() passes to RunCleanup() before it closes the dialog.
 */
#include "tracker/services/cleanup/cleanup_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

namespace sorv {

TCleanupForm* CleanupForm = nullptr;

namespace {
// The first column repeats the object names set in the constructor, so a name must change in both
// places.
constexpr DesignText kEnglish[] = {
    {"", "windowTitle", "Cleanup"},       {"allc", "text", "Everything"},
    {"pattc", "text", "Unused patterns"}, {"instrc", "text", "Unused instruments"},
    {"splc", "text", "Unused samples"},   {"silencec", "text", "Sample-end silences"},
    {"loopc", "text", "Cut after loops"}, {"cleanupb", "text", "Cleanup!"},
};

QCheckBox* AddBox(QWidget* parent, const char* name, const char* french, int top, bool checked) {
  auto* box = new QCheckBox(QString::fromUtf8(french), parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setGeometry(12, top, 216, 17);
  box->setChecked(checked);
  return box;
}
}  // namespace

TCleanupForm::TCleanupForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("CleanupForm"));
  setWindowTitle(QStringLiteral("Nettoyage"));
  setFixedSize(240, 188);
  allc = AddBox(Client(), "allc", "Tout", 8, false);
  pattc = AddBox(Client(), "pattc", "Patterns non-utilisés", 32, true);
  instrc = AddBox(Client(), "instrc", "Instruments non-utilisés", 52, true);
  splc = AddBox(Client(), "splc", "Echantillons non-utilisés", 72, true);
  silencec = AddBox(Client(), "silencec", "Silences en fin d'échantillon", 92, false);
  loopc = AddBox(Client(), "loopc", "Couper après les boucles", 112, false);
  cleanupb = new QPushButton(QStringLiteral("Nettoyer !"), Client());
  cleanupb->setObjectName(QStringLiteral("cleanupb"));
  cleanupb->setGeometry(80, 148, 80, 25);
  cleanupb->setDefault(true);
  // Qt emits clicked for a user's click or click(), not for setChecked(), so code that sets this
  // box directly must call allcClick() itself.
  connect(allc, &QCheckBox::clicked, this, [this] { allcClick(); });
  connect(cleanupb, &QPushButton::clicked, this, [this] { cleanupbClick(); });
  // The first live form claims the global pointer; a later one leaves it alone, and the destructor
  // clears it only for the form that holds it.
  if (CleanupForm == nullptr) CleanupForm = this;
}

TCleanupForm::~TCleanupForm() {
  if (CleanupForm == this) CleanupForm = nullptr;
}

std::span<const DesignText> TCleanupForm::EnglishTexts() const {
  return kEnglish;
}

void TCleanupForm::allcClick() {
  const bool all = allc->isChecked();
  for (QCheckBox* box : {pattc, instrc, splc, silencec, loopc}) {
    if (all) box->setChecked(true);
    box->setEnabled(!all);
  }
}

CleanupChoice TCleanupForm::Choice() const {
  // The values fill CleanupChoice by position, so this order must match its fields.
  return {pattc->isChecked(), instrc->isChecked(), splc->isChecked(), silencec->isChecked(),
          loopc->isChecked()};
}

void TCleanupForm::cleanupbClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  RunCleanup(Choice());
  QApplication::restoreOverrideCursor();
  SetModalResult(kModalOk);
  close();
}

}  // namespace sorv
