// MIDI in process: the channel states (pedals, RPN and NRPN data entry), the byte orders, the output packets,
// the MIDI manager's control map, learning, sending and its setting-file form.

#include <gtest/gtest.h>

#include <atomic>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/fake_midi.h"
#include "platform/system/tests/temp_folder.h"
#include "plugins/framework/interfaces.h"
#include "plugins/framework/midi.h"
#include "plugins/framework/midi_devices.h"
#include "plugins/framework/midi_mgr.h"
#include "plugins/framework/sys.h"
#include "plugins/framework/system_midi.h"
#include "plugins/framework/vst2_midi.h"
#include "plugins/framework/tests/midi_rig.h"

namespace {

using namespace fw_midi_test;

// Velocities are logged divided by 64, so 100 gives 1.5625 and 64 gives 1. A note off that a pedal
// held back is delivered with velocity 1 whatever the key's own release was: the sostenuto case
// releases with 0 and expects 1.0000.
TEST(MidiChannel, PedalsDataEntryAndByteOrders) {
  struct Case {
    const char* what;
    int nrpn_mode;
    std::vector<std::array<int, 3>> messages;
    Lines expected;
  };
  // The largest bend, 127 and 127, is 127 * 128 + 127 = 16383. Measured from the centre 8192 that
  // is 8191 / 8192 of the range, so 12 semitones give 11.99854 and not a full 12.
  const double full_bend_12 = (16383 - 8192) * 12.0 / 8192.0;
  // Data entry is logged as 14 bits: 76 becomes 76 * 128 = 9728. Range and tuning count from 64,
  // so 76 means 12 semitones and 66 means 2. For RPN 1 the fine byte counts in cents: 65 and 50
  // give 1 + 0.50, and note 60 sounds at 61.50. In mode 0 the two number controllers trade places,
  // so CC 98 = 5 is the high part and selects 5 * 128 = 640.
  const std::vector<Case> cases = {
      {"sustain holds the note off until the pedal goes up", 1,
       {{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 64}, {0xB0, 64, 0}},
       {"on 0 60 60.00 1.5625", "off 0 60 1.0000"}},
      {"sostenuto holds only the notes down when it went down", 1,
       {{0x90, 60, 64}, {0x90, 64, 64}, {0xB0, 66, 100}, {0x90, 67, 64}, {0x80, 67, 0}, {0x80, 60, 0},
        {0x80, 64, 0}, {0xB0, 66, 10}},
       {"on 0 60 60.00 1.0000", "on 0 64 64.00 1.0000", "on 0 67 67.00 1.0000", "off 0 67 0.0000",
        "off 0 60 1.0000", "off 0 64 1.0000"}},
      {"a note still down when the pedal goes up keeps sounding", 1,
       {{0x90, 60, 64}, {0xB0, 64, 127}, {0xB0, 64, 0}, {0x80, 60, 32}},
       {"on 0 60 60.00 1.0000", "off 0 60 0.5000"}},
      {"note on with velocity 0 is a note off with velocity 0", 1, {{0x91, 50, 90}, {0x91, 50, 0}},
       {"on 1 50 50.00 1.4062", "off 1 50 0.0000"}},
      {"RPN 0 data entry 76 gives a 12-semitone bend range", 1,
       {{0xB2, 101, 0}, {0xB2, 100, 0}, {0xB2, 6, 76}, {0xB2, 38, 0}, {0xE2, 127, 127}},
       {"rpn 2 0 9728", "rpn 2 0 9728", fmt("bend 2 %.5f", full_bend_12)}},
      {"data entry on RPN 16383 restores 2 semitones and no tuning", 1,
       {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 76}, {0xB0, 101, 1}, {0xB0, 6, 66}, {0xB0, 101, 127},
        {0xB0, 100, 127}, {0xB0, 6, 0}, {0xE0, 127, 127}, {0x90, 60, 64}},
       {"rpn 0 0 9728", "rpn 0 128 0", "rpn 0 0 8448", fmt("bend 0 %.5f", (16383 - 8192) * 2.0 / 8192.0),
        "on 0 60 60.00 1.0000"}},
      {"RPN 1 tunes the notes that follow", 1,
       {{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 65}, {0xB0, 38, 50}, {0x90, 60, 64}},
       {"rpn 0 1 8320", "rpn 0 1 8370", "on 0 60 61.50 1.0000"}},
      {"mode 0: CC 99 = 0, CC 98 = 5 selects NRPN 640, which carries 0", 0,
       {{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 64}}, {"nrpn 0 640 0"}},
      {"mode 1: the same selects NRPN 5 with 64 << 7", 1, {{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 64}},
       {"nrpn 0 5 8192"}},
      {"mode 0 reads RPN numbers with the two controllers exchanged", 0,
       {{0xB0, 100, 0}, {0xB0, 101, 0}, {0xB0, 6, 76}, {0xE0, 127, 127}},
       {"rpn 0 0 9728", fmt("bend 0 %.5f", full_bend_12)}},
      {"system messages are ignored; data bytes are masked", 1, {{0xF8, 0, 0}, {0x90, 0x80 | 60, 0x80 | 64}},
       {"on 0 60 60.00 1.0000"}},
  };
  // A new rig for each case, because pedals, selected RPN, bend range and tuning stay in the
  // channel state and would leak into the next case.
  for (const Case& c : cases) {
    Rig rig(4, c.nrpn_mode);
    rig.feed(c.messages);
    EXPECT_EQ(rig.recorder.log, c.expected) << c.what;
  }
}

