#pragma once
// What the X server shows as the pointer, read apart from the tests (Xlib's macros clash with theirs).
namespace pengui::testing {

// 1: the cursor image has visible pixels, 0: it is blank (hidden), -1: it cannot be read.
int cursor_visible(const char* display);

}  // namespace pengui::testing
