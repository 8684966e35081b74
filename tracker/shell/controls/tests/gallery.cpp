/*
 * Puts the controls on one grid in fixed sizes, because the tests read pixels at fixed
 * coordinates. ThemedLook must be set before the call. The widgets hang below the form, which the
 * returned structure owns, so the plain pointers beside it are good only while the form lives.
 * States such as checked, disabled and progress are set first; hover and focus come last, once the
 * form is on show.
 */
#include "tracker/shell/controls/tests/gallery.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>

#include "platform/forms/tests/qt_test_app.h"

namespace sorv::test {

// The enter event reaches the widget before the call returns, and no real pointer moves, so the
// hot state does not depend on where the mouse is.
void MakeHot(QWidget* w) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(w, &enter);
}

Gallery BuildGallery() {
  Gallery g;
  g.form.reset(CreateForm<Form>());
  Form& f = *g.form;
  f.setWindowTitle(QStringLiteral("Galerie"));
  g.menu = new QMenuBar(&f);
  for (const char* title : {"&Fichier", "&Edition", "&Affichage", "A&ide"}) {
    QMenu* m = g.menu->addMenu(QString::fromUtf8(title));
    m->setObjectName(QString::fromUtf8(title).remove(QLatin1Char('&')));
    m->addAction(QStringLiteral("Premier"));
    m->addAction(QStringLiteral("Second"));
  }
  f.SetMainMenu(g.menu);

  QWidget* client = f.Client();
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  auto fixed = [](QWidget* w, int width, int height) {
    w->setFixedSize(width, height);
    return w;
  };
  auto button = [&](const char* text, int col) {
    auto* b = new SorButton(QString::fromUtf8(text), client);
    // In a dialog, a focused auto-default button takes over as the default one. Turning this off
    // keeps the default state on button_default alone, even when button_focused has the focus.
    b->setAutoDefault(false);
    grid->addWidget(fixed(b, 90, 24), 0, col);
    return b;
  };
  g.button_normal = button("Normal", 0);
  g.button_hot = button("Survolé", 1);
  g.button_focused = button("Focus", 2);
  g.button_default = button("Défaut", 3);
  g.button_disabled = button("Inactif", 4);
  g.button_default->setDefault(true);
  g.button_disabled->setEnabled(false);

  g.check_on = new SorCheckBox(QStringLiteral("Coché"), client);
  g.check_off = new SorCheckBox(QStringLiteral("Vide"), client);
  g.check_disabled = new SorCheckBox(QStringLiteral("Inactif"), client);
  g.radio_on = new SorRadioButton(QStringLiteral("Choisi"), client);
  g.radio_off = new SorRadioButton(QStringLiteral("Autre"), client);
  g.check_on->setChecked(true);
  g.check_disabled->setChecked(true);
  g.check_disabled->setEnabled(false);
  // Radio buttons with the same parent exclude one another, so checking this one also guarantees
  // that radio_off is empty.
  g.radio_on->setChecked(true);
  int col = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{g.check_on, g.check_off, g.check_disabled, g.radio_on,
                                                    g.radio_off})
    grid->addWidget(fixed(w, 90, 20), 1, col++);

  g.combo = new SorComboBox(client);
  g.combo->addItems({QStringLiteral("Mono"), QStringLiteral("Stéréo")});
  grid->addWidget(fixed(g.combo, 90, 22), 2, 0);
  g.edit = new SorEdit(client);
  g.edit->setText(QStringLiteral("Texte"));
  grid->addWidget(fixed(g.edit, 90, 22), 2, 1);
  g.updown = new SorUpDown(client);
  grid->addWidget(fixed(g.updown, 16, 24), 2, 2, Qt::AlignLeft);
  g.updown_horizontal = new SorUpDown(client);
  g.updown_horizontal->SetHorizontal(true);
  grid->addWidget(fixed(g.updown_horizontal, 32, 16), 2, 3, Qt::AlignLeft);

  g.progress_empty = new SorProgressBar(client);
  g.progress_empty->SetMax(0);
  g.progress_past = new SorProgressBar(client);
  g.progress_past->SetMax(10);
  g.progress_past->SetStep(4);
  // Four steps of 4 would come to 16, past the maximum of 10; the tests expect a full bar from
  // this.
  for (int i = 0; i < 4; ++i) g.progress_past->StepIt();
  g.progress_half = new SorProgressBar(client);
  g.progress_half->SetMax(100);
  g.progress_half->SetPosition(50);
  for (auto* p : {g.progress_empty, g.progress_past, g.progress_half}) p->setTextVisible(false);
  grid->addWidget(fixed(g.progress_empty, 90, 16), 3, 0);
  grid->addWidget(fixed(g.progress_past, 90, 16), 3, 1);
  grid->addWidget(fixed(g.progress_half, 90, 16), 3, 2);

  // The index in bevels equals the shape's value, which the bevel test relies on. Four go in a
  // row: shape 5 lands in row 4 + 5 / 4 = 5, column 1. A ninth shape would fall in row 6, where
  // the group box sits.
  for (int s = 0; s <= static_cast<int>(Bevel::Shape::Spacer); ++s) {
    auto* b = new SorBevel(client);
    b->SetShape(static_cast<Bevel::Shape>(s));
    g.bevels.push_back(b);
    grid->addWidget(fixed(b, 40, 20), 4 + s / 4, s % 4);
  }

  g.group = new SorGroupBox(QStringLiteral("Groupe"), client);
  auto* inside = new QGridLayout(g.group);
  inside->addWidget(new QLabel(QStringLiteral("Contenu"), g.group), 0, 0);
  grid->addWidget(fixed(g.group, 190, 70), 6, 0, 1, 2);

  g.pages = new SorPageControl(client);
  for (const char* title : {"Instruments", "Samples", "Plug-ins"}) {
    auto* page = new QWidget;
    g.pages->addTab(page, QString::fromUtf8(title));
  }
  grid->addWidget(fixed(g.pages, 280, 90), 6, 2, 1, 3);

  g.status = new SorStatusBar(client);
  g.status->Panels = {{QStringLiteral("Prêt"), 120}, {QStringLiteral("125 BPM"), 80}, {QStringLiteral("Ligne 0"), 0}};
  grid->addWidget(fixed(g.status, 480, 20), 7, 0, 1, 5);

  f.resize(f.sizeHint());
  f.show();
  // Layout and first painting have to settle before the hover event and the focus request below.
  // Qt grants the focus only once the window is active, so a caller that needs it activates the
  // form and waits.
  ProcessUntil([&] { return f.isVisible(); }, 500);
  QCoreApplication::processEvents();
  MakeHot(g.button_hot);
  g.button_focused->setFocus();
  return g;
}

}  // namespace sorv::test