// The second number of a msg line is the upper half of the status byte, 11 for 0xB0 and 9 for
// 0x90. Interpreted events come before their raw message, as the last two lines show: the held
// note ends first, then the pedal message is reported.
TEST(MidiChannel, ASecondSustainDownChangesNothingButIsReported) {
  Rig rig(2);
  rig.recorder.raw = true;
  rig.feed({{0xB0, 64, 127}, {0x90, 60, 64}, {0x80, 60, 0}, {0xB0, 64, 100}, {0xB0, 64, 0}});
  EXPECT_EQ(rig.recorder.log, (Lines{"msg 0 11 64 127", "on 0 60 60.00 1.0000", "msg 0 9 60 64",
                                     "msg 0 8 60 0", "msg 0 11 64 100", "off 0 60 1.0000", "msg 0 11 64 0"}));
}

// Numbers and values are split into 7-bit halves: 1000 = 7 * 128 + 104 and 300 = 2 * 128 + 44. The
// first number of a packet is the status byte with the channel added, so 176 is a control change
// on channel 0 and 179 one on channel 3.
TEST(MidiOut, PacketsOfTheSendingSlots) {
  struct Case {
    const char* what;
    int mode;
    // A plain function pointer, which the lambdas below convert to only because they capture
    // nothing.
    int (*send)(mppi::MidiReceiverInterface&);
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"rpn in mode 1", 1, [](mppi::MidiReceiverInterface& r) { return r.rpn(0, 0, 1000); },
       {"176 101 0 0", "176 100 0 0", "176 6 7 0", "176 38 104 0"}},
      {"rpn in mode 0 exchanges the number controllers", 0,
       [](mppi::MidiReceiverInterface& r) { return r.rpn(0, 300, 1000); },
       {"176 100 2 0", "176 101 44 0", "176 6 7 0", "176 38 104 0"}},
      {"nrpn in mode 1 on channel 3", 1, [](mppi::MidiReceiverInterface& r) { return r.nrpn(3, 12, 16383); },
       {"179 99 0 0", "179 98 12 0", "179 6 127 0", "179 38 127 0"}},
      {"program change with both bank bytes", 1,
       [](mppi::MidiReceiverInterface& r) { return r.program_change(1, 5 | (2 << 7) | (3 << 14)); },
       {"177 0 2 0", "177 32 3 0", "193 5 0 0"}},
      {"channel message, status byte, raw message", 1,
       [](mppi::MidiReceiverInterface& r) {
         // The calls are chained with &&, so one refused message stops the rest and the packet
         // list comes out short.
         return r.channel_message(2, 14, 1, 2) && r.status_byte(0xF8) && r.raw_message(0x90, 60, 1) ? 1 : 0;
       },
       {"226 1 2 0", "248 0 0 0", "144 60 1 0"}},
      {"notes and pressure are not sent", 1,
       [](mppi::MidiReceiverInterface& r) { return r.note_on(0, 60, 60, 0, 1, 1) + r.control_change(0, 1, 2); },
       {}},
  };
  for (const Case& c : cases) {
    Rig rig(1, c.mode);
    const int sent = c.send(rig.out);
    // The answer must be nonzero exactly when packets are expected; notes and control changes must
    // therefore add up to 0.
    EXPECT_EQ(sent != 0, !c.expected.empty()) << c.what;
    EXPECT_EQ(rig.out.packets, c.expected) << c.what;
  }
  // A refused packet makes the slot answer false, but the other packets still go.
  Rig rig(1);
  // An RPN takes four packets, so the last one finds no room.
  rig.out.room = 3;
  EXPECT_EQ(rig.out.rpn(0, 0, 0), 0);
  EXPECT_EQ(rig.out.packets.size(), 3u);
}

