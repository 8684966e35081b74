// The module properties dialog: the file's name, icon and dates, the page it opens on, the message memo and
// its limit, the switches that Apply and Cancel keep or drop, and the pictures loaded, refused and deleted.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"
#include "tracker/editors/properties/params_form.h"
#include "tracker/shell/file_commands/tests/run_command.h"
#include "tracker/song/audio_lock.h"
#include "tracker/song/formats/vq2.h"
#include "tracker/song/module_reset.h"
#include "tracker/song/song_model.h"

namespace sorv {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

// Every test starts from a reset module, an English dialog and a prompt service that answers from
// a script. The tests work on global module state, so SetUp and TearDown both reset it.
class ParamsFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::OffscreenApp();
    // The locks are global to the process, so a suite that runs after another one must not create
    // them again.
    if (!AudioLock) CreateAudioLocks();
    InitModuleData();
  }
  void SetUp() override {
    SetFormsEnglish(true);
    FT2Mode = false;
    ResetModule(kResetAll);
    ModuleFileName.clear();
    ParamsOpenOnMessage = false;
    form.reset(CreateForm<TParamsForm>());
    form->ShowPicture = [this](int i) { shown.push_back(i); };
    auto p = std::make_unique<ScriptedPrompts>();
    // Ownership moves to the prompt service on the next line; this borrowed pointer serves the
    // tests until TearDown replaces the service.
    script = p.get();
    SetPromptService(std::move(p));
    folder = fs::path(::testing::TempDir()) / ("params_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    SetPromptService(nullptr);
    FT2Mode = false;
    ResetModule(kResetAll);
    fs::remove_all(folder);
  }
  // ShowModal blocks, so the action is queued first and runs once the dialog's own event loop
  // turns. An action that clicked OK or Cancel has already closed the form; otherwise the form is
  // cancelled here, or ShowModal would not return.
  int Run(const std::function<void()>& act) {
    QTimer::singleShot(0, form.get(), [this, act] {
      act();
      if (form->isVisible()) form->SetModalResult(kModalCancel);
    });
    return form->ShowModal();
  }
  // Queues one accepted answer for an open dialog. It has to be called before the action that
  // opens the dialog, because the form asks and gets its answer within that same call.
  void PickFile(const fs::path& file) {
    FileDialogResult chosen;
    chosen.files = {QString::fromStdString(file.string())};
    script->Push({ScriptedPrompts::Kind::OpenDialog, kIdOk, std::nullopt, chosen});
  }
  std::unique_ptr<TParamsForm> form;
  ScriptedPrompts* script = nullptr;
  std::vector<int> shown;
  fs::path folder;
};

