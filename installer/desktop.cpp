/*
 * Registers an installed program with a freedesktop.org desktop and takes that registration back:
 * MIME types, file associations, menu and desktop launchers, and an uninstall entry.
 * CurrentDesktopPlaces works out the user's folders once, and the writing and removing functions
 * receive them as an argument. Each removing function rebuilds the file names its writing
 * counterpart used, so it depends on the same constants, table and extension mask. Text files go
 * through WriteTextFile, and the desktop's own tools are run through RunProgram to refresh what
 * they derive from those files. RemoveUninstallEntry belongs after the other removals, because it
 * looks at what is left in the applications folder.
 */
#include "installer/desktop.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "installer/setup_files.h"

// Passed to both spawn calls, so that child programs see the same HOME and XDG variables as
// EnvFolder does.
extern char** environ;

namespace sorv::setup {

namespace fs = std::filesystem;

// The second value is the type's bit in the extension mask: a mask of 5 (1 + 4) selects .xm and
// .s3m. With -1 the type is handled whatever the mask says. A null last value marks a type whose
// MIME type is declared by the package written here.
const std::vector<FileType> kFileTypes = {
    {".vq2", -1, "module", "Sorvinaxel 2 Module", true, true, 1, nullptr},
    {".xm", 0, "module", "Extended Module", true, true, 2, "audio/x-xm"},
    {".it", 1, "module", "Impulse Tracker Module", true, true, 3, "audio/x-it"},
    {".s3m", 2, "module", "Scream Tracker Module", true, true, 10, "audio/x-s3m"},
    {".mod", 3, "module", "Protracker Module", true, true, 4, "audio/x-mod"},
    {".vqi", -1, "instrument", "Sorvinaxel 2 Instrument", true, false, 5, nullptr},
    {".xi", 4, "instrument", "Extended Instrument", true, false, 5, "audio/x-xi"},
    {".vqs", -1, "sample", "Sorvinaxel 2 Sample", false, false, 6, nullptr},
    {".vqp", -1, "pattern", "Sorvinaxel 2 Pattern", false, false, 7, nullptr},
    {".vqx", -1, "extension", "Sorvinaxel 2 Extension", false, false, 8, nullptr},
    {".vqe", -1, "envelope", "Sorvinaxel 2 Envelope", false, false, 9, nullptr},
};

namespace {

// These names are used both to write and to remove, so changing one strands the files of existing
// installations.
constexpr const char* kMimePackage = "sorvinaxel.xml";
constexpr const char* kMenuFolder = "Sorvinaxel";
constexpr const char* kLauncher = "Sorvinaxel-2.desktop";
// Only ever deleted: creating a shortcut clears this name so that two launchers do not stand side
// by side.
constexpr const char* kOldLauncher = "Sorvinaxel-2.0.desktop";
constexpr const char* kUninstallEntry = "Uninstall-Sorvinaxel-2.desktop";

// The file name depends on the language, so removal needs the same language flag as creation.
const char* HelpEntry(bool english) {
  return english ? "Sorvinaxel-Help.desktop" : "Aide-Sorvinaxel.desktop";
}

// Only an absolute path in the variable counts; an unset, empty or relative value gives the
// fallback below HOME, or below / when HOME is unset too.
fs::path EnvFolder(const char* variable, const char* fallback_below_home) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / fallback_below_home;
}

// A desktop-entry string value: backslash and the line breaks escaped.
std::string EntryString(const std::string& text) {
  // A raw line break would end the value and let the rest of the text be read as another key of
  // the entry.
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

std::string IconName(int index) {
  return "sorvinaxel-document-" + std::to_string(index);
}
fs::path IconFile(const DesktopPlaces& places, int index) {
  return places.DataHome / "icons/hicolor/32x32/mimetypes" / (IconName(index) + ".png");
}

// Writes to a ".new" file in the same folder and renames it over the target, so a reader sees
// either the old or the complete new text. An error in creating the folder is not checked here,
// since opening the file then fails and gives false.
bool WriteTextFile(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  const fs::path temporary = file.string() + ".new";
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  fs::rename(temporary, file, ec);
  return !ec;
}

// The result is ignored, so a file that is already gone is no error. A symbolic link is removed
// itself, not its target.
void RemoveFile(const fs::path& file) {
  ::unlink(file.c_str());
}

// The launcher of the program, in one of the menus or on the desktop.
std::string LauncherText(const std::string& path) {
  // ExecArgument comes first and EntryString second, because a reader undoes them in the opposite
  // order: a $ in the path becomes \$ and then \\$ in the file.
  return "[Desktop Entry]\nType=Application\nName=Sorvinaxel 2\nExec=" +
         EntryString(ExecArgument(path + "/VQ2")) + "\nPath=" + EntryString(path) +
         "\nIcon=" + EntryString(path + "/icons/VQ2.png") +
         "\nTerminal=false\nCategories=AudioVideo;Audio;\n";
}

std::string HelpText(const std::string& path, bool english) {
  // The help pages are addressed as a file URL: blanks and the like written as %XX.
  std::string url = "file://";
  // The bytes must be unsigned: isalnum is undefined for negative values, and %02X would print
  // more than two digits. A blank becomes %20, and a UTF-8 é becomes %C3%A9.
  for (unsigned char c : path + "/help/introduction.htm") {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      // Room for the percent sign, two digits and the terminating zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return std::string("[Desktop Entry]\nType=Link\nName=") +
         (english ? "Sorvinaxel Help" : "Aide Sorvinaxel") + "\nURL=" + EntryString(url) +
         "\nIcon=help-browser\n";
}

// The folders an installation adds its entries to are removed again once nothing is left in them.
void RemoveEmptyFoldersUpTo(fs::path folder, const fs::path& top) {
  // Climbs from the folder towards `top`, which is never removed itself because its path is not
  // longer than its own. The first folder that rmdir refuses, for example because it still holds
  // something, ends the climb.
  while (folder.string().size() > top.string().size() && folder.string().starts_with(top.string())) {
    if (!IsRealFolder(folder) || ::rmdir(folder.c_str()) != 0) return;
    folder = folder.parent_path();
  }
}

// Searches subfolders too, since the program's menu folder lies below the applications folder. A
// read error ends the search and counts as nothing found.
bool HasDesktopEntries(const fs::path& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".desktop") return true;
  }
  return false;
}

}  // namespace