TEST(MidiManager, LookUpLearningAndBinding) {
  {
    // 121 parameters make 120 the last valid index, so NRPN 120 is the highest number that finds
    // one and 121 the first that does not. A miss sets both results to -1, so that no value of an
    // earlier lookup remains.
    Rig rig(121);
    int p = 0;
    float n = 0;
    rig.mgr.handle_controller(mppi::controller_key(99, 120), 16383, p, n);
    EXPECT_EQ(p, 120);
    EXPECT_FLOAT_EQ(n, 1.0f);
    rig.mgr.handle_controller(mppi::controller_key(99, 121), 16383, p, n);
    EXPECT_EQ(p, -1);
    EXPECT_EQ(n, -1.0f);
  }
  // Both learning modes go through the same steps and differ only at the end, where a second
  // control change arrives.
  for (int autobind : {1, 0}) {
    Rig rig(10);
    rig.mgr.get_options().autobind_mode = autobind;
    rig.mgr.arm_learn(5);
    rig.feed({{0xB0, 7, 127}});
    // The message that teaches the binding also sets the parameter. A 7-bit value is moved up to
    // 14 bits, 127 * 128 = 16256, and divided by 16383, so a controller at its top gives 0.99225
    // and not 1.
    EXPECT_EQ(rig.log, Lines{fmt("set 5 %.5f 125", 127 * 128 / 16383.0)});
    EXPECT_EQ(rig.mgr.find_key(5), mppi::controller_key(7, 0));
    int p = 0;
    std::int32_t key = 0;
    ASSERT_TRUE(rig.mgr.get_learned(p, key));
    EXPECT_EQ(p, 5);
    EXPECT_EQ(key, mppi::controller_key(7, 0));
    // The old NRPN 5 binding went.
    rig.log.clear();
    // A parameter has one key at a time. Learning CC 7 took parameter 5 off NRPN 5, so this data
    // entry finds nothing to set.
    rig.feed({{0xB0, 99, 0}, {0xB0, 98, 5}, {0xB0, 6, 1}});
    EXPECT_EQ(rig.log, Lines{}) << autobind;
    // An NRPN never learns; mode 1 keeps learning armed, mode 0 learned once.
    rig.feed({{0xB0, 99, 0}, {0xB0, 98, 3}, {0xB0, 6, 0}, {0xB0, 8, 0}});
    EXPECT_EQ(rig.mgr.find_key(3), mppi::controller_key(99, 3));
    EXPECT_EQ(rig.mgr.find_key(5), mppi::controller_key(autobind == 1 ? 8 : 7, 0)) << autobind;
    EXPECT_EQ(rig.mgr.get_learn_param(), autobind == 1 ? 5 : -1);
  }
  {
    Rig rig(6);
    rig.mgr.bind_param(4, 10, 77);  // a control change takes number 0
    EXPECT_EQ(rig.mgr.find_key(4), mppi::controller_key(10, 0));
    // A key has one parameter at a time too: giving CC 10 to parameter 3 takes it from parameter
    // 4, which is left with no key (-1).
    rig.mgr.bind_param(3, 10, 0);
    EXPECT_EQ(rig.mgr.find_key(4), -1);
    EXPECT_EQ(rig.mgr.find_key(3), mppi::controller_key(10, 0));
    // A parameter beyond the host's count reaches the auxiliary parameters, not the command road.
    rig.mgr.bind_param(9, 20, 0);
    // The rig has 6 parameters, so 9 is beyond them: CC 20 lands in dsp.log with 16256 / 16383 =
    // 0.9922, while CC 10 takes the normal way into rig.log.
    rig.feed({{0xB0, 20, 127}, {0xB0, 10, 0}});
    EXPECT_EQ(rig.dsp.log, Lines{"aux 9 0.9922"});
    EXPECT_EQ(rig.log, Lines{"set 3 0.00000 125"});
  }
}

