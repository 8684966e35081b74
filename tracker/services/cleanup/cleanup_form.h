// The module clean-up dialog TCleanupForm: the user picks what to remove and presses the button; the work
// runs on the song model (module_cleanup.h) and the dialog closes itself.
#pragma once

#include <span>

#include "platform/forms/form.h"
#include "tracker/services/cleanup/module_cleanup.h"

class QCheckBox;
class QPushButton;

namespace sorv {

class TCleanupForm : public Form {
 public:
  explicit TCleanupForm(QWidget* parent = nullptr);
  ~TCleanupForm() override;

  // "Everything" on switches the five other boxes on and disables them; off enables them again as they are.
  void allcClick();
  void cleanupbClick();
  // What the boxes ask for.
  CleanupChoice Choice() const;

  QCheckBox *allc, *pattc, *instrc, *splc, *silencec, *loopc;
  QPushButton* cleanupb;

 protected:
  std::span<const DesignText> EnglishTexts() const override;
};

extern TCleanupForm* CleanupForm;

}  // namespace sorv
