// The Delete menu's three commands: the question in both languages, and only Yes erases its part of the
// song (the others stay); the drum editor's sample list is refilled whatever the answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/shell/keys/key_dispatcher.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"
#include "tracker/song/song_services.h"

namespace sorv {
namespace {

// Counts the refills, the one editor call this test has to observe.
struct CountingEditors : EditorServices {
  int refills = 0;
  void UpdateSampleList() override { ++refills; }
};

// Each test starts from a reset song with a counting editor service and scripted prompts, so no
// real message box opens.
class ClearCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    CreateAudioLocks();
    InitModuleData();
    ResetModule(kResetAll);
    InstallEditorServices(&editors_);
    auto scripted = std::make_unique<ScriptedPrompts>();
    // SetPromptService takes over the object, so a plain pointer is kept for queueing answers. It
    // must not be used once TearDown has replaced the service.
    prompts_ = scripted.get();
    SetPromptService(std::move(scripted));
  }
  void TearDown() override {
    SetPromptService(nullptr);
    // editors_ is a member of the fixture, so it is uninstalled before the fixture is destroyed.
    InstallEditorServices(nullptr);
    ResetModule(kResetAll);
  }
  CountingEditors editors_;
  ScriptedPrompts* prompts_ = nullptr;
};

TEST_F(ClearCommand, OnlyYesErasesThePartAsked) {
  struct Case {
    int part;
    bool english;
    int answer;
    const char* question;
    bool patterns_kept, instruments_kept, samples_kept;
  };
  const Case cases[] = {
      {0, true, kIdYes, "Do you want to erase the patterns?", false, true, true},
      {1, true, kIdYes, "Do you want to erase the instruments?", true, false, true},
      {2, true, kIdYes, "Do you want to erase the samples?", true, true, false},
      {0, false, kIdNo, "Do you want to erase les patterns?", true, true, true},
      {1, false, kIdNo, "Do you want to erase les instruments?", true, true, true},
      {2, false, kIdNo, "Do you want to erase les sons?", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    // One mark is planted for each part of the song: an order entry, an instrument name and a
    // sample length. They are planted again for every case because a Yes in an earlier one has
    // erased some of them.
    OrderList[0] = 5;
    SongLength = 3;
    InstrumentNames[4].Assign("bell");
    Samples[7].Length = 100;
    // The counter runs on through all the cases, so each compares it with its own starting value.
    const int refills = editors_.refills;
    // The answer has to be queued before the call, which asks its question and reads the reply in
    // one go.
    prompts_->Push({ScriptedPrompts::Kind::MessageBox, c.answer, std::nullopt, std::nullopt});
    ClearModuleParts(c.part, c.english);
    ASSERT_FALSE(prompts_->Asked().empty());
    EXPECT_EQ(prompts_->Asked().back().text.toStdString(), c.question);
    EXPECT_EQ(OrderList[0] == 5, c.patterns_kept);
    EXPECT_EQ(InstrumentNames[4].View() == "bell", c.instruments_kept);
    EXPECT_EQ(Samples[7].Length == 100, c.samples_kept);
    EXPECT_EQ(editors_.refills, refills + 1);
  }
}

}  // namespace
}  // namespace sorv