// The bound key decides the form. CC 74 sends one 7-bit message; CC 1 adds its fine half on CC 33,
// 32 higher; keys 99 and 101 send a full NRPN or RPN. For 0.5 the value 0.5 * 16383 = 8191.5 goes
// out as 8192, which is coarse 64 and fine 0. The values just below the top guard the 7-bit form,
// which must stay at 127.
TEST(MidiManager, SendParamValue) {
  struct Case {
    int controller, number;
    float norm;
    int result;
    Lines packets;
  };
  for (const Case& c : {Case{74, 0, 1.0f, 0, {"176 74 127 0"}}, Case{74, 0, 16319.0f / 16383, 0, {"176 74 127 0"}},
                        Case{74, 0, 16300.0f / 16383, 0, {"176 74 127 0"}}, Case{74, 0, 0.5f, 0, {"176 74 64 0"}},
                        Case{1, 0, 1.0f, 0, {"176 1 127 0", "176 33 127 0"}},
                        Case{1, 0, 0.5f, 0, {"176 1 64 0", "176 33 0 0"}},
                        Case{99, 12, 1.0f, 0, {"176 99 0 0", "176 98 12 0", "176 6 127 0", "176 38 127 0"}},
                        Case{101, 2, 0.0f, 0, {"176 101 0 0", "176 100 2 0", "176 6 0 0", "176 38 0 0"}}}) {
    Rig rig(4);
    rig.mgr.bind_param(2, c.controller, c.number);
    EXPECT_EQ(rig.mgr.send_param_value(0, 2, c.norm), c.result) << c.controller;
    EXPECT_EQ(rig.out.packets, c.packets) << c.controller << " " << c.norm;
  }
  Rig rig(4);
  // The two failures have their own codes: -2 for a parameter with no key, -1 for no output.
  // Parameter 2 still has its starting key, so the second answer can only come from the missing
  // output.
  rig.mgr.unbind_param(1);
  EXPECT_EQ(rig.mgr.send_param_value(0, 1, 1.0f), -2);
  rig.mgr.set_midi_out(nullptr);
  EXPECT_EQ(rig.mgr.send_param_value(0, 2, 1.0f), -1);
}

// The caller owns the tree, which outlives the parser made here. Callers test the result before
// dereferencing it, and their dynamic_cast to a reference throws if the root is not a group.
std::unique_ptr<basic::ConfKeyInterface> parse(const std::string& text) {
  basic::ConfKeyFactory parser;
  return parser.parse(text);
}

// Mixes good lines with malformed ones to show that a bad line is skipped without failing the
// load. Prefixes match in either case, and CC numbers may pass 127. Parameters 6 and 4, given an
// unknown prefix and a missing number, keep their starting NRPN, and the lines with no usable
// parameter number change none of the eight bindings.
TEST(MidiManager, SettingFileForm) {
  Rig rig(8);
  auto root = parse(
      "root =\n{\n midi =\n {\n  control_map =\n  {\n   id_7 = cc_200\n   id_x = cc_3\n"
      "   id_6 = pitch_3\n   ID_2 = NRPN_9\n   id_1 = rpn_0\n   id_ = cc_5\n   id_4 = cc_\n  }\n }\n}");
  ASSERT_TRUE(root);
  auto& multi = dynamic_cast<basic::ConfKeyMulti&>(*root);
  ASSERT_EQ(rig.mgr.load_setting(multi), 0);
  EXPECT_EQ(rig.mgr.find_key(7), mppi::controller_key(200, 0));
  EXPECT_EQ(rig.mgr.find_key(6), mppi::controller_key(99, 6));
  EXPECT_EQ(rig.mgr.find_key(2), mppi::controller_key(99, 9));
  EXPECT_EQ(rig.mgr.find_key(1), mppi::controller_key(101, 0));
  EXPECT_EQ(rig.mgr.find_key(4), mppi::controller_key(99, 4));
  // Saving lists the bindings by parameter, whatever the key order.
  basic::ConfKeyMulti out("root");
  ASSERT_EQ(rig.mgr.save_setting(out), 0);
  std::string text;
  out.write_to_string(text);
  const char* order[] = {"id_0 = nrpn_0", "id_1 = rpn_0", "id_2 = nrpn_9", "id_3 = nrpn_3",
                         "id_4 = nrpn_4", "id_5 = nrpn_5", "id_6 = nrpn_6", "id_7 = cc_200"};
  // Each search starts where the last one matched, so a line that is present but too early in the
  // text fails as well.
  std::size_t at = 0;
  for (const char* line : order) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found;
  }
  EXPECT_NE(text.find("// Bind param with cc_, rpn_ or nrpn_ as prefix + CC/(N)RPN #."), std::string::npos);
  EXPECT_NE(text.find("// P7"), std::string::npos) << text;
  // No "midi" group is no error and changes nothing.
  basic::ConfKeyMulti empty("root");
  EXPECT_EQ(rig.mgr.load_setting(empty), 0);
  EXPECT_EQ(rig.mgr.find_key(7), mppi::controller_key(200, 0));
}

