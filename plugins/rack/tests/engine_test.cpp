/*
 * Drives one four-slot engine directly, without the effect or a host, and judges it mostly by the
 * sound it makes. Gain filters with known factors go into the slots, a buffer of ones goes through
 * the chain, and the value that comes out tells which filters were in it. The fixture starts the
 * engine at 44,100 Hz and collects its callbacks in a list, which a test clears before the step it
 * wants to observe. Return codes, filter states and pin connections are checked beside the sound.
 * The last tests hold the engine's lock during processing and edit the chain while another thread
 * plays.
 */
#include <atomic>
#include <thread>

#include "plugins/rack/tests/rack_fixture.h"

namespace rack_test {
namespace {

using dshow::test::Shape;

TEST_F(RackTest, LoadingReportsTheFilterErrors) {
  // This filter must survive the failures below: a rejected load may not disturb the rest of the
  // chain.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  SetGain(0, 3.0f);
  struct Case {
    int index;
    int slot;
    int expected;
  } cases[] = {
      {IndexOf(Shape::OnePin), 1, 0x10000005},     {IndexOf(Shape::TwoOutputs), 1, 0x10000007},
      {IndexOf(Shape::TwoInputs), 1, 0x10000006},  {IndexOf(Shape::Missing), 1, 0x10000001},
      {IndexOf(Shape::RunFails), 1, 0x1000000F},   {IndexOf(1406, "split"), 1, 0x1000000B},
      {IndexOf(Shape::Gain), 4, 258},              {IndexOf(Shape::Gain), -1, 258},
  };
  for (const Case& c : cases) {
    // LoadFilter takes -1 as a request to empty the slot and returns 0, so a filter missing from
    // the catalog has to stop the test here.
    ASSERT_GE(c.index, 0);
    EXPECT_EQ(RackEngine_LoadFilter(&engine, c.index, c.slot, 0, 0, 0), c.expected) << FilterCatalog_Name(c.index);
    EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 0);
    EXPECT_EQ(Factor(), 3.0f) << "the rest of the chain plays on";
  }
  // A missing engine gives 256, a slot outside 0 to 3 gives 258.
  EXPECT_EQ(RackEngine_LoadFilter(nullptr, 0, 0, 0, 0, 0), 256);
  EXPECT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::ThreePins), 1, 0, 0, 0), 0);
  EXPECT_EQ(Factor(), 3.0f);
  EXPECT_STREQ(RackEngine_SlotName(&engine, 1), "Test Three Pins");
  // Index -1 unloads the slot. Slot 0 still holds its filter, so the rack as a whole isn't empty.
  EXPECT_EQ(RackEngine_LoadFilter(&engine, -1, 1, 0, 0, 0), 0);
  EXPECT_EQ(RackEngine_HasFilter(&engine, 1), 0);
  EXPECT_EQ(RackEngine_IsEmpty(&engine), 0);

  EXPECT_STREQ(RackError_Text(0x1000000B), "INPUT PIN does not accept Format.");
  EXPECT_STREQ(RackError_Text(0x10000001), "Filter can't be loaded.");
  EXPECT_STREQ(RackError_Text(0x1000000F), "Failed to run filter.");
  // Codes without a text of their own share this general one.
  EXPECT_STREQ(RackError_Text(0x10000010), "Plug-in error");
  EXPECT_STREQ(RackError_Text(258), "Plug-in error");
}

TEST_F(RackTest, SwitchSoloAndMuteShapeTheChain) {
  // The gains are primes, so each product names the filters that played: 70 is 2 * 5 * 7, the
  // chain without slot 1.
  const float gains[4] = {2, 3, 5, 7};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), i, 0, 0, 0), 0);
    SetGain(i, gains[i]);
  }
  EXPECT_EQ(Factor(), 210.0f);
  // The steps run in order on one engine, so each factor depends on the steps before it. For
  // example 14 is 2 * 7: the solo is gone, but slots 1 and 2 are still switched off.
  struct Step {
    int (*op)(RackEngine*);
    float factor;
  } steps[] = {
      {[](RackEngine* e) { return RackEngine_ToggleSwitch(e, 1); }, 70},
      {[](RackEngine* e) { return RackEngine_SetSolo(e, 2, 1); }, 5},
      {[](RackEngine* e) { return RackEngine_SetSolo(e, 3, 1); }, 7},  // a second solo moves it
      {[](RackEngine* e) { return RackEngine_SetSolo(e, 2, 1); }, 5},
      {[](RackEngine* e) { return RackEngine_ToggleSwitch(e, 2); }, 1},  // the chain is empty: dry
      {[](RackEngine* e) { return RackEngine_SetSolo(e, 2, 0); }, 14},
      {[](RackEngine* e) { return RackEngine_ToggleSwitch(e, 1); }, 42},
      {[](RackEngine* e) {
         // The wrapper returns 0 because the table expects that from every step.
         RackEngine_ToggleMute(e);
         return 0;
       },
       1},
      {[](RackEngine* e) {
         RackEngine_ToggleMute(e);
         return 0;
       },
       42},
      {[](RackEngine* e) { return RackEngine_LoadFilter(e, -1, 0, 0, 0, 0); }, 21},
      {[](RackEngine* e) { return RackEngine_ToggleSwitch(e, 0) == -1 ? 0 : 1; }, 21},  // empty slot
  };
  int n = 0;
  for (const Step& s : steps) {
    EXPECT_EQ(s.op(&engine), 0) << "step " << n;
    EXPECT_EQ(Factor(), s.factor) << "step " << n;
    ++n;
  }
  EXPECT_EQ(engine.connected, 1);
  RackEngine_Stop(&engine);
  // Stop silences no sound: the input passes even though filters are still loaded.
  EXPECT_EQ(Factor(), 1.0f) << "a stopped rack passes the input";
}

