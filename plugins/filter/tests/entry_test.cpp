// The library's entry in process: what a host that answers no version gets, and two effects from two calls,
// each starting on program 0 with the defaults.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/vst2/vst2_abi.h"

namespace {

std::intptr_t versionAnswer = 2400;

std::intptr_t host(AEffect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float) {
  return opcode == audioMasterVersion ? versionAnswer : 0;
}

TEST(FilterEntry, VersionZeroGivesNothingAndEachCallItsOwnEffect) {
  void* library = dlopen(SORV_FILTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "main"));
  ASSERT_NE(entry, nullptr);
  versionAnswer = 0;
  EXPECT_EQ(entry(host), nullptr);
  versionAnswer = 2400;
  AEffect* a = entry(host);
  AEffect* b = entry(host);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->numParams, 8);
  EXPECT_EQ(a->numPrograms, 8);
  EXPECT_EQ(a->dispatcher(a, effGetProgram, 0, 0, nullptr, 0.0f), 0);
  char name[64] = {};
  a->dispatcher(a, effGetProgramName, 0, 0, name, 0.0f);
  EXPECT_STREQ(name, "Base");
  const float defaults[8] = {0.580482f, 0, 0, 0, 0.5f, 0.25f, 0.5f, 0.5f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(a->getParameter(a, i), defaults[i]) << i;
  a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f);
  b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f);
  dlclose(library);
}

}  // namespace
