/*
 * Opens paths and addresses with the desktop's handler and reads the pointer position, handing
 * either to a test hook when one is set.
 */
#include "platform/qt/shell.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/qt/dialogs.h"
#include "platform/qt/platform_hooks.h"

namespace quarnel {

bool OpenDocument(const QString& pathOrAddress, QWidget* parent) {
  if (Hooks().openDocument) {
    Hooks().openDocument(pathOrAddress);
    return true;
  }
  const QUrl address(pathOrAddress, QUrl::StrictMode);
  // An absolute path always counts as a file; "mailto:a@b" keeps its scheme and stays an address,
  // while a relative path such as "docs/a.txt" is resolved against the current folder into a file
  // URL.
  const bool isAddress = !QDir::isAbsolutePath(pathOrAddress) && address.isValid() && !address.scheme().isEmpty();
  const QUrl url = isAddress ? address : QUrl::fromLocalFile(QDir(pathOrAddress).absolutePath());
  const bool opened = Hooks().openUrl ? Hooks().openUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) {
    // Without a browser or mail program the desktop gives up silently; the user must learn why nothing opened.
    ShowMessage(QStringLiteral("Не удалось открыть «%1»: в системе не найдена программа, которая его открывает.")
                    .arg(pathOrAddress),
                parent);
  }
  return opened;
}

QPoint CursorPosition() {
  if (Hooks().cursorPosition) return Hooks().cursorPosition();
  return QCursor::pos();
}

}  // namespace quarnel
