/*
 * Checks how the program asks its user questions: file filters converted to Qt's form, scripted
 * answers for tests, and the real Qt dialogs. The scripted service replaces the installed one
 * through SetPromptService() and is queried through Prompts(), while the Qt prompts are called
 * directly. Real dialogs block their caller, so those tests start a zero timer first, which acts
 * on the dialog from inside its own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>

#include "platform/forms/prompts.h"
#include "platform/forms/tests/qt_test_app.h"

namespace sorv {
namespace {

TEST(FileFilters, PipeFiltersBecomeQtFilters) {
  struct Case {
    const char* filter;
    QStringList qt;
  };
  // A filter is a row of pairs, description then patterns. A description that already ends in
  // exactly its patterns is kept as it is; otherwise the patterns are appended in brackets with
  // spaces for semicolons. So "(*.it)" with "*.it;*.umx" ends up with two brackets. The order must
  // stay, since dialogs refer to a filter by its position.
  const Case cases[] = {
      {"Sorvinaxel 2 Module (*.vq2)|*.vq2|Extended Module (*.xm)|*.xm|Impulse Tracker Module (*.it)|*.it;*.umx|"
       "Scream Tracker Module (*.s3m)|*.s3m|ProTracker Module (*.mod)|*.mod|Unreal Music (*.umx)|*.umx|"
       "MIDI File (*.mid)|*.mid|All Formats|*.vq2;*.xm;*.it;*.s3m;*.mod;*.umx;*.mid",
       {"Sorvinaxel 2 Module (*.vq2)", "Extended Module (*.xm)", "Impulse Tracker Module (*.it) (*.it *.umx)",
        "Scream Tracker Module (*.s3m)", "ProTracker Module (*.mod)", "Unreal Music (*.umx)",
        "MIDI File (*.mid)", "All Formats (*.vq2 *.xm *.it *.s3m *.mod *.umx *.mid)"}},
      {"Sorvinaxel 2 Module (*.vq2)|*.vq2", {"Sorvinaxel 2 Module (*.vq2)"}},
      {"Extended Module (*.xm)|*.xm", {"Extended Module (*.xm)"}},
      {"Pattern Sorvinaxel (*.vqp)|*.vqp", {"Pattern Sorvinaxel (*.vqp)"}},
      {"Sorvinaxel Instrument (*.vqi)|*.vqi|Extended Instrument (*.xi)|*.xi|Tous les formats|*.vqi;*.xi",
       {"Sorvinaxel Instrument (*.vqi)", "Extended Instrument (*.xi)", "Tous les formats (*.vqi *.xi)"}},
      {"Enveloppe Sorvinaxel (*.vqe)|*.vqe", {"Enveloppe Sorvinaxel (*.vqe)"}},
      {"Sorvinaxel Sample (*.vqs)|*.vqs|Microsoft Wave (*.wav)|*.wav|Macintosh AIFF (*.aif)|*.aif|"
       "Amiga IFF (*.iff)|*.iff|Ogg Vorbis (*.ogg)|*.ogg|All Formats|*.vqs;*.wav;*.aif;*.iff;*.ogg",
       {"Sorvinaxel Sample (*.vqs)", "Microsoft Wave (*.wav)", "Macintosh AIFF (*.aif)", "Amiga IFF (*.iff)",
        "Ogg Vorbis (*.ogg)", "All Formats (*.vqs *.wav *.aif *.iff *.ogg)"}},
      // The save filter's form, without the final separator, and an empty export filter.
      {"Amiga IFF (*.iff)|*.iff|Ogg Vorbis (*.ogg)|*.ogg", {"Amiga IFF (*.iff)", "Ogg Vorbis (*.ogg)"}},
      {"", {}},
      // A trailing separator or an odd description alone adds nothing.
      {"Wave|*.wav|", {"Wave (*.wav)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertFileFilter(QString::fromUtf8(c.filter)), c.qt) << c.filter;
}

TEST(ScriptedPrompts, AnswersInOrderAndRecordsEachQuestion) {
  test::OffscreenApp();
  // The service takes ownership of the script. The plain pointer is kept to read the record later
  // and is valid until the previous service is put back.
  auto* script = new ScriptedPrompts;
  auto previous = SetPromptService(std::unique_ptr<PromptService>(script));
  // Answers are used up in the order they are pushed, so this order must match the calls below.
  script->Push({ScriptedPrompts::Kind::MessageBox, kIdNo, {}, {}});
  // Filter positions count from 1, so 2 is the Extended Module entry.
  FileDialogResult saved{{QStringLiteral("/tmp/song.xm")}, 2};
  script->Push({ScriptedPrompts::Kind::SaveDialog, 0, {}, saved});

  EXPECT_EQ(Prompts().MessageBox(QStringLiteral("Enregistrer les modifications ?"), QString(),
                                 kMbYesNoCancel | kMbIconQuestion),
            kIdNo);
  int type_changed_to = 0;
  FileDialogRequest save;
  save.title = QStringLiteral("Save module");
  save.filter = QStringLiteral("Sorvinaxel 2 Module (*.vq2)|*.vq2|Extended Module (*.xm)|*.xm");
  save.filter_index = 1;
  save.folder = QStringLiteral("/tmp");
  save.file_name = QStringLiteral("song.vq2");
  // The request starts at position 1 and the scripted answer has 2, so the script has to report
  // the change just as a real dialog would.
  save.on_type_change = [&](int index) { type_changed_to = index; };
  const auto result = Prompts().SaveDialog(save);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->files, QStringList{QStringLiteral("/tmp/song.xm")});
  EXPECT_EQ(result->filter_index, 2);
  EXPECT_EQ(type_changed_to, 2);
  // Nothing left: the next question is cancelled and shows up as unanswered.
  EXPECT_EQ(Prompts().MessageBox(QStringLiteral("Encore ?"), QStringLiteral("Autre"), kMbOkCancel), kIdCancel);
  // With no answer left, an input box gives an empty result, not an empty or default string.
  EXPECT_FALSE(Prompts().InputBox(QString(), QStringLiteral("Nom"), QStringLiteral("x")));

  const auto& asked = script->Asked();
  // Questions that found no answer are recorded as well, which makes four.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].kind, ScriptedPrompts::Kind::MessageBox);
  EXPECT_EQ(asked[0].caption, QStringLiteral("Sorvinaxel"));  // the caption when none is given
  EXPECT_EQ(asked[0].flags, kMbYesNoCancel | kMbIconQuestion);
  EXPECT_TRUE(asked[0].answered);
  EXPECT_EQ(asked[1].kind, ScriptedPrompts::Kind::SaveDialog);
  EXPECT_EQ(asked[1].dialog.folder, QStringLiteral("/tmp"));
  // For a save dialog the recorded text is the proposed file name, while for an input box it is
  // the question.
  EXPECT_EQ(asked[1].text, QStringLiteral("song.vq2"));
  EXPECT_EQ(asked[2].caption, QStringLiteral("Autre"));
  EXPECT_FALSE(asked[2].answered);
  EXPECT_FALSE(asked[3].answered);
  EXPECT_EQ(asked[3].kind, ScriptedPrompts::Kind::InputBox);
  EXPECT_EQ(asked[3].caption, QStringLiteral("Sorvinaxel"));
  EXPECT_EQ(asked[3].text, QStringLiteral("Nom"));
  // This has to come last: it puts the earlier service back for other tests and ends the life of
  // the script, and with it the record that asked refers to.
  SetPromptService(std::move(previous));
}

TEST(QtPrompts, MessageBoxesHaveTheButtonsIconDefaultAndAnswers) {
  test::OffscreenApp();
  struct Case {
    std::uint32_t flags;
    std::vector<int> answers;  // in the order of the buttons
    int default_answer;
    QMessageBox::Icon icon;
  };
  // The default flag counts buttons from the left, so the second of Yes, No and Cancel is No. A
  // box with two buttons has no third, and asking for it falls back to the first, Yes.
  const Case cases[] = {
      {kMbOk, {kIdOk}, kIdOk, QMessageBox::NoIcon},
      {kMbOkCancel | kMbIconWarning, {kIdOk, kIdCancel}, kIdOk, QMessageBox::Warning},
      {kMbYesNoCancel | kMbIconQuestion | kMbDefButton2, {kIdYes, kIdNo, kIdCancel}, kIdNo, QMessageBox::Question},
      {kMbYesNo | kMbIconError | kMbDefButton3, {kIdYes, kIdNo}, kIdYes, QMessageBox::Critical},
      {kMbYesNoCancel | kMbIconInformation | kMbDefButton3, {kIdYes, kIdNo, kIdCancel}, kIdCancel,
       QMessageBox::Information},
  };
  for (const Case& c : cases) {
    auto box = BuildMessageBox({QStringLiteral("Question"), QString(), c.flags});
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Sorvinaxel"));
    EXPECT_EQ(box->icon(), c.icon);
    std::vector<int> answers;
    // Each button carries its answer number in this property, which is how a click is turned into
    // a result.
    for (auto* b : box->buttons()) answers.push_back(b->property("sorvAnswer").toInt());
    // Qt may arrange the buttons by its own rules, so both lists are sorted and only the set of
    // answers is compared.
    std::sort(answers.begin(), answers.end());
    auto want = c.answers;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(answers, want) << c.flags;
    EXPECT_EQ(box->defaultButton()->property("sorvAnswer").toInt(), c.default_answer) << c.flags;
  }
}

TEST(QtPrompts, SaveDialogGetsTheFiltersFolderAndNameAndAnswersTheChosenType) {
  test::OffscreenApp();
  const QString folder = QDir::tempPath();
  FileDialogRequest r;
  r.title = QStringLiteral("Save module");
  r.filter = QStringLiteral("Sorvinaxel 2 Module (*.vq2)|*.vq2|Extended Module (*.xm)|*.xm");
  // Positions count from 1, so the dialog must open with Extended Module selected.
  r.filter_index = 2;
  r.folder = folder;
  r.file_name = QStringLiteral("song.xm");
  r.default_extension = QStringLiteral("xm");
  std::vector<int> type_changes;
  r.on_type_change = [&](int index) { type_changes.push_back(index); };
  QStringList seen_filters;
  QString seen_filter, seen_title;
  // Fires once SaveDialog() has entered its event loop, when the dialog is the active modal
  // widget. Its first readings are taken before anything is changed, so they show how the request
  // was applied.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    seen_filters = d->nameFilters();
    seen_filter = d->selectedNameFilter();
    seen_title = d->windowTitle();
    // The user picks the other type, then a name of a file that is not there yet.
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(0);
    // Setting the index from code does not emit the signals of a user's choice, so they are sent
    // by hand.
    emit types->activated(0);  // as a choice in the list does
    emit types->textActivated(types->currentText());
    d->selectFile(folder + QStringLiteral("/sorvinaxel-prompt-test-new"));
    // accept() is protected in QFileDialog, so it is called by name through the meta object.
    QMetaObject::invokeMethod(d, "accept");
  });
  QtPrompts prompts;
  const auto result = prompts.SaveDialog(r);
  EXPECT_EQ(seen_title, QStringLiteral("Save module"));
  EXPECT_EQ(seen_filters, (QStringList{QStringLiteral("Sorvinaxel 2 Module (*.vq2)"), QStringLiteral("Extended Module (*.xm)")}));
  EXPECT_EQ(seen_filter, QStringLiteral("Extended Module (*.xm)"));
  // Index 0 of the list is position 1 of the filter. The several signals sent above must lead to a
  // single report.
  EXPECT_EQ(type_changes, std::vector<int>{1});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->filter_index, 1);
  ASSERT_EQ(result->files.size(), 1);
  // The name was given without an extension, and the xm added comes from default_extension,
  // although the type chosen last is the vq2 one.
  EXPECT_EQ(result->files[0], folder + QStringLiteral("/sorvinaxel-prompt-test-new.xm"));
}

TEST(QtPrompts, CancelledDialogsAndBoxesAnswerNothingOrCancel) {
  test::OffscreenApp();
  // The timer must be started before each blocking call, since afterwards nothing could close the
  // dialog. One timer closes one dialog.
  auto close_modal = [] {
    QTimer::singleShot(0, [] {
      if (auto* w = QApplication::activeModalWidget()) w->close();
    });
  };
  QtPrompts prompts;
  close_modal();
  EXPECT_FALSE(prompts.OpenDialog(FileDialogRequest{}));
  close_modal();
  EXPECT_FALSE(prompts.InputBox(QString(), QStringLiteral("Nom"), QStringLiteral("x")));
  close_modal();
  EXPECT_EQ(prompts.MessageBox(QStringLiteral("Quitter ?"), QString(), kMbYesNoCancel), kIdCancel);
  close_modal();
  // Without a Cancel button, closing the box counts as No.
  EXPECT_EQ(prompts.MessageBox(QStringLiteral("Quitter ?"), QString(), kMbYesNo), kIdNo);
}

}  // namespace
}  // namespace sorv
