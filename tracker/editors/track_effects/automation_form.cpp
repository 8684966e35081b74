/*
 * Shows and edits the automation envelopes of tracks, drums, master and plug-ins: a tree picks the
 * envelope, a graph draws it and takes the mouse, a menu runs commands. AutoPattern, AutoTarget
 * and AutoParam name the current envelope. SelectTarget changes the target, SetValueRange sets the
 * value axis, PointManager attaches Manager to the stored points, and DrawEnvelope renders into
 * Picture, which AutomationGraph merely copies to the screen. Manager edits the song's points in
 * place, so PointManager has to run again after an operation that may add, remove or replace them.
 */
#include "tracker/editors/track_effects/automation_form.h"

#include "tracker/editors/track_effects/track_effect_rules.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/forms/colors.h"
#include "tracker/engine/player.h"
#include "tracker/engine/plugins/plugin_slots.h"
#include "tracker/engine/plugins/vst_host.h"
#include "tracker/engine/track_effects.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/song/formats/vqe.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

// Set on target nodes, and as -1 on the two headings. Envelope nodes do not carry it; their target
// is read from the parent node.
constexpr int kTargetRole = Qt::UserRole;
constexpr int kEnvelopeRole = Qt::UserRole + 1;  // set on envelope nodes only

constexpr DesignText kEnglish[] = {
    {"menv", "title", "Envelope"},   {"meload", "text", "Load..."},
    {"mesave", "text", "Save..."},   {"mecut", "text", "Cut"},
    {"mecopy", "text", "Copy"},      {"mepaste", "text", "Paste"},
    {"medelete", "text", "Delete"},  {"mescale", "text", "Scale"},
    {"meflat", "text", "Make flat"}, {"mestart", "text", "Start with previous value"},
};

// Returns the widget or action so that naming fits into an assignment. The names matter: the menu
// handler tells actions apart by them, and the English text table uses them too.
template <class W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QColor Scheme(int i) {
  return ToQColor(SchemeColor(i));
}

// Targets from 64 on are drums and are numbered from 0 again: target 66 reads "Drums 2" without a
// label and "D2 Kick" with the label "Kick".
QString TrackCaption(int target) {
  const std::string label = TrackNames[static_cast<std::size_t>(target)].Str();
  if (target >= 64) {
    const int d = target - 64;
    return label.empty() ? QStringLiteral("Drums %1").arg(d)
                         : QStringLiteral("D%1 %2").arg(d).arg(QString::fromStdString(label));
  }
  return label.empty() ? QStringLiteral("Track %1").arg(target)
                       : QStringLiteral("%1 %2").arg(target).arg(QString::fromStdString(label));
}

QString EnvelopeName(int pattern, int target, int n) {
  // A plug-in's envelopes all drive its parameters; the numbers of the track envelopes mean nothing there.
  if (target >= kFirstPluginTarget) {
    const int slot = target - kFirstPluginTarget;
    TVSTPlugin* plugin = PluginSlots[static_cast<std::size_t>(slot)].Plugin.get();
    // An empty slot has no parameter names to ask for, so the envelope number serves as the
    // caption.
    if (plugin == nullptr) return QStringLiteral("%1").arg(n);
    return QString::fromStdString(plugin->GetParamName(AutomationParamMaps[slot][n]));
  }
  if (n == kAutoVolumeEnvelope) return QStringLiteral("Volume");
  switch (n) {
    case 10:
      return QStringLiteral("Instrument Cutoff");
    case 11:
      return QStringLiteral("Instrument Resonance");
    case 12:
      return QStringLiteral("Instrument Attack");
    case 13:
      return QStringLiteral("Instrument Decay");
    default:
      break;
  }
  // A pattern with an envelope block for this target uses the effect recorded for that pattern;
  // without one the track's current effect supplies the names. ShowTrackEffect makes the same
  // choice, and the two must agree for the captions to match the effect box.
  const int effect = AutomationTable[pattern][target].Envelopes != nullptr
                         ? AutomationEffectIndex[pattern][target]
                         : Tracks[target].EffectIndex;
  const TTrackEffectParam& p = TrackEffects[effect % kTrackEffectSlots].Params[n];
  // strnlen stops at the end of the field, so a name that fills it without a terminating zero is
  // still read within bounds.
  return QString::fromLatin1(p.Name, static_cast<int>(strnlen(p.Name, sizeof p.Name)));
}

}  // namespace

AutomationGraph::AutomationGraph(TAutoForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  // Qt reports moves without a pressed button only when tracking is on; GraphMouseMove needs them
  // to change the cursor over a point.
  setMouseTracking(true);
}

void AutomationGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, form_.Picture);
}

