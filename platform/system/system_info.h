#pragma once
// Texts and facts the system gives: the message of an error number and the library file holding an address.
#include <filesystem>
#include <string>

namespace sorv {

// The system's text for an errno value ("No such file or directory").
std::string SystemErrorText(int error);

// The file of the program or shared library whose code or data hold `address`; empty when none does.
std::filesystem::path ModuleFileOf(const void* address);

}  // namespace sorv
