/*
 * Shows the progress of a scanner job in a modal window and ends the window when the job does.
 * Start stores the job's event, a 10 ms timer polls it, and the window closes once the event is
 * set or closed. SetProgress, called by work posted to the user-interface thread, feeds the detail
 * line and the bar. Escape takes the event out of the window, sets it as the abort request and
 * waits for the scanner's answer before closing. ScanFoldersWithWindow runs this cycle once per
 * folder that the scanner accepts.
 */
#include "tracker/shell/library/scan_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <chrono>
#include <thread>

#include "tracker/song/language_texts.h"

namespace sorv {

namespace {
const QColor kBackground(64, 72, 96);
}

void ScanProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  if (Percent <= 0) return;
  painter.setPen(Qt::white);
  painter.drawLine(0, 0, 0, height() - 1);
  painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
  // The fill leaves two pixels at either side for the edge lines and rounds down: a bar 256 wide
  // at 3 percent gets 252 x 3 / 100 = 7 pixels.
  const int filled = static_cast<int>(static_cast<float>(width() - 4) * Percent / 100.0f);
  painter.fillRect(2, 0, filled, height(), Qt::white);
}

TScanForm::TScanForm(QWidget* parent) : Form(parent) {
  setObjectName(QStringLiteral("ScanForm"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(320, 128);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kBackground);
  colours.setColor(QPalette::WindowText, Qt::white);
  setPalette(colours);
  setAutoFillBackground(true);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  lscan = new QLabel(Client());
  lscan->setObjectName(QStringLiteral("lscan"));
  lscan->setGeometry(32, 16, 256, 48);
  lscan->setAlignment(Qt::AlignCenter);
  lscan->setWordWrap(true);
  QFont bold = font;
  bold.setBold(true);
  lscan->setFont(bold);
  ldetails = new QLabel(Client());
  ldetails->setObjectName(QStringLiteral("ldetails"));
  ldetails->setGeometry(32, 64, 256, 32);
  ldetails->setAlignment(Qt::AlignCenter);
  ldetails->setWordWrap(true);
  pprogress = new ScanProgressBar(Client());
  pprogress->setObjectName(QStringLiteral("pprogress"));
  pprogress->setGeometry(32, 96, 256, 16);
  timer = new QTimer(this);
  timer->setInterval(10);
  connect(timer, &QTimer::timeout, this, [this] { timerTimer(); });
  timer->start();
}

void TScanForm::FormCreate() {
  // ScanProgressBar::paintEvent starts by filling its whole rectangle, so Qt need not erase the
  // background first.
  pprogress->setAttribute(Qt::WA_OpaquePaintEvent);
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TScanForm::Start(const QString& title, ScanEvent event) {
  lscan->setText(title);
  ldetails->clear();
  event_ = std::move(event);
  pprogress->Percent = 0;
  pprogress->update();
}

void TScanForm::SetProgress(const std::string& detail, float percent) {
  ldetails->setText(QString::fromStdString(detail));
  // A percent of zero or less updates the file name alone and leaves the bar as it was.
  if (percent > 0) {
    pprogress->Percent = percent;
    pprogress->update();
  }
}

void TScanForm::CloseWindow() {
  if (isVisible()) done(kModalOk);
}

void TScanForm::timerTimer() {
  if (!event_ || !isVisible()) return;
  if (event_->IsSet() || event_->Closed()) {
    // Dropped before closing, so that later ticks return at the first test until Start stores a
    // new event.
    event_.reset();
    CloseWindow();
  }
}

void TScanForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape || !event_) return;
  // Moved to a local first: the ticks and key presses dispatched by the loop below then find
  // event_ empty and return at once.
  ScanEvent event = std::move(event_);
  event_.reset();
  event->Set();
  // The scanner acknowledges the abort by resetting the event; one that has already ended its job never
  // does, and marks the event closed instead.
  while (event->IsSet() && !event->Closed()) {
    // Work the scanner has posted to this thread still runs while the abort is awaited.
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  CloseWindow();
}

ScanUserInterface ScanUserInterfaceOn(QObject* context, std::function<void(const std::string&)> status_text) {
  QPointer<QObject> target(context);
  return {[target](std::function<void()> work) {
            if (target) QMetaObject::invokeMethod(target.data(), std::move(work), Qt::QueuedConnection);
          },
          std::move(status_text)};
}

void ScanFoldersWithWindow(ScanThread& scanner, TScanForm& window, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    ScanEvent event = scanner.ScanFolder(folder, &window);
    if (!event) continue;
    const std::string_view title = Text(TextKey::ScanningPluginsText);
    window.Start(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), std::move(event));
    window.ShowModal();
  }
}

void TScanForm::paintEvent(QPaintEvent* e) {
  Form::paintEvent(e);
  QPainter painter(this);
  painter.setPen(Qt::white);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(0, 0, width() - 1, height() - 1);
}

}  // namespace sorv
