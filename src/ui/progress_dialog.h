// The progress dialog of an embedding run: shows the iterations, starts the worker, cancels it.
#pragma once

#include <QDialog>
#include <memory>

#include "ui/embed_worker.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quarnel {

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr);
  // Cancels a worker still running and waits for it.
  ~TForm4() override;

  QPushButton* BitBtn1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;

  // The current worker, or null; it stays here after its run until the next showing replaces it.
  std::unique_ptr<SAVE_INFO> SaveThread;

  // Each showing: clears the caption, frees the previous worker (waiting for it), starts a new one.
  void FormShow(QObject* sender);
  // "Отмена": asks the worker to stop and closes at once; the worker ends its iteration on its own.
  void BitBtn1Click(QObject* sender);
  // Returns once the current worker, if any, has ended; its synchronised calls run meanwhile.
  void WaitForWorker();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape means "Отмена", not just hiding the dialog.
  void keyPressEvent(QKeyEvent* event) override;
};

extern TForm4* Form4;

// Before HideCarrier is changed: waits for a cancelled or unseen worker that is still finishing.
void WaitForFinishingWorker();

}  // namespace quarnel
