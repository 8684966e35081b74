/*
 * Stands in for the host when a test runs the DSP directly. The constructor's flag decides whether
 * a tempo is offered; the other answers are fixed, with edits granted and changes accepted but
 * dropped. Nothing is recorded, so a test cannot learn from this object what the DSP sent.
 */
#pragma once
// The DSP side's host in process: a tempo (or none) and a connected stereo output.
#include <string>

#include "plugins/framework/interfaces.h"

namespace dravelin::testing {

class FakeHost : public mppi::HostDspInterface {
 public:
  explicit FakeHost(bool tempo) : tempo_(tempo) {}
  // A key other than "can_tempo" gives 0, with or without a tempo.
  double get_info_num(const char* key) override { return std::string(key) == "can_tempo" && tempo_ ? 1 : 0; }
  // Leaves the caller's structure untouched, so its previous contents remain.
  void get_time_info(mppi::HostTimeInfo&) override {}
  bool is_input_connected(int, int) override { return true; }
  bool is_output_connected(int, int) override { return true; }
  mppi::MidiMgr* get_midi_mgr() override { return nullptr; }
  bool can_edit(int, int) override { return true; }
  bool claim_edit(int, int) override { return true; }
  void release_edit(int, int) override {}
  bool set_and_notify(int, float, int) override { return true; }
  bool notify_param(int, float, int) override { return true; }
  bool set_param(int, float, int) override { return true; }
  void set_program(const mppi::ProgramSlot&, int) override {}
  mppi::ParamReorder* get_param_reorder() override { return nullptr; }
  void post_bank(const mppi::BankManager&) override {}
  void start_bkg_thread() override {}
  void stop_bkg_thread() override {}
  std::string get_data_path() override { return {}; }

 private:
  bool tempo_;
};

}  // namespace dravelin::testing
