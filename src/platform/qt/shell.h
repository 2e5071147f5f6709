// Hands a path or an address to the desktop's handler, and reads the pointer position.
#pragma once

#include <QPoint>
#include <QString>

namespace quarnel {

// Opens a local path (absolute, or relative to the working folder) or an address with a scheme
// (https:, mailto:, ...) with the desktop's handler. Failures are not reported.
void OpenDocument(const QString& pathOrAddress);
// The mouse pointer's position in screen coordinates.
QPoint CursorPosition();

}  // namespace quarnel
