#include "ui/embed_worker.h"

#include <exception>

#include "payload/messages.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "ui/progress_dialog.h"
#include "worker/embed_loop.h"

namespace quarnel {

EmbedWorker::EmbedWorker(ProgressDialog& dialog, Carrier& carrier, bool createSuspended)
    : Thread(createSuspended), dialog_(dialog), carrier_(carrier) {}

EmbedWorker::~EmbedWorker() {
  // Execute runs code of this class: it must have returned before this part of the object goes.
  Terminate();
  WaitFor();
}

void EmbedWorker::Execute() {
  EmbedHooks hooks;
  hooks.terminated = [this] { return Terminated(); };
  hooks.onIteration = [this](int32_t failed) { Synchronize([this, failed] { ReportIteration(failed); }); };
  hooks.onSuccess = [this] { Synchronize([this] { Finish(ToQString(msg::Saved)); }); };
  EmbedOutcome outcome = EmbedOutcome::Cancelled;
  try {
    outcome = RunEmbedLoop(carrier_, hooks).outcome;
  } catch (const std::exception& e) {
    // Without a word the dialog would wait for a run that has ended; nothing was written.
    const QString reason = QString::fromUtf8(e.what());
    Synchronize([this, &reason] { Finish(reason); });
    return;
  }
  if (outcome == EmbedOutcome::LimitReached && !Terminated())
    Synchronize([this] { Finish(ToQString(msg::LimitReached)); });
}

bool EmbedWorker::Current() const { return dialog_.Worker() == this; }

void EmbedWorker::ReportIteration(int32_t failed) {
  if (Current()) dialog_.ShowIteration(failed);
}

void EmbedWorker::Finish(const QString& message) {
  // A run the user has closed goes on unseen; its message then stands on its own.
  ShowMessage(message, dialog_.isVisible() ? &dialog_ : nullptr);
  if (Current()) dialog_.close();
}

}  // namespace quarnel