TEST_F(RackTest, SwitchingTheOnlyFilterDisconnectsAndReconnects) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0), 0);
  // No reference is added here, so the pointer is good only while the slot keeps the filter.
  // Switching off stops and disconnects the filter but doesn't unload it.
  dshow::IBaseFilter* f = engine.slots[1].filter;
  dshow::FILTER_STATE state;
  EXPECT_EQ(engine.connected, 1);
  EXPECT_EQ(RackEngine_ToggleSwitch(&engine, 1), 0);
  EXPECT_EQ(engine.connected, 0);
  f->GetState(0, &state);
  EXPECT_EQ(state, dshow::State_Stopped);
  EXPECT_EQ(RackEngine_IsSwitchedOff(&engine, 1), 1);
  EXPECT_EQ(RackEngine_ToggleSwitch(&engine, 1), 0);
  EXPECT_EQ(engine.connected, 1);
  f->GetState(0, &state);
  EXPECT_EQ(state, dshow::State_Running);
  EXPECT_EQ(RackEngine_SetSolo(&engine, 0, 1), -1) << "an empty slot";
  EXPECT_EQ(RackEngine_IsSolo(&engine, 1), 0);
}

TEST_F(RackTest, MovesExchangeSlots) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  SetGain(0, 2.0f);
  // NoState leaves the level alone, so the factor stays that of the Gain filter wherever the two
  // are moved.
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::NoState), 3, 0, 0, 0), 0);
  RackEngine_SetSolo(&engine, 0, 1);
  dshow::IBaseFilter* gain = engine.slots[0].filter;
  // Into the empty neighbour: the chain is neither stopped nor reconnected.
  EXPECT_EQ(RackEngine_MoveSlot(&engine, 0, 1), 0);
  EXPECT_EQ(engine.slots[1].filter, gain);
  EXPECT_EQ(engine.slots[1].position, 1);
  EXPECT_EQ(engine.soloSlot, 1);
  dshow::FILTER_STATE state;
  gain->GetState(0, &state);
  EXPECT_EQ(state, dshow::State_Running);
  EXPECT_EQ(Factor(), 2.0f);
  // Two slots away onto a filled slot: exchanged, positions follow, the solo follows its filter.
  EXPECT_EQ(RackEngine_MoveSlot(&engine, 1, 3), 0);
  EXPECT_EQ(engine.slots[3].filter, gain);
  // Slot 1 now holds the NoState filter, whose stored position must match its new slot.
  EXPECT_EQ(engine.slots[1].position, 1);
  EXPECT_EQ(engine.soloSlot, 3);
  EXPECT_EQ(Factor(), 2.0f);
  EXPECT_EQ(RackEngine_MoveSlot(&engine, 3, 2), 0);
  EXPECT_EQ(engine.slots[2].filter, gain);
  EXPECT_EQ(engine.slots[2].position, 2);
  EXPECT_EQ(RackEngine_MoveSlot(&engine, 0, 3), 0) << "an empty source moves nothing";
  // A target outside the rack is refused and the order stays as it was.
  EXPECT_EQ(RackEngine_MoveSlot(&engine, 0, 4), 258);
  EXPECT_EQ(Factor(), 2.0f);
}

