/*
 * Sits as the parent of a control group, so that messages climbing out of its controls end in
 * process_message, which sorts them by dynamic type into public maps, lists and counters for a
 * test to read. Time moves only when a test calls tick, which sends notifications back down to the
 * recorded timer targets.
 */
#pragma once
// Stands in for the editor window above a control group: accepts captures, timers and text requests and
// records them.
#include <map>
#include <vector>

#include "plugins/toolkit/layout.h"
#include "plugins/toolkit/messages.h"

namespace pengui::testing {

class FakeWindow : public MessageHandlerInterface {
 public:
  FakeWindow() {
    group.parent = this;
    ShowObject show(kEverywhere, true);
    group.process_message(&show);
    group.set_position({0, 0});
  }
  std::int32_t process_message(MessageInterface* m) override {
    if (auto* t = dynamic_cast<SetTimer*>(m)) {
      // Refuses before anything is recorded, so timers and periods stay unchanged.
      if (refuse_timers) return -1;
      timers[t->id] = t->target;
      periods.push_back(t->period);
      return 0;
    }
    if (auto* c = dynamic_cast<ClearTimer*>(m)) {
      timers.erase(c->id);
      return 0;
    }
    if (auto* c = dynamic_cast<MouseCapture*>(m)) {
      capture_target = c->target;
      capture_modes.push_back(c->mode);
      return 0;
    }
    if (dynamic_cast<MouseRelease*>(m)) {
      capture_target = nullptr;
      ++releases;
      return 0;
    }
    if (auto* r = dynamic_cast<TextInputRequest*>(m)) {
      requests.push_back(*r);
      return 0;
    }
    if (dynamic_cast<TextInputStop*>(m)) {
      ++stops;
      return 0;
    }
    if (dynamic_cast<Invalidate*>(m)) {
      ++invalidations;
      return 0;
    }
    return -1;
  }
  // Sends a tick at `time` to every running timer's target.
  void tick(double time) {
    // Iterates over a copy because a target may set or clear timers while handling its tick. The
    // lookup below skips timers cleared earlier in this round, and new ones wait for the next.
    auto copy = timers;
    for (auto& [id, target] : copy) {
      if (!timers.count(id)) continue;
      Notify n(id, time);
      target->process_message(&n);
    }
  }
  CtrlGroupItem group;
  std::map<std::int32_t, MessageHandlerInterface*> timers;
  std::vector<float> periods;
  std::vector<std::int32_t> capture_modes;
  std::vector<TextInputRequest> requests;
  MessageHandlerInterface* capture_target = nullptr;
  int releases = 0, stops = 0, invalidations = 0;
  bool refuse_timers = false;
};

}  // namespace pengui::testing