void AutomationGraph::mousePressEvent(QMouseEvent* e) {
  // button() is the button that caused this event, buttons() all that are down. The form needs
  // both to recognise a right click during a left drag.
  form_.GraphMouseDown(e->button(), e->buttons(), e->position().toPoint());
}

void AutomationGraph::mouseMoveEvent(QMouseEvent* e) {
  form_.GraphMouseMove(e->position().toPoint());
}

void AutomationGraph::mouseReleaseEvent(QMouseEvent* e) {
  form_.GraphMouseUp(e->button());
}

void AutomationGraph::mouseDoubleClickEvent(QMouseEvent*) {
  form_.GraphDoubleClick();
}

void AutomationGraph::resizeEvent(QResizeEvent*) {
  form_.GraphResized(size());
}

TAutoForm::TAutoForm(QWidget* owner) : ToolWindow(owner) {
  setObjectName(QStringLiteral("AutoForm"));
  setWindowTitle(QStringLiteral("Automation"));
  resize(640, 320);
  auto* bar = new QMenuBar(this);
  menv = Named(bar->addMenu(QStringLiteral("Enveloppe")), "menv");
  const auto item = [this](const char* name, const char* text, int tag = -1) {
    QAction* a = Named(menv->addAction(QString::fromUtf8(text)), name);
    if (tag >= 0) a->setData(tag);
    // The lambda keeps the bare pointer, so name has to be a string that outlives the menu, as the
    // literals below do.
    connect(a, &QAction::triggered, this, [this, name] { RunCommand(QString::fromLatin1(name)); });
    return a;
  };
  item("meload", "Charger...");
  item("mesave", "Sauver sous...");
  menv->addSeparator();
  item("mecut", "Couper")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  item("mecopy", "Copier")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  item("mepaste", "Coller")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  item("medelete", "Effacer");
  menv->addSeparator();
  item("mescale", "Homothétie");
  item("meflat", "Rendre plat");
  item("mestart", "Démarrer avec la valeur précédente");
  menv->addSeparator();
  QMenu* presets = Named(menv->addMenu(QStringLiteral("Presets")), "mepresets");
  const char* preset_names[] = {"meplinearin", "meplinearout", "meplogin", "meplogout"};
  const char* preset_texts[] = {"Linear Fadein", "Linear Fadeout", "Logarithmic Fadein",
                                "Logarithmic Fadeout"};
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = Named(presets->addAction(QString::fromLatin1(preset_texts[tag])), preset_names[tag]);
    a->setData(tag);
    const char* name = preset_names[tag];
    connect(a, &QAction::triggered, this, [this, name] { RunCommand(QString::fromLatin1(name)); });
  }
  // Enabled states are refreshed only when the menu opens. Shortcuts work without opening it, so
  // RunCommand repeats the checks that matter for them.
  connect(menv, &QMenu::aboutToShow, this, [this] {
    // AutoTarget is negative while nothing is selected; max keeps the table index valid, and
    // RunCommand ignores commands in that state.
    const bool block = AutomationTable[AutoPattern][std::max(AutoTarget, 0)].Envelopes != nullptr;
    const TAutomationEnvelope* env = AutomationEnvelopeAt(AutoPattern, AutoTarget, AutoParam);
    const bool tool = Manager.ScaleToolActive;
    for (QAction* a : menv->actions()) {
      const QString n = a->objectName();
      if (n == "meload") a->setEnabled(!tool);
      if (n == "mesave" || n == "mecut" || n == "mecopy" || n == "mescale") a->setEnabled(block);
      if (n == "mepaste") a->setEnabled(EnvelopeClipboard.has_value() && !tool);
      if (n == "meflat") a->setEnabled(env != nullptr && env->PointCount > 0);
    }
  });
  SetMainMenu(bar);

  QWidget* client = Client();
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* split = Named(new QSplitter(Qt::Horizontal, client), "split");
  paraml = Named(new QTreeWidget(split), "paraml");
  paraml->setHeaderHidden(true);
  paraml->setMinimumWidth(120);
  envp = Named(new AutomationGraph(*this, split), "envp");
  envp->setMinimumSize(192, 100);
  split->addWidget(paraml);
  split->addWidget(envp);
  split->setSizes({192, 448});
  layout->addWidget(split, 1);
  auto* ptools = Named(new QWidget(client), "ptools");
  ptools->setFixedHeight(24);
  layout->addWidget(ptools);
  crollback = Named(new QCheckBox(QStringLiteral("Auto-rollback"), ptools), "crollback");
  crollback->setChecked(true);
  crollback->setGeometry(2, 2, 188, 20);
  fxc = Named(new QComboBox(ptools), "fxc");
  fxc->setGeometry(194, 1, 146, 22);
  paramc = Named(new QComboBox(ptools), "paramc");
  // Shares its place with fxc. SelectTarget shows one of the two, the effect box below
  // kFirstPluginTarget and this one from there on.
  paramc->setGeometry(194, 1, 146, 22);
  paramc->setMaxVisibleItems(16);
  paramc->hide();
  valt = Named(new QLineEdit(ptools), "valt");
  valt->setGeometry(344, 1, 48, 22);
  // Point values are stored in 16 bits, and five digits hold the largest, 65535.
  valt->setMaxLength(5);
  valt->setEnabled(false);
  linel = Named(new QLabel(QStringLiteral("Line 0"), ptools), "linel");
  linel->setGeometry(400, 3, 100, 18);

  tracksRoot = new QTreeWidgetItem(paraml, {QStringLiteral("Tracks")});
  vstRoot = new QTreeWidgetItem(paraml, {QStringLiteral("VST")});
  // -1 marks a heading, which the click and expand handlers skip.
  tracksRoot->setData(0, kTargetRole, -1);
  vstRoot->setData(0, kTargetRole, -1);

  fxc->addItem(QStringLiteral("0 No effect"));
  // Stops at the first slot with Id 0, so entry i of the box is effect slot i. fxcChange and
  // ShowTrackEffect use the index as the effect number and rely on this. An Id of 26 is shown in
  // hexadecimal as "1A".
  for (int e = 1; e < kTrackEffectSlots && TrackEffects[static_cast<std::size_t>(e)].Id != 0; ++e) {
    const TTrackEffect& d = TrackEffects[static_cast<std::size_t>(e)];
    fxc->addItem(QString::number(d.Id, 16).toUpper() + QLatin1Char(' ') +
                 QString::fromLatin1(d.Name, static_cast<int>(strnlen(d.Name, sizeof d.Name))));
  }
  // activated fires for choices made by the user and not for setCurrentIndex, so updating the
  // boxes from code does not run these handlers.
  connect(fxc, &QComboBox::activated, this, [this](int i) { fxcChange(i); });
  connect(paramc, &QComboBox::activated, this, [this](int i) { paramcChange(i); });
  connect(valt, &QLineEdit::editingFinished, this, [this] { valtExit(); });
  connect(paraml, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
    if (node->data(0, kEnvelopeRole).isValid()) {
      // AutoParam is set before SelectTarget, which keeps it if the target offers that envelope.
      // SelectTarget may rebuild the parent's children and delete the clicked node, so node must
      // not be used after that call.
      AutoParam = node->data(0, kEnvelopeRole).toInt();
      SelectTarget(node->parent()->data(0, kTargetRole).toInt());
      // When the target did not change, SelectTarget leaves the parameter box alone, so it is
      // moved here to the parameter that this envelope drives.
      if (AutoTarget >= kFirstPluginTarget)
        WriteDetached(paramc, [&] {
          paramc->setCurrentIndex(AutomationParamMaps[AutoTarget - kFirstPluginTarget][AutoParam]);
        });
      SetValueRange();
      DrawEnvelope(true);
      return;
    }
    const int target = node->data(0, kTargetRole).toInt();
    if (target < 0) return;
    // A click on the target already selected only folds or unfolds its node.
    if (target == AutoTarget) {
      node->setExpanded(!node->isExpanded());
      return;
    }
    SelectTarget(target);
  });
  connect(paraml, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
    const int target = node->data(0, kTargetRole).toInt();
    // An envelope node has no target data, and toInt() would then give 0, a real track; the role
    // check keeps such nodes out. building_ stops expansions made by the code itself from
    // triggering another rebuild.
    if (target >= 0 && !building_ && !node->data(0, kEnvelopeRole).isValid())
      BuildParameterNodes(node, target);
  });

  Manager.Capacity = kAutomationPoints;
  Manager.SetAutoScaleX(true);
  Manager.SetAutoScaleY(true);
  Manager.SetRangeX(64);
  RebuildTargetTree();
  RebuildPluginNodes();
}

