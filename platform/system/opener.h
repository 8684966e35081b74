#pragma once
// Opens a web page or a file with the desktop's handler (xdg-open), started with an argument vector, never
// through a shell, so that nothing in an address or a file name can run as a command.
#include <filesystem>
#include <string_view>

namespace sorv {

// Only http and https addresses (with a host, without control characters) are opened; false for any other.
bool OpenAddress(std::string_view address);
// Only an existing file or folder is opened; false otherwise.
bool OpenFile(const std::filesystem::path& file);

// Only "mailto:" and a mail address (no spaces or control characters) are opened; false otherwise.
bool OpenMailAddress(std::string_view address);

// Whether OpenAddress takes the address.
bool IsOpenableAddress(std::string_view address);

}  // namespace sorv
