// The filter editor in process: its pictures, layout, value texts, listeners, preset strip and setup menu.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/system/clock.h"
#include "plugins/framework/midi_devices.h"
#include "plugins/framework/midi_mgr.h"

#include "plugins/filter/tests/editor_fixture.h"

namespace sklenvoy::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Pixels lie row by row without padding: with a width of 300, (150, 213) is index 64050. The mask
// drops the top byte so colours compare by RGB alone. Coordinates are not checked against the
// image.
std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) {
  return px[static_cast<std::size_t>(y) * PomraddleGui::kWidth + x] & 0xffffff;
}
// Accepts the orange of lit parts: strong red, medium green, weak blue. 0xffa040 passes, while
// white fails on green and blue and pure yellow fails on green.
bool lit(std::uint32_t c) {
  const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
  return r > 190 && g > 110 && g < 215 && b < 120;
}

// Knobs in window coordinates (the main group starts at y = 50) with their pointer's radius and length.
struct KnobSpot {
  // x and y are the knob's centre; the pointer starts at radius from it and runs outward for
  // length pixels.
  int param, x, y;
  double radius, length;
};
constexpr KnobSpot kKnobs[] = {{kCutoff, 150, 213, 25, 10},
                               {kResonance, 40, 276, 15, 6},
                               {kDistGain, 260, 150, 15, 6},
                               {kBandSpacing, 40, 150, 15, 6},
                               {kEvolution, 260, 276, 15, 6}};

// The pointer lies along the knob's angle for the value, and nowhere on the opposite side.
void expect_pointers(Editor& e, const std::vector<std::uint32_t>& px) {
  for (const auto& k : kKnobs) {
    const double v = e.param(k.param).norm();
    // The sweep is 270 degrees clockwise: value 0 points to 225 degrees (lower left), 0.5 to 90
    // (straight up) and 1 to -45 (lower right).
    const double a = 2 * kPi * (0.625 - 0.75 * v);
    // Probes the middle of the pointer's length, which tolerates small drawing differences at its
    // ends. For the cutoff knob this is 25 + 5 = 30 pixels from the centre.
    const double d = k.radius + k.length / 2;
    // The sine is subtracted because window y grows downwards. The cutoff knob at 0.5 is therefore
    // probed at (150, 183).
    const int x = static_cast<int>(std::lround(k.x + d * std::cos(a))),
              y = static_cast<int>(std::lround(k.y - d * std::sin(a)));
    EXPECT_TRUE(lit(at(px, x, y))) << "param " << k.param << " value " << v << " at " << x << "," << y
                                   << std::hex << " colour " << at(px, x, y);
    // The same distance through the centre, (150, 243) in that example. Without this check a ring
    // that is lit all round would pass.
    const int ox = static_cast<int>(std::lround(k.x - d * std::cos(a))),
              oy = static_cast<int>(std::lround(k.y + d * std::sin(a)));
    EXPECT_FALSE(lit(at(px, ox, oy))) << "param " << k.param << " opposite side";
  }
}

TEST(FilterEditor, DefaultsAndProgramSevenDrawWhereTheLayoutPutsThem) {
  Editor e;
  e.open();
  const std::vector<std::uint32_t> defaults = e.image();
  Editor::save(defaults, "defaults.png");
  expect_pointers(e, defaults);
  // Value texts of the defaults.
  EXPECT_STREQ(e.gui.main.cutoff_box.get_text(), "1000");
  EXPECT_STREQ(e.gui.main.bands_box.get_text(), "1");
  // The routing toggle at "Post" (0.5 rounds to state 1, the lit "ff_11_0"); the note-snap toggle off.
  EXPECT_TRUE(lit(at(defaults, 256, 90)));
  EXPECT_FALSE(lit(at(defaults, 147, 137)));

  e.load_factory_program(7);
  const std::vector<std::uint32_t> seven = e.image();
  Editor::save(seven, "program7.png");
  expect_pointers(e, seven);
  EXPECT_NE(defaults, seven);
  char text[128];
  // The expected text comes from the parameter's own formatting, so this checks that the box
  // follows the parameter and not how a frequency is written.
  e.param(kCutoff).to_text(text, sizeof text, e.param(kCutoff).value());
  EXPECT_STREQ(e.gui.main.cutoff_box.get_text(), text);
  EXPECT_STREQ(e.gui.main.bands_box.get_text(), "16");
  // The text is drawn: the box's screen holds dark pixels of the font.
  int dark = 0;
  // Counts pixels of the 72 by 12 area whose green channel is below 100. More than 10 shows that
  // glyphs were drawn without tying the test to their exact shapes.
  for (int y = 267; y < 279; ++y)
    for (int x = 108; x < 180; ++x) dark += (at(seven, x, y) >> 8 & 255) < 100;
  EXPECT_GT(dark, 10);
  // The spin's handle: pressed picture not shown.
  EXPECT_EQ(e.gui.main.bands_spin.state, 0);
}