// The option's value at the start is the fallback: a missing or unreadable entry keeps it, and
// set_key_path() writes the value in force back to the store. With "x" stored and 1 at the start,
// the mode stays 1 and the store then holds "1".
TEST(MidiManager, OptionsInTheUserStore) {
  struct Case {
    const char* stored;  // null: missing
    int start, expected;
    const char* after;
  };
  for (const Case& c : {Case{nullptr, 0, 0, "0"}, Case{"1", 0, 1, "1"}, Case{"x", 1, 1, "1"}, Case{"0", 1, 0, "0"}}) {
    const std::string store = (std::filesystem::path(::testing::TempDir()) / "midi_options").string();
    // The folder is emptied for each case, since the entry written by the case before would
    // otherwise hide a missing one.
    std::filesystem::remove_all(store);
    std::filesystem::create_directories(store);
    sorv::testing::ScopedEnv scoped("SORVINAXEL_REGISTRY_DIR", store);
    if (c.stored) sys::PersistentKeyList("Quor Belle/Testy", true).write_string("NRPN Compatibility", c.stored);
    mppi::MidiMgr mgr;
    mgr.get_options().nrpn_mode = c.start;
    mgr.set_key_path("Testy");
    EXPECT_EQ(mgr.get_options().nrpn_mode, c.expected) << (c.stored ? c.stored : "missing");
    std::string text;
    sys::PersistentKeyList("Quor Belle/Testy", false).read_string("NRPN Compatibility", text);
    EXPECT_EQ(text, c.after);
    // The autobind mode is read one level above the plug-in's own key, unlike the NRPN mode.
    sys::PersistentKeyList("Quor Belle", false).read_string("Autobind Mode", text);
    EXPECT_EQ(text, "1");
    // 1 - expected is the other mode, so the save has to change the option and cannot pass by
    // leaving it alone.
    EXPECT_EQ(mgr.save_nrpn_mode(1 - c.expected), 0);
    EXPECT_EQ(mgr.get_options().nrpn_mode, 1 - c.expected);
  }
}

// The audio thread looks controllers up while the GUI thread replaces the map; a map freed under a reader
// shows as a use after free in the sanitizer build.
TEST(MidiManager, MapReplacedWhileLookedUp) {
  Rig rig(16);
  std::atomic<bool> stop{false};
  // The results are not checked here, because a lookup may meet the old map or the new one; only
  // the memory access is under test.
  std::thread audio([&] {
    int p = 0;
    float n = 0;
    while (!stop.load())
      for (int i = 0; i < 16; ++i) rig.mgr.handle_controller(mppi::controller_key(99, i), 1, p, n);
  });
  for (int round = 0; round < 2000; ++round) rig.mgr.bind_param(round % 16, 20 + round % 50, 0);
  stop.store(true);
  audio.join();
  // The last round is 1999: 1999 % 16 = 15 and 20 + 1999 % 50 = 69, so parameter 15 must end on CC
  // 69.
  EXPECT_EQ(rig.mgr.find_key(1999 % 16), mppi::controller_key(20 + 1999 % 50, 0));
}

