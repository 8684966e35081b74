/*
 * Builds the instrument page and keeps its number edit, name edit and list in step with
 * CurInstrument. Typing a number, the arrows, a click in the list, New and a successful Load all
 * end in SelectTyped, which settles on an instrument, stores it and updates the widgets before it
 * calls the owner's hooks. Changes made by the program must not look like the user's, so they run
 * with signals blocked or with filling_ set. The work on the song is left to the instrument
 * commands, and the hooks are optional, each tested before its call.
 */
#include "tracker/shell/pages/instrument_page.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>

#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "tracker/shell/artwork/artwork.h"
#include "tracker/shell/pages/instrument_commands.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// The item carries its instrument number, because the row says nothing about it: absent
// instruments may have no row.
constexpr int kInstrumentRole = Qt::UserRole + 1;

QString Tr(const char* french, const char* english) {
  return QString::fromUtf8(FormsEnglish() ? english : french);
}

// The mask keeps the result at two digits: 10 gives "0A" and 255 gives "FF".
QString Hex2(int value) {
  return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

int Count() { return FT2Mode ? 128 : 255; }

}  // namespace

void AddPageButtons(QToolBar* bar, const QImage& tools, const std::function<void(int)>& show) {
  const struct {
    const char* name;
    int image;
    const char* french;
    const char* english;
  } buttons[] = {{"tiins", kToolInstrument, "Instruments", "Instruments"},
                 {"tispl", kToolSample, "Echantillons", "Samples"},
                 {"tiplug", kToolPlugin, "Plugins", "Plugins"}};
  // They go in front of what the bar holds already.
  QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
  for (int page = 0; page < 3; ++page) {
    auto* a = new QAction(ImageListIcon(tools, buttons[page].image, kToolImageSize),
                          Tr(buttons[page].french, buttons[page].english), bar);
    // Inserting each button before the same old action keeps them in table order. On an empty bar
    // `first` is null, which appends. The bar makes the button's widget during the insertion, so
    // it can be named only afterwards.
    bar->insertAction(first, a);
    a->setObjectName(QString::fromUtf8(buttons[page].name));
    if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(QString::fromUtf8(buttons[page].name));
    // `show` and `page` are copied into the handler, which outlives both this call and the loop.
    QObject::connect(a, &QAction::triggered, bar, [show, page] { show(page); });
  }
  bar->insertSeparator(first);
}

