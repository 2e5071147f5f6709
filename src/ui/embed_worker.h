// The embedding worker: runs the embed-and-verify loop on the hide carrier and reports into the
// progress dialog through synchronised calls.
#pragma once

#include <QString>

#include "carrier/carrier.h"
#include "platform/thread.h"

namespace quarnel {

class ProgressDialog;

class EmbedWorker : public Thread {
 public:
  // dialog receives the reports; carrier is used by this worker alone until Execute has returned.
  EmbedWorker(ProgressDialog& dialog, Carrier& carrier, bool createSuspended);
  ~EmbedWorker() override;

 protected:
  void Execute() override;

 private:
  // On the user-interface thread: the bar and the caption show the iteration under way.
  void ReportIteration(int32_t failed);
  // On the user-interface thread: the message over the dialog, then the dialog closes.
  void Finish(const QString& message);
  // True while the dialog still holds this worker; a replaced worker no longer touches the dialog.
  bool Current() const;

  ProgressDialog& dialog_;
  Carrier& carrier_;
};

}  // namespace quarnel
