// A library whose "font_02" resource is missing: the editor refuses to start.
#include <gtest/gtest.h>

#include <stdexcept>

#include "plugins/filter/gui/pomraddle_gui.h"

namespace sklenvoy {
namespace {

TEST(FilterEditorResources, MissingFontMakesInitThrow) {
  PomraddleGui gui;
  try {
    gui.init();
    FAIL() << "init did not throw";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "PomraddleGui::init() : Cannot initialize GUI.");
  }
  // Every picture loaded before the font stays.
  EXPECT_GE(PomraddleGui::find_picture_index("tl_01_1"), 0);
  EXPECT_NE(gui.get_picture("bkg_21_main").data, nullptr);
}

}  // namespace
}  // namespace sklenvoy
