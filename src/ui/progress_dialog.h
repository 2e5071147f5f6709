// The progress dialog of an embedding run: shows the iterations, starts the worker, cancels it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

#include "ui/embed_worker.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace quarnel {

// Widgets carry object names equal to their member names without the trailing underscore.
class ProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* parent = nullptr);
  // Cancels a worker still running and waits for it.
  ~ProgressDialog() override;

  // The current worker, or null; it stays here after its run until the next showing replaces it.
  EmbedWorker* Worker() const { return worker_.get(); }
  // Shows that iteration (1-based) is under way.
  void ShowIteration(int32_t iteration);
  // Returns once the current worker, if any, has ended; its synchronised calls run meanwhile.
  void WaitForWorker();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape means "Отмена", not just hiding the dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Each showing: clears the bar and the caption, frees the previous worker (waiting for it), starts
  // a new one.
  void StartRun();
  // "Отмена": asks the worker to stop and closes at once; the worker ends its iteration on its own.
  void Cancel();

  QPushButton* cancelButton_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* iterationText_ = nullptr;
  std::unique_ptr<EmbedWorker> worker_;
};

extern ProgressDialog* TheProgressDialog;

// Before HideCarrier is changed: waits for a cancelled or unseen worker that is still finishing.
void WaitForFinishingWorker();

}  // namespace quarnel
