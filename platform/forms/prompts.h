#pragma once
// Every question the program asks the user goes through one prompt service: Qt dialogs in the program, a
// scripted queue of answers in tests, which records each question it was asked.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class QMessageBox;

namespace sorv {

// Buttons, icon and default button of a message box, in the values the windows pass.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbOkCancel = 0x1;
inline constexpr std::uint32_t kMbYesNoCancel = 0x3;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbIconError = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconWarning = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbDefButton2 = 0x100;
inline constexpr std::uint32_t kMbDefButton3 = 0x200;
// Answers.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

inline const QString kDefaultCaption = QStringLiteral("Sorvinaxel");

// "desc|*.a|desc 2|*.b;*.c" in Qt's form "desc (*.a);;desc 2 (*.b *.c)". A description that already ends with
// its patterns in brackets keeps them once.
QStringList ConvertFileFilter(const QString& filter);

struct FileDialogRequest {
  QString title;
  QString filter;  // "desc|*.ext" pairs
  int filter_index = 1;  // 1-based, as the windows count
  QString folder;
  QString file_name;          // proposed name (save) or first selection (open)
  QString default_extension;  // without dot, added when the user types none
  bool allow_multiple = false;
  bool confirm_overwrite = true;  // save: ask before replacing a file
  std::function<void(int filter_index)> on_type_change;
  // Open: each file the user moves to while browsing (a preview plays it).
  std::function<void(const QString& file)> on_selection_change;
};

struct FileDialogResult {
  QStringList files;
  int filter_index = 1;
};

struct MessageBoxRequest {
  QString text;
  QString caption = kDefaultCaption;
  std::uint32_t flags = kMbOk;
};

class PromptService {
 public:
  virtual ~PromptService() = default;
  // Answers kIdOk, kIdCancel, kIdYes or kIdNo.
  virtual int MessageBox(const MessageBoxRequest& request) = 0;
  // The text entered, none when cancelled.
  virtual std::optional<QString> InputBox(const QString& caption, const QString& prompt,
                                          const QString& value) = 0;
  virtual std::optional<FileDialogResult> OpenDialog(const FileDialogRequest& request) = 0;
  virtual std::optional<FileDialogResult> SaveDialog(const FileDialogRequest& request) = 0;

  int MessageBox(const QString& text, const QString& caption = kDefaultCaption, std::uint32_t flags = kMbOk) {
    return MessageBox(MessageBoxRequest{text, caption.isEmpty() ? kDefaultCaption : caption, flags});
  }
};

// The service the windows use; Qt dialogs until a test installs another one.
PromptService& Prompts();
// Installs a service (none: back to the Qt dialogs) and answers the one it replaces.
std::unique_ptr<PromptService> SetPromptService(std::unique_ptr<PromptService> service);

// Qt dialogs, parented to the active window.
class QtPrompts : public PromptService {
 public:
  using PromptService::MessageBox;
  int MessageBox(const MessageBoxRequest& request) override;
  std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value) override;
  std::optional<FileDialogResult> OpenDialog(const FileDialogRequest& request) override;
  std::optional<FileDialogResult> SaveDialog(const FileDialogRequest& request) override;
};
// The box QtPrompts shows, built but not run, so that it can be looked at.
std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent = nullptr);

// Answers from a queue, in order; each question is recorded. A question with no answer left is answered as
// cancelled and recorded as unanswered, so that a test sees it.
class ScriptedPrompts : public PromptService {
 public:
  enum class Kind { MessageBox, InputBox, OpenDialog, SaveDialog };
  struct Answer {
    Kind kind;
    int button = kIdCancel;                 // message boxes
    std::optional<QString> text;            // input boxes (none: cancelled)
    std::optional<FileDialogResult> files;  // dialogs (none: cancelled)
    QStringList browsed = {};               // open dialogs: files the user moves to before answering
  };
  struct Question {
    Kind kind;
    QString caption;
    QString text;  // message, prompt or proposed file name
    std::uint32_t flags = 0;
    FileDialogRequest dialog;
    bool answered = true;
  };

  void Push(Answer answer) { answers_.push_back(std::move(answer)); }
  const std::vector<Question>& Asked() const { return asked_; }
  std::size_t Pending() const { return answers_.size(); }

  using PromptService::MessageBox;
  int MessageBox(const MessageBoxRequest& request) override;
  std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& value) override;
  std::optional<FileDialogResult> OpenDialog(const FileDialogRequest& request) override;
  std::optional<FileDialogResult> SaveDialog(const FileDialogRequest& request) override;

 private:
  std::optional<Answer> Take(Kind kind, Question question);
  std::deque<Answer> answers_;
  std::vector<Question> asked_;
};

}  // namespace sorv
