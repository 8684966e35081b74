#pragma once
// The setup program's message texts in its two languages (UTF-8; two-line texts joined by CR LF).
#include <string>

namespace sorv::setup {

inline constexpr const char* kSetupCaption = "Sorvinaxel 2 Setup";

struct SetupTexts {
  std::string Agree, Install, Decline, FreeSpace, NeededSpace, UninstallQuestion, UninstallDone, NotAdmin,
      RunNow, FolderError, RemainingFiles, KeepConfiguration, UninstallCaption;
};

// English for language 1, French for 0.
SetupTexts LanguageTexts(bool english);

}  // namespace sorv::setup