std::span<const DesignText> TAutoForm::EnglishTexts() const {
  return kEnglish;
}

int TAutoForm::Lines() const {
  // At least 1, because DrawEnvelope divides by the line count.
  return std::max<int>(PatternRows[static_cast<std::size_t>(AutoPattern)], 1);
}

AutomationRange TAutoForm::Range() const {
  return AutomationValueRange(AutoPattern, AutoTarget, AutoParam);
}

QTreeWidgetItem* TAutoForm::TargetNode(int target) const {
  for (QTreeWidgetItem* root : {tracksRoot, vstRoot})
    for (int i = 0; i < root->childCount(); ++i)
      if (root->child(i)->data(0, kTargetRole).toInt() == target) return root->child(i);
  return nullptr;
}

// Keeps the nodes that exist and rewrites them by position: master, tracks, then drums. With 8
// tracks and drums there are 17 nodes; after a ninth track is added, node 9 changes from drum 64
// to track 8, so text, target and children are all renewed.
void TAutoForm::RebuildTargetTree() {
  std::vector<std::pair<int, QString>> wanted = {{kMasterTarget, QStringLiteral("Master")}};
  for (int t = 0; t < std::min<int>(TrackCount, 64); ++t) wanted.emplace_back(t, TrackCaption(t));
  if (DrumsOn)
    for (int d = 64; d < 72; ++d) wanted.emplace_back(d, TrackCaption(d));
  while (tracksRoot->childCount() > static_cast<int>(wanted.size()))
    delete tracksRoot->takeChild(tracksRoot->childCount() - 1);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    QTreeWidgetItem* node = static_cast<int>(i) < tracksRoot->childCount()
                                ? tracksRoot->child(static_cast<int>(i))
                                : new QTreeWidgetItem(tracksRoot);
    node->setText(0, wanted[i].second);
    node->setData(0, kTargetRole, wanted[i].first);
    // Also for a node that stays: its envelopes are named by the track's effect, which may have changed.
    BuildParameterNodes(node, wanted[i].first);
    // Shows the expand arrow even while the node has no children, so that the user can open it and
    // make the expand handler fill it.
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  tracksRoot->setExpanded(true);
  MarkBold();
}

