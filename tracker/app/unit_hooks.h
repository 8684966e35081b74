#pragma once
#include <optional>
#include <string>
// Binds the library database and its scanner, the extension host and the crash handler to the program's
// hooks.
namespace sorv {

// Before the body installs the crash handler.
void InstallUnitHooks();

// The plug-in loader's look-ups in the library: the file of a unique id (signed decimal text), and a library
// to index now. Nothing while the database worker is not there.
std::optional<std::string> LookUpPluginInLibrary(const std::string& unique_id);
void IndexPluginInLibrary(const std::string& path);
// The library database worker; nullptr while it is not there.
class DBThread;
DBThread* LibraryDatabase();

}  // namespace sorv
