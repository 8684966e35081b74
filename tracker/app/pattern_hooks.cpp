/*
 * Builds the pattern form, lets it paint inside the main window's panel, and fills the command
 * table that keys and menus share. A command run by name ends in a main window action, a pattern
 * function or a small lambda here that moves the pattern, position, instrument or sample. Key
 * reports go the other way and bring both windows' controls up to date. The lambdas keep raw
 * pointers to the window and the form, so both must outlive their use.
 */
#include "tracker/app/pattern_hooks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tracker/app/sequences.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/keys/sample_clipboard.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/main_window/settings_view.h"
#include "tracker/shell/pattern/pattern_form.h"

namespace sorv {
namespace {

// The key map's command names and the main window's items that carry them.
constexpr std::pair<const char*, const char*> kMenuItems[] = {
    {"Build", "mbuild"},
    {"SaveAs", "msaveas"},
    {"mfollowposClick", "mfollowpos"},
    {"NewFT2", "mnewft"},
    {"mmidiClick", "mmidi"},
    {"Recorder", "mrecord"},
    {"Open", "mopen"},
    {"Save", "msave"},
    {"Configuration", "mconfig"},
    {"mmidiexpClick", "mmidiexp"},
    {"Browser", "tbrowser"},
    {"New", "mnewvq"},
    {"AutomationW", "mauto"},
    {"msoundClick", "msound"},
    {"Parameters", "mparams"},
    {"mfullClick", "mfull"},
    {"IEdit", "miedit"},
    {"SEdit", "msedit"},
    {"MixerW", "mmixer"},
    {"TrackFXW", "mfx"},
    {"DrumsW", "mshowdrums"},
    {"Chat", "tchat"},
};

// A result that is null or not an action makes the cast give null, and the command then does
// nothing; so does a greyed item.
void Trigger(TVQ2Form& window, const char* item) {
  if (auto* a = qobject_cast<QAction*>(window.Item(QString::fromUtf8(item)))) {
    if (a->isEnabled()) a->trigger();
  }
}

// Keeps the low byte, as two capital digits: 10 gives "0A", 256 gives "00" and -1 gives "FF". The
// pattern number commands lean on this wrap.
QString Hex(int value) {
  return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Values out of range are dropped, not clamped, so stepping down from 1 or up from 255 leaves the
// instrument as it is. With the hook set, the field receives the number as hex text; otherwise the
// global is written directly.
void SetInstrument(int value) {
  if (value < 1 || value > 255) return;
  const std::string hex = Hex(value).toStdString();
  if (Hooks().SetInstrumentField) {
    Hooks().SetInstrumentField(hex);
  } else {
    CurInstrument = static_cast<std::uint16_t>(value);
  }
}

// Samples start at 0, unlike instruments, and FT2Mode lowers the top from 255 to 15, so in that
// mode 16 is refused and the sample stays.
void SetSample(int value) {
  if (value < 0 || value > (FT2Mode ? 15 : 255)) return;
  if (Hooks().SetSampleField) {
    Hooks().SetSampleField(Hex(value).toStdString());
  } else {
    CurSample = static_cast<std::uint16_t>(value);
  }
}

}  // namespace

void InstallPatternHooks(TVQ2Form& window) {
  TVQ2Form* w = &window;
  auto* form = CreateForm<TPatternForm>(w);
  form->AttachDocked(w->patt);
  // The earlier handler is copied before the slot is overwritten; it runs first, so the grid lands
  // on top of what it drew.
  auto paint = w->patt->OnPaint;
  w->patt->OnPaint = [paint, form](QPainter& p) {
    if (paint) paint(p);
    form->PaintDocked(p);
  };
  form->FormResize();
  BindPatternCommands();
  CommandTable& commands = EditorCommands();
  for (const auto& [name, item] : kMenuItems) commands[name] = [w, item] { Trigger(*w, item); };
  commands["Edition"] = [w] { w->Edition(); };
  commands["SaveToClipboard"] = [] { SaveToClipboard(); };
  commands["PasteFromClipboard"] = [] { PasteFromClipboard(); };
  for (const auto& [item, command] : {std::pair{"mstoclipbrd", "SaveToClipboard"},
                                      {"msfromclipbrd", "PasteFromClipboard"},
                                      {"mpexp", "mpexpClick"},
                                      {"mpshrk", "mpshrkClick"},
                                      {"mdelmuted", "mdelmutedClick"},
                                      {"mnewactive", "mnewactiveClick"},
                                      {"mclrptn", "Clear0"},
                                      {"mclrinst", "Clear1"},
                                      {"mclrsnd", "Clear2"}}) {
    if (auto* a = qobject_cast<QAction*>(w->Item(QString::fromUtf8(item)))) {
      // The sample clipboard items follow the sample page's state; the others are always there.
      if (std::string_view(item).substr(0, 3) != "mst" && std::string_view(item).substr(0, 3) != "msf")
        a->setEnabled(true);
      // The action is also the connection's context, so the connection ends with it. The command
      // is looked up by name at each trigger, not now.
      QObject::connect(a, &QAction::triggered, a, [name = std::string(command)] { RunCommand(name); });
    }
  }
  // The Edit menu's Track, Pattern and Block items run the commands their keys run.
  for (char scope : {'t', 'p', 'b'}) {
    const std::string l(1, scope);
    if (auto* sub = w->findChild<QMenu*>(QString::fromStdString(scope == 't' ? "mtrack" : scope == 'p' ? "mpatt" : "mblock")))
      sub->setEnabled(true);
    // The scope letter builds both names: 't' gives item mtcut with command mtcutClick, 'b' gives
    // mbcut with mbcutClick.
    std::vector<std::pair<std::string, std::string>> items = {
        {"m" + l + "cut", "m" + l + "cutClick"}, {"m" + l + "copy", "m" + l + "copyClick"},
        {"m" + l + "paste", "m" + l + "pasteClick"}};
    if (scope == 'b') {
      items.push_back({"mbfill", "mbfillClick"});
      items.push_back({"mbinterp", "mbinterpClick"});
    }
    // The track menu spells these two suffixes the other way round: mtnod runs mttClick-12, while
    // the pattern's mpndo runs mptClick-12. The taClick items further down use one spelling for
    // the three scopes, as in mtodo with mttaClick-12.
    const std::string octave_down = scope == 't' ? "od" : "do", octave_up = scope == 't' ? "ou" : "uo";
    for (auto [suffix, amount] : {std::pair{std::string("d"), "-1"}, {"u", "+1"}}) {
      items.push_back({"m" + l + "n" + suffix, "m" + l + "tClick" + amount});
      items.push_back({"m" + l + "o" + suffix, "m" + l + "taClick" + amount});
    }
    for (auto [suffix, amount] : {std::pair{octave_down, "-12"}, {octave_up, "+12"}})
      items.push_back({"m" + l + "n" + suffix, "m" + l + "tClick" + amount});
    for (auto [suffix, amount] : {std::pair{std::string("do"), "-12"}, {"uo", "+12"}})
      items.push_back({"m" + l + "o" + suffix, "m" + l + "taClick" + amount});
    for (const auto& [item, command] : items) {
      if (auto* a = qobject_cast<QAction*>(w->Item(QString::fromStdString(item)))) {
        a->setEnabled(true);
        QObject::connect(a, &QAction::triggered, a, [command] { RunCommand(command); });
      }
    }
  }
  commands["CloseMainWindow"] = [w] { w->close(); };
  commands["PatternW"] = [w, form] {
    if (PatternIsDocked()) {
      w->PatternW();
    } else {
      form->setVisible(!form->isVisible());
    }
  };
  commands["NextPatternNumber"] = [w] { w->cpattt->setText(Hex(CurPattern + 1)); };
  // Adding 255 is a step back within a byte, without a negative value: 5 + 255 is 260, whose low
  // byte is 4, and 0 gives FF.
  commands["PreviousPatternNumber"] = [w] { w->cpattt->setText(Hex(CurPattern + 255)); };
  commands["NextPosition"] = [w] {
    if (CurPosition + 1 < SongLength) w->pposb->setValue(CurPosition + 1);
  };
  commands["PreviousPosition"] = [w] {
    if (CurPosition > 0) w->pposb->setValue(CurPosition - 1);
  };
  commands["FirstPosition"] = [w] { w->pposb->setValue(0); };
  // With a song length of 0 the subtraction gives -1; the floor keeps the position at 0.
  commands["LastPosition"] = [w] { w->pposb->setValue(std::max(0, SongLength - 1)); };
  commands["NextInstrument"] = [] { SetInstrument(CurInstrument + 1); };
  commands["PreviousInstrument"] = [] { SetInstrument(CurInstrument - 1); };
  commands["NextSample"] = [] { SetSample(CurSample + 1); };
  commands["PreviousSample"] = [] { SetSample(CurSample - 1); };
  for (int d = 0; d < 9; ++d) {
    // The keypad digit names the instrument on the instrument page and the sample on the others.
    commands["SetNumberDigit" + std::to_string(d)] = [w, d] {
      if (w->page->currentIndex() == 0) {
        // The high hex digit stays and the low one is replaced. Instruments count from 1, so d = 4
        // turns 23 hex into 25 hex, while the sample branch below makes it 24 hex.
        SetInstrument((CurInstrument & 0xF0) + d + 1);
      } else {
        SetSample((CurSample & 0xF0) + d);
      }
    };
  }
  commands["RefreshOrderStrip"] = [w] { w->DrawOrderStrip(true); };
  commands["RefreshPatternHeader"] = [w] { w->cpattt->setText(Hex(CurPattern)); };
  commands["IncrementOrderPattern"] = [w] {
    // The cast wraps within a byte, so 255 goes on to 0.
    OrderList[CurPosition] = static_cast<std::uint8_t>(OrderList[CurPosition] + 1);
    w->DrawOrderStrip(true);
  };
  commands["DecrementOrderPattern"] = [w] {
    OrderList[CurPosition] = static_cast<std::uint8_t>(OrderList[CurPosition] - 1);
    w->DrawOrderStrip(true);
  };
  KeyReports& reports = KeyReporting();
  reports.ShowOctave = [w, form] {
    w->octtChange();
    form->ShowOctave();
  };
  reports.ShowEditStep = [w, form] {
    w->addtChange();
    form->ShowEditStep();
  };
  reports.ShowFollow = [form] { form->ShowFollow(FollowPlay); };
  reports.ShowColumnName = [form] { form->ShowColumnName(); };
  reports.TrackScrolled = [w, form](int first) {
    // Both controls are silenced while they take the same value, so neither one's change signal
    // comes back as another scroll.
    const QSignalBlocker a(w->cps), b(form->cps);
    w->cps->setValue(first);
    form->cps->setValue(first);
  };
  reports.CloseActiveForm = [w] {
    // The main window is left out, so this command does not close it; activeWindow is null when no
    // window of the program is active.
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active != w) active->close();
  };
  PatternServices().ToggleFullScreen = [w] { w->mfullClick(); };
  Hooks().DispatchKeyMessage = [](bool down, std::uint32_t key_data, int qt_key) {
    return DispatchKeyMessage(down, key_data, qt_key);
  };
  Hooks().EndShiftSelection = [] { EndShiftSelection(); };
}

}  // namespace sorv