TInstrumentPage::TInstrumentPage(QWidget* host, QWidget* pinstr, const QImage& tools)
    : QWidget(host), tools_(tools) {
  setObjectName(QStringLiteral("TInstrumentPage"));
  // The host's resizes are seen through this filter, as no layout sizes the page.
  host->installEventFilter(this);
  // The number panel: "#", two hexadecimal digits and their arrows.
  auto* sharp = new QLabel(QStringLiteral("#"), pinstr);
  sharp->setGeometry(2, 3, 10, 16);
  inbrt = new QLineEdit(QStringLiteral("01"), pinstr);
  inbrt->setObjectName(QStringLiteral("inbrt"));
  inbrt->setMaxLength(2);
  // The validator holds back typed keys only; setText from the program goes past it. An empty text
  // is allowed, so the user can clear the edit.
  inbrt->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), inbrt));
  inbrt->setGeometry(12, 1, 28, 20);
  inbrs = new UpDown(pinstr);
  inbrs->setObjectName(QStringLiteral("inbrs"));
  inbrs->setGeometry(40, 1, 16, 20);
  einamet = new QLineEdit(this);
  einamet->setObjectName(QStringLiteral("einamet"));
  einamet->setMaxLength(32);


  itools = new QToolBar(this);
  itools->setObjectName(QStringLiteral("itools"));
  itools->setIconSize(QSize(kToolImageSize, kToolImageSize));
  tinew = itools->addAction(Icon(kToolNew), Tr("Nouveau", "New"));
  tinew->setObjectName(QStringLiteral("tinew"));
  tiload = itools->addAction(Icon(kToolOpen), Tr("Charger", "Load"));
  tiload->setObjectName(QStringLiteral("tiload"));
  tisave = itools->addAction(Icon(kToolSave), Tr("Sauver", "Save"));
  tisave->setObjectName(QStringLiteral("tisave"));
  tiedit = itools->addAction(Icon(kToolEdit), Tr("Editer", "Edit"));
  tiedit->setObjectName(QStringLiteral("tiedit"));
  tidelete = itools->addAction(Icon(kToolDelete), Tr("Effacer", "Delete"));
  tidelete->setObjectName(QStringLiteral("tidelete"));

  iloadpopup = new QMenu(this);
  iloadpopup->setObjectName(QStringLiteral("iloadpopup"));
  piloadreplace = iloadpopup->addAction(Tr("Remplacer par...", "Replace by..."));
  piloadreplace->setObjectName(QStringLiteral("piloadreplace"));
  iloadpopup->setDefaultAction(piloadreplace);
  piloadnew = iloadpopup->addAction(Tr("Charger un nouvel instrument...", "Load a new instrument..."));
  piloadnew->setObjectName(QStringLiteral("piloadnew"));
  piloads2 = iloadpopup->addAction(Tr("Charger un(des) échantillon(s)...", "Load sample(s)..."));
  piloads2->setObjectName(QStringLiteral("piloads2"));
  tiload->setMenu(iloadpopup);
  // The button itself still triggers a plain load, and only its arrow opens the menu.
  if (auto* b = qobject_cast<QToolButton*>(itools->widgetForAction(tiload)))
    b->setPopupMode(QToolButton::MenuButtonPopup);

  linstr = new QListWidget(this);
  linstr->setObjectName(QStringLiteral("linstr"));
  linstr->setIconSize(QSize(kToolImageSize, kToolImageSize));
  // Only the edit key starts renaming, which leaves the double click free to open the instrument
  // editor.
  linstr->setEditTriggers(QAbstractItemView::EditKeyPressed);
  linstr->setContextMenuPolicy(Qt::CustomContextMenu);

  ipopup = new QMenu(this);
  ipopup->setObjectName(QStringLiteral("ipopup"));
  piloads = ipopup->addAction(Tr("Charger un(des) échantillon(s)...", "Load sample(s)..."));
  piloads->setObjectName(QStringLiteral("piloads"));
  psolo = ipopup->addAction(QStringLiteral("Solo"));
  psolo->setObjectName(QStringLiteral("psolo"));
  psolo->setCheckable(true);
  pon = ipopup->addAction(QStringLiteral("On"));
  pon->setObjectName(QStringLiteral("pon"));
  pon->setCheckable(true);
  punsolo = ipopup->addAction(Tr("Tout un-solo", "Unsolo All"));
  punsolo->setObjectName(QStringLiteral("punsolo"));
  penable = ipopup->addAction(Tr("Tout actif", "Enable All"));
  penable->setObjectName(QStringLiteral("penable"));

  // The pointer is read at each use, so the owner may set it after the page is built. Until then
  // the folder is kept in a static string, so the commands always have one to write to.
  auto folder = [this]() -> std::string& {
    static std::string none;
    return InstrumentsFolder != nullptr ? *InstrumentsFolder : none;
  };
  resize(host->size());
  // textChanged also fires for setText, which SetNumberText relies on. The name edit uses
  // textEdited instead, so that showing a name does not write it back to the song.
  connect(inbrt, &QLineEdit::textChanged, this, [this] { inbrtChange(); });
  // A step off the end is left to the search, which wraps: from 255, the next button asks for 256
  // and starts again at 1.
  inbrs->OnClick = [this](UpDown::Button b) { SelectTyped(CurInstrument + (b == UpDown::btNext ? 1 : -1)); };
  connect(einamet, &QLineEdit::textEdited, this, [this] { einametChange(); });
  connect(linstr, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // Clearing the list reports a null item, and filling it can report a current one that the user
    // did not choose.
    if (filling_ || item == nullptr) return;
    const QSignalBlocker blocker(linstr);
    SetNumberText(Hex2(item->data(kInstrumentRole).toInt()));
  });
  connect(linstr, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) linstrEdited(item);
  });
  connect(linstr, &QListWidget::itemDoubleClicked, this, [this] {
    if (EditInstrument) EditInstrument();
  });
  connect(linstr, &QWidget::customContextMenuRequested, this, [this] {
    // The check marks must be set before the menu shows, since the flags may have changed since it
    // was last open.
    ipopupPopup();
    ipopup->popup(QCursor::pos());
  });
  connect(tinew, &QAction::triggered, this, [this] {
    const int made = INew(FormsEnglish());
    if (made == 0) return;
    // INew has already made this instrument current and present, so the search finds it at its
    // first step.
    SetNumberText(Hex2(made));
    RefreshInstrumentList();
    SelectListItem(made);
  });
  auto load = [this, folder](bool new_instrument) {
    // After a cancelled or failed load the number edit is left alone.
    if (ILoad(new_instrument, folder())) SetNumberText(Hex2(CurInstrument));
  };
  connect(tiload, &QAction::triggered, this, [load] { load(false); });
  connect(piloadreplace, &QAction::triggered, this, [load] { load(false); });
  connect(piloadnew, &QAction::triggered, this, [load] { load(true); });
  connect(tisave, &QAction::triggered, this, [folder] { ISave(folder()); });
  connect(tiedit, &QAction::triggered, this, [this] {
    if (EditInstrument) EditInstrument();
  });
  connect(tidelete, &QAction::triggered, this, [] { IDelete(FormsEnglish()); });
  // The list's pop-up and the load button's menu both have this entry, and both lead to the same
  // hook.
  for (QAction* a : {piloads, piloads2})
    connect(a, &QAction::triggered, this, [this] {
      if (LoadSamples) LoadSamples();
    });
  connect(psolo, &QAction::triggered, this, [] { psoloClick(); });
  connect(pon, &QAction::triggered, this, [] { ponClick(); });
  connect(punsolo, &QAction::triggered, this, [] { punsoloClick(); });
  connect(penable, &QAction::triggered, this, [] { penableClick(); });
}

void TInstrumentPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The edit starts at 122 and ends 2 pixels before the right edge: a page 300 wide gives 176. The
  // lower limits keep the sizes usable on a very small page.
  einamet->setGeometry(122, 1, std::max(40, width() - 124), 20);
  itools->setGeometry(0, 24, width(), 26);
  linstr->setGeometry(0, 50, width(), std::max(0, height() - 50));
}

bool TInstrumentPage::eventFilter(QObject* watched, QEvent* e) {
  // The page fills its page of the page control.
  if (watched == parentWidget() && e->type() == QEvent::Resize) resize(parentWidget()->size());
  // The event is only watched, not consumed, so the host still handles its own resize.
  return QWidget::eventFilter(watched, e);
}

QIcon TInstrumentPage::Icon(int index) const { return ImageListIcon(tools_, index, kToolImageSize); }

void TInstrumentPage::SetNumberText(const QString& hex) {
  // Setting the same text gives no change signal, so the handler is called directly. This matters
  // after loading into the current instrument, where the number stays but the name and samples are
  // new.
  if (inbrt->text() == hex) {
    inbrtChange();
  } else {
    inbrt->setText(hex);  // its change handler selects
  }
}

void TInstrumentPage::inbrtChange() {
  bool ok = false;
  const int typed = inbrt->text().toInt(&ok, 16);
  // An empty edit does not convert and counts as 1.
  SelectTyped(ok ? typed : 1);
}

void TInstrumentPage::SelectTyped(int typed) {
  // Two hexadecimal digits reach 255 in FT2 mode too; the search stays inside the table.
  const int count = Count();
  // In FT2 mode a typed FF is 255 and is held to 129, one past the table. Coming from instrument
  // 5, that wraps to 1.
  const int found = PresentInstrumentFor(std::clamp(typed, 0, count + 1), CurInstrument, FT2Mode);
  const int instrument = std::clamp(found == 0 ? 1 : found, 1, count);
  {
    // Without the blocker, writing the number would call inbrtChange and come back here.
    const QSignalBlocker blocker(inbrt);
    inbrt->setText(Hex2(instrument));
  }
  // Stored before the hooks run, so they find the new instrument when they read it. The hooks are
  // called even when the choice did not change.
  CurInstrument = static_cast<std::uint16_t>(instrument);
  if (SetCaption) SetCaption(QStringLiteral("Instrument ") + Hex2(instrument));
  SelectListItem(instrument);
  ShowInstrumentName(InstrumentNames[instrument].View());
  if (InstrumentChosen) InstrumentChosen();
  if (FT2Mode && FT2SampleReset) FT2SampleReset();
}

QListWidgetItem* TInstrumentPage::ItemOf(int instrument) const {
  for (int row = 0; row < linstr->count(); ++row) {
    QListWidgetItem* item = linstr->item(row);
    if (item->data(kInstrumentRole).toInt() == instrument) return item;
  }
  return nullptr;
}

void TInstrumentPage::SelectListItem(int instrument) {
  // Moving the current row must not report a choice, which would lead back through the number edit
  // to this method. An instrument without a row leaves no row current.
  const QSignalBlocker blocker(linstr);
  if (QListWidgetItem* item = ItemOf(instrument)) {
    linstr->setCurrentItem(item);
    linstr->scrollToItem(item);
  } else {
    linstr->setCurrentItem(nullptr);
  }
}

