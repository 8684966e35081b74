/*
 * Moves positions and messages through the tree. Anything going up is passed from parent to
 * parent; anything else is dispatched down, where splits choose children by the message's area and
 * groups choose controls by their boxes. Adding or removing an entry sends it a ShowObject so that
 * its state fits the tree, and raises changed, which ends a dispatch loop already running over the
 * same list. Nodes and controls are not owned here.
 */
#include "plugins/toolkit/layout.h"

#include <algorithm>

#include "plugins/toolkit/control.h"

namespace pengui {

std::int32_t SPTreeNodeInterface::process_message(MessageInterface* message) {
  if (dynamic_cast<MessageUp*>(message)) return parent ? parent->process_message(message) : -1;
  // Recorded before the dispatch, so handlers further down find this node's state already current.
  if (auto* s = dynamic_cast<ShowObject*>(message)) shown = s->shown;
  return dispatch_down(message);
}

// Lays the children end to end. With a non-zero direction, p = (10, 20) and sizes 100 and 50, they
// start at (10, 20) and (110, 20).
void SPTreeSplit::set_position(Point p) {
  position = p;
  Point axis = direction != 0 ? Point{1, 0} : Point{0, 1};
  Point cur = p;
  for (auto& [child, size] : children) {
    child->set_position(cur);
    cur = cur + Point{size * axis.x, size * axis.y};
  }
}

// The first child whose far edge lies beyond the point. Points before the start go to child 0 and
// points past the end to the last one: for that layout x = 109 gives 0, while 110 and 500 give 1.
// Without children the result is -1.
int SPTreeSplit::find_child(Point p) const {
  std::int64_t c = direction != 0 ? p.x : p.y;
  std::int64_t s = direction != 0 ? position.x : position.y;
  int n = static_cast<int>(children.size());
  for (int i = 0; i + 1 < n; ++i) {
    s += children[static_cast<std::size_t>(i)].second;
    if (c < s) return i;
  }
  return n - 1;
}

std::int32_t SPTreeSplit::dispatch_down(MessageInterface* message) {
  auto* down = dynamic_cast<MessageDown*>(message);
  if (!down || children.empty()) return 0;
  int first = find_child({down->area.left, down->area.top});
  int last = find_child({down->area.right, down->area.bottom});
  changed = false;
  // A handler may push or erase children, after which first and last no longer fit the list, so
  // the loop stops. The children's results are dropped.
  for (int i = first; i <= last && !changed; ++i) children[static_cast<std::size_t>(i)].first->process_message(message);
  return 0;
}

// The child is placed before it is told whether it is shown, so its handlers already have a
// position. Returns the new number of children.
int SPTreeSplit::push_back(SPTreeNodeInterface* child, std::int32_t size) {
  child->parent = this;
  children.emplace_back(child, size);
  set_position(position);
  ShowObject show(kEverywhere, shown);
  child->process_message(&show);
  changed = true;
  return static_cast<int>(children.size());
}

int SPTreeSplit::erase(int index) {
  if (index < 0 || index >= static_cast<int>(children.size())) return -1;
  ShowObject hide(kEverywhere, false);
  // Hidden while still on the list; the children behind it then close the gap.
  children[static_cast<std::size_t>(index)].first->process_message(&hide);
  children.erase(children.begin() + index);
  set_position(position);
  changed = true;
  return 0;
}

// The old child is hidden and detached before the new one takes its slot; a different size shifts
// the children after it.
int SPTreeSplit::replace(int index, SPTreeNodeInterface* child, std::int32_t size) {
  if (index < 0 || index >= static_cast<int>(children.size())) return -1;
  auto& entry = children[static_cast<std::size_t>(index)];
  ShowObject hide(kEverywhere, false);
  entry.first->process_message(&hide);
  entry.first->parent = nullptr;
  child->parent = this;
  entry = {child, size};
  set_position(position);
  ShowObject show(kEverywhere, shown);
  child->process_message(&show);
  return 0;
}

std::int32_t BackgroundItem::dispatch_down(MessageInterface* message) {
  auto* redraw = dynamic_cast<Redraw*>(message);
  if (!redraw) return 0;
  picture.draw(redraw->area - position, redraw->buffer);
  return 0;
}

// Refreshes the cached window position of each control, which hit tests and drawing rely on.
void CtrlGroupItem::set_position(Point p) {
  position = p;
  for (auto* c : controls) c->abs_position = p + c->position;
}

std::int32_t CtrlGroupItem::dispatch_down(MessageInterface* message) {
  auto* down = dynamic_cast<MessageDown*>(message);
  if (!down || controls.empty()) return 0;
  const Rect& a = down->area;
  std::int32_t result = 0;
  // An area with extent goes to every control it meets; an empty one is a point, as for the mouse,
  // and goes to the first control containing it.
  if (a.right != a.left || a.bottom != a.top) {
    changed = false;
    for (std::size_t i = 0; i < controls.size() && !changed; ++i) {
      ControlInterface* c = controls[i];
      // The box edges at the unset value never meet an area; 64-bit sums keep them from wrapping.
      std::int64_t ox = std::int64_t{position.x} + c->position.x, oy = std::int64_t{position.y} + c->position.y;
      std::int64_t bl = c->left + ox, br = c->right + ox, bt = c->top + oy, bb = c->bottom + oy;
      if (c->left == kUnset) continue;
      // Edges that merely touch do not count: an area ending at x = 50 misses a box starting
      // there.
      if (a.left < br && bl < a.right && a.top < bb && bt < a.bottom) result = c->process_message(message);
    }
  } else {
    Point p{a.left, a.top};
    for (auto* c : controls) {
      if (c->is_inside(p)) {
        result = c->process_message(message);
        // Leaving at once also means the iterator is not used again after a handler that may have
        // changed the list.
        break;
      }
    }
  }
  return result;
}

int CtrlGroupItem::add_control(ControlInterface* control) {
  control->set_parent(this);
  controls.push_back(control);
  changed = true;
  ShowObject show(kEverywhere, shown);
  // Sent straight to the control, so it arrives whatever its box; the parent is already set and
  // can be reached from the handler.
  control->process_message(&show);
  return static_cast<int>(controls.size());
}

int CtrlGroupItem::remove_control(ControlInterface* control) {
  auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) return -1;
  ShowObject hide(kEverywhere, false);
  // Hidden before the parent is cleared, so messages it sends up while hiding still get through.
  control->process_message(&hide);
  control->clear_parent();
  controls.erase(it);
  changed = true;
  return 0;
}

void CtrlGroupItem::refresh() {
  if (!shown) return;
  changed = false;
  // A control's refresh may add or remove controls, hence the index and the changed test.
  for (std::size_t i = 0; i < controls.size() && !changed; ++i) controls[i]->refresh();
}

}  // namespace pengui
