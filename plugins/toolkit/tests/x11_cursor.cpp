/*
 * Looks for a pixel with non-zero alpha in the current cursor image, over a display connection
 * opened and closed within each call.
 */
#include "plugins/toolkit/tests/x11_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace pengui::testing {

int cursor_visible(const char* name) {
  Display* display = XOpenDisplay(name);
  if (!display) return -1;
  int result = -1;
  if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
    result = 0;
    // Each pixel is ARGB in the low 32 bits, alpha on top.
    for (int i = 0; i < image->width * image->height; ++i)
      if ((image->pixels[i] >> 24) & 0xFF) result = 1;
    XFree(image);
  }
  XCloseDisplay(display);
  return result;
}

}  // namespace pengui::testing
