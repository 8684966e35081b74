/*
 * Checks MIDI name clean-up, the splitting of packed short messages, the error texts and the ports
 * of the fake system, then real ports between two clients over JACK. The live test starts an
 * outside program as its note source, polls the device list until that program's port appears and
 * skips itself if it never does. Its input handler and the test body share their results under one
 * mutex.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio/fake_midi.h"
#include "platform/audio/midi.h"
#include "platform/audio/wave_out.h"

namespace sorv::audio {
namespace {

TEST(MidiNames, NormalisedToWhatTheListsHold) {
  struct Case {
    std::string raw;
    std::string expected;
  } cases[] = {
      {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-"},
      {"  a\tb\n\nc  ", "a b c"},
      {"", ""},
      {std::string(40, 'x'), std::string(31, 'x')},
      // A cut inside the two bytes of an e-acute steps back before it, and the space before goes too.
      {std::string(29, 'x') + " \xC3\xA9tude", std::string(29, 'x')},
      {std::string(30, 'x') + "\xC3\xA9", std::string(30, 'x')},
  };
  // The first name shows the plain cut: its first 31 bytes end at "Port-", so "0 14:0" goes. In
  // the e-acute case 29 letters, a space and the first byte of the letter make 31; stepping back
  // leaves 30, and dropping the space leaves 29.
  for (const Case& c : cases) {
    const std::string got = NormaliseMidiName(c.raw);
    EXPECT_EQ(got, c.expected) << c.raw;
    // The limit counts bytes, not letters, since size() of a UTF-8 string does.
    EXPECT_LE(got.size(), kMidiNameChars);
  }
}

TEST(MidiShortMessages, OnlyWholeSendableMessagesHaveBytes) {
  struct Case {
    // The status sits in the low byte and the data bytes follow upwards, so 0x7F3C90 is sent as
    // 90, 3C, 7F.
    std::uint32_t message;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {0x7F3C90, {0x90, 0x3C, 0x7F}},
      {0x000A05C3, {0xC3, 0x05}},         // program change: one data byte, the rest ignored
      {0x00207FD1, {0xD1, 0x7F}},
      {0x40007FE0, {0xE0, 0x7F, 0x00}},   // the fourth byte is not sent
      {0x00F8, {0xF8}},
      {0x0042F3, {0xF3, 0x42}},
      {0x7F3C, {}},                       // no status byte
      {0x7F803C90, {}},                   // note above 127
      {0x807F90, {}},                     // velocity above 127
      {0x00F0, {}},                       // system exclusive is not a short message
      {0x00F7, {}},
      {0x0080C0, {}},                     // a program above 127
  };
  for (const Case& c : cases) EXPECT_EQ(ShortMessageBytes(c.message), c.bytes) << std::hex << c.message;
}

TEST(MidiErrorTexts, EveryCodeHasAShortText) {
  // 12345 has no text of its own; it takes the path for unknown codes, which must still give a
  // text.
  for (std::uint32_t code : {kMMNoError, kMMError, kMMBadDeviceId, kMMAllocated, kMMInvalidHandle, kMMNoDriver,
                             kMMNoMemory, kMMInvalidParam, kMidiNotReady, kMidiNoDevice, 12345u}) {
    const std::string in = MidiInErrorText(code);
    const std::string out = MidiOutErrorText(code);
    EXPECT_FALSE(in.empty());
    EXPECT_LE(in.size(), 255u);
    EXPECT_LE(out.size(), 255u);
  }
  EXPECT_NE(MidiOutErrorText(kMMBadDeviceId), MidiOutErrorText(kMMAllocated));
  // An unknown code has to show its number, or a report of it would say nothing.
  EXPECT_NE(MidiOutErrorText(12345).find("12345"), std::string::npos);
}

TEST(FakeMidiPorts, DeliversCompleteMessagesWhileStartedAndRecordsSends) {
  FakeMidi midi;
  // The second name is longer than a list entry holds, so the size check below shows that the fake
  // shortens names too.
  midi.Inputs = {"In  A", std::string(50, 'i')};
  std::string name;
  ASSERT_TRUE(midi.InDeviceName(1, name));
  EXPECT_EQ(name.size(), kMidiNameChars);
  EXPECT_FALSE(midi.InDeviceName(2, name));

  std::vector<std::uint32_t> got;
  std::unique_ptr<MidiInPort> in;
  // The results are read right after the sends, without a lock or a wait, so this test relies on
  // Send calling the handler before it returns.
  ASSERT_EQ(midi.OpenIn(0, [&](std::uint32_t notice, std::uint32_t message, std::uint32_t) {
    EXPECT_EQ(notice, kMidiInData);
    got.push_back(message);
  }, in), kMMNoError);
  std::unique_ptr<MidiInPort> twice;
  // An input takes one opener at a time; the port held in `in` makes this second open fail.
  EXPECT_EQ(midi.OpenIn(0, [](std::uint32_t, std::uint32_t, std::uint32_t) {}, twice), kMMAllocated);
  midi.Send(0, {0x90, 60, 100});  // not started: lost
  ASSERT_EQ(in->Start(), kMMNoError);
  midi.Send(0, {0x90, 60, 100});
  midi.Send(0, {0x90, 60});  // incomplete
  midi.Send(0, {0xC0, 5});
  // 60 is 0x3C and 100 is 0x64, so the note packs to 0x643C90; the program change has one data
  // byte and packs to 0x05C0.
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0x643C90, 0x05C0}));
  // Destroying the port is what closes it; there is no separate close call here.
  in.reset();
  EXPECT_FALSE(midi.InOpen(0));

  std::unique_ptr<MidiOutPort> out;
  ASSERT_EQ(midi.OpenOut(0, out), kMMNoError);
  // Moves the fake's clock, so that the next recorded message carries the time 7.
  midi.Advance(7);
  EXPECT_EQ(out->ShortMessage(0x7F3C90), kMMNoError);
  EXPECT_EQ(out->ShortMessage(0x80FF90), kMMInvalidParam);
  // Makes the next message on output 0 fail. Neither this one nor the invalid one before it is
  // recorded, which leaves the first note and the reset in the list.
  midi.SendErrors[0] = {kMMInvalidHandle, 1};
  EXPECT_EQ(out->ShortMessage(0x7F3C80), kMMInvalidHandle);
  EXPECT_EQ(out->Reset(), kMMNoError);
  const std::vector<FakeMidiSent> sent = midi.Sent(0);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].Millis, 7u);
  EXPECT_EQ(sent[0].Message, 0x7F3C90u);
  EXPECT_EQ(sent[1].Message, FakeMidi::kReset);
  EXPECT_EQ(midi.OpenOut(1, out), kMMBadDeviceId);
  // A failed open must also clear the pointer, which still held the first port.
  EXPECT_EQ(out, nullptr);
}

// A program of the sound server's tool set, running until the test ends.
class Tool {
 public:
  // The argument array is built before the fork, because the child of a process with several
  // threads should not allocate memory. The strings are taken by value and so live until execvp
  // has read them.
  explicit Tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with the test even when the test dies without its destructors: a tool left running would keep
      // the test's output open, and the test runner would wait for it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      execvp(argv[0], argv.data());
      // Reached only if execvp failed. _exit ends the child without running the exit handlers and
      // buffer flushes it inherited from the test. The parent does not notice the failure here;
      // the tool's port just never shows up.
      _exit(127);
    }
  }
  ~Tool() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Collects the ended child so that it does not stay behind as a zombie.
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Returns the first device whose name starts with the prefix, or -1. A port appears some time
// after its client starts, so the list is read up to 50 times with 100 ms between, about five
// seconds in all.
int FindDevice(MidiSystem& system, bool input, const std::string& prefix) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int count = input ? system.InDeviceCount() : system.OutDeviceCount();
    for (int i = 0; i < count; ++i) {
      std::string name;
      if ((input ? system.InDeviceName(i, name) : system.OutDeviceName(i, name)) && name.rfind(prefix, 0) == 0) {
        return i;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

// Two clients of one process on the JACK server: one's output reaches the other's input, which listens to a
// sequencer as well.
TEST(LiveMidiPorts, TwoClientsOfOneProcessTalkOverJack) {
  auto receiver = CreateSystemMidi("sorv-test-receiver");
  auto sender = CreateSystemMidi("sorv-test-sender");
  Tool sequencer({"jack_midiseq", "sorv-test-seq", "24000", "0", "60", "8000"});
  const int source = FindDevice(*receiver, true, "sorv-test-seq");
  if (source < 0) GTEST_SKIP() << "no JACK server (or no jack_midiseq)";
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::uint32_t> ours;
  bool sequenced = false;
  std::unique_ptr<MidiInPort> in;
  // The handler locks because it may run on another thread than the test. Channel nibble 2 marks
  // the messages sent below; 0x3C90 is note 60 on channel nibble 0, the note passed to the
  // sequencer.
  ASSERT_EQ(receiver->OpenIn(source, [&](std::uint32_t, std::uint32_t message, std::uint32_t) {
    std::lock_guard lock(mutex);
    if ((message & 0x0F) == 2) ours.push_back(message);
    else if ((message & 0xFFFF) == 0x3C90) sequenced = true;
    arrived.notify_all();
  }, in), kMMNoError);
  ASSERT_EQ(in->Start(), kMMNoError);
  const int destination = FindDevice(*sender, false, "sorv-test-receiver");
  ASSERT_GE(destination, 0) << "the receiver's input is not listed";
  std::unique_ptr<MidiOutPort> out;
  ASSERT_EQ(sender->OpenOut(destination, out), kMMNoError);
  // Gives the new connection a moment to settle before the first message.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(out->ShortMessage(0x403C92), kMMNoError);
  // A program change carries one data byte, so the 05 is dropped and 0x07C2 arrives.
  EXPECT_EQ(out->ShortMessage(0x0507C2), kMMNoError);
  EXPECT_EQ(out->ShortMessage(0x80FF92), kMMInvalidParam);
  // Held through the checks, so the handler cannot change the results while they are read. Being
  // declared last, it is released before the ports are destroyed, and a handler waiting for the
  // mutex can finish.
  std::unique_lock lock(mutex);
  arrived.wait_for(lock, std::chrono::seconds(3), [&] { return ours.size() >= 2 && sequenced; });
  EXPECT_EQ(ours, (std::vector<std::uint32_t>{0x403C92, 0x07C2}));
  EXPECT_TRUE(sequenced);
}

}  // namespace
}  // namespace sorv::audio
