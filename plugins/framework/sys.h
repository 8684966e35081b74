#pragma once
// The few system services the plug-ins need, kept out of the rest of the framework: the library's own file,
// a clock in seconds, error texts, resources compiled into the library, opening a web address, string
// values under a settings path, and path helpers. Plus small text helpers of `basic`.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sys {

// The library's handle: the path of the shared object that holds the framework's code (found with dladdr),
// unless set_module_instance chose another.
void set_module_instance(const std::string& module_path);
const std::string& get_module_instance();

// Seconds of the program's millisecond clock (sorv::CurrentEngineClock, so tests can drive it).
double get_time_s();

// The system's text for an error number, at most size - 1 characters.
void get_error_text(char* buffer, std::size_t size, int code);

// A resource compiled into the library (see Vst2Resources.cmake); names and types match without case. Null,
// with a debug message, when there is none; *size gets its length.
const std::uint8_t* get_resource(const char* type, const char* name, std::size_t* size);
// Called by the generated resource table when the library loads.
void register_resource(const char* type, const char* name, const std::uint8_t* data, std::size_t size);

// Opens an http or https address in the desktop's browser; 0, or -1 with a debug message.
int open_url(const char* url);

// String values under HKCU\Software and a '/'-separated path of the settings store.
class PersistentKeyList {
 public:
  // Throws std::runtime_error when the path cannot be opened (or, with create, made).
  PersistentKeyList(const std::string& path, bool create);
  ~PersistentKeyList();
  PersistentKeyList(const PersistentKeyList&) = delete;
  PersistentKeyList& operator=(const PersistentKeyList&) = delete;

  int read_string(const std::string& name, std::string& out);
  int write_string(const std::string& name, const std::string& value);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

// Path helpers that take both '\' and '/' as separators.
std::string get_file_name(const std::string& path);
std::string get_directory(const std::string& path);
bool file_exists(const std::string& path);

// Text written to the debug output (standard error when SORVINAXEL_DEBUG_OUTPUT is set).
void debug_output(const std::string& text);

}  // namespace sys

namespace basic {

void strncpy_0(char* destination, const char* source, long size);
bool skip_string(char*& cursor, long& remaining);
long find_no_case(const char* needle, const char* text);
bool equal_no_case(const char* a, const char* b);
void parse_build_date(const char* text, int& year, int& month, int& day);
inline double limit(double v, double lower, double upper) { return v < lower ? lower : v > upper ? upper : v; }

}  // namespace basic
