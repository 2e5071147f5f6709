// Controls that several windows build alike: bitmap buttons, word-wrapped static texts, path, password,
// labelled and command rows, status panels, and the loading of a picture the user has chosen.
#pragma once

#include <QString>
#include <QWidget>
#include <initializer_list>
#include <vector>

#include "platform/bitmap.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarnel {

// A button with a picture from the main window's icon list, width × 35 pixels, never the default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width, int glyph);
// Widens the button where its picture and caption would leave less than a padding at either end.
void KeepCaptionPadding(QPushButton* button);
// A word-wrapped text textWidth pixels wide and designed pixels high, or higher where the face needs
// more lines than Tahoma would.
QLabel* MakeStaticText(QWidget* parent, const char* name, const QString& text, int textWidth, int designed);

// A path box with its "Выбрать" button on the right, in a 41-pixel panel.
struct PathRow {
  QWidget* panel = nullptr;
  QLineEdit* edit = nullptr;
  QPushButton* button = nullptr;
};
PathRow MakePathRow(QWidget* parent, const char* editName, const char* buttonName);

// A 41-pixel panel with a caption from indent to fieldLeft and the field after it; more may be added to
// the returned layout. The caption is the field's buddy.
struct LabelledRow {
  QWidget* panel = nullptr;
  QHBoxLayout* layout = nullptr;
};
LabelledRow MakeLabelledRow(QWidget* parent, const char* labelName, const QString& caption, int indent, int fieldLeft,
                            QWidget* field);

// The password row of the dialogs: "Пароль", a box masked with '*' that starts with the default
// password, "показать" to unmask it and "Без пароля" to empty it.
struct PasswordRow {
  QWidget* panel = nullptr;
  QLineEdit* edit = nullptr;
  QCheckBox* showCheck = nullptr;
  QPushButton* noPasswordButton = nullptr;
};
PasswordRow MakePasswordRow(QWidget* parent);

// A 41-pixel panel with the buttons at its right end, in the order given.
QWidget* MakeCommandRow(QWidget* parent, const char* name, std::initializer_list<QPushButton*> buttons);

// Status panels side by side, each at least its designed width and wide enough for its text with a
// margin at both ends; what the bar cannot hold is clipped at its right end.
class StatusPanels : public QWidget {
 public:
  // Panels 0 .. centred-1 centre their text; all start empty.
  StatusPanels(QWidget* parent, std::initializer_list<int> widths, int centred);

  int Count() const { return static_cast<int>(panels_.size()); }
  QString Text(int index) const;
  void SetText(int index, const QString& text);
  QLabel* Panel(int index) const { return panels_.at(static_cast<size_t>(index)); }

  // The window may be narrower than the panels together.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  std::vector<QLabel*> panels_;
  std::vector<int> widths_;
};

// The window's 19-pixel status bar holding the panels, added at the bottom of the window's layout.
StatusPanels* MakeStatusBar(QWidget* window, std::initializer_list<int> widths, int centred);

// The three capacity texts of a picture into panels 0, 1 and 2.
void ShowCapacity(StatusPanels& panels, int32_t width, int32_t height, int32_t capacity);

// Loads the picture file the user has chosen. False after telling the user why, in a message box over
// parent: the program's own message for a missing file or an unknown format, the reader's for a file
// it cannot read. picture is changed only on success.
bool LoadChosenPicture(QWidget* parent, const QString& path, Bitmap& picture);

}  // namespace quarnel

class QLayout;
namespace quarnel {
// A layout holding widget alone with margin pixels on every side.
QLayout* WithMargins(QWidget* widget, int margin);
}  // namespace quarnel

namespace quarnel {
// Shows text for ten seconds in the status bar that holds panels, in the panels' place.
void ConfirmInStatusBar(StatusPanels& panels, const QString& text);
}  // namespace quarnel
