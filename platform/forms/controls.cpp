/*
 * Builds small widgets and helpers on top of Qt. Bevel, UpDown and StatusBar paint themselves from
 * fields, and their setters end in update(), so the repaint comes later from the event loop. The
 * menu and tool-bar helpers make actions that carry an integer in their data, which Tag reads
 * back. ReportList is a tree view used as a flat table: its model keeps captions and a row count,
 * while cell texts and optional drawing come from the owner's callbacks.
 */
#include "platform/forms/controls.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QGridLayout>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace sorv {

Bevel::Bevel(QWidget* parent) : QWidget(parent) {}

void Bevel::SetShape(Shape shape) {
  shape_ = shape;
  update();
}

void Bevel::SetStyle(Style style) {
  style_ = style;
  update();
}

void Bevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor dark = palette().color(QPalette::Dark);
  const QColor light = palette().color(QPalette::Light);
  const QColor first = style_ == Style::Lowered ? dark : light;   // top and left
  const QColor second = style_ == Style::Lowered ? light : dark;  // bottom and right
  const int w = width(), h = height();
  // The bottom and right strips are filled last, so the top-right and bottom-left corner pixels
  // take br. QRect::right() and bottom() name the last pixel inside r.
  auto frame = [&](QRect r, QColor tl, QColor br) {
    p.fillRect(r.left(), r.top(), r.width(), 1, tl);
    p.fillRect(r.left(), r.top(), 1, r.height(), tl);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, br);
    p.fillRect(r.right(), r.top(), 1, r.height(), br);
  };
  switch (shape_) {
    case Shape::Box: frame(rect(), first, second); break;
    // Two outlines one pixel apart look etched: in a 10 by 10 widget the first spans pixels 0 to 8
    // and the second, painted over it, 1 to 9.
    case Shape::Frame:
      frame(QRect(0, 0, w - 1, h - 1), first, first);
      frame(QRect(1, 1, w - 1, h - 1), second, second);
      break;
    case Shape::TopLine:
      p.fillRect(0, 0, w, 1, first);
      p.fillRect(0, 1, w, 1, second);
      break;
    case Shape::BottomLine:
      p.fillRect(0, h - 2, w, 1, first);
      p.fillRect(0, h - 1, w, 1, second);
      break;
    case Shape::LeftLine:
      p.fillRect(0, 0, 1, h, first);
      p.fillRect(1, 0, 1, h, second);
      break;
    case Shape::RightLine:
      p.fillRect(w - 2, 0, 1, h, first);
      p.fillRect(w - 1, 0, 1, h, second);
      break;
    case Shape::Spacer: break;
  }
}

UpDown::UpDown(QWidget* parent) : QWidget(parent) {}

void UpDown::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  update();
}

// Horizontally the right half is 1, so that 1 means btNext in both layouts. At width 33 the split
// is at 16: x = 16 gives 1, x = 15 gives 2.
int UpDown::HalfAt(QPoint p) const {
  if (horizontal_) return p.x() >= width() / 2 ? 1 : 2;
  return p.y() < height() / 2 ? 1 : 2;
}

void UpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  // Entry i is half i + 1 and must split where HalfAt does, or a click would press the arrow next
  // to the one drawn there.
  const QRect halves[2] = {horizontal_ ? QRect(w / 2, 0, w - w / 2, h) : QRect(0, 0, w, h / 2),
                           horizontal_ ? QRect(0, 0, w / 2, h) : QRect(0, h / 2, w, h - h / 2)};
  const QStyle::PrimitiveElement arrows[2] = {
      horizontal_ ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowUp,
      horizontal_ ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowDown};
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton o;
    o.initFrom(this);
    o.rect = halves[i];
    if (pressed_ == i + 1) o.state |= QStyle::State_Sunken;
    else o.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &o, &p, this);
    QStyleOption a;
    a.initFrom(this);
    a.rect = halves[i].adjusted(2, 2, -2, -2);
    style()->drawPrimitive(arrows[i], &a, &p, this);
  }
}

// The click is reported on press, not on release. Qt's default double-click handler calls this
// method too, so the second of two quick clicks also counts.
void UpDown::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(e);
  pressed_ = HalfAt(e->position().toPoint());
  update();
  if (OnClick) OnClick(pressed_ == 1 ? btNext : btPrev);
}

void UpDown::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
  pressed_ = 0;
  update();
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

// Writing past the end adds the panels in between: index 3 on a bar without panels makes four,
// each at the default width of 50.
void StatusBar::SetPanelText(std::size_t index, const QString& text) {
  if (index >= Panels.size()) Panels.resize(index + 1);
  Panels[index].Text = text;
  update();
}

void StatusBar::SetSimpleText(const QString& text) {
  SimpleText = text;
  update();
}

// index must name an existing panel. The last panel ignores its own Width: with widths 50, 80 and
// 60 in a bar 400 wide, panel 2 starts at 130 and gets 270.
QRect StatusBar::PanelRect(std::size_t index) const {
  int x = 0;
  for (std::size_t i = 0; i < index && i < Panels.size(); ++i) x += Panels[i].Width;
  const int w = index + 1 == Panels.size() ? std::max(0, width() - x) : Panels[index].Width;
  return QRect(x, 0, w, height());
}