void TAutoForm::RebuildPluginNodes() {
  while (vstRoot->childCount() > std::max(PluginCount, 0))
    delete vstRoot->takeChild(vstRoot->childCount() - 1);
  for (int slot = 0; slot < PluginCount; ++slot) {
    QTreeWidgetItem* node =
        slot < vstRoot->childCount() ? vstRoot->child(slot) : new QTreeWidgetItem(vstRoot);
    node->setText(0, QString::fromStdString(GetPluginDisplayName(slot, false)));
    node->setData(0, kTargetRole, slot + kFirstPluginTarget);
    BuildParameterNodes(node, slot + kFirstPluginTarget);
  }
  vstRoot->setExpanded(false);
  MarkBold();
}

void TAutoForm::BuildParameterNodes(QTreeWidgetItem* node, int target) {
  // Deletes the old envelope nodes, so pointers to them are invalid after this call.
  qDeleteAll(node->takeChildren());
  int params = 0;
  if (target >= kFirstPluginTarget) {
    const int slot = target - kFirstPluginTarget;
    TVSTPlugin* plugin = PluginSlots[static_cast<std::size_t>(slot)].Plugin.get();
    params = plugin != nullptr ? plugin->GetNumParams() : 0;
    // The parameter box belongs to the selected target, so rebuilding another plug-in's node must
    // not refill it. Items are added in parameter order, which makes the box index equal to the
    // parameter number stored by paramcChange.
    if (target == AutoTarget) {
      WriteDetached(paramc, [&] {
        paramc->clear();
        for (int p = 0; p < params; ++p) paramc->addItem(QString::fromStdString(plugin->GetParamName(p)));
        paramc->setCurrentIndex(AutomationParamMaps[slot][std::clamp(AutoParam, 0, 15)]);
      });
      plugin_params_ = params;
    }
  }
  QTreeWidgetItem* current = nullptr;
  for (int n : AutomationEnvelopeNumbers(AutoPattern, target, params)) {
    auto* child = new QTreeWidgetItem(node, {EnvelopeName(AutoPattern, target, n)});
    child->setData(0, kEnvelopeRole, n);
    // The first envelope is the fallback and AutoParam replaces it when found: for 3, 5, 7 with
    // AutoParam 5 the node of 5 is selected, with AutoParam 9 the node of 3.
    if (target == AutoTarget && (n == AutoParam || current == nullptr)) current = child;
  }
  MarkBold();
  // Selecting expands the node, whose handler would rebuild it again: only after the nodes are complete.
  if (current != nullptr && !building_) {
    building_ = true;
    paraml->setCurrentItem(current);
    building_ = false;
  }
}

void TAutoForm::MarkBold() {
  for (QTreeWidgetItem* root : {tracksRoot, vstRoot}) {
    for (int i = 0; i < root->childCount(); ++i) {
      QTreeWidgetItem* node = root->child(i);
      const int target = node->data(0, kTargetRole).toInt();
      // Bit n of the mask stands for envelope n. A mask of 0x24 makes the target bold along with
      // its envelopes 2 and 5.
      const std::uint32_t mask =
          target >= 0 && target < kAutomationTargets ? AutomationTable[AutoPattern][target].Mask : 0;
      QFont f = paraml->font();
      f.setBold(mask != 0);
      node->setFont(0, f);
      for (int k = 0; k < node->childCount(); ++k) {
        QFont g = paraml->font();
        g.setBold((mask >> node->child(k)->data(0, kEnvelopeRole).toInt()) & 1u);
        node->child(k)->setFont(0, g);
      }
    }
  }
}