TEST(FilterEditor, StripButtonsAndSecondBuildChangeNothing) {
  Editor e;
  ASSERT_EQ(e.gui.preset.buttons.size(), 10u);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(e.gui.preset.buttons[static_cast<std::size_t>(i)]->get_position().x, 68 + 20 * i);
  EXPECT_EQ(e.gui.preset.buttons[8]->get_position().x, 63);
  EXPECT_EQ(e.gui.preset.buttons[9]->get_position().x, 183);
  // The count is taken before set_default_state() runs a second time, the fixture's constructor
  // having run it once. A rebuild that added controls instead of replacing them would raise it.
  const int children = e.gui.control_split.get_nbr_children();
  e.gui.set_default_state();
  EXPECT_EQ(e.gui.control_split.get_nbr_children(), children);
  EXPECT_EQ(e.gui.background_split.get_nbr_children(), 1);
  int w = 0, h = 0;
  e.gui.get_size(w, h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 335);
  // Every parameter control has three picture entries with none selected; the routing marker sits at (2, 18).
  for (int i = 0; i < kNbrParams; ++i) {
    // An ASSERT, because pictures[1] is read below and a shorter list would be indexed past its
    // end.
    ASSERT_EQ(e.control(i)->pictures.size(), 3u) << i;
    EXPECT_EQ(e.control(i)->picture_index, 0) << i;
  }
  EXPECT_EQ(e.control(kDistRouting)->pictures[1].picture.get_origin(), (pengui::Point{2, 18}));
  EXPECT_EQ(e.control(kCutoff)->pictures[1].picture.get_origin(), (pengui::Point{5, 5}));
}

TEST(FilterEditor, ValueBoxSetsTheParameterThroughItsControl) {
  Editor e;
  pengui::TextBox& box = e.gui.main.cutoff_box;
  box.set_text("440");
  box.notify_action(2, nullptr);
  // The cutoff runs as 40 x 2^(8v) Hz, so 440 Hz gives v = log2(11) / 8 = 0.432429.
  EXPECT_NEAR(e.param(kCutoff).norm(), 0.432429, 1e-5);
  EXPECT_STREQ(box.get_text(), "440.0");
  ASSERT_FALSE(e.host->sent.empty());
  EXPECT_EQ(std::get<2>(e.host->sent.back()), 200);
  // Text that is not a number must send nothing to the host and leave the parameter alone, so the
  // count of sent edits is compared as well as the value.
  const std::size_t sent = e.host->sent.size();
  box.set_text("loud");
  box.notify_action(2, nullptr);
  EXPECT_EQ(e.host->sent.size(), sent);
  EXPECT_NEAR(e.param(kCutoff).norm(), 0.432429, 1e-5);
}

TEST(FilterEditor, NoteSnapShowsANoteNameAndSnapsTheKnob) {
  Editor e;
  e.gui.main.cutoff_box.set_text("440");
  e.gui.main.cutoff_box.notify_action(2, nullptr);
  const double before = e.gui.main.cutoff_knob.get_value();
  e.gui.main.snap_toggle.set_value(1.0, 200);
  EXPECT_STREQ(e.gui.main.cutoff_box.get_text(), "A 5");
  // Turning snap on changes the text and gives the knob its detents, but must not move the current
  // value; hence the exact comparison.
  EXPECT_EQ(e.gui.main.cutoff_knob.get_value(), before);
  // The knob refers to the listener's own table by address, not to a copy, so that table has to
  // stay alive while snap is on.
  EXPECT_EQ(e.gui.main.cutoff_knob.behaviour.detents, &e.gui.main.snap_listener.get_snap_table());
  const auto& table = e.gui.main.snap_listener.get_snap_table();
  // The table holds the semitones inside the cutoff's range of 40 to 10240 Hz. With A at 440 Hz
  // the lowest is 41.2034 Hz and the highest 9956.06 Hz, 95 semitones apart, which makes 96
  // entries.
  ASSERT_EQ(table.size(), 96u);
  EXPECT_NEAR(40 * std::pow(2.0, 8 * table.front()), 41.2034, 1e-3);
  EXPECT_NEAR(40 * std::pow(2.0, 8 * table.back()), 9956.06, 1e-2);
  e.gui.main.snap_toggle.set_value(0.0, 200);
  EXPECT_STREQ(e.gui.main.cutoff_box.get_text(), "440.0");
  EXPECT_EQ(e.gui.main.cutoff_knob.behaviour.detents, nullptr);
}

