// A file handed to the program from outside (its command line, a drop onto the main window) opens in the
// window it belongs to.
#pragma once

#include <QString>

namespace quarnel {

// A JPEG opens in the extract-secret dialog, another picture as the add-secret dialog's source, any other
// file as its data file; a folder or a missing file gets the program's message. The dialog comes to front.
void OpenFileInWindows(const QString& path);

// The same once the event loop runs, after the main window has been shown.
void OpenFileLater(const QString& path);

}  // namespace quarnel
