#include "ui/embed_worker.h"

#include <QLabel>
#include <QProgressBar>
#include <exception>

#include "payload/messages.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "ui/progress_dialog.h"
#include "worker/embed_loop.h"

namespace quarnel {

SAVE_INFO::SAVE_INFO(TForm4& form, JPEG_STEG& carrier, bool createSuspended)
    : Thread(createSuspended), form_(form), carrier_(carrier) {}

SAVE_INFO::~SAVE_INFO() {
  // Execute runs code of this class: it must have returned before this part of the object goes.
  Terminate();
  WaitFor();
}

void SAVE_INFO::Execute() {
  EmbedHooks hooks;
  hooks.terminated = [this] { return Terminated(); };
  hooks.onIteration = [this] { Synchronize([this] { ShowIteration(); }); };
  hooks.onSuccess = [this] { Synchronize([this] { ShowSuccess(); }); };
  EmbedOutcome outcome = EmbedOutcome::Cancelled;
  try {
    outcome = RunEmbedLoop(carrier_, hooks);
  } catch (const std::exception& e) {
    // Without a word the dialog would wait for a run that has ended; nothing was written.
    const QString reason = QString::fromUtf8(e.what());
    Synchronize([this, &reason] { ShowError(reason); });
    return;
  }
  if (outcome == EmbedOutcome::LimitReached && !Terminated()) Synchronize([this] { ShowFailure(); });
}

bool SAVE_INFO::Current() const { return form_.SaveThread.get() == this; }

void SAVE_INFO::CloseForm() {
  if (Current()) form_.close();
}

void SAVE_INFO::ShowIteration() {
  if (!Current()) return;
  const int32_t shown = IterationCount.load() + 1;
  form_.ProgressBar1->setValue(shown);
  form_.StaticText1->setText(ToQString(u"Итерация: " + IntToText(shown)));
}

void SAVE_INFO::ShowSuccess() {
  ShowMessage(ToQString(msg::Saved));
  CloseForm();
}

void SAVE_INFO::ShowFailure() {
  ShowMessage(ToQString(msg::LimitReached));
  CloseForm();
}

void SAVE_INFO::ShowError(const QString& reason) {
  ShowMessage(reason);
  CloseForm();
}

}  // namespace quarnel
