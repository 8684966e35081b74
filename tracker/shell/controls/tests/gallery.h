#pragma once
// A test-only form holding every themed control class in the states the pixel checks look at.
#include <QMenuBar>
#include <memory>

#include "platform/forms/form.h"
#include "tracker/shell/controls/themed_controls.h"

namespace sorv::test {

struct Gallery {
  std::unique_ptr<Form> form;
  QMenuBar* menu;
  SorButton *button_normal, *button_hot, *button_focused, *button_default, *button_disabled;
  SorCheckBox *check_on, *check_off, *check_disabled;
  SorRadioButton *radio_on, *radio_off;
  SorComboBox* combo;
  SorEdit* edit;
  SorGroupBox* group;
  SorPageControl* pages;
  SorStatusBar* status;
  SorProgressBar *progress_empty, *progress_past, *progress_half;
  SorUpDown *updown, *updown_horizontal;
  std::vector<SorBevel*> bevels;  // one per shape, in Bevel::Shape order
};

// Builds the gallery with the current ThemedLook, shown and laid out.
Gallery BuildGallery();
// Marks the hot button hot, as moving the mouse over it does.
void MakeHot(QWidget* w);

}  // namespace sorv::test
