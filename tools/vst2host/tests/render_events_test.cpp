// The render-event options: their texts, and a pin answer of the host identity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vst2/vst2_abi.h"
#include "tools/vst2host/host_identity.h"
#include "tools/vst2host/render_events.h"

namespace sorv::vst2host {
namespace {

// Checks one good text field by field, then refusals: missing separators, empty fields, negative
// numbers, a value above 1 and stray characters after each kind of number.
TEST(Vst2HostEvents, ParamAtTexts) {
  ParamAt p;
  ASSERT_TRUE(parseParamAt("44100:60=0.5", p));
  EXPECT_EQ(p.frame, 44100);
  EXPECT_EQ(p.index, 60);
  EXPECT_FLOAT_EQ(p.value, 0.5f);
  for (const char* bad : {"", "1:2", "1=0.5", ":2=0.5", "1:=0.5", "1:2=", "-1:2=0.5", "1:-2=0.5", "1:2=1.5",
                          "1:2=x", "1x:2=0.5", "1:2=0.5x"})
    EXPECT_FALSE(parseParamAt(bad, p)) << bad;
}

TEST(Vst2HostEvents, OptionsCollectEventsAndRefuseBadValues) {
  std::vector<const char*> values = {"10:1=0.25", "300", "x"};
  std::size_t next = 0;
  // Hands out the next text at each call, as a command line would, and null once the list is used
  // up.
  auto value = [&]() -> const char* { return next < values.size() ? values[next++] : nullptr; };
  RenderEvents events;
  std::string error;
  EXPECT_TRUE(parseRenderEventOption("--param-at", value, events, error));
  EXPECT_TRUE(parseRenderEventOption("--suspend-at", value, events, error));
  EXPECT_TRUE(error.empty());
  // The text x is no number, yet the answer is still true: the option was recognised, and only
  // error tells that its value was bad.
  EXPECT_TRUE(parseRenderEventOption("--suspend-at", value, events, error));
  EXPECT_FALSE(error.empty());
  // An unknown option answers false without taking a value, so another parser can still try it.
  EXPECT_FALSE(parseRenderEventOption("--param", value, events, error));
  ASSERT_EQ(events.params.size(), 1u);
  EXPECT_EQ(events.params[0].frame, 10);
  // Still one entry, so the refused x was not stored.
  ASSERT_EQ(events.suspends.size(), 1u);
  EXPECT_EQ(events.suspends[0], 300);
}

TEST(Vst2HostEvents, UnconnectedInputAnswersNotConnected) {
  HostIdentity identity;
  std::vector<const char*> values = {"1"};
  std::size_t next = 0;
  std::string error;
  ASSERT_TRUE(parseIdentityOption(
      "--unconnected-input", [&]() -> const char* { return values[next++]; }, identity, error));
  std::intptr_t result = 0;
  // Index 1 with value 0 asks about input 1. For this opcode a result of 1 means not connected,
  // the reverse of what one might expect.
  EXPECT_TRUE(answerIdentity(identity, audioMasterPinConnected, 1, 0, nullptr, result));
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(answerIdentity(identity, audioMasterPinConnected, 1, 1, nullptr, result));  // output 1
  // Input 0 was not named by the option, so the question is left unanswered.
  EXPECT_FALSE(answerIdentity(identity, audioMasterPinConnected, 0, 0, nullptr, result));
}

}  // namespace
}  // namespace sorv::vst2host
