/*
 * Guards a conversion of the whole song with a yes/no question, and runs it with playback
 * suspended and the mix buffers freed. A needless, refused or failed switch still ends in
 * ApplyModuleMode.
 */
#include "tracker/shell/file_commands/mode_command.h"

#include "platform/forms/prompts.h"
#include "tracker/shell/main_window/main_window.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/language_texts.h"
#include "tracker/song/mode_switch/mode_switch.h"
#include "tracker/song/module_file_host.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {

namespace {
// The play state that the mode switch resumes with: the output only, as after a load.
constexpr std::uint8_t kResumeAfterModeSwitch = 5;
}  // namespace

void mode1Change(TVQ2Form& form, int tag) {
  // Tag 0 with FT2Mode false, or a nonzero tag with it true, asks for the mode already in force,
  // so no question appears.
  if ((tag != 0) == FT2Mode) {
    form.ApplyModuleMode();
    return;
  }
  modeChange(form, tag);
}

void modeChange(TVQ2Form& form, int tag) {
  const QString question = QString::fromUtf8(Text(TextKey::ChangeModeQuestion).data());
  if (Prompts().MessageBox(question, kDefaultCaption, kMbYesNo | kMbIconQuestion) != kIdYes) {
    form.ApplyModuleMode();
    return;
  }
  const bool to_ft2 = tag != 0;
  GetModuleFileHost().SetBusyCursor(true);
  SuspendPlayback();
  Engine().FreeMixBuffers();
  const ModeSwitchResult result = ConvertModuleMode(to_ft2);
  if (result.Done) {
    if (to_ft2) {
      RefreshModuleDisplayFT2();
    } else {
      Shell().RefreshInstrumentPage();
      Shell().RefreshSamplePage();
      RefreshModuleDisplay();
    }
    RefreshInstrumentList();
  }
  form.ApplyModuleMode();
  GetModuleFileHost().SetBusyCursor(false);
  // The buffers freed before the conversion are allocated again before playback resumes, on
  // failure too; the error box waits until after that.
  Engine().AllocMixBuffers();
  ResumePlayback(kResumeAfterModeSwitch);
  Editors().UpdateSampleList();
  if (!result.Done) Shell().ShowError(Text(TextKey::OutOfMemoryText));
}

}  // namespace sorv
