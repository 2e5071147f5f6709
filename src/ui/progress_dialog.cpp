/*
 * Builds a fixed-size dialog and ties its lifetime to an EmbedWorker. Each showing requested by
 * the program starts a fresh worker on HideCarrier, which receives the dialog itself. Cancel and
 * Escape terminate the worker and close the dialog. WaitForWorker blocks under a wait cursor until
 * the worker ends, and WaitForFinishingWorker reaches the single instance through
 * TheProgressDialog.
 */
#include "ui/progress_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "ui/form_parts.h"
#include "ui/program.h"
#include "worker/embed_loop.h"

namespace quarnel {

ProgressDialog* TheProgressDialog = nullptr;

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("progressDialog"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  setFixedSize(445, 208);

  auto* group = new QGroupBox(QStringLiteral("Прогресс"), this);
  group->setObjectName(QStringLiteral("progressGroup"));
  group->setGeometry(3, 3, 439, 105);

  progressBar_ = new QProgressBar(group);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setGeometry(16, 64, 393, 17);
  // The maximum is IterationLimit, so an iteration number passed to ShowIteration reads directly
  // as progress; e.g. with a limit of 10, iteration 5 fills half the bar.
  progressBar_->setRange(0, IterationLimit);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);

  iterationText_ = new QLabel(QStringLiteral("Итерация"), group);
  iterationText_->setObjectName(QStringLiteral("iterationText"));
  iterationText_->setGeometry(120, 32, 193, 17);
  iterationText_->setAlignment(Qt::AlignCenter);

  QLabel* explanation = MakeStaticText(
      this, "explanationText",
      QStringLiteral("Процесс состоит из нескольких итераций. На каждом этапе проверяется результат сохранения  "
                     "данных.  Для завершения операции может потребоваться некоторое время."),
      439, 38);
  // MakeStaticText has already sized the label; only its position is set here, and its height is
  // kept.
  explanation->setGeometry(3, 114, 439, explanation->height());

  cancelButton_ = MakeButton(this, "cancelButton", QStringLiteral("Отмена"), 100, 16);
  cancelButton_->move(176, 165);
  connect(cancelButton_, &QPushButton::clicked, this, [this] { Cancel(); });
}

ProgressDialog::~ProgressDialog() {
  // The worker reports into this dialog and uses HideCarrier: it must end while both exist.
  if (worker_) worker_->Terminate();
  worker_.reset();
}

void ProgressDialog::ShowIteration(int32_t iteration) {
  progressBar_->setValue(iteration);
  iterationText_->setText(ToQString(u"Итерация: " + IntToText(iteration)));
}

void ProgressDialog::StartRun() {
  // A new run starts from nothing, not from where the last one left the bar.
  progressBar_->setValue(0);
  iterationText_->clear();
  if (worker_) {
    // Taken out first, so that the previous worker's last reports no longer close this showing.
    std::unique_ptr<EmbedWorker> previous = std::move(worker_);
    previous.reset();
  }
  // The worker replaces the old one only after the old one has been freed, so two workers never
  // share HideCarrier through this dialog.
  worker_ = Thread::New<EmbedWorker>(*this, *HideCarrier, false);
}

void ProgressDialog::Cancel() {
  // Cancel does not wait: the terminated worker stays in worker_ until the next showing or the
  // destructor frees it, and WaitForWorker can block on it meanwhile.
  if (worker_) worker_->Terminate();
  close();
}

void ProgressDialog::WaitForWorker() {
  // There is no wait and no cursor change when there is no worker or it has already ended.
  if (!worker_ || worker_->Finished()) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  worker_->WaitFor();
  QGuiApplication::restoreOverrideCursor();
}

void ProgressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a showing requested by the program starts a run; a spontaneous show, such as the window
  // system restoring the dialog, keeps the current run going.
  if (!event->spontaneous()) StartRun();
}

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Escape with any modifier, e.g. Shift+Escape, goes to QDialog's own handling instead.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Cancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

void WaitForFinishingWorker() {
  // Does nothing while TheProgressDialog is null, i.e. before CreateWindows or after
  // DestroyWindows.
  if (TheProgressDialog) TheProgressDialog->WaitForWorker();
}

}  // namespace quarnel
