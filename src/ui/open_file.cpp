/*
 * Routes a path handed in from outside to one of the two dialogs. FileProblem screens it first,
 * and the kind of file picks the dialog and the loading call. OpenFileLater runs the same routing
 * through a zero-delay timer.
 */
#include "ui/open_file.h"

#include <QTimer>
#include <exception>

#include "platform/qt/dialogs.h"
#include "ui/extract_secret_dialog.h"
#include "ui/file_drops.h"
#include "ui/main_window.h"
#include "ui/add_secret_dialog.h"

namespace quarnel {

void OpenFileInWindows(const QString& path) {
  const QString problem = FileProblem(path);
  if (!problem.isEmpty()) {
    ShowMessage(problem, TheMainWindow);
    return;
  }
  // Each dialog is shown before it loads, so when loading throws, the message appears over a
  // dialog that is already in front.
  try {
    if (IsJpegFile(path)) {
      TheMainWindow->ShowExtractSecretDialog();
      TheExtractSecretDialog->LoadSourcePicture(path);
    } else if (IsPictureFile(path)) {
      TheMainWindow->ShowAddSecretDialog();
      TheAddSecretDialog->LoadSourcePicture(path);
    } else {
      TheMainWindow->ShowAddSecretDialog();
      TheAddSecretDialog->UseDataFile(path);
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), TheMainWindow);
  }
}

void OpenFileLater(const QString& path) {
  // Because the timer has the main window as its context, the call is dropped if that window is
  // destroyed before the event loop reaches it.
  QTimer::singleShot(0, TheMainWindow, [path] { OpenFileInWindows(path); });
}

}  // namespace quarnel