TEST(FilterEditor, WebAddresses) {
  WebSiteJump jump;
  const std::string plain = jump.build_url(0);
  // Argument 0 adds no action, so the address ends with the version number. The later search for a
  // doubled slash checks how the base and the path are joined.
  EXPECT_EQ(plain.back(), '0');
  EXPECT_NE(plain.find("/jump.php?type=product&productid=11&version=320"), std::string::npos);
  EXPECT_EQ(plain.find("//jump"), std::string::npos);
  EXPECT_EQ(std::string(jump.build_url(3)), plain + "&action=update");
}

TEST(FilterEditor, ChangesFromAnotherThreadWaitForTheEditor) {
  Editor e;
  const double before = e.control(kTone)->get_value();
  // Joining before the read makes the result certain: the change has been delivered, yet the
  // control keeps its old value until apply_pending() runs on the editor's thread.
  std::thread([&] { e.gui.on_param_changed(kTone, 0.25f, 100); }).join();
  EXPECT_EQ(e.control(kTone)->get_value(), before);
  e.gui.apply_pending();
  EXPECT_FLOAT_EQ(static_cast<float>(e.control(kTone)->get_value()), 0.25f);
}

// The strip's morph runs on the editor's timers with the engine's clock driven by the test.
class FilterPresets : public ::testing::Test {
 protected:
  // The engine clock moves before the backend's timers fire, so a timer callback that reads the
  // clock sees the new time. The other way round, each morph step would lag one tick behind.
  void tick(int ms) {
    clock_.AdvanceMilliseconds(static_cast<std::uint64_t>(ms));
    e.backend->advance(static_cast<winui::DWORD>(ms));
    winui::RunIdle();
  }
  void click(int x, int y) {
    e.backend->click(x, y);
    winui::RunIdle();
  }
  // The order of these members matters. The clock must exist before it is installed, and the
  // editor comes last so that it is built under the virtual clock and destroyed before the real
  // one returns.
  sorv::VirtualClock clock_;
  sorv::ScopedEngineClock scoped_{clock_};
  Editor e;
};

TEST_F(FilterPresets, ProgramButtonMorphsOverTheFadeTimeAndEndsOnTheProgram) {
  e.open();
  mppi::BankManager& bank = e.gui.preset.presets.get_bank();
  // A copy, so the expected values stay fixed whatever the morph does to the bank.
  const mppi::ProgramSlot target = bank.use_program(7);
  EXPECT_NEAR(e.gui.preset.presets.get_time_fader().fade_time, 1.0, 1e-9);
  const float start = e.param(kCutoff).norm();
  click(68 + 20 * 7, 15);
  std::vector<float> seen;
  // Fourteen ticks of 100 ms make 1.4 s, which runs past the fade time of one second and leaves
  // the morph finished.
  for (int i = 0; i < 14; ++i) {
    tick(100);
    seen.push_back(e.param(kCutoff).norm());
  }
  ASSERT_GE(e.host->programs.size(), 5u);
  for (const auto& [program, priority] : e.host->programs) EXPECT_EQ(priority, 150);
  // Between ticks the values lie between the start and the target, moving one way.
  const float end = target.values[kCutoff];
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_LE(std::min(start, end) - 1e-6f, seen[i]);
    EXPECT_LE(seen[i], std::max(start, end) + 1e-6f);
    // The product is negative only when a step goes away from the target, so one test serves both
    // rising and falling values. The small margin allows for rounding.
    EXPECT_GE((seen[i + 1] - seen[i]) * (end - start), -1e-9f) << "moves backwards at " << i;
  }
  // The third sample is taken 300 ms into the fade, when the value must have left the start but
  // not yet reached the end. A jump at either end would fail here.
  EXPECT_GT(std::fabs(seen[2] - start), 0.0f);
  EXPECT_NE(seen[2], end);
  // Compared exactly: the last step has to deliver the program's own values, not an interpolation
  // that comes close to them.
  for (int i = 0; i < kNbrParams; ++i)
    EXPECT_EQ(e.param(i).norm(), target.values[static_cast<std::size_t>(i)]) << i;
}

