// Apart from mixer_hooks.cpp: the pattern window's headers and the settings' cannot meet in one file.
#include "tracker/app/mixer_hooks.h"
#include "tracker/editors/mixer/mixer_form.h"
#include "tracker/shell/pattern/pattern_form.h"

namespace sorv {

void LinkPatternSwitchesToMixer() {
  PatternServices().ToggleTrackOn = [](int t) {
    if (TMixerForm* m = MixerWindow()) m->ToggleTrackOn(t);
  };
  PatternServices().ToggleTrackSolo = [](int t) {
    if (TMixerForm* m = MixerWindow()) m->ToggleTrackSolo(t);
  };
}

}  // namespace sorv