TEST(MidiDevices, DefaultSelectionAndNamesInTheSettingFile) {
  Rig rig(2);
  // The rig's own devices are taken out first, so that the manager's input and output can only
  // come from the dispatcher's selection.
  rig.mgr.set_midi_in(nullptr);
  rig.mgr.set_midi_out(nullptr);
  mppi::Vst2MidiDevSelComp vst;
  rig.dispatcher.add_component(&vst);
  ASSERT_EQ(rig.mgr.open_devices(), 0);
  ASSERT_EQ(rig.dispatcher.open_components(), 0);
  ASSERT_EQ(rig.dispatcher.select_default(true), 0);
  EXPECT_EQ(rig.dispatcher.get_in(0).name, "VST MIDI In interface");
  EXPECT_EQ(rig.dispatcher.get_out(0).name, "VST MIDI Out interface");
  EXPECT_EQ(rig.mgr.get_midi_in(), &vst.get_midi_in());
  EXPECT_TRUE(vst.get_midi_in().is_active());
  basic::ConfKeyMulti midi("midi");
  ASSERT_EQ(rig.dispatcher.save_setting(midi), 0);
  EXPECT_EQ(midi.get_string("port_in/name"), "VST MIDI In interface");
  // "none" (or a name not listed) leaves no device; a name matches without case.
  auto root = parse("midi =\n{\n port_in = { name = none }\n port_out = { name = \"vst midi out INTERFACE\" }\n}");
  ASSERT_TRUE(root);
  // The dispatcher is given the "midi" group itself, while MidiMgr::load_setting() takes the root
  // and looks for that group inside it.
  ASSERT_EQ(rig.dispatcher.load_setting(dynamic_cast<basic::ConfKeyMulti&>(*root)), 0);
  EXPECT_EQ(rig.dispatcher.get_selected_in(), -1);
  EXPECT_EQ(rig.mgr.get_midi_in(), nullptr);
  EXPECT_FALSE(vst.get_midi_in().is_active());
  EXPECT_EQ(rig.dispatcher.get_selected_out(), 0);
  // vst is declared after rig and so is destroyed before it; the components are closed while both
  // still exist.
  rig.dispatcher.close_components();
  EXPECT_EQ(rig.dispatcher.get_nbr_in(), 0);
}

TEST(VstMidiOut, AThousandAndTwentyFifthPacketIsRefused) {
  mppi::Vst2MidiOut out;
  ASSERT_EQ(out.open(), 0);
  // i & 127 keeps the note in the 7-bit data range while the count runs past it.
  for (int i = 0; i < 1024; ++i) ASSERT_TRUE(out.send_packet(0x90, i & 127, 1, 0)) << i;
  EXPECT_FALSE(out.send_packet(0x90, 1, 1, 0));
  out.end_block();  // no plug-in: nothing to hand over, the other block fills next
  EXPECT_EQ(out.get_fill(), 0);
  EXPECT_TRUE(out.send_packet(0x90, 1, 1, 0));
}

// The system's ports behind the VST devices, as the plug-in object joins them.
struct SystemRig {
  // `vanished` ports are counted by the system but gone when their names are asked.
  explicit SystemRig(int vanished_ports = 0) : vanished(vanished_ports) {
    fake.Inputs = {"Keys  One", "Pads"};
    fake.Outputs = {"Synth"};
    rig.mgr.set_midi_in(nullptr);
    rig.mgr.set_midi_out(nullptr);
    rig.dispatcher.add_component(&vst);
    rig.dispatcher.add_component(&system);
    EXPECT_EQ(rig.mgr.open_devices(), 0);
    EXPECT_EQ(rig.dispatcher.open_components(), 0);
    EXPECT_EQ(rig.dispatcher.select_default(true), 0);
  }
  // Closes the ports while the components and the fake still exist; the members are destroyed only
  // after this body.
  ~SystemRig() { rig.dispatcher.close_components(); }
  // Goes through the setting-file path, so names match without case and "none" leaves that side
  // without a device.
  void select(const char* in, const char* out) {
    auto root = parse(std::string("midi = { port_in = { name = \"") + in + "\" } port_out = { name = \"" + out +
                      "\" } }");
    ASSERT_TRUE(root);
    ASSERT_EQ(rig.dispatcher.load_setting(dynamic_cast<basic::ConfKeyMulti&>(*root)), 0);
  }
  int vanished = 0;
  sorv::audio::FakeMidi fake;
  Rig rig{4};
  mppi::Vst2MidiDevSelComp vst;
  // The lambda reads fake and vanished through this, so both are declared above. The view only
  // refers to the fake, which stays with the rig: tests can go on sending and inspecting traffic
  // whoever holds the view.
  mppi::MciMidiDevSelComp system{[this] {
    // The component owns what the factory makes; this one hands out a view of the test's fake.
    struct View : sorv::audio::MidiSystem {
      View(sorv::audio::FakeMidi& f, int extra) : f(f), extra(extra) {}
      // The extra ports are added to the counts alone. The name calls pass the id on unchanged, so
      // an id past the fake's own list is one that was counted but cannot be named.
      int InDeviceCount() override { return f.InDeviceCount() + extra; }
      int OutDeviceCount() override { return f.OutDeviceCount() + extra; }
      bool InDeviceName(int id, std::string& n) override { return f.InDeviceName(id, n); }
      bool OutDeviceName(int id, std::string& n) override { return f.OutDeviceName(id, n); }
      std::uint32_t OpenIn(int id, sorv::audio::MidiInCallback cb, std::unique_ptr<sorv::audio::MidiInPort>& p) override {
        return f.OpenIn(id, std::move(cb), p);
      }
      std::uint32_t OpenOut(int id, std::unique_ptr<sorv::audio::MidiOutPort>& p) override { return f.OpenOut(id, p); }
      sorv::audio::FakeMidi& f;
      int extra;
    };
    return std::make_unique<View>(fake, vanished);
  }};
};

