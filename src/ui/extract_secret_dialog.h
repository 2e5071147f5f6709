// The extract-secret dialog: choose a JPEG, enter the password, reveal the secret it carries.
#pragma once

#include <QDialog>

#include "platform/bitmap.h"
#include "platform/qt/dialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarnel {

class PictureView;
class StatusPanels;
struct RevealResult;

// The picture-open dialog for JPEG files; the patterns match names in any letter case.
class JpegOpenDialog : public OpenPictureDialog {
 public:
  JpegOpenDialog();

 protected:
  void Customize(QFileDialog& dialog) override;
};

class ExtractSecretDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ExtractSecretDialog(QWidget* parent = nullptr);

  // A picture has been chosen with "Выбрать"; stays true for the rest of the run.
  bool SourceChosen() const { return sourceChosen_; }
  // The picture shown and loaded into RevealCarrier.
  const Bitmap& Picture() const;
  // Text of status panel index (0..3).
  QString PanelText(int index) const;
  JpegOpenDialog& PictureDialog() { return pictureDialog_; }
  SaveDialog& RevealedFileDialog() { return revealedFileDialog_; }

  // Chooses a JPEG, shows it with its size and capacity and makes it RevealCarrier's picture. A file that
  // does not load is reported; the path box takes its path, nothing else changes.
  void ChooseSourcePicture();
  // The same for a picture given by path (a drop, the command line); the path must be a JPEG's.
  void LoadSourcePicture(const QString& path);
  // Shows the password in the clear while shown, masked with '*' otherwise.
  void ShowPassword(bool shown);
  // Empties the password box (the no-password phrase keys the cipher then).
  void ClearPassword();
  // The reveal command: a text goes to the secret viewer, shown modally; a file is saved where the user
  // says, and the status bar confirms it.
  void ExtractSecret();

 protected:
  // The first showing fits the dialog to its screen.
  void showEvent(QShowEvent* event) override;

 private:
  // At most the designed size, at most the screen's height less a title bar; the preview shrinks first,
  // then the banner is left out.
  void FitScreen();
  QWidget* BuildSourceGroup();
  QWidget* BuildPasswordRow();
  QWidget* BuildCommandRow();
  // Throws FileError when the file cannot be written.
  void SaveRevealedFile(const RevealResult& result);

  QLabel* banner_ = nullptr;
  QLineEdit* sourcePathEdit_ = nullptr;
  QPushButton* chooseSourceButton_ = nullptr;
  PictureView* preview_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QCheckBox* showPasswordBox_ = nullptr;
  QPushButton* noPasswordButton_ = nullptr;
  QPushButton* extractButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  StatusPanels* statusPanels_ = nullptr;
  JpegOpenDialog pictureDialog_;
  SaveDialog revealedFileDialog_;
  bool sourceChosen_ = false;
  bool fitted_ = false;
};

extern ExtractSecretDialog* TheExtractSecretDialog;

}  // namespace quarnel
