// Hands a path or an address to the desktop's handler, and reads the pointer position.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace quarnel {

// Opens a local path (absolute, or relative to the working folder) or an address with a scheme
// (https:, mailto:, ...) with the desktop's handler. When nothing on the desktop opens it, says so in a
// message box over parent and returns false.
bool OpenDocument(const QString& pathOrAddress, QWidget* parent = nullptr);
// The mouse pointer's position in screen coordinates.
QPoint CursorPosition();

}  // namespace quarnel
