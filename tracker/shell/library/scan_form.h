#pragma once
// TScanForm: the small borderless window shown modally while the scanner walks a plug-in folder or purges
// the plug-in table. It shows a title and the file being read, closes itself when the job has ended, and
// aborts the job on Escape.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/form.h"
#include "tracker/services/library/scan_thread.h"

namespace sorv {

class ScanProgressBar : public QWidget {
 public:
  explicit ScanProgressBar(QWidget* parent) : QWidget(parent) {}
  float Percent = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;  // pprogressPaint
};

class TScanForm : public Form, public ScanProgressView {
 public:
  explicit TScanForm(QWidget* parent = nullptr);

  // Title and the job's event (nullptr: the window never closes by itself); the caller then shows it modally.
  void Start(const QString& title, ScanEvent event);
  // Runs on the user-interface thread.
  void SetProgress(const std::string& detail, float percent) override;

  QLabel* lscan;
  QLabel* ldetails;
  ScanProgressBar* pprogress;
  QTimer* timer;

 protected:
  void FormCreate() override;
  void keyPressEvent(QKeyEvent* e) override;  // FormKeyDown
  void paintEvent(QPaintEvent* e) override;   // the white frame
  // Qt's own Escape and close-button handling would end the window without the scanner knowing.
  void reject() override {}

 private:
  void timerTimer();
  void CloseWindow();

  ScanEvent event_;
};

// The scanner's way to the user-interface thread: work posted to `context`'s thread (not waited for, so that
// a scanner stopping at shutdown never waits on a thread that waits for it), and the main window's status
// line.
ScanUserInterface ScanUserInterfaceOn(QObject* context, std::function<void(const std::string&)> status_text);

// How the options dialog and the first-start scan scan folders: one after the other, each with the status
// window shown modally until its job has ended or was aborted. A folder the scanner refuses (its queue is
// full) is passed over without showing the window.
void ScanFoldersWithWindow(ScanThread& scanner, TScanForm& window, const std::vector<std::string>& folders);

}  // namespace sorv
