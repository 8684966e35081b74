/*
 * Checks the text form in which a plug-in's identity passes from the probe program to its reader,
 * then runs the real probe on working and faulty libraries. The first test needs no process: it
 * formats, parses and compares. The second expects a missing value, within the time limit,
 * whenever the probe yields no identity.
 */
#include "tracker/services/library/plugin_probe.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sorv {
namespace {

constexpr const char* kFaults = SORV_FAULT_PLUGINS;

TEST(PluginProbeAnswer, OnlyAnExactAnswerIsRead) {
  // The negative id shows that the sign survives the way through text and back.
  const ProbedPlugin gain{-12, 1000, "Gain", "Team", "Effect"};
  const std::string good = FormatProbeAnswer(gain);
  EXPECT_EQ(ParseProbeAnswer(good), gain);
  // Empty texts and zero numbers are valid values; only the five labelled lines must be there.
  EXPECT_EQ(ParseProbeAnswer("id=0\nversion=0\nname=\nvendor=\ncategory=\n"),
            (ProbedPlugin{0, 0, "", "", ""}));
  // Valid text has five lines in fixed order, each ended by a newline. The number 4294967296 is
  // 2^32, one more than 32 bits can hold.
  const char* const bad[] = {
      "",
      "id=1\nversion=2\nname=a\nvendor=b\n",                       // a line missing
      "id=1\nversion=2\nname=a\nvendor=b\ncategory=c",             // the last line unended
      "id=1\nversion=2\nname=a\nvendor=b\ncategory=c\nmore\n",     // more than the answer
      "version=2\nid=1\nname=a\nvendor=b\ncategory=c\n",           // another order
      "id=1x\nversion=2\nname=a\nvendor=b\ncategory=c\n",          // not a number
      "id=4294967296\nversion=2\nname=a\nvendor=b\ncategory=c\n",  // beyond 32 bits
      "id=\nversion=2\nname=a\nvendor=b\ncategory=c\n",
      "id=007\nversion=2\nname=a\nvendor=b\ncategory=c\n",   // not as the probe writes it
      "id=1\nversion=2\nname=a\tb\nvendor=b\ncategory=c\n",  // a control character
  };
  for (const char* text : bad) EXPECT_EQ(ParseProbeAnswer(text), std::nullopt) << text;
  // One character over the limit is enough to refuse the whole answer; the name isn't shortened by
  // the reader.
  const std::string long_name =
      "id=1\nversion=2\nname=" + std::string(kProbeTextLimit + 1, 'n') + "\nvendor=\ncategory=\n";
  EXPECT_EQ(ParseProbeAnswer(long_name), std::nullopt);
  // What the probe prints is cleaned to pass its own reader.
  EXPECT_EQ(ParseProbeAnswer(FormatProbeAnswer({1, 2, "two\nlines", std::string(999, 'v'), "c"}))->Name,
            "two lines");
}

TEST(PluginProbe, ReadsALibraryAndSurvivesTheFaultyOnes) {
  const auto gain = RunPluginProbe(SORV_PLUGIN_PROBE, SORV_TEST_GAIN_PLUGIN, {}, std::chrono::seconds(10));
  ASSERT_TRUE(gain.has_value());
  EXPECT_FALSE(gain->Name.empty());
  // A library that kills the probe and one without an entry point give the same empty result.
  for (const char* fault : {"crash", "none"}) {
    EXPECT_EQ(RunPluginProbe(SORV_PLUGIN_PROBE, std::string(kFaults) + "/FaultPlugin_" + fault + ".so", {},
                             std::chrono::seconds(10)),
              std::nullopt)
        << fault;
  }
  // The hanging library never returns, so only the 500 ms limit can end this run. The 3 second
  // bound leaves room for starting and stopping the process on a busy machine.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunPluginProbe(SORV_PLUGIN_PROBE, std::string(kFaults) + "/FaultPlugin_hang.so", {},
                           std::chrono::milliseconds(500)),
            std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // A probe program that can't be started is also reported as no value.
  EXPECT_EQ(RunPluginProbe("/nonexistent/probe", SORV_TEST_GAIN_PLUGIN, {}, std::chrono::seconds(1)),
            std::nullopt);
}

}  // namespace
}  // namespace sorv