void StatusBar::paintEvent(QPaintEvent* e) {
  QStatusBar::paintEvent(e);
  QPainter p(this);
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  if (SimplePanel) {
    p.drawText(rect().adjusted(4, 0, -4, 0), flags, SimpleText);
    return;
  }
  for (std::size_t i = 0; i < Panels.size(); ++i) {
    const QRect r = PanelRect(i);
    QStyleOption o;
    o.initFrom(this);
    o.rect = r.adjusted(0, 1, -2, -1);
    style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &o, &p, this);
    p.drawText(r.adjusted(4, 0, -4, 0), flags, Panels[i].Text);
  }
}

int Tag(const QAction* action) { return action ? action->data().toInt() : 0; }

QAction* AddMenuItem(QMenu* menu, const QString& text, int tag, const QKeySequence& shortcut, ItemKind kind,
                     QActionGroup* group) {
  auto* a = menu->addAction(text);
  a->setData(tag);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  if (kind != ItemKind::Normal) a->setCheckable(true);
  // Being checkable does not make an item exclusive; that comes from the group, so a radio item
  // added without one toggles on its own.
  if (kind == ItemKind::Radio && group) group->addAction(a);
  return a;
}

void ArrangeInColumns(QMenu* menu, int per_column) {
  QList<QAction*> items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a;
  if (per_column <= 0 || items.size() <= per_column) return;
  auto* grid = new QWidget(menu);
  grid->setObjectName(QStringLiteral("MenuColumns"));
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (qsizetype i = 0; i < items.size(); ++i) {
    QAction* a = items[i];
    menu->removeAction(a);
    grid->addAction(a);  // keeps its shortcut alive
    auto* cell = new QToolButton(grid);
    cell->setDefaultAction(a);
    cell->setAutoRaise(true);
    cell->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Columns fill from the top: with 16 per column, i = 20 lands in row 4 of column 1.
    layout->addWidget(cell, static_cast<int>(i % per_column), static_cast<int>(i / per_column));
    QObject::connect(cell, &QToolButton::triggered, menu, [menu] {
      // Close the whole chain of menus, as choosing an item in a plain menu does.
      for (QWidget* w = menu; auto* m = qobject_cast<QMenu*>(w); w = m->parentWidget()) m->hide();
    });
  }
  // Separators are all that is left, and they divide nothing once the items sit in the grid.
  // actions() returns a copy, so removing inside the loop does not disturb it.
  for (QAction* a : menu->actions()) menu->removeAction(a);
  auto* holder = new QWidgetAction(menu);
  holder->setDefaultWidget(grid);
  menu->addAction(holder);
}

QIcon ImageListIcon(const QImage& strip, int index, int width) {
  return QIcon(QPixmap::fromImage(strip.copy(index * width, 0, width, strip.height())));
}

// Unlike Qt's default exclusive policy, this one lets the user click the checked action off,
// leaving none checked.
QActionGroup* OptionalGroup(QObject* parent) {
  auto* g = new QActionGroup(parent);
  g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  return g;
}

QAction* AddToolButton(QToolBar* bar, const QIcon& icon, const QString& hint, int tag, QActionGroup* group) {
  auto* a = bar->addAction(icon, hint);
  a->setData(tag);
  if (group) {
    a->setCheckable(true);
    group->addAction(a);
  }
  return a;
}

class ReportList::Model : public QAbstractTableModel {
 public:
  explicit Model(ReportList* list) : QAbstractTableModel(list), list_(list) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Texts are not cached: the view asks again whenever it needs a cell, so OnData should be
    // quick and must accept the rows below ItemCount().
    if (role != Qt::DisplayRole || !list_->OnData) return {};
    return list_->OnData(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section >= captions_.size()) return {};
    return captions_[section];
  }
  void SetColumns(const QStringList& captions) {
    beginResetModel();
    captions_ = captions;
    endResetModel();
  }
  // The reset makes the view drop its current row, so Selected() answers -1 after a call until a
  // row becomes current again.
  void SetRows(int rows) {
    beginResetModel();
    rows_ = std::max(0, rows);
    endResetModel();
  }

 private:
  ReportList* list_;
  QStringList captions_;
  int rows_ = 0;
};

class ReportList::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(ReportList* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (!list_->OnDrawItem) return QStyledItemDelegate::paint(p, o, i);
    // The view paints its cells with one painter; without save and restore a handler's pen, font
    // or clip would carry over to the next cell.
    p->save();
    list_->OnDrawItem(*p, o.rect, i.row(), i.column(), o.state.testFlag(QStyle::State_Selected));
    p->restore();
  }

 private:
  ReportList* list_;
};

ReportList::ReportList(QWidget* parent) : QTreeView(parent), model_(new Model(this)) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setModel(model_);
  setItemDelegate(new Delegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ReportList::SetColumns(const QStringList& captions, const std::vector<int>& widths) {
  model_->SetColumns(captions);
  // The captions go in first because a width needs a column that exists. widths may be shorter
  // than captions; the remaining columns are left alone.
  for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

void ReportList::SetItemCount(int count) { model_->SetRows(count); }
int ReportList::ItemCount() const { return model_->rowCount({}); }
int ReportList::Selected() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

}  // namespace sorv