DesktopPlaces CurrentDesktopPlaces() {
  DesktopPlaces places;
  places.DataHome = EnvFolder("XDG_DATA_HOME", ".local/share");
  places.Applications = places.DataHome / "applications";
  places.MimeApps = EnvFolder("XDG_CONFIG_HOME", ".config") / "mimeapps.list";
  std::string desktop;
  if (RunProgram({"xdg-user-dir", "DESKTOP"}, &desktop) == 0) {
    while (!desktop.empty() && (desktop.back() == '\n' || desktop.back() == '/')) desktop.pop_back();
  }
  // An empty or relative answer leads to Desktop below HOME, as long as no variable NONE holds an
  // absolute path. An answer of just "/" is trimmed to nothing above and ends here as well.
  places.Desktop = (!desktop.empty() && desktop[0] == '/') ? fs::path(desktop) : EnvFolder("NONE", "Desktop");
  return places;
}

// Runs a program found through PATH, waits for it and returns its exit code, or -1 when it could
// not be started or was ended by a signal. Standard output is appended to `output`, or discarded
// when that is null.
int RunProgram(const std::vector<std::string>& arguments, std::string* output) {
  if (arguments.empty()) return -1;
  int pipe_fds[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy that adddup2 makes
  // as descriptor 1 stays open there.
  if (output && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or read would never report the end of
  // the data. Reading comes before waitpid, because a child that fills the pipe would block and
  // never exit.
  if (output) {
    ::close(pipe_fds[1]);
    if (started == 0) {
      char buffer[4096];
      for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        output->append(buffer, static_cast<std::size_t>(got));
      }
    }
    ::close(pipe_fds[0]);
  }
  if (started != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts a program in `folder` without waiting, so true says only that it was started, not how it
// ended. Unlike RunProgram it does not search PATH, so the first argument has to be a path.
bool StartProgram(const std::vector<std::string>& arguments, const fs::path& folder) {
  if (arguments.empty()) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own: the program outlives the installer, which ends right after.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Zero makes the child the leader of a new group numbered by its own process id.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0;
}

// For .xm this gives "Sorvinaxel.module.xm". OpenEntryId builds the desktop file's name from it,
// so a change here also changes which files removal looks for.
std::string ProgId(const FileType& type) {
  std::string id = std::string("Sorvinaxel.") + type.TypeWord;
  if (type.ExtensionInProgId) id += type.Extension;
  return id;
}

std::string MimeType(const FileType& type) {
  if (type.ForeignMime) return type.ForeignMime;
  // Adding 1 skips the dot: ".vq2" gives "application/x-sorvinaxel-vq2".
  return std::string("application/x-sorvinaxel-") + (type.Extension + 1);
}

std::string OpenEntryId(const FileType& type) {
  return ProgId(type) + ".desktop";
}

// Quotes one argument for an Exec key. Quote, backquote, dollar and backslash get a backslash, and
// a percent sign is doubled because a single one starts a field code such as %f.
std::string ExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

void WriteAssociations(const DesktopPlaces& places, const std::string& path, std::uint32_t extensions) {
  std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  std::vector<std::string> defaults;
  for (const FileType& type : kFileTypes) {
    // Types without a bit pass whatever the mask holds; RemoveAssociations applies the same test.
    if (type.Bit >= 0 && !(extensions & (1u << type.Bit))) continue;
    // Foreign extensions keep the types shared-mime-info gives them; ours are declared here.
    if (!type.ForeignMime) {
      package += "  <mime-type type=\"" + MimeType(type) + "\">\n    <comment>" + type.Description +
                 "</comment>\n    <icon name=\"" + IconName(type.Icon) + "\"/>\n    <glob pattern=\"*" +
                 type.Extension + "\"/>\n  </mime-type>\n";
    }
    const fs::path icon = fs::path(path) / "icons" / ("VQ2_" + std::to_string(type.Icon) + ".png");
    std::error_code ec;
    // Copying is best effort: a missing icon or a failed copy does not stop the association.
    if (!type.ForeignMime && fs::is_regular_file(icon, ec)) {
      fs::create_directories(IconFile(places, type.Icon).parent_path(), ec);
      fs::copy_file(icon, IconFile(places, type.Icon), fs::copy_options::overwrite_existing, ec);
    }
    if (!type.OpenCommand) continue;
    // The %f stands outside ExecArgument, which would double its percent sign; the desktop
    // replaces it with the file to open.
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(type.Description) +
                              "\nExec=" + EntryString(ExecArgument(path + "/VQ2")) +
                              " %f\nPath=" + EntryString(path) + "\nIcon=" + IconName(type.Icon) +
                              "\nMimeType=" + MimeType(type) + ";\nNoDisplay=true\nTerminal=false\n";
    // The default is set only once the entry it names has been written.
    if (WriteTextFile(places.Applications / OpenEntryId(type), entry)) {
      RunProgram({"xdg-mime", "default", OpenEntryId(type), MimeType(type)});
    }
  }
  package += "</mime-info>\n";
  // The package has to be in place before update-mime-database runs, as the tool builds its
  // database from the packages folder.
  WriteTextFile(places.DataHome / "mime/packages" / kMimePackage, package);
  RunProgram({"update-mime-database", (places.DataHome / "mime").string()});
  RunProgram({"update-desktop-database", places.Applications.string()});
}

void RemoveAssociations(const DesktopPlaces& places, std::uint32_t extensions) {
  std::vector<std::string> entries;
  for (const FileType& type : kFileTypes) {
    if (type.Bit >= 0 && !(extensions & (1u << type.Bit))) continue;
    if (!type.ForeignMime) {
      RemoveFile(IconFile(places, type.Icon));
    }
    if (type.OpenCommand) {
      RemoveFile(places.Applications / OpenEntryId(type));
      entries.push_back(OpenEntryId(type));
    }
  }
  // The index does not matter here, since every icon has the same parent folder.
  RemoveEmptyFoldersUpTo(IconFile(places, 1).parent_path(), places.DataHome);

  if (const std::optional<std::string> text = ReadWholeFile(places.MimeApps)) {
    // The list also holds the user's other choices: it is deleted only when nothing remains, and
    // left untouched when the text comes back the same.
    const std::optional<std::string> left = WithoutDefaults(*text, entries);
    if (!left) {
      RemoveFile(places.MimeApps);
    } else if (*left != *text) {
      WriteTextFile(places.MimeApps, *left);
    }
  }

  const fs::path mime = places.DataHome / "mime";
  RemoveFile(mime / "packages" / kMimePackage);
  std::error_code ec;
  // The package is deleted first so that the folder can count as empty. On an error is_empty gives
  // false, which leads to the update instead of remove_all.
  if (IsRealFolder(mime) && fs::is_empty(mime / "packages", ec)) {
    // Without any package the rest of the folder is only what update-mime-database derived from them.
    fs::remove_all(mime, ec);
  } else if (IsRealFolder(mime)) {
    RunProgram({"update-mime-database", mime.string()});
  }
}

// Takes the given entry ids out of the text of a mimeapps.list and returns the rest, or nothing
// when neither a header nor a non-blank line is left.
std::optional<std::string> WithoutDefaults(const std::string& text, const std::vector<std::string>& entries) {
  struct Section {
    std::string header;
    std::vector<std::string> lines;
    bool changed = false;
  };
  // The first section has no header and takes the lines before the first one, so back() is always
  // valid.
  std::vector<Section> sections(1);
  for (const std::string& line : SplitLines(text)) {
    if (!line.empty() && line[0] == '[') {
      sections.push_back({line, {}, false});
      continue;
    }
    Section& section = sections.back();
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos &&
        (section.header == "[Default Applications]" || section.header == "[Added Associations]")) {
      // The value is a list of entry ids; only ours leave it.
      std::string kept;
      std::stringstream list(line.substr(eq + 1));
      bool removed = false;
      for (std::string id; std::getline(list, id, ';');) {
        if (id.empty()) continue;
        if (std::find(entries.begin(), entries.end(), id) != entries.end()) {
          removed = true;
          continue;
        }
        kept += id + ";";
      }
      // A line that lost no id is kept exactly as it was.
      if (removed) {
        section.changed = true;
        // A key whose last id was removed disappears with its line.
        if (kept.empty()) continue;
        // Keeps the line's own style: with a.desktop removed, "audio/x-xm=a.desktop;b.desktop"
        // becomes "audio/x-xm=b.desktop", without a trailing semicolon.
        if (section.header == "[Default Applications]" && line.back() != ';') kept.pop_back();
        section.lines.push_back(line.substr(0, eq + 1) + kept);
        continue;
      }
    }
    section.lines.push_back(line);
  }
  std::string out;
  bool any = false;
  for (const Section& section : sections) {
    bool has_entries = false;
    for (const std::string& line : section.lines) has_entries |= !line.empty();
    // Only a section emptied by the removal loses its header; one that was already empty stays.
    if (section.changed && !has_entries) continue;
    if (!section.header.empty()) out += section.header + "\n";
    for (const std::string& line : section.lines) out += line + "\n";
    any |= has_entries || !section.header.empty();
  }
  if (!any) return std::nullopt;
  return out;
}

// Creates the requested shortcuts and returns what RemoveShortcuts needs later: bit 1 for the
// programs menu, 2 for the start menu and 4 for the desktop, so all three give 7.
ShortcutResult CreateShortcuts(const DesktopPlaces& places, const std::string& path,
                               const ShortcutRequest& request) {
  ShortcutResult result;
  if (request.ProgramsMenu) {
    const fs::path programs = places.Applications;
    std::error_code ec;
    fs::create_directories(programs, ec);
    const fs::path menu = programs / kMenuFolder;
    // mkdir both creates the folder and tells whether it is new, so it must run before
    // WriteTextFile, which would create it silently. For a new folder the parent and the name are
    // recorded separately; otherwise the whole path goes into StartMenuPath and no new name is
    // recorded, so removal leaves the folder standing.
    if (::mkdir(menu.c_str(), 0755) == 0) {
      result.NewMenuPath = kMenuFolder;
      result.StartMenuPath = programs.string();
    } else {
      result.StartMenuPath = menu.string();
    }
    RemoveFile(menu / kOldLauncher);
    WriteTextFile(menu / kLauncher, LauncherText(path));
    WriteTextFile(menu / HelpEntry(request.English), HelpText(path, request.English));
    result.InstalledShortcuts |= 1;
  }
  if (request.StartMenu) {
    RemoveFile(places.Applications / kOldLauncher);
    WriteTextFile(places.Applications / kLauncher, LauncherText(path));
    result.InstalledShortcuts |= 2;
  }
  if (request.Desktop) {
    RemoveFile(places.Desktop / kOldLauncher);
    if (WriteTextFile(places.Desktop / kLauncher, LauncherText(path))) {
      ::chmod((places.Desktop / kLauncher).c_str(), 0755);  // desktops start only launchers marked executable
    }
    result.InstalledShortcuts |= 4;
  }
  return result;
}

// Undoes CreateShortcuts from the recorded bits and paths. The menu launcher is looked for at the
// stored path, the other two in the current `places`.
void RemoveShortcuts(const DesktopPlaces& places, std::uint32_t installed, const std::string& start_menu_path,
                     const std::string& new_menu_path, bool english) {
  if (installed & 1) {
    // The menu folder is one name below the Programs folder: a stored name with a separator is not one.
    fs::path folder = start_menu_path;
    if (!new_menu_path.empty() && new_menu_path.find('/') == std::string::npos && new_menu_path != "." &&
        new_menu_path != "..") {
      folder /= new_menu_path;
    }
    // With an empty stored path the names would be relative and point into the current working
    // folder.
    if (!start_menu_path.empty()) {
      RemoveFile(folder / kLauncher);
      RemoveFile(folder / HelpEntry(english));
      // A recorded new name means that the installation made the folder itself; one that existed
      // before is kept.
      if (!new_menu_path.empty()) RemoveFolderWhenEmpty(folder);
    }
  }
  if (installed & 2) RemoveFile(places.Applications / kLauncher);
  if (installed & 4) RemoveFile(places.Desktop / kLauncher);
}

// The option follows the quoted path, so the uninstaller receives it as a separate argument.
void WriteUninstallEntry(const DesktopPlaces& places, const fs::path& uninstaller) {
  WriteTextFile(places.Applications / kUninstallEntry,
                "[Desktop Entry]\nType=Application\nName=Sorvinaxel 2\nGenericName=Uninstall\nExec=" +
                    EntryString(ExecArgument(uninstaller.string())) +
                    " -uninstall\nTerminal=false\nCategories=Settings;\n");
}

void RemoveUninstallEntry(const DesktopPlaces& places) {
  RemoveFile(places.Applications / kUninstallEntry);
  std::error_code ec;
  if (!IsRealFolder(places.Applications)) return;
  // While other entries remain, their cache is rebuilt without the removed ones; otherwise the
  // cache is deleted, as it would keep the folder from being empty.
  if (HasDesktopEntries(places.Applications)) {
    RunProgram({"update-desktop-database", places.Applications.string()});
  } else {
    // Only the cache update-desktop-database wrote is left.
    RemoveFile(places.Applications / "mimeinfo.cache");
    RemoveFolderWhenEmpty(places.Applications);
  }
}

}  // namespace sorv::setup
