// Test seam: while a hook is set, the platform layer hands the request to it instead of the desktop.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QDialog;
class QUrl;

namespace quarnel {

class FileDialog;

struct PlatformHooks {
  // Replaces every file dialog's Execute; the hook may set the dialog's FileName and EncodingIndex.
  std::function<bool(FileDialog&)> executeFileDialog;
  // Receives the text of each message box instead of showing it.
  std::function<void(const QString&)> showMessage;
  // Receives each path or address instead of the desktop's handler.
  std::function<void(const QString&)> openDocument;
  // Replaces the desktop's handler below OpenDocument; returns whether something opened the address.
  std::function<bool(const QUrl&)> openUrl;
  // Replaces the modal showing of a window (ShowModal); returns the dialog's result code.
  std::function<int(QDialog&)> showModal;
  // Replaces the pointer position in screen coordinates (CursorPosition).
  std::function<QPoint()> cursorPosition;
};

// The process-wide hooks; all empty unless a test sets them.
PlatformHooks& Hooks();
// Clears every hook.
void ResetHooks();

}  // namespace quarnel