TEST_F(RackTest, FormatChangeDropsRefusingFiltersInOrder) {
  // The two refusing filters sit around the Gain filter, so dropping them must join up the chain
  // again for its factor of 4 to be heard.
  for (int slot : {0, 2}) ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Only44100), slot, 0, 0, 0), 0);
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 1, 0, 0, 0), 0);
  SetGain(1, 4.0f);
  calls.clear();
  EXPECT_EQ(RackEngine_SetFormat(&engine, 48000, 65536, 4, 2), 0);
  // One code opens the change, one 0x10000001 follows for each dropped filter with its slot as the
  // argument, lowest slot first, and the last code closes it.
  EXPECT_EQ(calls, (std::vector<Call>{{0x10000000, 0}, {0x10000001, 0}, {0x10000001, 2}, {0x20000000, 0}}));
  EXPECT_EQ(RackEngine_HasFilter(&engine, 0) + RackEngine_HasFilter(&engine, 2), 0);
  EXPECT_EQ(Factor(), 4.0f);
  calls.clear();
  dshow::IPin* connectedIn = engine.slots[1].inputPin;
  // The same format again returns 0 without callbacks and leaves the pins connected.
  EXPECT_EQ(RackEngine_SetFormat(&engine, 48000, 65536, 4, 2), 0);
  EXPECT_EQ(RackEngine_SetFormat(&engine, 48000, 4096, 4, 2), 0) << "a smaller chunk changes nothing";
  EXPECT_TRUE(calls.empty());
  dshow::IPin* peer = nullptr;
  EXPECT_EQ(connectedIn->ConnectedTo(&peer), dshow::S_OK);
  // ConnectedTo hands out a counted reference, which the caller has to release.
  if (peer) peer->Release();
  // Three channels are refused.
  EXPECT_EQ(RackEngine_SetFormat(&engine, 48000, 65536, 4, 3), -1);
  // 16-bit PCM passes through the Gain filter unchanged (it scales float only).
  EXPECT_EQ(RackEngine_SetFormat(&engine, 48000, 65536, 2, 1), 0);
  std::int16_t pcm[4] = {100, -100, 7, 8};
  // The 8 bytes are four mono samples of 2 bytes each.
  RackEngine_Process(&engine, pcm, 8);
  EXPECT_EQ(pcm[0], 100);
  EXPECT_EQ(engine.waveFormat.nBlockAlign, 2);
}

TEST_F(RackTest, ProcessingDuringAnEditIsSilence) {
  std::vector<float> b(8, 0.5f);
  {
    // This very thread holds the lock, so a Process that waited for it would hang here. It has to
    // give up at once and still return 0.
    std::lock_guard hold(*engine.lock);  // an edit on another thread
    EXPECT_EQ(RackEngine_Process(&engine, b.data(), 32), 0);
  }
  EXPECT_EQ(b[3], 0.5f) << "an empty rack never touches the buffer";
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 2, 0, 0, 0), 0);
  {
    std::lock_guard hold(*engine.lock);
    EXPECT_EQ(RackEngine_Process(&engine, b.data(), 32), 0);
  }
  // With a filter loaded, a buffer that meets a held lock becomes silence instead of the dry
  // input.
  EXPECT_EQ(b, std::vector<float>(8, 0.0f));
  // Three bytes are no whole frame; a stereo float frame takes 8.
  EXPECT_EQ(RackEngine_Process(&engine, b.data(), 3), -1);
  // Chunks: 20,000 stereo frames go through in three pieces of at most 8,192 frames.
  std::vector<float> big(40000, 0.25f);
  SetGain(2, 2.0f);
  // The length is in bytes: 40,000 floats of 4. The pieces hold 8,192, 8,192 and 3,616 frames, and
  // the last sample checks the short one.
  EXPECT_EQ(RackEngine_Process(&engine, big.data(), 160000), 0);
  EXPECT_EQ(big.front(), 0.5f);
  EXPECT_EQ(big.back(), 0.5f);
}

TEST_F(RackTest, EditsAgainstProcessing) {
  ASSERT_EQ(RackEngine_LoadFilter(&engine, IndexOf(Shape::Gain), 0, 0, 0, 0), 0);
  SetGain(0, 2.0f);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  // The thread only counts bad samples in an atomic, and the main thread checks the count after
  // the join.
  std::thread audio([&] {
    std::vector<float> b(256);
    while (!stop) {
      std::fill(b.begin(), b.end(), 1.0f);
      RackEngine_Process(&engine, b.data(), 1024);
      // 0 is the silence of a buffer that met an edit, 1 is the dry input, and 2 is the Gain
      // filter of slot 0.
      for (float v : b)
        if (v != 0.0f && v != 1.0f && v != 2.0f && v != 4.0f) ++bad;
    }
  });
  const int gain = IndexOf(Shape::Gain);
  for (int i = 0; i < 60; ++i) {
    // Over three rounds this empties slot 1, loads slot 2 and loads slot 3. The moves that follow
    // go from 1 to 3, from 2 to 2 and from 3 to 1.
    RackEngine_LoadFilter(&engine, i % 3 ? gain : -1, 1 + i % 3, 0, 0, 0);
    RackEngine_ToggleSwitch(&engine, 0);
    RackEngine_MoveSlot(&engine, 1 + i % 3, 3 - i % 3);
    RackEngine_SetSolo(&engine, 0, i % 2);
  }
  stop = true;
  // The thread must end before the engine is destroyed in TearDown.
  audio.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace rack_test
