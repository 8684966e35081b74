// What the four dynamics editors share: their pictures by resource number, the controls they own and the
// order they go into the frame, and the hand-over of parameter changes from the host's threads.
//
// setParameter may come from the audio thread (the effects write their meters after every block); it only
// keeps a copy of the effect's value and marks the parameter. idle, on the user-interface thread, sets the
// marked parameters' controls from those copies and draws them, so an open or close never meets a block
// halfway and the user-interface thread never reads what a block is writing.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/vstgui/kit_controls.h"

namespace sorv::dynamics {

// Makes CBitmap read the pictures compiled into this library.
void UseLibraryBitmaps();

class DynamicsEditor : public vstgui::AEffGUIEditor, public vstgui::CControlListener {
 public:
  // parameters: the effect's parameter count; tags below automatedTags reach the effect.
  DynamicsEditor(AudioEffect* effect, int parameters, long automatedTags);
  ~DynamicsEditor() override;

  std::int32_t open(void* ptr) override;
  void close() override;
  void idle() override;
  void setParameter(std::int32_t index, float value) override;
  // Effects ask for this after their changes, on the audio thread too. The marks already name what idle
  // redraws, so nothing is kept here (the base's flag is plain memory the user-interface thread clears).
  void postUpdate() override {}
  void valueChanged(vstgui::CDrawContext* context, vstgui::CControl* control) override;

  vstgui::CBitmap* Bitmap(long id) const;
  // The controls in the order they go into the frame.
  const std::vector<vstgui::CControl*>& AttachList() const { return attachList_; }

 protected:
  // Loads the pictures; the first one is the background and gives the editor's size.
  void LoadBitmaps(std::initializer_list<long> ids);
  // Takes the control into the attach list (and ownership); returns it.
  template <typename Control>
  Control* Own(Control* control) {
    attachList_.push_back(control);
    return control;
  }
  // Sets the controls of a parameter from the effect; only called while a frame is open.
  virtual void UpdateControl(int index) = 0;
  // Whether a control's tag is a parameter the editor sets on the effect.
  virtual bool Automates(long tag) const { return tag >= 0 && tag < automatedTags_; }
  // Runs at the end of every idle, after the changes were drawn.
  virtual void AfterIdle() {}
  // The effect's value as last published; 0 for an index outside the parameters.
  float Value(int index) const;
  // Takes the mark of a parameter off; true when it was set since the last call.
  bool TakeMark(int index);
  // Sets the copy and marks it, as a change from the effect would.
  void Publish(int index, float value);
  bool IsOpen() const { return frame != nullptr; }
  int parameterCount() const { return static_cast<int>(marked_.size()); }

 private:
  void ApplyMarked();
  std::map<long, std::unique_ptr<vstgui::CBitmap>> bitmaps_;
  long background_ = 0;
  std::vector<vstgui::CControl*> attachList_;
  std::vector<std::atomic<bool>> marked_;
  std::vector<std::atomic<float>> values_;
  long automatedTags_;
};

}  // namespace sorv::dynamics
