// Command-line test tool over the module readers and writers:
//   modtool info FILE       loads FILE through LoadModuleFile and prints one JSON object
//   modtool save FILE OUT   loads FILE and writes it with the writer of OUT's extension
//   modtool sample FILE [OUT]  a sample file instead (sample_command.cpp)
// Messages that the program would show in boxes go to standard error; failures give a non-zero exit code.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/modtool/module_info.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_loader.h"

namespace sorv::modtool {
int RunSampleCommand(int argc, char** argv);
}

namespace {

class ConsoleHost : public sorv::ModuleFileHost {
 public:
  void ShowMessage(std::string_view text, sorv::MessageIcon /*icon*/, bool /*owned*/) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: modtool info FILE\n       modtool save FILE OUT\n       modtool sample FILE [OUT]\n");
  return 2;
}

bool Load(const std::filesystem::path& file) {
  if (!std::filesystem::is_regular_file(file)) {
    std::fprintf(stderr, "%s: no such file\n", file.string().c_str());
    return false;
  }
  return sorv::LoadModuleFile(file, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  ConsoleHost host;
  sorv::SetModuleFileHost(&host);
  const std::string_view command = argv[1];
  const std::filesystem::path file = argv[2];

  if (command == "sample") {
    const int status = sorv::modtool::RunSampleCommand(argc, argv);
    return status == 2 ? Usage() : status;
  }
  if (command == "info" && argc == 3) {
    if (!Load(file)) return 1;
    const sorv::ModuleFormat* format = sorv::FindModuleFormat(file);
    std::printf("%s\n", sorv::modtool::ToJson(sorv::modtool::DescribeLoadedModule(format->Name)).c_str());
    return 0;
  }
  if (command == "save" && argc == 4) {
    const std::filesystem::path out = argv[3];
    const sorv::ModuleFormat* writer = sorv::FindModuleFormat(out);
    if (writer == nullptr || writer->Save == nullptr) {
      std::fprintf(stderr, "%s\n", std::string(sorv::Text(sorv::TextKey::InvalidFormatText)).c_str());
      return 1;
    }
    if (!Load(file)) return 1;
    return writer->Save(out) ? 0 : 1;
  }
  return Usage();
}