void TAutoForm::SelectTarget(int target) {
  if (target < 0 || target >= kAutomationTargets) return;
  if (target == AutoTarget) {
    // A new envelope number still shows.
    SetValueRange();
    DrawEnvelope(true);
    return;
  }
  // Has to be set before BuildParameterNodes below, which fills the parameter box and picks the
  // current node only for the target equal to AutoTarget.
  AutoTarget = target;
  QTreeWidgetItem* node = TargetNode(target);
  // Auto-rollback folds all other targets, so that just the selected one stays open.
  if (crollback->isChecked())
    for (QTreeWidgetItem* root : {tracksRoot, vstRoot})
      for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i) != node) root->child(i)->setExpanded(false);
  // For the master the effect box stays visible but disabled, since only tracks and drums have an
  // effect to choose.
  fxc->setEnabled(target < kMasterTarget);
  fxc->setVisible(target < kFirstPluginTarget);
  paramc->setVisible(target >= kFirstPluginTarget);
  // Comes before the nodes are built, because EnvelopeName chooses the effect by whether the block
  // exists.
  if (AutomationTable[AutoPattern][target].Mask != 0) EnsureEnvelopeBlock(AutoPattern, target);
  const std::vector<int> offered = AutomationEnvelopeNumbers(AutoPattern, target, 16);
  // The envelope number carries over to the new target if it is offered there; otherwise the first
  // one offered is taken.
  if (std::find(offered.begin(), offered.end(), AutoParam) == offered.end() && !offered.empty())
    AutoParam = offered.front();
  if (node != nullptr) {
    // Expanding would call the handler and build the children there; the flag holds it back so
    // they are built once, by the call below.
    building_ = true;
    node->setExpanded(true);
    building_ = false;
    BuildParameterNodes(node, target);
  }
  ShowTrackEffect();
  SetValueRange();
  DrawEnvelope(true);
}

void TAutoForm::ShowTrackEffect() {
  if (AutoTarget < 0 || AutoTarget >= kMasterTarget) return;
  WriteDetached(fxc, [&] {
    const int effect = AutomationTable[AutoPattern][AutoTarget].Envelopes != nullptr
                           ? AutomationEffectIndex[AutoPattern][AutoTarget]
                           : Tracks[AutoTarget].EffectIndex;
    // An effect number beyond the listed effects shows the last entry instead of clearing the box.
    fxc->setCurrentIndex(std::min(effect, fxc->count() - 1));
  });
}

void TAutoForm::RefreshAll() {
  AutoPattern = CurPattern % kPatternSlots;
  // The selected index and a drag in progress refer to points of the previous pattern and would
  // otherwise act on unrelated points in the new one.
  Manager.SelectedPoint = -1;
  PointDrag = false;
  ShowTrackEffect();
  RebuildTargetTree();
  RebuildPluginNodes();
  SetValueRange();
  DrawEnvelope(true);
}

void TAutoForm::SetValueRange() {
  // The pattern is brought up to date first because Range() looks up the limits for AutoPattern.
  AutoPattern = CurPattern % kPatternSlots;
  const AutomationRange r = Range();
  Manager.SetMinY(r.Min);
  Manager.SetMaxY(r.Max);
  PointManager();
}

void TAutoForm::PointManager() {
  Manager.SetRangeX(Lines());
  TAutomationEnvelope* env = AutomationEnvelopeAt(AutoPattern, AutoTarget, AutoParam);
  // Manager gets the envelope's own memory, not a copy, so moving a point changes the song at
  // once. The cast requires both point types to have the same layout.
  Manager.Points = env != nullptr ? reinterpret_cast<TEnvelopePoint*>(env->Points) : nullptr;
  // Limits the stored count to the size of the point array, so an overlarge count cannot lead
  // Manager past its end.
  Manager.PointCount =
      env != nullptr ? static_cast<int>(std::min<std::uint32_t>(env->PointCount, kAutomationPoints)) : 0;
  // If point 4 was selected and 3 remain, point 2 becomes selected; with no points left the result
  // is -1, which means no selection.
  if (Manager.SelectedPoint >= Manager.PointCount) Manager.SelectedPoint = Manager.PointCount - 1;
}

