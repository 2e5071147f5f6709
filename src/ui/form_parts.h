// Controls that several windows build alike: bitmap buttons and word-wrapped static texts.
#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace quarnel {

// A button with a picture from the main window's icon list, width × 35 pixels, never the default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width, int glyph);
// A word-wrapped text textWidth pixels wide and designed pixels high, or higher where the face needs
// more lines than Tahoma would.
QLabel* MakeStaticText(QWidget* parent, const char* name, const QString& text, int textWidth, int designed);

}  // namespace quarnel

class QLayout;
namespace quarnel {
// A layout holding widget alone with margin pixels on every side.
QLayout* WithMargins(QWidget* widget, int margin);
}  // namespace quarnel

#include "platform/bitmap.h"
namespace quarnel {
// Reads the picture file at path into picture for a dialog. When it cannot be read (missing, not a
// picture, damaged) says why in a message box over parent, leaves picture alone and returns false.
bool LoadPictureForDialog(QWidget* parent, const QString& path, Bitmap& picture);
}  // namespace quarnel
