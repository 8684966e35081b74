// The rack's test world: the machine's LADSPA filters plus the test shapes, an engine at 44,100 Hz stereo
// float, and the callback records it sent.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/dshow/test_filters.h"
#include "plugins/rack/rack_engine.h"
#include "plugins/rack/rack_module.h"

namespace rack_test {

inline int IndexOf(const dshow::CLSID& clsid) { return FilterCatalog_FindByClsid(clsid); }
inline int IndexOf(dshow::test::Shape shape) { return IndexOf(dshow::test::ClsidOf(shape)); }
inline int IndexOf(unsigned long id, const char* label) { return IndexOf(dshow::LadspaClsid(id, label)); }

// Every test starts with the module acquired once over the machine's filters and the test shapes.
inline void UseTestClasses(void (*more)(dshow::RegNode&) = nullptr) {
  auto tree = dshow::BuildMachineClasses();
  dshow::test::AddTestFilters(*tree);
  if (more) more(*tree);
  dshow::SetClassesRoot(std::move(tree));
}

class RackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestClasses(moreClasses);
    RackModule_Acquire();
    ASSERT_EQ(RackEngine_Create(&engine, 4, &RackTest::Record, this, 7, "test"), 0);
    ASSERT_EQ(RackEngine_SetFormat(&engine, 44100, 65536, 4, 2), 0);
    RackEngine_Start(&engine);
  }
  void TearDown() override {
    RackEngine_Destroy(&engine);
    RackModule_Release();
  }
  static int Record(void* user, RackCallbackRecord* r) {
    auto* self = static_cast<RackTest*>(user);
    EXPECT_EQ(r->value, 7u);
    EXPECT_EQ(r->engine, &self->engine);
    self->calls.push_back({r->code, r->argument});
    return 1;
  }
  // Sets a Gain test filter's gain through its state.
  void SetGain(int slot, float gain) {
    RackSlot* s = RackEngine_Slot(&engine, slot);
    ASSERT_TRUE(s && s->persistence);
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    s->stream->Write(&gain, 4, nullptr);
    s->stream->Seek(0, dshow::STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(s->persistence->Load(s->stream), dshow::S_OK);
  }
  // What the rack makes of a buffer of ones.
  float Factor() {
    std::vector<float> b(64, 1.0f);
    EXPECT_EQ(RackEngine_Process(&engine, b.data(), 256), 0);
    for (float v : b) EXPECT_EQ(v, b[0]);
    return b[0];
  }

  struct Call {
    std::uint32_t code;
    std::int32_t argument;
    bool operator==(const Call&) const = default;
  };
  RackEngine engine;
  std::vector<Call> calls;
  // Filters a fixture adds to the test shapes.
  void (*moreClasses)(dshow::RegNode&) = nullptr;
};

}  // namespace rack_test