TEST_F(FilterPresets, StoreModeAndAButtonStoreTheCurrentState) {
  e.open();
  e.control(kTone)->set_value(0.125, 200);
  click(232, 22);  // store toggle
  tick(400);
  click(68 + 20 * 2, 15);
  // 0.125 has an exact float form, so equality is safe to ask for after the trip through the
  // control, the DSP and the bank.
  EXPECT_EQ(e.gui.preset.presets.get_bank().use_program(2).values[kTone], 0.125f);
  // Store mode lasts for one store; the next program button loads again.
  EXPECT_FALSE(e.gui.preset.presets.get_mem().is_store_mode());
}

TEST_F(FilterPresets, BankFilesThroughTheDialogs) {
  e.open();
  const fs::path dir = fs::current_path() / "filter-editor";
  fs::create_directories(dir);
  const fs::path file = dir / "saved.pbk";
  // A file left by an earlier run would bring up the "Conflict" question, for which no answer is
  // queued at the first save.
  fs::remove(file);
  mppi::BankManager& bank = e.gui.preset.presets.get_bank();
  // Save: the file holds the bank image, the same bytes as the plug-in's bank chunk.
  winui::QueueScriptedAnswer(file.string());
  click(183 + 5, 25 + 5);
  for (int i = 0; i < 3; ++i) winui::RunIdle();
  ASSERT_TRUE(fs::exists(file));
  auto read = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<std::uint8_t> saved = read(file);
  EXPECT_EQ(saved, mppi::bank_file_image(bank));
  EXPECT_EQ(saved.size(), 880u);
  // Saving again over it and answering Cancel to "Conflict" leaves it as it was.
  bank.use_program(1).values[kTone] = 0.75f;
  // The answers are used in order: the file name for the dialog, then Cancel for the question.
  // Tone of program 1 was changed just before, so a file written in spite of Cancel would differ
  // from the saved bytes.
  winui::QueueScriptedAnswer(file.string());
  winui::QueueScriptedAnswer("IDCANCEL");
  click(183 + 5, 25 + 5);
  for (int i = 0; i < 4; ++i) winui::RunIdle();
  EXPECT_EQ(read(file), saved);
  // A truncated file: the error box, the bank unchanged.
  const fs::path cut = dir / "truncated.pbk";
  {
    // The inner block closes the stream, so the 100 bytes are on disk before the load. They are
    // enough for the header but not for the payload, which decides the error code expected below.
    std::ofstream out(cut, std::ios::binary);
    out.write(reinterpret_cast<const char*>(saved.data()), 100);
  }
  const std::vector<std::uint8_t> before = mppi::bank_file_image(bank);
  winui::QueueScriptedAnswer(cut.string());
  click(63 + 5, 25 + 5);
  for (int i = 0; i < 4; ++i) winui::RunIdle();
  EXPECT_EQ(mppi::bank_file_image(bank), before);
  // Nothing of the bank went to the host.
  EXPECT_TRUE(e.host->programs.empty());
  // The box that came up (it takes the focus) is "Error" and shows the same pixels as a box made here with
  // the expected text; one with another code looks different, so the code is read too.
  const winui::HWND box = winui::GetFocus();
  ASSERT_NE(box, nullptr);
  char caption[32] = {};
  winui::GetWindowTextA(box, caption, sizeof caption);
  EXPECT_STREQ(caption, "Error");
  const std::string message = "Can't load bank file\n" + cut.string() + "\n\nCode ";
  // Shows a box with the given text, copies its pixels and dismisses it with Return. The new box
  // takes the focus, so the key goes to it and the box under test stays open.
  auto box_pixels = [&](const std::string& text) {
    winui::MessageBoxA(nullptr, text.c_str(), "Error", winui::MB_OK | winui::MB_SETFOREGROUND, nullptr);
    winui::RunIdle();
    const winui::HWND made = winui::GetFocus();
    std::vector<std::uint32_t> px = e.backend->presented(made);
    e.backend->key(winui::VK_RETURN, "\r");
    winui::RunIdle();
    return px;
  };
  int width = 0, height = 0;
  const std::vector<std::uint32_t> shown = e.backend->presented(box, &width, &height);
  // Two empty images would compare equal, so an empty one must stop the test here.
  ASSERT_FALSE(shown.empty());
  std::string error;
  EXPECT_TRUE(winui::WritePng((dir / "error_box.png").string(), shown.data(), width, height, error)) << error;
  EXPECT_TRUE(shown == box_pixels(message + std::to_string(mppi::kBankPayloadShort)));
  // A counter-check that the comparison is fine enough to tell one code's digits from another's.
  EXPECT_FALSE(shown == box_pixels(message + std::to_string(mppi::kBankHeaderShort)));
  // The comparison boxes took the focus, so it is handed back before Return is sent to the first
  // box.
  winui::SetFocus(box);
  e.backend->key(winui::VK_RETURN, "\r");
  winui::RunIdle();
  // An open box would still report the five characters of "Error".
  EXPECT_EQ(winui::GetWindowTextLengthA(box), 0) << "the box is gone";
  // The answer queue is global to the process; clearing it keeps leftovers out of later tests.
  winui::ClearScriptedAnswers();
}

