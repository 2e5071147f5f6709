// The key file the windows' commands use, looked up anew at every use so that a key installed while the
// program runs counts from the next command on; and its line in the main window's status bar.
#pragma once

#include <QString>

#include "payload/key_location.h"

class QLabel;
class QWidget;

namespace quarnel {

// The personal key file when anything is at its path, else the shipped one (ProgramDir must be set).
KeyLocation KeyInUse();

// "Ключ: общий", "Ключ: личный", or what is wrong with the key file in use.
QString KeyInUseText();

// Shows KeyInUseText in label now and again whenever window becomes the active window.
void ShowKeyInUse(QLabel* label, QWidget* window);

}  // namespace quarnel
