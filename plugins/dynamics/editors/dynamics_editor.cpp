/*
 * Carries parameter changes between an effect and its window and manages the window's frame.
 * Publish stores a value and its mark on the thread that made the change; idle takes the marks and
 * lets UpdateControl set the controls. The controls belong to the attach list and not to the
 * frame, so they survive a close and go into a new frame at the next open. A control moved by the
 * user reaches the effect through valueChanged.
 */
#include "plugins/dynamics/editors/dynamics_editor.h"

#include <string>

#include "plugins/framework/sys.h"

namespace sorv::dynamics {

using vstgui::CBitmap;
using vstgui::CRect;

void UseLibraryBitmaps() {
  CBitmap::SetResourceLookup([](long id, std::size_t* size) {
    return sys::get_resource("BITMAP", std::to_string(id).c_str(), size);
  });
}

DynamicsEditor::DynamicsEditor(AudioEffect* effect, int parameters, long automatedTags)
    : AEffGUIEditor(effect),
      marked_(static_cast<std::size_t>(parameters)),
      values_(static_cast<std::size_t>(parameters)),
      automatedTags_(automatedTags) {
  UseLibraryBitmaps();
  // The editor is made with the effect, before any block runs.
  for (int i = 0; i < parameters; ++i)
    values_[static_cast<std::size_t>(i)].store(effect ? effect->getParameter(i) : 0.0f);
}

DynamicsEditor::~DynamicsEditor() {
  // Closing takes the controls out of the frame before they are deleted; the pictures they use go
  // last, with the members.
  close();
  for (vstgui::CControl* c : attachList_) delete c;
}

void DynamicsEditor::LoadBitmaps(std::initializer_list<long> ids) {
  for (long id : ids) bitmaps_[id] = std::make_unique<CBitmap>(id);
  background_ = *ids.begin();
  CBitmap* b = Bitmap(background_);
  // ERect's order is top, left, bottom, right, so the height comes before the width.
  rect = ERect{0, 0, static_cast<std::int16_t>(b->getHeight()), static_cast<std::int16_t>(b->getWidth())};
}

CBitmap* DynamicsEditor::Bitmap(long id) const {
  auto it = bitmaps_.find(id);
  return it == bitmaps_.end() ? nullptr : it->second.get();
}

float DynamicsEditor::Value(int index) const {
  if (index < 0 || index >= parameterCount()) return 0.0f;
  return values_[static_cast<std::size_t>(index)].load(std::memory_order_acquire);
}

bool DynamicsEditor::TakeMark(int index) {
  // Reading and clearing in one step keeps a mark set in between from being lost.
  return marked_[static_cast<std::size_t>(index)].exchange(false, std::memory_order_acq_rel);
}

void DynamicsEditor::Publish(int index, float value) {
  if (index < 0 || index >= parameterCount()) return;
  // The value goes before the mark. The other way round, idle could take the mark, read the old
  // value and leave the new one unshown.
  values_[static_cast<std::size_t>(index)].store(value, std::memory_order_release);
  marked_[static_cast<std::size_t>(index)].store(true, std::memory_order_release);
}

std::int32_t DynamicsEditor::open(void* ptr) {
  if (frame) return 1;
  AEffGUIEditor::open(ptr);
  CBitmap* back = Bitmap(background_);
  frame = new vstgui::CFrame(CRect(0, 0, back->getWidth(), back->getHeight()), ptr, this);
  frame->setBackground(back);
  if (!frame->open()) {
    delete frame;
    frame = nullptr;
    return 0;
  }
  // Every open shows the effect's values as they are now; what was marked before is covered by that.
  for (auto& m : marked_) m.store(false, std::memory_order_relaxed);
  // A value published after the marks were cleared sets its mark again, so the next idle shows it.
  for (int i = 0; i < parameterCount(); ++i) UpdateControl(i);
  for (vstgui::CControl* c : attachList_) frame->addView(c);
  frame->redraw();
  return 1;
}

void DynamicsEditor::close() {
  if (frame) {
    // The false keeps the frame from releasing the controls, which the next open uses again.
    for (vstgui::CControl* c : attachList_) frame->removeView(c, false);
    for (vstgui::CControl* c : attachList_) c->setFrame(nullptr);
    delete frame;
    frame = nullptr;
  }
  AEffGUIEditor::close();
}

// Called by the effect right after its own setParameter, on the caller's thread: the effect's value is
// read there, where it was just written.
void DynamicsEditor::setParameter(std::int32_t index, float) {
  if (index >= 0 && index < parameterCount()) Publish(index, effect ? effect->getParameter(index) : 0.0f);
}

// Marks are taken even without a frame; nothing is lost, because open shows all the values.
void DynamicsEditor::ApplyMarked() {
  for (int i = 0; i < parameterCount(); ++i)
    if (TakeMark(i) && frame) UpdateControl(i);
}

void DynamicsEditor::idle() {
  ApplyMarked();
  AEffGUIEditor::idle();
  AfterIdle();
}

void DynamicsEditor::valueChanged(vstgui::CDrawContext* context, vstgui::CControl* control) {
  const long tag = control->getTag();
  if (!Automates(tag)) return;
  if (effect) effect->setParameterAutomated(tag, control->getValue());
  control->update(context);
}

}  // namespace sorv::dynamics