void TAutoForm::GraphResized(QSize size) {
  // The grid is drawn 4 pixels in, and the 8 pixels leave the same margin on the right: a widget
  // 448 wide plots from 4 to 444.
  Manager.SetWidth(std::max(size.width() - 8, 1));
  Manager.SetHeight(std::max(size.height() - 8, 1));
  // A new QImage has undefined contents, so it must be drawn before the next paint.
  Picture = QImage(size, QImage::Format_RGB32);
  DrawEnvelope(false);
}

void TAutoForm::DrawEnvelope(bool update_value) {
  // There is no picture until the first resize, and the constructor already leads here through
  // other calls or may do so; drawing then waits for GraphResized.
  if (Picture.isNull()) return;
  PointManager();
  const int lines = Lines(), width = Manager.Width;
  QPainter p(&Picture);
  p.fillRect(Picture.rect(), Scheme(8));
  const int played = PlayRow;
  p.fillRect(PlayLine - 2, 0, 5, Picture.height(),
             IsBeatLine(played, LinesPerBeat) ? Scheme(12) : Scheme(11));
  for (int l = 0; l <= lines; ++l) {
    const int x = static_cast<int>(std::trunc(l * (double(width) / lines)));
    // A grid line inside the five-pixel play bar takes the background colour, since its normal
    // colour could vanish against the bar.
    const bool on_play = std::abs(x + kGraphMargin - PlayLine) <= 2;
    p.setPen(on_play ? Scheme(8) : IsBeatLine(l, LinesPerBeat) ? Scheme(12) : Scheme(11));
    if (GridLineIsDouble(AutoPattern, AutoTarget, l)) {
      p.drawLine(x + 3, 0, x + 3, Picture.height());
      p.drawLine(x + 6, 0, x + 6, Picture.height());
    } else {
      p.drawLine(x + 4, 0, x + 4, Picture.height());
    }
  }
  if (!Range().Empty()) Manager.Draw(p, 0, -1, false);
  if (Manager.ScaleToolActive) Manager.DrawScaleFrame(p);
  p.end();
  if (update_value) {
    const bool selected = Manager.Points != nullptr && Manager.SelectedPoint >= 0;
    valt->setEnabled(selected);
    // While the field has the focus it holds what the user is typing, which a redraw must not
    // overwrite.
    if (!valt->hasFocus())
      valt->setText(selected ? QString::number(Manager.Points[Manager.SelectedPoint].Value) : QString());
  }
  envp->update();
}

void TAutoForm::UpdatePlayLine() {
  const int x = PlayLineX(PlayRow, PlayTick, Lines(), TicksPerLine, Manager.Width);
  // Several ticks can fall on the same pixel; leaving early avoids a full redraw for them.
  if (x == PlayLine) return;
  linel->setText(QStringLiteral("Line %1").arg(PlayRow));
  PlayLine = x;
  DrawEnvelope(false);
}

void TAutoForm::AfterEdit() {
  MarkBold();
  DrawEnvelope(true);
}

void TAutoForm::GraphMouseDown(Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
  if (AutoTarget < 0) return;
  // The envelope is made present before PointManager looks it up, so a right click can place the
  // first point of an envelope that did not exist. If no point results, the branch below removes
  // it again.
  if (button == Qt::RightButton && !Manager.ScaleToolActive)
    SetEnvelopePresent(AutoPattern, AutoTarget, AutoParam, true);
  PointManager();
  const AutomationRange range = Range();
  if (Manager.Points == nullptr || range.Empty()) return;
  if (Manager.ScaleToolActive) {
    if (button == Qt::LeftButton) {
      drag_handle_ = Manager.ScaleHandleAt(at.x(), at.y());
      PointDrag = drag_handle_ >= 0;
    } else if (button == Qt::RightButton) {
      // Dropping the tool leaves the points as they were, because dragging handles changes only
      // the frame; GraphDoubleClick is what applies it.
      Manager.ScaleToolActive = false;
      DrawEnvelope(true);
    }
    return;
  }
  const double position = GraphPosition(at.x(), Lines(), Manager.Width);
  const double value = GraphValue(at.y(), range, Manager.Height);
  if (button == Qt::LeftButton) {
    // PointAt gives a negative index on a miss, so clicking empty space clears the selection and
    // starts no drag.
    Manager.SelectedPoint = Manager.PointAt(position, value);
    PointDrag = Manager.SelectedPoint >= 0;
  } else if (button == Qt::RightButton) {
    // A right click while the left button drags a point deletes that point instead of adding one.
    if (PointDrag && (held & Qt::LeftButton)) {
      DeleteAutomationPoint(AutoPattern, AutoTarget, AutoParam, Manager.SelectedPoint);
      PointDrag = false;
      Manager.SelectedPoint = -1;
    } else {
      const bool added = AddAutomationPoint(AutoPattern, AutoTarget, AutoParam, position, value);
      PointManager();
      if (added) {
        Manager.SelectedPoint = -1;
        // Finds the new point by its rounded position: a click at 12.4 looks for 12. An only point
        // is looked for at position 0, wherever the click was.
        for (int i = 0; i < Manager.PointCount; ++i)
          if (Manager.Points[i].Position == (Manager.PointCount == 1 ? 0 : std::lrint(position)))
            Manager.SelectedPoint = i;
      }
      if (Manager.PointCount == 0) SetEnvelopePresent(AutoPattern, AutoTarget, AutoParam, false);
    }
  } else if (button == Qt::MiddleButton) {
    const int hit = Manager.PointAt(position, value);
    if (hit >= 0) DeleteAutomationPoint(AutoPattern, AutoTarget, AutoParam, hit);
    Manager.SelectedPoint = -1;
  }
  AfterEdit();
}

