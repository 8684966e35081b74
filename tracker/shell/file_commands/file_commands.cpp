/*
 * Carries out the File menu and its toolbar twins: new, open and save for modules and patterns,
 * audio export, the ringtone text and the lists of favourite and recent modules.
 * InstallFileCommands creates the one FileCommands object and binds the form's actions to its
 * methods. The commands work on the program's global song state, which FT2Mode splits into two
 * module kinds with their own cell layout, writer and file extension. The free functions ahead of
 * the class work out names and texts; the commands add the dialogs and the writing. A render needs
 * a fixed order: measure the song, stop the sound, prepare the offline player, run the format's
 * routine, then restore sound and playback.
 */
#include "tracker/shell/file_commands/file_commands.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/forms/prompts.h"
#include "platform/system/folders.h"
#include "tracker/engine/mix_block.h"
#include "tracker/engine/offline_render.h"
#include "tracker/engine/smp_mix.h"
#include "tracker/engine/voices.h"
#include "tracker/shell/export_dialogs/midi_form.h"
#include "tracker/shell/export_dialogs/ogg_form.h"
#include "tracker/shell/file_commands/mode_command.h"
#include "tracker/shell/file_commands/module_library.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/shell/settings/program_settings.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/formats/vqp.h"
#include "tracker/song/formats/xm.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/ogg_export.h"
#include "tracker/song/sample_formats.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"
#include "tracker/song/text_routines.h"
#include "tracker/song/timing.h"
#include "tracker/song/wave_export_settings.h"

