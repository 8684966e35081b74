#pragma once
// TAutoForm, the automation editor: the target tree (tracks, drum tracks, the master and the plug-ins, with
// their envelopes), the graph of the chosen envelope against the pattern's lines with the play line, and the
// envelope menu (files, clipboard, scale, flat, presets).
#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/forms/form.h"
#include "tracker/editors/track_effects/automation_rules.h"
#include "tracker/shell/pattern/envelope_graph.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace sorv {

class TAutoForm;

// The graph's paint box: shows the window's picture and hands it the mouse.
class AutomationGraph : public QWidget {
 public:
  AutomationGraph(TAutoForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TAutoForm& form_;
};

// What the window runs of other windows; unset entries do nothing.
struct AutomationLinks {
  // The mixer's effect choice for an automation target (it stores the automated effect).
  std::function<void(int target, int effect)> ChooseAutomatedEffect;
  std::function<std::string(bool save)> AskEnvelopeFile;
};

class TAutoForm : public ToolWindow {
 public:
  explicit TAutoForm(QWidget* owner = nullptr);

  AutomationLinks Links;
  int AutoTarget = -1;
  int AutoParam = kAutoVolumeEnvelope;
  int AutoPattern = 0;
  int PlayLine = kGraphMargin;  // PlayLineX
  bool PointDrag = false;
  TEnvelopeManager Manager;
  QImage Picture;

  int GetTarget() const { return AutoTarget; }
  void SelectTarget(int target);
  void RefreshAll();
  void RebuildTargetTree();
  void RebuildPluginNodes();
  void ShowTrackEffect();
  void SetValueRange();
  void DrawEnvelope(bool update_value);
  void UpdatePlayLine();
  void Cut();
  void Copy();
  void Paste();
  // The menu commands by their item names (mecut, meflat, meplogin, ...).
  void RunCommand(const QString& name);
  void valtExit();
  void fxcChange(int index);
  void paramcChange(int index);

  // The graph's mouse.
  void GraphMouseDown(Qt::MouseButton button, Qt::MouseButtons held, QPoint at);
  void GraphMouseMove(QPoint at);
  void GraphMouseUp(Qt::MouseButton button);
  void GraphDoubleClick();
  void GraphResized(QSize size);

  QTreeWidget* paraml;
  QTreeWidgetItem *tracksRoot, *vstRoot;
  AutomationGraph* envp;
  QCheckBox* crollback;
  QComboBox *fxc, *paramc;
  QLineEdit* valt;
  QLabel* linel;
  QMenu* menv;

 protected:
  std::span<const DesignText> EnglishTexts() const override;

 private:
  void BuildParameterNodes(QTreeWidgetItem* node, int target);
  QTreeWidgetItem* TargetNode(int target) const;
  void MarkBold();
  void PointManager();
  void AfterEdit();
  AutomationRange Range() const;
  int Lines() const;
  int plugin_params_ = 0;
  int drag_handle_ = -1;
  bool building_ = false;  // the tree is being rebuilt: its expand handler waits
};

}  // namespace sorv