void TInstrumentPage::ShowInstrumentList(std::span<const InstrumentListRow> rows, std::uint8_t selected,
                                         std::string_view name) {
  // clear() deletes the items, so no item pointer may be kept across this call. The rows are only
  // for display: neither filling them nor selecting one changes CurInstrument.
  filling_ = true;
  {
    const QSignalBlocker blocker(linstr);
    linstr->clear();
    for (const InstrumentListRow& row : rows) {
      // The caption is a view that need not end in a zero, so its length is passed along.
      auto* item = new QListWidgetItem(Icon(row.Icon), QString::fromUtf8(row.Caption.data(),
                                                                         static_cast<qsizetype>(row.Caption.size())));
      item->setData(kInstrumentRole, row.Instrument);
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      linstr->addItem(item);
    }
  }
  filling_ = false;
  SelectListItem(selected);
  ShowInstrumentName(name);
}

void TInstrumentPage::SetInstrumentRow(std::uint8_t instrument, std::string_view caption) {
  const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  // Item changes made here raise itemChanged; filling_ keeps linstrEdited from writing the caption
  // back as a name.
  filling_ = true;
  if (QListWidgetItem* item = ItemOf(instrument)) {
    item->setText(text);
  } else {
    // A row for an instrument that became present: the list stays in instrument order.
    int row = 0;
    while (row < linstr->count() && linstr->item(row)->data(kInstrumentRole).toInt() < instrument) ++row;
    auto* added = new QListWidgetItem(text);
    added->setData(kInstrumentRole, instrument);
    added->setFlags(added->flags() | Qt::ItemIsEditable);
    // With rows for 1, 3 and 7, instrument 5 goes in at row 2. It has no icon until
    // SetInstrumentIcon gives it one.
    linstr->insertItem(row, added);
  }
  filling_ = false;
}

void TInstrumentPage::ShowInstrumentName(std::string_view name) {
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // When the name comes from typing in this very edit, the text already matches. Setting it again
  // would throw the caret to the end.
  if (einamet->text() == text) return;
  const QSignalBlocker blocker(einamet);
  einamet->setText(text);
}

void TInstrumentPage::SetInstrumentIcon(std::uint8_t instrument, int icon) {
  // A new icon raises itemChanged just as a new text does.
  filling_ = true;
  if (QListWidgetItem* item = ItemOf(instrument)) item->setIcon(Icon(icon));
  filling_ = false;
}

void TInstrumentPage::SetInstrumentRowCut(std::uint8_t instrument, bool cut) {
  filling_ = true;
  // A cut row takes the palette's disabled text colour, and clearing the mark brings the normal
  // one back.
  if (QListWidgetItem* item = ItemOf(instrument))
    item->setForeground(cut ? palette().brush(QPalette::Disabled, QPalette::Text) : palette().text());
  filling_ = false;
}

void TInstrumentPage::einametChange() {
  SetInstrumentName(static_cast<std::uint8_t>(CurInstrument), FT2Mode, einamet->text().toStdString());
}

void TInstrumentPage::linstrEdited(QListWidgetItem* item) {
  // The number comes from the edited item and not from CurInstrument, so the name goes to the row
  // that was edited.
  const int instrument = item->data(kInstrumentRole).toInt();
  QString text = item->text();
  // The caption is "XX - name"; an edit may keep the number or drop it.
  const QString prefix = Hex2(instrument) + QStringLiteral(" - ");
  // For instrument 10, both "0A - Bass" and a plain "Bass" give the name "Bass".
  if (text.startsWith(prefix)) text = text.mid(prefix.size());
  std::string name = text.toStdString();
  // The limit counts UTF-8 bytes, not characters. In FT2 mode 21 plain letters and an "é" make 23
  // bytes; byte 22 is the second half of the "é", so the cut steps back to 21 and drops the whole
  // letter.
  const std::size_t limit = FT2Mode ? 22 : 32;
  if (name.size() > limit) {
    // Whole characters only: the cut never splits a multi-byte character.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  SetInstrumentName(static_cast<std::uint8_t>(instrument), FT2Mode, name);
}

void TInstrumentPage::ipopupPopup() {
  // setChecked does not raise triggered, so showing the flags does not switch them.
  psolo->setChecked(InstrumentPlayFlags[CurInstrument].Solo);
  pon->setChecked(InstrumentPlayFlags[CurInstrument].On);
}

}  // namespace sorv