// Index 0 is the VST device, so the dispatcher's index is one above the system's port id: "Pads"
// is entry 2 in the list but port 1 in the fake.
TEST(SystemMidi, ListsSelectionByNameAndTraffic) {
  SystemRig s;
  ASSERT_EQ(s.rig.dispatcher.get_nbr_in(), 3);
  EXPECT_EQ(s.rig.dispatcher.get_in(1).name, "Keys One");
  EXPECT_EQ(s.rig.dispatcher.get_out(1).name, "Synth");
  // The VST devices come first and are the default.
  EXPECT_EQ(s.rig.dispatcher.get_selected_in(), 0);
  s.select("pads", "SYNTH");
  EXPECT_EQ(s.rig.dispatcher.get_selected_in(), 2);
  EXPECT_TRUE(s.fake.InStarted(1));
  EXPECT_FALSE(s.vst.get_midi_in().is_active());
  // Messages wait for the next block; parameter changes go out at once.
  s.fake.Send(1, {0x90, 60, 64});
  EXPECT_EQ(s.rig.recorder.log, Lines{});
  s.rig.mgr.begin_block();
  EXPECT_EQ(s.rig.recorder.log, Lines{"on 0 60 60.00 1.0000"});
  s.rig.mgr.bind_param(1, 74, 0);
  EXPECT_EQ(s.rig.mgr.send_param_value(0, 1, 1.0f), 0);
  const auto sent = s.fake.Sent(0);
  ASSERT_EQ(sent.size(), 1u);
  // The three bytes are packed with the status lowest: 0xB0, then 0x4A = 74, then 0x7F = 127.
  EXPECT_EQ(sent[0].Message, 0x7F4AB0u);
  // Saving names the chosen devices; "none" leaves no input and closes the port.
  basic::ConfKeyMulti midi("midi");
  ASSERT_EQ(s.rig.dispatcher.save_setting(midi), 0);
  EXPECT_EQ(midi.get_string("port_in/name"), "Pads");
  EXPECT_EQ(midi.get_string("port_out/name"), "Synth");
  // The output name is repeated because the loaded group names both sides; only the input changes.
  s.select("none", "Synth");
  EXPECT_EQ(s.rig.mgr.get_midi_in(), nullptr);
  EXPECT_FALSE(s.fake.InOpen(1));
}

// Another program's port closing while the plug-in reads the lists leaves the plug-in its devices, the VST
// output the default (without it the plug-in sent its MIDI nowhere).
TEST(SystemMidi, APortGoneWhileTheListsAreReadLeavesTheOthers) {
  // The system reports 2 + 1 inputs and 1 + 1 outputs. With the nameless ones dropped and the VST
  // pair added, 3 inputs and 2 outputs remain.
  SystemRig s(1);
  EXPECT_EQ(s.rig.dispatcher.get_nbr_in(), 3);
  EXPECT_EQ(s.rig.dispatcher.get_nbr_out(), 2);
  EXPECT_EQ(s.rig.dispatcher.get_selected_in(), 0);
  EXPECT_EQ(s.rig.dispatcher.get_selected_out(), 0);
  EXPECT_EQ(s.rig.mgr.get_midi_out(), &s.vst.get_midi_out());
}

