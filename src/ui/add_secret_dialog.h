// The add-secret dialog: source picture, secret text or file, password, quality, and the hide command.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>

#include "picture/text.h"
#include "platform/qt/dialogs.h"
#include "ui/picture_view.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;

namespace quarnel {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLabel* Image2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 5> StatusPanels{};  // StatusPanel0 .. StatusPanel4
  QWidget* Panel5 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* StaticText2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* Panel4 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Panel6 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QLabel* StaticText4 = nullptr;
  QWidget* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QWidget* Panel3 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  PictureView* Image1 = nullptr;
  QWidget* Panel7 = nullptr;
  QLabel* Label2 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn7 = nullptr;
  OpenDialog OpenDialog1;
  OpenPictureDialog OpenPictureDialog1;
  SavePictureDialog SavePictureDialog1;

  // Dialog state that the hide command reads.
  bool SourceImageLoaded = false;
  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  int32_t CarrierCapacity = 0;
  uint32_t DataSize = 0;

  // The memo's text as the secret: line breaks as CR LF.
  Text Memo1Text() const;
  // The quality in the box, a half-typed value brought into 80..100 first.
  int32_t Quality() const;

  void BitBtn1Click(QObject* sender);  // the hide command
  void BitBtn2Click(QObject* sender);
  void BitBtn3Click(QObject* sender);
  void BitBtn4Click(QObject* sender);
  void BitBtn5Click(QObject* sender);
  void BitBtn6Click(QObject* sender);
  void BitBtn7Click(QObject* sender);
  void CheckBox1Click(QObject* sender);
  void Memo1Change(QObject* sender);
  void PageControl1Change(QObject* sender);
  // Recomputes DataSize from the active page and shows it in status panel 3.
  void CalculateDataSizeExecute(QObject* sender);

 private:
  void SetDataSize(uint32_t size);
};

extern TForm2* Form2;

}  // namespace quarnel
