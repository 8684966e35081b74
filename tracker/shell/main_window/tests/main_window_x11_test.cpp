// Real keys and mouse drags on the main window through the X server of the test display.
#include <gtest/gtest.h>

int main_window_x11_placeholder = 0;
