/*
 * Gives the plug-ins their system services and the C string helpers of basic, resting on the
 * platform layer for the clock, the registry, error texts and opening addresses. Two
 * function-local statics hold the shared state: the module path, which set_module_instance
 * replaces, and the resource list, which register_resource must fill before get_resource can find
 * an entry. Failures come back as null, -1 or false, while the PersistentKeyList constructor
 * throws.
 */
#include "plugins/framework/sys.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/registry/registry.h"
#include "platform/system/clock.h"
#include "platform/system/opener.h"
#include "platform/system/system_info.h"

namespace sys {
namespace {

// The first call looks up the file that holds the code of get_module_instance, so the path names
// the binary this code is linked into, which need not be the host program.
std::string& modulePath() {
  static std::string path = sorv::ModuleFileOf(reinterpret_cast<const void*>(&get_module_instance)).string();
  return path;
}

struct Resource {
  std::string type, name;
  const std::uint8_t* data;
  std::size_t size;
};

// A static inside a function is built on the first call, so a registration that runs during
// another file's static initialisation still finds a ready list.
std::vector<Resource>& resources() {
  static std::vector<Resource> list;
  return list;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

void set_module_instance(const std::string& module_path) { modulePath() = module_path; }
const std::string& get_module_instance() { return modulePath(); }

double get_time_s() { return sorv::CurrentEngineClock().Milliseconds() * 0.001; }

void get_error_text(char* buffer, std::size_t size, int code) {
  if (!buffer || size == 0) return;
  const std::string text = sorv::SystemErrorText(code);
  basic::strncpy_0(buffer, text.c_str(), static_cast<long>(size));
  debug_output(buffer);
}

// Type and name are copied into strings, but only the data pointer is kept: the bytes must stay
// valid for as long as the resource can be looked up.
void register_resource(const char* type, const char* name, const std::uint8_t* data, std::size_t size) {
  resources().push_back({type, name, data, size});
}

const std::uint8_t* get_resource(const char* type, const char* name, std::size_t* size) {
  if (size) *size = 0;
  // The search runs in order of registration, so with two entries of the same type and name the
  // first one wins.
  if (type && name)
    for (const Resource& r : resources())
      if (basic::equal_no_case(r.type.c_str(), type) && basic::equal_no_case(r.name.c_str(), name)) {
        if (size) *size = r.size;
        return r.data;
      }
  debug_output(std::string("sys::get_resource: Error: couldn't load ressource. Name : ") + (name ? name : "") +
               ", Type : " + (type ? type : "") + "\n");
  return nullptr;
}

int open_url(const char* url) {
  if (url && sorv::OpenAddress(url)) return 0;
  debug_output("sys::open_url: Error: couldn't open html browser.\n");
  return -1;
}

void debug_output(const std::string& text) {
  if (std::getenv("SORVINAXEL_DEBUG_OUTPUT")) std::fputs(text.c_str(), stderr);
}

struct PersistentKeyList::Keys {
  sorv::reg::Key inner;
};

PersistentKeyList::PersistentKeyList(const std::string& path, bool create) : keys_(std::make_unique<Keys>()) {
  std::string storePath = "Software";
  std::size_t start = 0;
  // Splits at '/' and skips empty pieces: "a//b/" gives "Software\a\b", and an empty path gives
  // "Software" alone. The last piece ends at path.size(), which puts start one past it and stops
  // the loop.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) storePath += "\\" + path.substr(start, end - start);
    start = end + 1;
  }
  using sorv::reg::Status;
  if (create) {
    if (sorv::reg::CreateKey(sorv::reg::Root::CurrentUser, storePath, keys_->inner) != Status::Ok)
      throw std::runtime_error("sys::PersistentKeyList::PersistentKeyList () : Cannot create path.");
  } else if (sorv::reg::OpenKey(sorv::reg::Root::CurrentUser, storePath, keys_->inner) != Status::Ok) {
    throw std::runtime_error("sys::PersistentKeyList::PersistentKeyList () : Cannot open path.");
  }
}

PersistentKeyList::~PersistentKeyList() = default;

int PersistentKeyList::read_string(const std::string& name, std::string& out) {
  // The whole buffer is offered, so that the longest value write_string takes (1023 characters and the
  // zero) can be read back; one more byte keeps a value stored without its zero terminated.
  std::uint8_t room[1025];
  std::uint32_t size = 0;
  if (sorv::reg::QueryValue(keys_->inner, name, nullptr, std::span<std::uint8_t>(room, 1024), &size) !=
          sorv::reg::Status::Ok ||
      size > 1024) {
    out.clear();
    return -1;
  }
  // Here size is at most 1024, the last index of room. The copy into out stops at the first zero,
  // so a terminator stored with the value does not become part of the string.
  room[size] = 0;
  out = reinterpret_cast<const char*>(room);
  return 0;
}

int PersistentKeyList::write_string(const std::string& name, const std::string& value) {
  // A longer value would not fit the 1024 bytes read_string offers once its zero is added, and a
  // zero inside the text would cut it short on reading.
  if (value.size() >= 1024 || value.find('\0') != std::string::npos) return -1;
  return sorv::reg::SetString(keys_->inner, name, value) == sorv::reg::Status::Ok ? 0 : -1;
}

std::string get_file_name(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.substr(start);
}

// Drops the last name first and then the separators before it: "a/b//c.txt" gives "a/b". A path
// without a separator gives an empty string.
std::string get_directory(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !isSeparator(path[end - 1])) --end;
  while (end > 0 && isSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

// The test is an attempt to open for reading, so a file that exists but may not be read counts as
// missing.
bool file_exists(const std::string& path) { return static_cast<bool>(std::ifstream(path, std::ios::binary)); }

}  // namespace sys

namespace basic {

// Copies at most size - 1 characters, so "abcdef" with size 4 becomes "abc". A null source gives
// an empty string.
void strncpy_0(char* destination, const char* source, long size) {
  if (size < 1 || !destination) return;
  long i = 0;
  for (; source && i < size - 1 && source[i]; ++i) destination[i] = source[i];
  destination[i] = '\0';
  destination[size - 1] = '\0';
}

// Leaves the cursor on the terminating zero, not past it, and takes the length off remaining; true
// means that nothing remains. The text must be zero-terminated.
bool skip_string(char*& cursor, long& remaining) {
  const long length = static_cast<long>(std::strlen(cursor));
  cursor += length;
  remaining -= length;
  return remaining <= 0;
}

// Writing the bound as i + n <= t avoids an unsigned t - n, which would wrap for a needle longer
// than the text. An empty needle matches at 0.
long find_no_case(const char* needle, const char* text) {
  const std::size_t n = std::strlen(needle), t = std::strlen(text);
  for (std::size_t i = 0; i + n <= t; ++i) {
    std::size_t k = 0;
    while (k < n && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                        std::toupper(static_cast<unsigned char>(needle[k])))
      ++k;
    if (k == n) return static_cast<long>(i);
  }
  return -1;
}

bool equal_no_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // At least one string has ended here, so the two are equal only when both have: "ab" and "abc"
  // compare a zero with 'c'.
  return *a == *b;
}

// Reads the layout of __DATE__ with month and day counted from zero: "Mar  7 2024" gives month 2,
// day 6, year 2024. An unknown month gives -1, and a text under five characters leaves day and
// year at 0.
void parse_build_date(const char* text, int& year, int& month, int& day) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  month = -1;
  for (int i = 0; i < 12 && std::strlen(text) >= 3; ++i) {
    char head[4] = {text[0], text[1], text[2], 0};
    if (equal_no_case(head, kMonths[i])) {
      month = i;
      break;
    }
  }
  day = 0;
  year = 0;
  if (std::strlen(text) < 5) return;
  char* end = nullptr;
  day = static_cast<int>(std::strtol(text + 4, &end, 10)) - 1;
  year = static_cast<int>(std::strtol(end, nullptr, 10));
}

}  // namespace basic
