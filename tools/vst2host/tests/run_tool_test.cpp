#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/vst2host/run_tool.h"

namespace {

using sorv::vst2host::runTool;

// The children that load third-party plug-ins get their own sanitizer options; the test run exports its
// own, so the child's entry must win over the inherited one.
TEST(RunTool, ExtraEnvironmentReplacesInheritedEntry) {
  ASSERT_EQ(setenv("SORV_RUN_TOOL_PROBE", "inherited", 1), 0);
  const auto run =
      runTool({"/bin/sh", "-c", "echo \"$SORV_RUN_TOOL_PROBE\"; env | grep -c '^SORV_RUN_TOOL_PROBE='"},
              {"SORV_RUN_TOOL_PROBE=child"});
  unsetenv("SORV_RUN_TOOL_PROBE");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "child\n1\n");
}

TEST(RunTool, InheritedEnvironmentPassesThrough) {
  ASSERT_EQ(setenv("SORV_RUN_TOOL_PROBE", "kept", 1), 0);
  const auto run = runTool({"/bin/sh", "-c", "echo \"$SORV_RUN_TOOL_PROBE\""}, {"OTHER_VALUE=1"});
  unsetenv("SORV_RUN_TOOL_PROBE");
  EXPECT_EQ(run.out, "kept\n");
}

}  // namespace
