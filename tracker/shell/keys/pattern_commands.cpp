// The Edit menu's pattern commands bound by their handler names, working on the cursor and the view's block.
#include <string>

#include "platform/forms/form.h"
#include "platform/forms/prompts.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/shell/pattern/pattern_display.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {

// The marks are read each time a command runs, not when it is bound, so a block command acts on
// the block as it stands then. With no display a default BlockMarks is handed on.
BlockMarks Marks() {
  return PatternDisplay != nullptr ? PatternDisplay->Block : BlockMarks{};
}

}  // namespace

// The part number does two jobs: it indexes the noun tables and picks the bit given to
// ResetModule. A number outside 0 to 2 returns early, before the question and before the refill.
void ClearModuleParts(int part, bool english) {
  static constexpr const char* kEnglish[] = {"the patterns", "the instruments", "the samples"};
  static constexpr const char* kFrench[] = {"les patterns", "les instruments", "les sons"};
  if (part < 0 || part > 2) return;
  // Only the noun follows `english`; the sentence around it comes from the text table.
  const std::string question = FormatText(TextKey::EraseFormat, english ? kEnglish[part] : kFrench[part]);
  if (Prompts().MessageBox(QString::fromStdString(question), kDefaultCaption, kMbYesNo | kMbIconQuestion) ==
      kIdYes) {
    // Part 0 gives bit 1, part 1 gives 2 and part 2 gives 4, so one call erases one part.
    ResetModule(1u << part);
  }
  // The drum editor lists the samples by name; it is refilled whatever the answer.
  Editors().UpdateSampleList();
}

// The handlers read the cursor and pattern globals when they run, so binding once is enough. Those
// that change cells pass the result to ShowPatternChange; the plain copies change nothing on
// screen and drop it.
void BindPatternCommands() {
  CommandTable& t = EditorCommands();
  t["mbcutClick"] = [] { ShowPatternChange(BlockCopy(Marks(), true)); };
  t["mbcopyClick"] = [] { BlockCopy(Marks(), false); };
  t["mbpasteClick"] = [] { ShowPatternChange(BlockPaste(CursorRow, CursorTrack, false)); };
  t["mbfillClick"] = [] { ShowPatternChange(BlockPaste(CursorRow, CursorTrack, true)); };
  t["mbinterpClick"] = [] { ShowPatternChange(InterpolateColumn(Marks(), CursorTrack, CursorColumn)); };
  t["mtcutClick"] = [] { ShowPatternChange(TrackCopy(CursorTrack, true)); };
  t["mtcopyClick"] = [] { TrackCopy(CursorTrack, false); };
  t["mtpasteClick"] = [] { ShowPatternChange(TrackPaste(CursorTrack)); };
  t["mpcutClick"] = [] { ShowPatternChange(PatternCopy(true)); };
  t["mpcopyClick"] = [] { PatternCopy(false); };
  t["mppasteClick"] = [] {
    ShowPatternChange(PatternPaste());
    RunCommand("RefreshPatternHeader");
  };
  t["mdelmutedClick"] = [] { ShowPatternChange(DeleteMutedTracks()); };
  t["mnewactiveClick"] = [] {
    // A negative result leaves the order strip as it is.
    if (NewWithActiveTracks(false) >= 0) RunCommand("RefreshOrderStrip");
  };
  for (int part : {0, 1, 2}) {
    // `part` is captured by value because the handler outlives the loop, while the language is
    // asked for at each run.
    t["Clear" + std::to_string(part)] = [part] { ClearModuleParts(part, FormsEnglish()); };
  }
  for (int grow : {0, 1}) {
    t[grow ? "mpexpClick" : "mpshrkClick"] = [grow] {
      ResizePatternRows(static_cast<std::uint8_t>(CurPattern), FT2Mode, static_cast<std::uint8_t>(grow));
      ShowPatternChange(PatternChange::All());
      RunCommand("RefreshPatternHeader");
    };
  }
  for (int amount : {-12, -1, 1, 12}) {
    // to_string writes the minus sign but no plus, so the plus is added here: the names end in
    // "-12", "-1", "+1" and "+12".
    const std::string a = (amount > 0 ? "+" : "") + std::to_string(amount);
    t["mttClick" + a] = [amount] { ShowPatternChange(TransposeTrack(CursorTrack, amount, false)); };
    t["mttaClick" + a] = [amount] { ShowPatternChange(TransposeTrack(CursorTrack, amount, true)); };
    t["mptClick" + a] = [amount] { ShowPatternChange(TransposePattern(amount, false)); };
    t["mptaClick" + a] = [amount] { ShowPatternChange(TransposePattern(amount, true)); };
    t["mbtClick" + a] = [amount] { ShowPatternChange(TransposeBlock(Marks(), amount, false)); };
    t["mbtaClick" + a] = [amount] { ShowPatternChange(TransposeBlock(Marks(), amount, true)); };
  }
}

}  // namespace sorv