TEST_F(ParamsFormTest, FileNamesIconsAndDates) {
  EXPECT_EQ(ModuleFileLabel("", false, true), "Untitled.vq2");
  EXPECT_EQ(ModuleFileLabel("", true, false), "Sans titre.xm2");
  EXPECT_EQ(ModuleFileLabel("/songs/tune.it", false, true), "tune.it");
  // The extension picks the icon, in capitals too ("a.XM"); an extension without an icon of its
  // own and an empty name both fall back to "VQ2".
  const std::pair<const char*, const char*> icons[] = {
      {"a.vq2", "VQ2_1"}, {"a.XM", "VQ2_2"},   {"a.skm", "VQ2_2"}, {"a.it", "VQ2_3"},
      {"a.mod", "VQ2_4"}, {"a.s3m", "VQ2_10"}, {"a.mid", "VQ2"},   {"", "VQ2"}};
  for (const auto& [file, icon] : icons) EXPECT_STREQ(ModuleTypeIcon(file), icon) << file;

  // A module never saved: dates empty and disabled.
  form->FileDates = &ReadModuleFileDates;
  Run([this] {
    EXPECT_EQ(form->filel->text(), "Untitled.vq2");
    EXPECT_TRUE(form->createdt->text().isEmpty());
    EXPECT_FALSE(form->createdt->isEnabled());
    EXPECT_FALSE(form->Label2->isEnabled());
    EXPECT_FALSE(form->modifiedt->isEnabled());
    EXPECT_FALSE(form->micon->pixmap().isNull());
  });

  // A file whose file system keeps no birth time: the modification date alone.
  ModuleFileName = (folder / "song.vq2").string();
  // The stub leaves Created unset and does not touch the disk, so song.vq2 need not exist yet.
  form->FileDates = [](const fs::path&) {
    ModuleFileDates d;
    d.Readable = true;
    d.Modified = 1767571200;  // 2026-01-05 00:00 UTC
    return d;
  };
  // Raw seconds keep the expected text independent of the machine's locale and time zone.
  form->FormatDate = [](std::time_t t) { return QString::number(static_cast<qint64>(t)); };
  Run([this] {
    EXPECT_EQ(form->filel->text(), "song.vq2");
    EXPECT_FALSE(form->createdt->isEnabled());
    EXPECT_TRUE(form->modifiedt->isEnabled());
    EXPECT_EQ(form->modifiedt->text(), "1767571200");
  });

  // A real file: its modification time, and its birth time where the file system has one.
  { std::ofstream(ModuleFileName) << "x"; }
  // The temporary stream above was closed at the end of its statement, so the file is complete
  // before its dates are read.
  const ModuleFileDates real = ReadModuleFileDates(ModuleFileName);
  EXPECT_TRUE(real.Readable);
  EXPECT_NEAR(static_cast<double>(real.Modified), static_cast<double>(std::time(nullptr)), 60.0);
  if (real.Created) {
    EXPECT_NEAR(static_cast<double>(*real.Created), static_cast<double>(std::time(nullptr)), 60.0);
  }
  EXPECT_FALSE(ReadModuleFileDates(folder / "absent.vq2").Readable);
}

TEST_F(ParamsFormTest, PageAndPackedPatternsByMode) {
  const struct {
    bool ft2, message_flag;
    const char* page;
    bool packed_enabled;
  } cases[] = {
      {false, false, "general", true},
      {false, true, "message", true},
      {true, true, "general", false},
      {true, false, "general", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + (c.ft2 ? " FT2" : " module"));
    FT2Mode = c.ft2;
    // With the setting off, a ticked box below can come from FT2 mode alone. That mode also
    // overrides the request for the message page.
    PackedPatterns = false;
    ParamsOpenOnMessage = c.message_flag;
    Run([&] {
      EXPECT_EQ(form->parameters->currentWidget()->objectName().toStdString(), c.page);
      EXPECT_EQ(form->packpattc->isEnabled(), c.packed_enabled);
      EXPECT_EQ(form->packpattc->isChecked(), c.ft2);
      // Filling the controls while the dialog opens must not count as a change to apply.
      EXPECT_FALSE(form->applyb->isEnabled());
    });
  }
}

TEST_F(ParamsFormTest, MessageAppliesAtOnceSwitchesOnlyWithApplyOrOk) {
  ShowMessage = false;
  PackedPatterns = true;
  // Cancel keeps the memo's text and drops the switch that was not applied.
  Run([this] {
    form->showc->click();
    EXPECT_TRUE(form->applyb->isEnabled());
    // Setting the text writes the memo and the pending switch to the module at once, so the Cancel
    // that follows has nothing left to undo.
    form->messaget->setPlainText(QStringLiteral("hello\tthere"));
    form->cancelb->click();
  });
  EXPECT_STREQ(ModuleMessage.data(), "hello\tthere");
  // The memo's change applied everything that stood at that moment, the switch included.
  EXPECT_TRUE(ShowMessage);

  ShowMessage = false;
  Run([this] {
    form->packpattc->click();
    form->cancelb->click();
  });
  // The setting was true, the click cleared the box, and Cancel dropped that change.
  EXPECT_TRUE(PackedPatterns);
  // The same single click now ends in false, which also shows that the reopened dialog took its
  // box from the setting and not from the cancelled click.
  Run([this] {
    form->packpattc->click();
    form->okb->click();
  });
  EXPECT_FALSE(PackedPatterns);

  // A message longer than 65535 characters is cut there.
  Run([this] {
    form->messaget->setPlainText(QString(70000, QLatin1Char('m')));
    form->okb->click();
  });
  // strlen stops at the terminator, so this also checks that the cut text is still closed by a
  // zero.
  EXPECT_EQ(std::strlen(ModuleMessage.data()), 65535u);
  Run([this] { EXPECT_EQ(form->messaget->toPlainText().size(), 65535); });
}

