/*
 * Builds Standard MIDI Files in memory for the tests and reads real ones back through the external
 * midicsv program. SmfTrack calls append encoded events to one byte buffer, BuildSmf wraps such
 * buffers in header and track chunks, and WriteFile puts the result on disk. In the other
 * direction DumpWithMidicsv finds the program, lets it write a CSV file into a TempFolder and
 * splits that file into records before the folder is deleted.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tracker/song/tests/midi_test_support.h"

// POSIX leaves it to the program to declare this variable; the child process gets the same
// environment through it.
extern char** environ;

namespace sorv::test {
namespace {

// Collects seven-bit groups from the low end, then writes them in reverse with the top bit on all
// but the last. 0x2000 gives the groups 0x00, 0x40 and the bytes 0xC0 0x00. Five groups cover 32
// bits, and the do loop makes 0 one byte.
void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

// Writes the lowest bytes of the value, high byte first; higher ones are dropped. At most 4 may be
// asked for, since the shift must stay below 32.
void PutBE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Splits a midicsv line at commas outside quoted texts and trims the blanks around each field.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      // The quote itself stays in the field. A doubled quote inside a text toggles twice, so
      // commas after it are still protected.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.push_back(field);
      field.clear();
      continue;
    }
    field += c;
  }
  fields.push_back(field);
  for (std::string& f : fields) {
    const auto first = f.find_first_not_of(' ');
    // A blank or empty field has no first character, and substr would throw on npos.
    f = first == std::string::npos ? std::string() : f.substr(first);
  }
  return fields;
}

}  // namespace

// The bytes go in unchecked after the delta, so a test can leave out the status byte or write a
// damaged event.
SmfTrack& SmfTrack::Event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
  PutVarLen(bytes_, delta);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

// The size comes from the view. A plain literal converts only up to its first zero byte, so data
// containing zeros needs an explicit length.
SmfTrack& SmfTrack::Meta(std::uint32_t delta, std::uint8_t type, std::string_view data) {
  PutVarLen(bytes_, delta);
  bytes_.push_back(0xFF);
  bytes_.push_back(type);
  PutVarLen(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

std::vector<std::uint8_t> BuildSmf(std::uint16_t division, const std::vector<SmfTrack>& tracks,
                                   std::optional<std::uint16_t> announced) {
  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
  PutBE(out, 6, 4);
  PutBE(out, 1, 2);
  // An announced count replaces the real one in the header only, which lets a test promise more
  // tracks than follow.
  PutBE(out, announced.value_or(static_cast<std::uint16_t>(tracks.size())), 2);
  PutBE(out, division, 2);
  for (const SmfTrack& track : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBE(out, static_cast<std::uint32_t>(track.Bytes().size()), 4);
    out.insert(out.end(), track.Bytes().begin(), track.Bytes().end());
  }
  return out;
}

std::filesystem::path FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// No value means the program is absent, did not start or reported failure; an empty vector means
// it ran and gave no usable records.
std::optional<std::vector<CsvRecord>> DumpWithMidicsv(const std::filesystem::path& midi_file) {
  const std::filesystem::path program = FindProgram("midicsv");
  if (program.empty()) return std::nullopt;
  TempFolder folder;
  const std::filesystem::path csv = folder.Path() / "dump.csv";
  std::string program_arg = program.string();
  std::string input_arg = midi_file.string();
  std::string output_arg = csv.string();
  char* argv[] = {program_arg.data(), input_arg.data(), output_arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return std::nullopt;
  int status = 0;
  // Waiting also guarantees that the CSV file is finished before it is opened. The exit code has
  // meaning only after a normal exit, so WIFEXITED is asked first.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

  std::ifstream in(csv);
  std::vector<CsvRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitCsv(line);
    // Track, time and type must be there, because the remaining fields are copied from index 3 on.
    if (fields.size() < 3) continue;
    CsvRecord record;
    record.Track = std::stoi(fields[0]);
    record.Time = std::stoll(fields[1]);
    record.Type = fields[2];
    record.Fields.assign(fields.begin() + 3, fields.end());
    records.push_back(std::move(record));
  }
  return records;
}

TempFolder::TempFolder() {
  // mkdtemp replaces the six X in place, so it needs a writable string. On failure path_ stays
  // empty and the destructor removes nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "sorv-midi-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  // With an error code, remove_all reports a failed deletion there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorv::test
