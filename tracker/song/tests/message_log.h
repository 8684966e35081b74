// Records what a module reader shows while it loads: its messages with their icons and every status text
// (a restore of the status bar is recorded as "(restored)"). Installs itself as the module file host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tracker/song/module_file_host.h"

namespace sorv::test {

class MessageLog : public ModuleFileHost {
 public:
  MessageLog() { SetModuleFileHost(this); }
  ~MessageLog() override { SetModuleFileHost(nullptr); }
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  void ShowMessage(std::string_view text, MessageIcon icon, bool) override {
    Messages.emplace_back(text);
    Icons.push_back(icon);
  }
  void SetStatusText(std::string_view text) override { Status.emplace_back(text); }
  void RestoreStatusText() override { Status.emplace_back("(restored)"); }

  std::vector<std::string> Messages;
  std::vector<MessageIcon> Icons;
  std::vector<std::string> Status;
};

}  // namespace sorv::test
