#pragma once
// The main window's mode command: the whole song converted into module mode (tag 0) or FT2 mode (tag 1)
// after the user's Yes, with playback suspended around it.
namespace sorv {

class TVQ2Form;

// The mode items' handler: nothing when the song is in that mode already.
void mode1Change(TVQ2Form& form, int tag);
// Asks, converts and brings the window and the mixer back, also when the conversion fails.
void modeChange(TVQ2Form& form, int tag);

}  // namespace sorv