TEST(SystemMidi, TheInputRingHolds3999Messages) {
  SystemRig s;
  s.select("Pads", "none");
  // No block runs during the loop, so nothing empties the ring and the 4000th message has no
  // place.
  for (int i = 0; i < 4000; ++i) s.fake.Send(1, {0xA0, static_cast<std::uint8_t>(i & 127), 1});
  struct Count : mppi::MidiReceiverInterface {
    int poly_pressure(int, int, float) override { return ++n; }
    int n = 0;
  } count;
  auto* port = s.rig.mgr.get_midi_in();
  ASSERT_NE(port, nullptr);
  // Points the channels of the open port at the counter instead of the recorder; this must come
  // before begin_block(), which delivers the waiting messages.
  for (int c = 0; c < 16; ++c) port->use_channel(c).init(&count, c);
  s.rig.mgr.begin_block();
  EXPECT_EQ(count.n, 3999);
  // Draining the ring makes room again, so one more message brings the count to 3999 + 1 = 4000.
  s.fake.Send(1, {0xA0, 1, 1});
  s.rig.mgr.begin_block();
  EXPECT_EQ(count.n, 4000);
}

// The GUI thread switches inputs while the audio thread runs blocks; a port freed while the audio thread is
// still inside it shows as a use after free in the sanitizer build.
TEST(SystemMidi, AReplacedPortOutlivesTheAudioBlock) {
  SystemRig s;
  s.select("Pads", "none");
  EXPECT_EQ(s.system.get_nbr_retired(), 0);
  s.select("Keys One", "none");
  EXPECT_EQ(s.system.get_nbr_retired(), 1);  // no block has passed yet
  // The end of a block is the sign that the audio thread has left the replaced port. The next
  // selection can then free it, while the port replaced by that selection starts its own wait, so
  // the count stays at 1.
  s.rig.mgr.end_block();
  s.select("Pads", "none");
  EXPECT_EQ(s.system.get_nbr_retired(), 1);  // the first went, the second waits
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    while (!stop.load()) {
      s.rig.mgr.begin_block();
      s.rig.mgr.end_block();
    }
  });
  // Even rounds open "Keys One", port 0, and odd rounds "Pads", port 1, so i % 2 sends to the port
  // just selected and the audio thread has messages to read during the switches.
  for (int i = 0; i < 300; ++i) {
    s.select(i % 2 ? "Pads" : "Keys One", "none");
    s.fake.Send(i % 2, {0x90, 60, 1});
  }
  stop.store(true);
  audio.join();
}

}  // namespace

namespace {

// The time is set before the event is handled, even for a system message that yields nothing else:
// 0xF8 leaves only "time 11". Detune is in cents and moves the pitch, not the note number: 60 with
// 50 gives 60.50, and 61 with -25 gives 60.75.
TEST(VstMidiIn, EventsReachTheChannelsWithTheirTimeAndDetune) {
  fw_midi_test::Rig rig(4);
  struct Timed : fw_midi_test::Recorder {
    void set_time(int t) override { log.push_back("time " + std::to_string(t)); }
  } timed;
  // A second manager, because the rig's own is already joined to the plain Recorder. It borrows
  // the rig's DSP and command road, which is why rig is declared first.
  mppi::MidiMgr mgr;
  mgr.init(&timed, &rig.dsp, nullptr, &rig.cmd);
  mgr.get_options().nrpn_mode = 1;
  mppi::Vst2MidiIn in;
  in.bind(&mgr);
  in.init();
  auto event = [](int delta, int s, int d1, int d2, int detune) {
    // The braces zero the fields that are not set below.
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof e;
    e.deltaFrames = delta;
    e.midiData[0] = static_cast<char>(s);
    e.midiData[1] = static_cast<char>(d1);
    e.midiData[2] = static_cast<char>(d2);
    e.detune = static_cast<char>(detune);
    return e;
  };
  for (const VstMidiEvent& e : {event(7, 0x93, 60, 64, 50), event(9, 0x93, 61, 64, -25), event(11, 0xF8, 0, 0, 0),
                                event(12, 0x83, 60, 32, 0)})
    in.receive_event(e);
  EXPECT_EQ(timed.log, (fw_midi_test::Lines{"time 7", "on 3 60 60.50 1.0000", "time 9", "on 3 61 60.75 1.0000",
                                            "time 11", "time 12", "off 3 60 0.5000"}));
}

}  // namespace
