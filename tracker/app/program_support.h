#pragma once
// What the program body keeps for the whole run: the command-line switches, the file name the other
// arguments make, whether a debugger is attached, and the debug log with its memory dumps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorv {

struct TStartupSwitches {
  bool NoMidi = false;         // "-nomidi"
  bool NoStartupMidi = false;  // "-nostartupmidi"
  bool NoDirectSound = false;  // "-nodirectsound"
  bool NoASIO = false;         // "-noasio"
  bool NoSSE = false;          // "-nosse"
  bool UseThemes = false;      // "-usethemes"
  bool Debug = false;          // "-debug"
  bool OggExport = false;      // "-oggexport"
};
extern TStartupSwitches StartupSwitches;

// The arguments after the program's name, as the body was started with them.
extern std::vector<std::string> CommandArguments;

// Sets StartupSwitches from CommandArguments (whole, case-sensitive comparisons).
void ParseCommandSwitches();
// Whether the argument is one of the switches ParseCommandSwitches takes.
bool IsParsedSwitch(std::string_view argument);

// The tracer of this process (TracerPid of /proc/self/status) is not 0.
bool ProcessIsTraced();
extern bool DebuggerAttached;

// ---- Debug log ("-debug"): debug.txt in the per-user folder
// ------------------------------------------------

void OpenDebugLog();
void DebugLogLine(std::string_view text);
void CloseDebugLog();
bool DebugLogOpen();
// The open log's file descriptor, -1 when it is closed.
int DebugLogDescriptor();
// Where the log is written.
std::filesystem::path DebugLogFile();

// Lines of 8 bytes from `start`: the address, the offset, the bytes in hexadecimal, as two 32-bit words and
// as characters. Bytes are probed first; a line whose bytes cannot be read shows question marks.
void HexDumpToFile(std::FILE* file, const void* start, std::size_t count);
// The same lines as one text.
std::string HexDumpText(const void* start, std::size_t count);

}  // namespace sorv
