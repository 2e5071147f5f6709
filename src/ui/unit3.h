// The extract-secret dialog: choose a JPEG, enter the password, reveal the secret it carries.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <array>

#include "platform/bitmap.h"
#include "platform/qt/dialogs.h"
#include "ui/picture_view.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace quarnel {

// The picture-open dialog for JPEG files; the patterns match names in any letter case.
class JpegOpenDialog : public OpenPictureDialog {
 public:
  JpegOpenDialog();

 protected:
  void Customize(QFileDialog& dialog) override;
};

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);

  QLabel* Image2 = nullptr;
  QLabel* StaticText1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QWidget* Panel3 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  PictureView* Image1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QLabel* StaticText3 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 4> StatusPanels{};  // panels 0..3 of StatusBar1, left to right
  JpegOpenDialog OpenPictureDialog1;
  SaveDialog SaveDialog1;

  // A picture has been chosen with "Выбрать"; stays true for the rest of the run.
  bool SecretImageLoaded = false;

  // Text of status panel index (0..3).
  QString PanelText(int index) const;

  // Chooses a JPEG, shows it with its size and capacity and makes it RevealCarrier's picture. A file the
  // codec cannot read throws PictureError after Edit3 took the path; nothing else changes then.
  void BitBtn3Click(QObject* sender);
  // Shows the password in the clear while checked, masked with '*' otherwise.
  void CheckBox1Click(QObject* sender);
  // Empties the password box (the no-password phrase keys the cipher then).
  void BitBtn2Click(QObject* sender);
  // Hides the dialog; everything in it stays for the next showing.
  void BitBtn4Click(QObject* sender);
  // The reveal command: a text goes to Form5, shown modally; a file is saved where the user says.
  void BitBtn1Click(QObject* sender);
};

extern TForm3* Form3;

}  // namespace quarnel