void TAutoForm::GraphMouseMove(QPoint at) {
  // Without a drag the move only changes the cursor, but the points are looked up again first
  // since the envelope may have changed since the last event.
  if (!PointDrag) {
    PointManager();
    const bool over = Manager.Points != nullptr && !Range().Empty() &&
                      Manager.PointAt(GraphPosition(at.x(), Lines(), Manager.Width),
                                      GraphValue(at.y(), Range(), Manager.Height)) >= 0;
    envp->setCursor(over ? Qt::CrossCursor : Qt::ArrowCursor);
    return;
  }
  const AutomationRange range = Range();
  const int position = static_cast<int>(std::lrint(GraphPosition(at.x(), Lines(), Manager.Width)));
  const int value = static_cast<int>(std::lrint(GraphValue(at.y(), range, Manager.Height)));
  if (Manager.ScaleToolActive) {
    // Handles 1 and 5 move the top, 0 and 7 the bottom, 6 the right edge, and 2 and 3 a right
    // corner. No case moves the left edge, and ScalePoints takes no left value either.
    switch (drag_handle_) {
      case 1:
      case 5:
        Manager.ScaleTop = value;
        break;
      case 0:
      case 7:
        Manager.ScaleBottom = value;
        break;
      case 2:
        Manager.ScaleRight = position;
        Manager.ScaleTop = value;
        break;
      case 3:
        Manager.ScaleRight = position;
        Manager.ScaleBottom = value;
        break;
      case 6:
        Manager.ScaleRight = position;
        break;
      default:
        break;
    }
    DrawEnvelope(false);
    return;
  }
  TAutomationEnvelope* env = AutomationEnvelopeAt(AutoPattern, AutoTarget, AutoParam);
  if (env == nullptr) return;
  // Two equal points spanning the whole pattern form a flat line. This is tested before the move,
  // which ends the equality; afterwards the second point follows, so dragging the first from 100
  // to 140 puts both at 140.
  const bool flat = env->PointCount == 2 && Manager.SelectedPoint == 0 &&
                    env->Points[0].Value == env->Points[1].Value && env->Points[1].Position == Lines();
  Manager.MoveSelectedPoint(position, value);
  if (flat) env->Points[1].Value = env->Points[0].Value;
  DrawEnvelope(true);
}

void TAutoForm::GraphMouseUp(Qt::MouseButton button) {
  drag_handle_ = -1;
  if (button == Qt::LeftButton) PointDrag = false;
}

void TAutoForm::GraphDoubleClick() {
  if (!Manager.ScaleToolActive) return;
  // Maps the points from the frame recorded when the tool started to the frame as dragged; up to
  // here the points were untouched.
  Manager.ScalePoints({Manager.SourceTop, Manager.SourceRight, Manager.SourceBottom},
                      {Manager.ScaleTop, Manager.ScaleRight, Manager.ScaleBottom});
  Manager.ScaleToolActive = false;
  DrawEnvelope(true);
}

void TAutoForm::Cut() {
  RunCommand(QStringLiteral("mecut"));
}
void TAutoForm::Copy() {
  RunCommand(QStringLiteral("mecopy"));
}
void TAutoForm::Paste() {
  RunCommand(QStringLiteral("mepaste"));
}

