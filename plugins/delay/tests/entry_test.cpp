// The library's entry in process: what a host that answers no version gets, and two effects from two calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/vst2/vst2_abi.h"

namespace {

std::intptr_t versionAnswer = 2400;

std::intptr_t host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? versionAnswer : 0;
}

TEST(DelayEntry, VersionZeroGivesNothingAndEachCallItsOwnEffect) {
  void* library = dlopen(SORV_DELAY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  versionAnswer = 0;
  EXPECT_EQ(entry(host), nullptr);
  versionAnswer = 2400;
  AEffect* a = entry(host);
  AEffect* b = entry(host);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->numParams, 121);
  EXPECT_EQ(a->numPrograms, 34);
  a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f);
  b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
}

TEST(DelayEntry, MadeAndClosedManyTimesWithItsEditor) {
  void* library = dlopen(SORV_DELAY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  versionAnswer = 2400;
  // Each effect owns its DSP, editor and their host adapters; the leak check at exit sees what a close
  // leaves, a double free stops the test.
  for (int i = 0; i < 50; ++i) {
    AEffect* e = entry(host);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    EXPECT_NE(e->dispatcher(e, effEditGetRect, 0, 0, &rect, 0.0f), 0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 700);
    EXPECT_EQ(rect->bottom - rect->top, 700);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  }
  dlclose(library);
}

TEST(DelayEntry, MissingFactoryBankGivesNoEffect) {
  void* library = dlopen(SORV_DELAY_NO_BANK, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
  ASSERT_NE(entry, nullptr);
  versionAnswer = 2400;
  EXPECT_EQ(entry(host), nullptr);  // what it made is freed: the leak check at exit would name it
  dlclose(library);
}

}  // namespace
