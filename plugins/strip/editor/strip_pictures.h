// The editor's pictures, drawn by this library when the first effect is made and deleted with the last:
// 800 the background with all labels and scales (170 x 650), 809 to 812 the knob faces (32 x 32), 830 to 833
// the button faces (24 x 18; 830 and 832 lit), 850 the slider background (45 x 425) and 851 its thumb (18 x 34).
#pragma once

#include "platform/winui/winui.h"

void StripPictures_Load();
void StripPictures_Free();
// The picture with that number, or null when it is not loaded.
winui::HBITMAP StripPicture(int number);
