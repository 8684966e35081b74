// The library's pictures (1500 to 1518) and menu icons (1600 to 1619), drawn at their sizes and found by
// number. Null for a number outside the two ranges.
#pragma once

#include "platform/winui/winui.h"

struct WelkorPictureSize {
  int width, height;
};
WelkorPictureSize WelkorPictures_Size(int number);
winui::HBITMAP WelkorPictures_Bitmap(int number);
winui::HICON WelkorPictures_Icon(int number);