void TAutoForm::RunCommand(const QString& name) {
  if (AutoTarget < 0) return;
  // Copied so that the command stays with its envelope should the selection change while a file
  // name is being asked for.
  const int pattern = AutoPattern, target = AutoTarget, n = AutoParam;
  if (name == "meload" || name == "mesave") {
    if (!Links.AskEnvelopeFile || Manager.ScaleToolActive) return;
    const bool save = name == "mesave";
    if (save && AutomationTable[pattern][target].Envelopes == nullptr) return;
    std::string file = Links.AskEnvelopeFile(save);
    if (file.empty()) return;
    if (save) {
      // The ending is compared without regard to case: "fade.vqe" stays and "fade" becomes
      // "fade.VQE". The length test comes first because substr with a wrapped start position would
      // throw.
      if (file.size() < 4 || QString::fromStdString(file.substr(file.size() - 4)).toUpper() != ".VQE")
        file += ".VQE";
      SaveEnvelopeFile(file, pattern, target, n);
    } else {
      LoadEnvelopeFile(file, pattern, target, n);
    }
  } else if (name == "mecopy") {
    CopyAutomationEnvelope(pattern, target, n);
  } else if (name == "mecut") {
    CutAutomationEnvelope(pattern, target, n);
  } else if (name == "mepaste") {
    // Checked here as well because the shortcut can arrive while the menu's enabled state is out
    // of date.
    if (!Manager.ScaleToolActive) PasteAutomationEnvelope(pattern, target, n);
  } else if (name == "medelete") {
    DeleteAutomationEnvelope(pattern, target, n);
  } else if (name == "mescale") {
    PointManager();
    // Scaling needs an extent in both directions, so fewer than two points, or points of equal
    // value, do not start the tool.
    if (Manager.PointCount < 2) return;
    int top = Manager.Points[0].Value, bottom = top;
    for (int i = 0; i < Manager.PointCount; ++i) {
      top = std::max<int>(top, Manager.Points[i].Value);
      bottom = std::min<int>(bottom, Manager.Points[i].Value);
    }
    if (top == bottom) return;
    Manager.ScaleToolActive = true;
    // The source frame stays as the reference while dragging changes the other one; they start out
    // equal, so an immediate double click maps the frame onto itself.
    Manager.ScaleTop = Manager.SourceTop = top;
    Manager.ScaleBottom = Manager.SourceBottom = bottom;
    Manager.ScaleRight = Manager.SourceRight = Manager.Points[Manager.PointCount - 1].Position;
  } else if (name == "meflat") {
    MakeAutomationFlat(pattern, target, n);
  } else if (name == "mestart") {
    // Passes the position in the song rather than the pattern, unlike the other commands.
    StartWithPreviousValue(CurPosition, target, n);
  } else if (name.startsWith(QStringLiteral("mep"))) {
    const char* presets[] = {"meplinearin", "meplinearout", "meplogin", "meplogout"};
    for (int tag = 0; tag < 4; ++tag)
      if (name == presets[tag]) ApplyAutomationPreset(pattern, target, n, tag);
  }
  AfterEdit();
}

void TAutoForm::valtExit() {
  // The field may lose the focus after the envelope or selection has changed, so the points are
  // fetched again before the value is written into the song.
  PointManager();
  if (Manager.Points == nullptr || Manager.SelectedPoint < 0) return;
  Manager.Points[Manager.SelectedPoint].Value =
      static_cast<std::uint16_t>(AutomationValueFromText(valt->text().toStdString(), Range()));
  DrawEnvelope(false);
}

void TAutoForm::fxcChange(int index) {
  if (AutoTarget < 0 || AutoTarget >= kMasterTarget) return;
  // Choosing a real effect also turns the track's effect on if it was off; entry 0, no effect,
  // leaves the switch as it is.
  if (index > 0 && !TrackEffectOn[static_cast<std::size_t>(AutoTarget)])
    SwitchTrackEffectOn(AutoTarget, true);
  if (Links.ChooseAutomatedEffect)
    Links.ChooseAutomatedEffect(AutoTarget, index);
  else
    AutomationEffectIndex[AutoPattern][AutoTarget] = static_cast<std::uint8_t>(index);
  // The captions depend on the effect, so the nodes are rebuilt after it changes. ShowTrackEffect
  // then reads the effect back, so the box shows what is in force even if the callback made
  // another choice.
  if (QTreeWidgetItem* node = TargetNode(AutoTarget)) BuildParameterNodes(node, AutoTarget);
  ShowTrackEffect();
  SetValueRange();
  DrawEnvelope(true);
}

void TAutoForm::paramcChange(int index) {
  if (AutoTarget < kFirstPluginTarget || index < 0) return;
  // Only the current envelope is pointed at another parameter; its points stay. The nodes are
  // rebuilt because the caption is the parameter's name.
  AutomationParamMaps[AutoTarget - kFirstPluginTarget][std::clamp(AutoParam, 0, 15)] = index;
  if (QTreeWidgetItem* node = TargetNode(AutoTarget)) BuildParameterNodes(node, AutoTarget);
}

}  // namespace sorv