TEST_F(ParamsFormTest, PicturesLoadedRefusedShownAndDeleted) {
  // The shell prints nothing for a command it cannot find, so an empty answer means that the tool
  // is missing.
  if (RunCommand("command -v convert").empty() || RunCommand("command -v djpeg").empty())
    GTEST_SKIP() << "ImageMagick or djpeg is not installed";
  const fs::path jpeg = folder / "picture.jpg";
  RunCommand("convert -size 48x30 gradient:blue-yellow '" + jpeg.string() + "'");
  ASSERT_TRUE(fs::exists(jpeg));
  const fs::path text = folder / "not_a_picture.jpg";
  { std::ofstream(text) << "plain text, no picture"; }

  Run([&] {
    form->parameters->setCurrentWidget(form->cover);
    // The list row is the index into ModulePictures, so the checks below look at slot 3.
    form->lpict->setCurrentRow(3);
    EXPECT_TRUE(form->bdel1->isEnabled());
    PickFile(jpeg);
    form->lpictDblClick();
    EXPECT_FALSE(form->ipict->pixmap().isNull());
    // A file that is no JPEG picture is refused with a message; the picture stays.
    PickFile(text);
    form->lpictDblClick();
    form->ipictDblClick();
    form->okb->click();
  });
  ASSERT_FALSE(script->Asked().empty());
  EXPECT_EQ(script->Asked().back().text, "The file format is not valid!");
  // Just the double click on the picture asks to show it; the two loads through the list add no
  // entry.
  EXPECT_EQ(shown, std::vector<int>{3});
  EXPECT_EQ(ModulePictures[3].Width, 48);

  // The picture is in the saved module and decodes to its size.
  const fs::path module = folder / "with_picture.vq2";
  ASSERT_TRUE(SaveVQ2Module(module));
  // The slot is emptied and checked first, so that the picture found after loading can only come
  // from the file.
  ResetModule(kResetAll);
  ASSERT_TRUE(ModulePictures[3].Jpeg.empty());
  ASSERT_TRUE(LoadVQ2Module(module));
  ASSERT_FALSE(ModulePictures[3].Jpeg.empty());
  const fs::path back = folder / "back.jpg";
  std::ofstream(back, std::ios::binary)
      .write(reinterpret_cast<const char*>(ModulePictures[3].Jpeg.data()),
             static_cast<std::streamsize>(ModulePictures[3].Jpeg.size()));
  // The PNM header "P6", "48 30", "255" takes 13 bytes, so 20 bytes hold the size without pulling
  // in the whole pixel data.
  const std::string pnm = RunCommand("djpeg -pnm '" + back.string() + "' | head -c 20");
  EXPECT_NE(pnm.find("48 30"), std::string::npos) << pnm;

  // Delete one, then all.
  ModulePictures[0] = ModulePictures[3];
  Run([this] {
    form->lpict->setCurrentRow(3);
    form->bdel1->click();
    EXPECT_TRUE(form->ipict->pixmap().isNull());
  });
  EXPECT_TRUE(ModulePictures[3].Jpeg.empty());
  EXPECT_FALSE(ModulePictures[0].Jpeg.empty());
  Run([this] { form->bdelall->click(); });
  for (const TModulePicture& p : ModulePictures) EXPECT_TRUE(p.Jpeg.empty());
}

}  // namespace
}  // namespace sorv
