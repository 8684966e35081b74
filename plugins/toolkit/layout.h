/*
 * Declares one node base with two families on it, background and control group, each with a leaf
 * and a split. The splitting logic lives once in SPTreeSplit, and the family splits combine it
 * with their own interface through a shared virtual base. A node's process_message decides between
 * up and down, and dispatch_down is what each node type overrides.
 */
#pragma once
// Space-partition trees: splits lay their children along one axis and route down-going messages only to
// the children whose extent the message's area touches; leaves hold a picture or a group of controls.
#include <cstdint>
#include <utility>
#include <vector>

#include "plugins/toolkit/messages.h"
#include "plugins/toolkit/picture.h"

namespace pengui {

class ControlInterface;

class SPTreeNodeInterface : public MessageHandlerInterface {
 public:
  std::int32_t process_message(MessageInterface* message) override;
  virtual void set_position(Point p) { position = p; }
  virtual void hook() {}
  // A node that does not override this swallows down-going messages with result 0.
  virtual std::int32_t dispatch_down(MessageInterface*) { return 0; }

  // Unset until the node or a split above it is positioned.
  Point position{kUnset, kUnset};
  // The next handler for up-going messages; null at the root, where they end with -1.
  MessageHandlerInterface* parent = nullptr;
  bool shown = false;
};

// The virtual base gives a family split a single position, parent and shown flag, although it
// reaches the node through two bases.
class SPTreeSplit : public virtual SPTreeNodeInterface {
 public:
  SPTreeSplit() = default;
  // Non-zero lays the children along x.
  explicit SPTreeSplit(std::int32_t dir) : direction(dir) {}
  void set_position(Point p) override;
  std::int32_t dispatch_down(MessageInterface* message) override;
  int get_nbr_children() const { return static_cast<int>(children.size()); }
  int push_back(SPTreeNodeInterface* child, std::int32_t size);
  int erase(int index);
  int replace(int index, SPTreeNodeInterface* child, std::int32_t size);
  int find_child(Point p) const;
  // Only stores the axis; the children move at the next set_position.
  void set_direction(std::int32_t d) { direction = d; }

  // The default of -1 is non-zero, so children are laid along x.
  std::int32_t direction = -1;
  // Each child with its extent along the axis.
  std::vector<std::pair<SPTreeNodeInterface*, std::int32_t>> children;
  bool changed = false;
};

class BackgroundNodeInterface : public virtual SPTreeNodeInterface {};

class BackgroundItem : public BackgroundNodeInterface {
 public:
  // Keeps its own Picture object and asks for no repaint.
  void set_picture(const Picture& p) { picture = p; }
  std::int32_t dispatch_down(MessageInterface* message) override;
  Picture picture;
};

class BackgroundSplit : public BackgroundNodeInterface, public SPTreeSplit {
 public:
  BackgroundSplit() = default;
  explicit BackgroundSplit(std::int32_t dir) : SPTreeSplit(dir) {}
  void set_position(Point p) override { SPTreeSplit::set_position(p); }
  std::int32_t dispatch_down(MessageInterface* m) override { return SPTreeSplit::dispatch_down(m); }
};

class CtrlGroupNodeInterface : public virtual SPTreeNodeInterface {};

class CtrlGroupItem : public CtrlGroupNodeInterface {
 public:
  void set_position(Point p) override;
  std::int32_t dispatch_down(MessageInterface* message) override;
  int add_control(ControlInterface* control);
  int remove_control(ControlInterface* control);
  void refresh();

  // Order decides hits: where boxes overlap, the earlier control gets the point.
  std::vector<ControlInterface*> controls;
  // Raised by add_control and remove_control, cleared before each loop that watches it.
  bool changed = false;
};

class CtrlGroupSplit : public CtrlGroupNodeInterface, public SPTreeSplit {
 public:
  CtrlGroupSplit() = default;
  explicit CtrlGroupSplit(std::int32_t dir) : SPTreeSplit(dir) {}
  void set_position(Point p) override { SPTreeSplit::set_position(p); }
  std::int32_t dispatch_down(MessageInterface* m) override { return SPTreeSplit::dispatch_down(m); }
};

}  // namespace pengui
