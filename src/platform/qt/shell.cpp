#include "platform/qt/shell.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "platform/qt/platform_hooks.h"

namespace quarnel {

void OpenDocument(const QString& pathOrAddress) {
  if (Hooks().openDocument) {
    Hooks().openDocument(pathOrAddress);
    return;
  }
  const QUrl address(pathOrAddress, QUrl::StrictMode);
  const bool isAddress = !QDir::isAbsolutePath(pathOrAddress) && address.isValid() && !address.scheme().isEmpty();
  QDesktopServices::openUrl(isAddress ? address : QUrl::fromLocalFile(QDir(pathOrAddress).absolutePath()));
}

QPoint CursorPosition() {
  if (Hooks().cursorPosition) return Hooks().cursorPosition();
  return QCursor::pos();
}

}  // namespace quarnel