namespace sorv {

namespace fs = std::filesystem;

namespace {

// Null until InstallFileCommands has run. The menu handlers keep a raw pointer to this object, so
// it has to live as long as they can fire.
std::unique_ptr<FileCommands> installed;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

fs::path PathOf(const QString& file) {
  return fs::path(file.toStdString());
}

// The detour through unsigned char is needed because toupper is undefined for negative values,
// which a plain char can hold for non-ASCII bytes.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string_view ModeExtension(bool ft2) {
  return ft2 ? ".xm" : ".vq2";
}

// FT2Mode alone picks the format, not the extension of `file`; callers settle the name beforehand.
bool WriteModule(const fs::path& file) {
  return FT2Mode ? SaveXMModule(file) : SaveVQ2Module(file);
}

// The hourglass for the lifetime of the object.
class Hourglass {
 public:
  // Tied to scope, so the early returns of Save and SaveAs also take the hourglass away. Not
  // copyable, because a copy would switch the cursor off a second time.
  Hourglass() { GetModuleFileHost().SetBusyCursor(true); }
  ~Hourglass() { GetModuleFileHost().SetBusyCursor(false); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;
};

// Null when the form has no such item or the item is not an action; callers test for it.
QAction* Action(TVQ2Form& form, const char* name) {
  return qobject_cast<QAction*>(form.Item(QString::fromUtf8(name)));
}

QMenu* Menu(TVQ2Form& form, const char* name) {
  return form.findChild<QMenu*>(QString::fromUtf8(name));
}

// A name the form lacks is skipped silently. The action is enabled here, whatever its state was.
// With the form as context object, Qt drops the connection when the form is destroyed.
void Bind(TVQ2Form& form, const char* name, std::function<void()> handler) {
  QAction* a = Action(form, name);
  if (a == nullptr) return;
  a->setEnabled(true);
  QObject::connect(a, &QAction::triggered, &form, [h = std::move(handler)] { h(); });
}

}  // namespace

// ---- Rules ------------------------------------------------------------------------------------------------

fs::path ModuleSaveTarget(const fs::path& file, bool ft2) {
  // The extension is compared without regard to case, so in FT2 mode "SONG.XM" stays as it is,
  // while "song.mod" becomes "song.xm". An empty path stays empty, which tells Save that the
  // module has no name yet.
  if (file.empty()) return file;
  fs::path target = file;
  if (Upper(file.extension().string()) != Upper(std::string(ModeExtension(ft2))))
    target.replace_extension(ModeExtension(ft2));
  return target;
}

// Takes the first name that works: the module's own file, then its title if that is a valid file
// name, then the untitled text. The title is extended by appending, so a dot inside it survives:
// "Part 1.5" gives "Part 1.5.vq2".
fs::path ProposedModuleName(const fs::path& file, std::string_view title, bool ft2) {
  if (!file.empty()) return ModuleSaveTarget(file, ft2);
  const std::string ext(ModeExtension(ft2));
  if (!title.empty() && IsValidFileName(title)) return fs::path(std::string(title) + ext);
  return fs::path(std::string(Text(TextKey::UntitledText)) + ext);
}

// Cuts at the first dot, not the last: "song.xm" gives "song.vq2" and "a.b.xm" gives "a.vq2".
// Expects a bare file name, since a dot in a folder name would be cut as well.
QString TypeChangedName(const QString& name) {
  if (name.isEmpty()) return name;
  const auto dot = name.indexOf(QLatin1Char('.'));
  if (dot < 0) return name + QStringLiteral(".vq2");
  return name.left(dot + 1) + QStringLiteral("vq2");
}

// Two upper-case hex digits of the low byte: pattern 10 gives "Pattern0A.vqp". Only the number is
// upper-cased, not the whole name.
QString PatternFileProposal(int pattern) {
  return QStringLiteral("Pattern%1.vqp")
      .arg(QStringLiteral("%1").arg(pattern & 0xFF, 2, 16, QLatin1Char('0')).toUpper());
}

std::string SavedCaption(const fs::path& file) {
  return "Sorvinaxel 2 - [" + file.filename().string() + "]";
}

// Whole minutes and seconds, with the rest dropped and no padding: 125900 ms is 125 s and gives
// 2'5''.
std::string BuildingTime(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  return std::to_string(seconds / 60) + "'" + std::to_string(seconds % 60) + "''";
}

// An empty path means that there is no start-up module; New then resets to an empty song instead.
fs::path StartupModuleFile() {
  if (auto found = FindProgramFile(kStartupModule)) return *found;
  return {};
}

// Turns the first track into key presses for a phone composer, walking the order list. A note's
// length is known only when the next one turns up, so each note is held in `previous` and written
// by write_previous at that point. LinesPerBeat is raised to at least 1, so the lengths below
// never start from zero.
std::string RingtoneText() {
  const int lpb = std::max<int>(LinesPerBeat, 1);
  const int d = lpb;
  int r = lpb;
  int o = 3;
  int previous = 0;  // none
  long previous_row = 0;
  long row_count = 0;
  std::string out;
  // Writes the held note, whose length is the distance from its row to `now`. `o` is captured by
  // reference and carries the current octave from one note to the next, so notes must be written
  // in song order.
  auto write_previous = [&](long now) {
    r = d;
    const long duration = now - previous_row;
    long ref = previous == kNoteOff ? r : d;
    std::string modifier;
    // Each "8" halves the reference length. With 4 lines per beat and a duration of 1, ref goes 4,
    // 2, 1 and the modifier becomes "88". The lower bound keeps ref from reaching zero.
    while (duration < ref && ref > std::max(1, lpb / 8)) {
      modifier += "8";
      ref /= 2;
    }
    // Each "9" doubles the reference, up to four beats. With 4 lines per beat, a duration of 16
    // takes ref from 4 to 8 to 16 and gives "99".
    while (duration >= 2 * ref && ref < 4 * lpb) {
      modifier += "9";
      ref *= 2;
    }
    // A key-off becomes a rest, written as 0.
    if (previous == kNoteOff) {
      out += ref < duration ? "(0)" : "0";
      return;
    }
    if (previous < kNoteC0 || previous > kLastNote) return;
    // Counts semitones from zero, so c / 12 is the octave and c % 12 the semitone: note 49 gives c
    // = 48, octave 4, semitone 0.
    const int c = previous - 1;
    // The octave moves between 3 and 5. One up costs one star and one down costs two, as on a key
    // that steps round three octaves. Notes outside that range stop at its edge.
    while (o > c / 12 && o > 3) {
      modifier += "**";
      --o;
    }
    while (o < c / 12 && o < 5) {
      modifier += "*";
      ++o;
    }
    const int semitone = c % 12;
    // Maps the semitone to a scale step from 0 to 6. The shift by one after semitone 4 allows for
    // E and F having no sharp between them: semitone 6 gives (6 + 1) / 2 = 3, digit 4, and the "#"
    // added below makes it F sharp.
    const int degree = semitone <= 4 ? semitone / 2 : (semitone + 1) / 2;
    const std::string digit(1, static_cast<char>('1' + degree));
    // Brackets mark a length that the reference falls short of: with 4 lines per beat, a duration
    // of 6 leaves ref at 4, so the digit is bracketed.
    out += ref < duration ? "(" + digit + ")" : digit;
    if (semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10) out += "#";
    out += modifier;
  };
  for (int position = 0; position < SongLength; ++position) {
    const std::uint8_t p = OrderList[static_cast<std::size_t>(position)];
    const int rows = PatternRows[p];
    // row_count runs on across positions, so a note may last over a pattern boundary. Rows of a
    // pattern without data still count as time.
    for (int row = 0; row < rows; ++row, ++row_count) {
      if (PatternData[p] == nullptr) continue;
      // The two modes store cells in different layouts, so the accessor has to match FT2Mode.
      const std::uint8_t note = FT2Mode ? XMPatternCellAt(PatternData[p], row, 0)->Note
                                        : PatternCellAt(PatternData[p], row, 0)->Note;
      if (note == 0) continue;
      if (previous != 0) write_previous(row_count);
      previous = note;
      previous_row = row_count;
    }
    out += "\r\n";
  }
  return out;
}

// ---- Commands ---------------------------------------------------------------------------------------------

FileCommands::FileCommands(TVQ2Form& form) : form_(form) {
  // Asks for the keyboard state at the moment of the call rather than the one of the last event
  // handled.
  ShiftHeld = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
  ClockMs = [] {
    using namespace std::chrono;
    // A steady clock, so that setting the system time during a build cannot distort the measured
    // duration.
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
}

// Tag 0 starts a VQ2 module, any other tag an FT2 one. Only tag 0 looks for a start-up module, and
// when there is one, loading it replaces the whole reset below.
void FileCommands::New(int tag) {
  if (Prompts().MessageBox(Q(Text(TextKey::DeleteEverythingQuestion)), kDefaultCaption,
                           kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  if (tag == 0) {
    const fs::path startup = StartupModuleFile();
    if (!startup.empty()) {
      LoadModuleFile(startup, false);
      return;
    }
  }
  {
    // Declared first and so released last, after the mix buffers are allocated again. The block
    // closes before the form is refreshed.
    PlaybackSuspension suspension(0);
    Engine().FreeMixBuffers();
    {
      // FT2Mode decides how pattern cells are read, so it changes under the audio lock, with the
      // mix buffers already freed and the reset following at once.
      const AudioLockGuard lock;
      FT2Mode = tag != 0;
    }
    ResetModule(kResetAll);
    Engine().AllocMixBuffers();
  }
  form_.ApplyModuleMode();
  RefreshModuleDisplay();
}

void FileCommands::Open() {
  // The dialog starts in the folder of the current module, if it has one, otherwise in the last
  // folder used.
  if (!ModuleFileName.empty()) ModuleFolder = fs::path(ModuleFileName).parent_path();
  FileDialogRequest request;
  request.title = Q(Text(TextKey::LoadModuleTitle));
  request.filter = Q(FileFilters.ModuleOpenFilter);
  request.filter_index = 8;
  request.folder = Q(ModuleFolder.string());
  request.file_name = Q(ModuleFileName);
  const auto chosen = Prompts().OpenDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  LoadModuleFile(PathOf(chosen->files.first()), true);
}

// The toolbar button comes here too, so a disabled msave item blocks both. A module opened as
// "song.mod" in VQ2 mode has the target "song.vq2"; as that differs from its current name, the
// user is asked through SaveAs instead of a new file being written unseen.
void FileCommands::Save() {
  QAction* msave = Action(form_, "msave");
  if (msave != nullptr && !msave->isEnabled()) return;
  const fs::path target = ModuleSaveTarget(fs::path(ModuleFileName), FT2Mode);
  if (ModuleFileName.empty() || target != fs::path(ModuleFileName)) {
    // The module takes the new name only once Save As has written the file.
    SaveAs(target.string());
    return;
  }
  const Hourglass busy;
  WriteModule(target);
}

// A non-empty `proposed` comes from Save and takes precedence over the name derived from the
// module. Module name, menus and caption change only after a successful write.
void FileCommands::SaveAs(const std::string& proposed) {
  QAction* msaveas = Action(form_, "msaveas");
  if (msaveas != nullptr && !msaveas->isEnabled()) return;
  if (!ModuleFileName.empty()) ModuleFolder = fs::path(ModuleFileName).parent_path();
  const fs::path proposal = !proposed.empty()
                                ? ModuleSaveTarget(fs::path(proposed), FT2Mode)
                                : ProposedModuleName(fs::path(ModuleFileName), ModuleTitle.View(), FT2Mode);
  FileDialogRequest request;
  request.title = Q(Text(TextKey::SaveModuleTitle));
  request.filter = Q(FT2Mode ? FileFilters.XMSaveFilter : FileFilters.ModuleSaveFilter);
  request.filter_index = 1;
  request.folder = Q(ModuleFolder.string());
  request.file_name = Q(proposal.filename().string());
  bool type_changed = false;
  // Holds a reference to a local, so it may run only while SaveDialog is open.
  request.on_type_change = [&type_changed](int) { type_changed = true; };
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  QString name = chosen->files.first();
  // Only the file name goes through TypeChangedName; the folder is split off first so that its
  // dots are left alone.
  if (type_changed) {
    const fs::path p = PathOf(name);
    name = Q((p.parent_path() / PathOf(TypeChangedName(Q(p.filename().string())))).string());
  }
  fs::path file = PathOf(name);
  ModuleFolder = file.parent_path();
  const Hourglass busy;
  // Appended only when there is no extension at all; one that the user typed is kept.
  if (!file.has_extension()) file += std::string(ModeExtension(FT2Mode));
  // After a failed write the module keeps its old name and caption, though ModuleFolder already
  // points to the chosen folder.
  if (!WriteModule(file)) return;
  ModuleFileName = file.string();
  // Comes before the menus are refilled, so that their queries run after the file has been handed
  // over for indexing.
  GetModuleFileHost().IndexModuleNow(file);
  FillModuleMenus();
  Shell().SetCaption(SavedCaption(file));
}

// Saves the current song under the name that StartupModuleFile looks for. The format is always
// VQ2, hence the early return in FT2 mode.
void FileCommands::msavedefaultClick() {
  if (FT2Mode) return;
  const fs::path folder = MakeUserFolder();
  if (folder.empty()) return;
  const fs::path file = folder / kStartupModule;
  // With an error code, exists does not throw; if the check fails it returns false and no question
  // is asked.
  std::error_code ec;
  if (fs::exists(file, ec) && Prompts().MessageBox(Q(Text(TextKey::EraseStartupModuleQuestion)),
                                                   kDefaultCaption, kMbYesNo | kMbIconQuestion) != kIdYes)
    return;
  SaveVQ2Module(file);
}

// Runs each time the File menu is about to open, so items that depend on Shift, the mode or the
// export table are current when they appear.
void FileCommands::mfileClick() {
  if (QAction* a = Action(form_, "RTTTL1")) a->setVisible(ShiftHeld());
  if (QAction* a = Action(form_, "msavedefault")) a->setEnabled(!FT2Mode);
  if (QAction* a = Action(form_, "mbuild")) a->setEnabled(ExportFormatTable.Count > 0);
  if (QAction* a = Action(form_, "moggexport")) a->setEnabled(true);
  FillModuleMenus();
}

// Rebuilds both lists from the module database, with LastFilesCount as the query's limit. Each
// menu is cleared first, so a failed query leaves it empty rather than out of date.
void FileCommands::FillModuleMenus() {
  const std::int64_t limit = LastFilesCount;
  const std::pair<const char*, std::string_view> menus[] = {{"mfavourites", kFavouriteModulesQuery},
                                                            {"mrecents", kRecentModulesQuery}};
  for (const auto& [name, sql] : menus) {
    QMenu* menu = Menu(form_, name);
    if (menu == nullptr) continue;
    menu->clear();
    std::unique_ptr<ModuleQuery> query = ModuleDatabase().Query(sql, {LibraryValue{limit}}, true);
    if (!query) continue;
    std::vector<std::string> row;
    while (query->Next(row)) {
      if (row.size() < 2) continue;
      char* end = nullptr;
      const long long id = std::strtoll(row[0].c_str(), &end, 10);
      // No digits were read, so the row has no usable id and gets no item.
      if (end == row[0].c_str()) continue;
      QAction* item = menu->addAction(Q(fs::path(row[1]).filename().string()));
      item->setData(static_cast<qlonglong>(id));
      // The item carries only the id, captured by value; the path is looked up when it is clicked.
      QObject::connect(item, &QAction::triggered, &form_, [this, id] { lastclick(id); });
    }
  }
}

// An id that is no longer in the database, or has an empty path, does nothing.
void FileCommands::lastclick(std::int64_t id) {
  std::unique_ptr<ModuleQuery> query = ModuleDatabase().Query(kModuleFileQuery, {LibraryValue{id}}, true);
  if (!query) return;
  std::vector<std::string> row;
  if (query->Next(row) && !row.empty() && !row[0].empty()) LoadModuleFile(fs::path(row[0]), true);
}

// Replaces the current pattern. The kind passed along follows FT2Mode, as it does in PattSave.
void FileCommands::PattLoad() {
  FileDialogRequest request;
  request.title = Q(Text(TextKey::LoadPatternTitle));
  request.filter = Q(FileFilters.PatternFilter);
  request.folder = Q(PatternFolder);
  const auto chosen = Prompts().OpenDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  const fs::path file = PathOf(chosen->files.first());
  PatternFolder = file.parent_path().string();
  LoadPatternFile(file, static_cast<std::uint8_t>(CurPattern), TrackCount,
                  FT2Mode ? kXMPatternKind : kModulePatternKind);
  form_.ppattResize();
}

void FileCommands::PattSave() {
  FileDialogRequest request;
  request.title = Q(Text(TextKey::SavePatternTitle));
  request.filter = Q(FileFilters.PatternFilter);
  request.folder = Q(PatternFolder);
  request.file_name = PatternFileProposal(CurPattern);
  const auto chosen = Prompts().SaveDialog(request);
  if (!chosen || chosen->files.isEmpty()) return;
  fs::path file = PathOf(chosen->files.first());
  if (!file.has_extension()) file += ".VQP";
  PatternFolder = file.parent_path().string();
  SavePatternFile(file, static_cast<std::uint8_t>(CurPattern), TrackCount,
                  FT2Mode ? kXMPatternKind : kModulePatternKind);
}

// Renders the chosen range of positions to the file in WaveExportSettings, using the first export
// format that matches its extension.
void FileCommands::Build() {
  if (ExportFormatTable.Count <= 0) return;
  TWaveExportSettings& settings = WaveExportSettings;
  const bool shift = ShiftHeld();
  // Holding Shift repeats the export with the stored settings and no dialog. That path has to ask
  // about overwriting itself, if the option is on.
  if (!shift && ShowBuildDialog) {
    if (!ShowBuildDialog()) return;
  } else {
    const fs::path target(settings.FileName.Str());
    std::error_code ec;
    if (Shell().OptionSwitch(kOptionConfirmOverwriting) && fs::exists(target, ec) &&
        Prompts().MessageBox(Q(FormatText(TextKey::ConfirmOverwriteFormat, target.string())), kDefaultCaption,
                             kMbYesNo | kMbIconQuestion) != kIdYes)
      return;
  }
  const fs::path target(settings.FileName.Str());
  const std::uint32_t rate = settings.Rate == 0 ? 44100 : settings.Rate;
  // Keeps the end inside the song: for 10 positions, a ToPosition of 255 becomes 9. An empty song
  // gives 0.
  const int last = std::min<int>(settings.ToPosition, std::max(SongLength - 1, 0));

  // The timing at the first exported position, then the length of the range at the rendering rate.
  MeasureState state;
  state.TicksPerLine = static_cast<std::uint8_t>(TicksPerLine);
  state.LinesPerBeat = static_cast<std::uint8_t>(LinesPerBeat);
  state.SamplesPerTick = static_cast<float>(MixRateSamplesPerTick(ModuleSamplesPerTick, rate));
  // The lengths returned here are dropped; the pass only carries tempo and speed changes forward.
  // With FromPosition 4, positions 0 to 3 are measured so that the state is right at position 4.
  for (int position = 0; position < settings.FromPosition && position < SongLength; ++position) {
    state.OrderPosition = static_cast<std::uint16_t>(position);
    MeasureOrderPosition(state, rate, 0, 0, false);
  }
  {
    const AudioLockGuard lock;
    TicksPerLine = state.TicksPerLine;
    LinesPerBeat = state.LinesPerBeat;
    // The state counts samples at the export rate while the module keeps them at the reference
    // rate, so the value is scaled back: at twice the reference rate it is halved.
    ModuleSamplesPerTick = state.SamplesPerTick * kReferenceRate / rate;
  }
  Engine().SetSamplesPerTick(MixRateSamplesPerTick(ModuleSamplesPerTick, Engine().MixRate()));
  std::uint32_t samples = 0;
  // Goes on with the same state, so timing changes inside the range count towards the total length
  // handed to the export routine.
  for (int position = settings.FromPosition; position <= last; ++position) {
    state.OrderPosition = static_cast<std::uint16_t>(position);
    samples += MeasureOrderPosition(state, rate, 0, 0, false);
  }

  GetModuleFileHost().SetBusyCursor(true);
  form_.SetStatusText(FormatText(TextKey::SavingAsFormat, target.filename().string()));
  const std::uint64_t started = ClockMs();
  const std::string ext = Upper(target.extension().string());
  for (int i = 0; i < ExportFormatTable.Count; ++i) {
    const TSampleFormat& format = ExportFormatTable.Entries[static_cast<std::size_t>(i)];
    if (Upper(std::string(format.Extension.View())) != ext || format.SaveRoutine == nullptr) continue;
    SoundOutputControl& sound = MainWindowSound();
    // Both are read before StopSound, so that the state from before the export can be restored.
    const bool was_on = sound.SoundOn();
    const std::uint8_t play_state = Engine().PlayState();
    sound.StopSound();
    const ExportMixRoutine mix = Shell().OptionSwitch(kOptionNewEngine) ? &MixBlockSMP : &MixBlock;
    // The table's routine field carries the export routine of an export format.
    const auto routine =
        reinterpret_cast<ExportFormatRoutine>(reinterpret_cast<void (*)()>(format.SaveRoutine));
    const std::string path = target.string();
    bool written = false;
    {
      // The render of the range is ready before the routine runs: player at the first position, offline
      // play state, mix memory for one block. The tracks chosen in the dialog stay as they are.
      const auto audible = TrackAudible;
      OfflineRenderSettings render;
      render.Rate = static_cast<std::int32_t>(rate);
      render.BlockFrames = BlockFrames > 0 ? BlockFrames : 1024;
      render.FirstOrder = settings.FromPosition;
      render.LastOrder = last;
      OfflineRenderer prepared(render);
      {
        const AudioLockGuard lock;
        TrackAudible = audible;
        OutputFrames = prepared.BlockFrames();
      }
      // Has to run while `prepared` is alive; the block ends before the live sound starts again.
      written = routine(path.c_str(), mix, samples) != 0;
    }
    if (was_on) sound.StartSound();
    if (play_state != 0) Engine().StartPlayback(play_state);
    // The format leaves an existing file as it was when it cannot write the new one; the user hears of it.
    if (!written) {
      Prompts().MessageBox(Q(std::string(Text(TextKey::WriteErrorText)) + "\n" + path), kDefaultCaption,
                           kMbOk | kMbIconError);
    }
    // One file is written by one format, so later entries with the same extension are not tried.
    break;
  }
  GetModuleFileHost().ResetProgress();
  const std::string status = FormatText(TextKey::BuildingTimeFormat, BuildingTime(ClockMs() - started));
  form_.SetRestingStatusText(status);
  GetModuleFileHost().SetBusyCursor(false);
}

void FileCommands::moggexportClick() {
  TOggForm& dialog = OggForm(&form_);
  dialog.ShowModal();
}

void FileCommands::mmidiexpClick() {
  TMIDIForm& dialog = MidiForm(&form_);
  dialog.ShowModal();
}

void FileCommands::RTTTL1Click() {
  if (FT2Mode) return;
  Prompts().MessageBox(Q(RingtoneText()), QStringLiteral("RTTL"), kMbOk);
}

// Several names may share a command, such as a toolbar button and its menu item. The handlers keep
// the raw pointer `c`, which is valid as long as `installed` holds this object.
FileCommands& InstallFileCommands(TVQ2Form& form) {
  installed = std::make_unique<FileCommands>(form);
  FileCommands* c = installed.get();
  for (const char* name : {"tnewb", "mnewvq"}) Bind(form, name, [c] { c->New(0); });
  Bind(form, "mnewft", [c] { c->New(1); });
  for (const char* name : {"topenb", "mopen"}) Bind(form, name, [c] { c->Open(); });
  for (const char* name : {"tsaveb", "msave"}) Bind(form, name, [c] { c->Save(); });
  Bind(form, "msaveas", [c] { c->SaveAs(); });
  Bind(form, "msavedefault", [c] { c->msavedefaultClick(); });
  Bind(form, "mpload", [c] { c->PattLoad(); });
  Bind(form, "mpsave", [c] { c->PattSave(); });
  Bind(form, "mbuild", [c] { c->Build(); });
  Bind(form, "moggexport", [c] { c->moggexportClick(); });
  Bind(form, "mmidiexp", [c] { c->mmidiexpClick(); });
  Bind(form, "RTTTL1", [c] { c->RTTTL1Click(); });
  const std::pair<const char*, int> modes[] = {{"mvq2", 0}, {"mft2", 1}, {"pvq2", 0}, {"pft2", 1}};
  for (const auto& [name, tag] : modes) {
    // Connected directly instead of through Bind, so the enabled state of the mode items is left
    // alone.
    if (QAction* a = Action(form, name)) {
      QObject::connect(a, &QAction::triggered, &form, [&form, tag] { mode1Change(form, tag); });
    }
  }
  if (QMenu* mfile = Menu(form, "mfile"))
    QObject::connect(mfile, &QMenu::aboutToShow, &form, [c] { c->mfileClick(); });
  // Bind has just enabled every action it found; this first run corrects the ones that depend on
  // the mode and the export table, before the menu is ever opened.
  c->mfileClick();
  return *c;
}

FileCommands* InstalledFileCommands() {
  return installed.get();
}

// Does nothing until the commands are installed.
void OpenModule() {
  if (installed) installed->Open();
}

}  // namespace sorv