TEST(FilterSetupMenu, WithoutAMidiManagerAutoBindIsGrayedAndTheDeviceMenusEmpty) {
  Editor e;
  EXPECT_TRUE(e.gui.preset.setup_menu.auto_bind_item.grayed);
  EXPECT_EQ(e.gui.preset.setup_menu.in_menu.get_nbr_children(), 0);
  EXPECT_EQ(e.gui.preset.setup_menu.out_menu.get_nbr_children(), 0);
}

// Three system output devices and none for input; ports that open and close without a device.
class FakeOut : public mppi::MidiOut4BPacketMixin {
 public:
  int open() override { return 0; }
  int close() override { return 0; }
  void begin_block() override {}
  void end_block() override {}
  bool send_packet(int, int, int, int) override { return true; }
};
class ThreeOutputs : public mppi::MidiDevSelCompInterface {
 public:
  int open() override { return 0; }
  void close() override {}
  int list_in(int) override { return 0; }
  int list_out(int) override {
    // owner must be set before the listing, so the component is added to the dispatcher first.
    for (const char* n : {"Port A", "Port B", "Port C"}) owner->add_out_name({n, 0});
    return 0;
  }
  int create_in(int, mppi::MidiInCcMixin*& out) override {
    out = nullptr;
    return 0;
  }
  int create_out(int, mppi::MidiOut4BPacketMixin*& out) override {
    // Every index gets the same port, which belongs to this object; it must outlive its use by the
    // dispatcher.
    out = &port;
    return 0;
  }
  int release_in() override { return 0; }
  int release_out() override { return 0; }
  FakeOut port;
};

TEST(FilterSetupMenu, OutputDevicesListedChosenAndChecked) {
  mppi::MidiDevSelDispatcher dispatcher;
  ThreeOutputs outputs;
  dispatcher.add_component(&outputs);
  mppi::MidiMgr midi;
  PomraddleDsp receiver_dsp;
  midi.init(&receiver_dsp, &receiver_dsp, &dispatcher, nullptr);
  ASSERT_EQ(midi.open_devices(), 0);
  // The devices are opened before the editor is built, because its constructor fills the menus.
  // Being declared last, the editor is also destroyed before the manager it points to.
  Editor e(&midi);
  mppi::SetupMgr& menu = e.gui.preset.setup_menu;
  EXPECT_FALSE(menu.auto_bind_item.grayed);
  ASSERT_EQ(menu.out_menu.get_nbr_children(), 4);
  const char* names[] = {"None", "Port A", "Port B", "Port C"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(dynamic_cast<pengui::MenuItem*>(menu.out_menu.get_child(i))->label, names[i]) << i;
  EXPECT_EQ(menu.in_menu.get_nbr_children(), 1);
  // "None" takes entry 0, so menu entry 2 is "Port B", device index 1.
  auto* second = dynamic_cast<pengui::MenuItem*>(menu.out_menu.get_child(2));
  ASSERT_NE(second->listener, nullptr);
  second->listener->on_select();
  EXPECT_EQ(dispatcher.get_selected_out(), 1);
  // The check marks are brought up to date by this call, after which only the chosen entry may
  // carry one.
  menu.update_entries();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(dynamic_cast<pengui::MenuItem*>(menu.out_menu.get_child(i))->checked, i == 2) << i;
  midi.close();
}

}  // namespace
}  // namespace sklenvoy::testing
