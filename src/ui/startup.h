// Start-up of the desktop program: look, title, windows, message loop.
#pragma once

#include <QString>

namespace quarnel {

// Applies the "Lavender Classico" style, sets the title "Quarnel", loads Qt's Russian texts, registers the
// pictures and connects synchronised calls to the event loop. Needs the application object.
void PrepareApplication();
// Creates the main window, the add-secret dialog, the extract-secret dialog, the progress dialog, the
// secret viewer and the About box in that order (all owned by the main window); shows the main window only.
void CreateWindows();
// Destroys every window and clears the window variables.
void DestroyWindows();
// Developer aid: saves each window, grabbed after showing it, as a PNG file into folder, then quits.
void ScheduleScreenshots(const QString& folder);
// The whole program: application object, start-up (opening the file the command line names), message loop;
// returns 0, or 2 for a wrong command line.
int RunProgram(int argc, char** argv);

}  // namespace quarnel
