#pragma once
// Controls the windows use that Qt has no exact counterpart for: a bevel, an up-down, a status bar with
// panels, menu and tool-bar helpers and an owner-drawn report list with owner data.
#include <QAbstractTableModel>
#include <QFrame>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;

namespace sorv {

// A bevel: a box, a frame or one line, drawn lowered or raised, or nothing (a spacer).
class Bevel : public QWidget {
 public:
  enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
  enum class Style { Lowered, Raised };
  explicit Bevel(QWidget* parent = nullptr);
  Shape BevelShape() const { return shape_; }
  void SetShape(Shape shape);
  Style BevelStyle() const { return style_; }
  void SetStyle(Style style);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Shape shape_ = Shape::Box;
  Style style_ = Style::Lowered;
};

// Two arrow buttons; the click handler learns which arrow was pressed.
class UpDown : public QWidget {
 public:
  enum Button { btNext = 0, btPrev = 1 };  // up (or right) and down (or left)
  explicit UpDown(QWidget* parent = nullptr);
  std::function<void(Button)> OnClick;
  bool Horizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  QSize sizeHint() const override { return horizontal_ ? QSize(32, 16) : QSize(16, 24); }

 protected:
  // Which half is under a point: 1 the up (vertical) or right (horizontal) half, 2 the other one.
  int HalfAt(QPoint p) const;
  // The half held down by the left button, 0 when none.
  int PressedHalf() const { return pressed_; }
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool horizontal_ = false;
  int pressed_ = 0;
};

// A status bar showing panels (texts at fixed widths, the last one taking the rest) or one simple text.
class StatusBar : public QStatusBar {
 public:
  struct Panel {
    QString Text;
    int Width = 50;
  };
  explicit StatusBar(QWidget* parent = nullptr);
  std::vector<Panel> Panels;
  bool SimplePanel = false;
  QString SimpleText;
  void SetPanelText(std::size_t index, const QString& text);
  void SetSimpleText(const QString& text);
  // The rectangle of a panel in the bar.
  QRect PanelRect(std::size_t index) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A menu item's Tag, stored in the action's data.
int Tag(const QAction* action);
enum class ItemKind { Normal, Check, Radio };
// Adds an item; radio items share `group` (one checked at a time).
QAction* AddMenuItem(QMenu* menu, const QString& text, int tag = 0, const QKeySequence& shortcut = {},
                     ItemKind kind = ItemKind::Normal, QActionGroup* group = nullptr);
// Long menus show their items in columns of `per_column` (16 in the program's menus), top to bottom, then
// left to right. The items stay the same actions, with their Tags, check marks and handlers; choosing one
// closes the menu.
inline constexpr int kMenuColumnItems = 16;
void ArrangeInColumns(QMenu* menu, int per_column = kMenuColumnItems);

// The icons of an image list: a strip of images `width` pixels wide each.
QIcon ImageListIcon(const QImage& strip, int index, int width);
// A tool button over an image list's image; grouped check buttons may all be up at once.
QAction* AddToolButton(QToolBar* bar, const QIcon& icon, const QString& hint, int tag = 0,
                       QActionGroup* group = nullptr);
QActionGroup* OptionalGroup(QObject* parent);

// A report list that owns no data: it asks for each cell when drawn, and may draw its rows itself.
class ReportList : public QTreeView {
 public:
  explicit ReportList(QWidget* parent = nullptr);
  void SetColumns(const QStringList& captions, const std::vector<int>& widths);
  void SetItemCount(int count);
  int ItemCount() const;
  std::function<QString(int row, int column)> OnData;
  // Owner drawing of one cell; unset, the cell shows OnData's text.
  std::function<void(QPainter&, const QRect&, int row, int column, bool selected)> OnDrawItem;
  int Selected() const;

 private:
  class Model;
  class Delegate;
  Model* model_;
};

}  // namespace sorv
