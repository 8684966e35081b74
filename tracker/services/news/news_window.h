// The news reader TNewsForm: asks the program's web server whether the news changed since the copy kept in
// the per-user folder, downloads it on a thread of its own when it did, and lists its items.
#pragma once

#include <QTimer>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/forms/form.h"
#include "tracker/services/news/news_http.h"

class QPushButton;
class QTreeWidget;

namespace sorv::news {

class TNewsForm : public Form {
 public:
  explicit TNewsForm(QWidget* parent = nullptr);
  ~TNewsForm() override;

  // True when the news changed since the kept copy (the window then downloads it without asking again).
  bool FetchNews();

  QTreeWidget* newsl;
  QPushButton* closeb;
  QTimer timer;

  // The kept copy and the download in progress.
  static std::filesystem::path KeptFile();
  static std::filesystem::path PartFile();
  // The server, proxy and SOCKS values from the settings.
  static NewsServer ServerFromSettings();
  // How many downloads were started since the window was made (for the tests).
  int GetsStarted() const { return gets_started_; }
  bool Busy() const { return get_running_; }

 protected:
  void FormCreate() override;
  void FormShow() override;
  std::span<const DesignText> EnglishTexts() const override;
  bool MessageReceived(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void timerTimer();
  void StartGet();
  void RequestDone(const HttpAnswer& answer);
  void ShowFile(const std::filesystem::path& file);
  void ShowText(const std::string& text);
  void JoinGet();

  NewsServer server_;
  bool fresh_ = false;
  int retries_left_ = 0;
  int gets_started_ = 0;
  std::thread get_thread_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> get_running_{false};
  std::mutex answer_mutex_;
  HttpAnswer answer_;
};

}  // namespace sorv::news
