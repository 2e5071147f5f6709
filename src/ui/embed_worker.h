// The embedding worker: runs the embed-and-verify loop on the hide carrier and reports into the
// progress dialog through synchronised calls.
#pragma once

#include <QString>

#include "carrier/jpeg_steg.h"
#include "platform/thread.h"

namespace quarnel {

class TForm4;

class SAVE_INFO : public Thread {
 public:
  // form receives the reports; carrier is used by this worker alone until Execute has returned.
  SAVE_INFO(TForm4& form, JPEG_STEG& carrier, bool createSuspended);
  ~SAVE_INFO() override;

  // On the user-interface thread: the bar and the caption show IterationCount + 1.
  void ShowIteration();
  // On the user-interface thread: the success message, then the dialog closes.
  void ShowSuccess();
  // On the user-interface thread: the iteration-limit message, then the dialog closes.
  void ShowFailure();
  // On the user-interface thread: the reason a run ended early, then the dialog closes.
  void ShowError(const QString& reason);

 protected:
  void Execute() override;

 private:
  // True while the dialog still holds this worker; a replaced worker no longer touches the dialog.
  bool Current() const;
  void CloseForm();

  TForm4& form_;
  JPEG_STEG& carrier_;
};

}  // namespace quarnel
