// The add-secret dialog: source picture, secret text or file, password, quality, and the hide command.
#pragma once

#include <QDialog>
#include <cstdint>

#include "platform/bitmap.h"
#include "platform/qt/dialogs.h"
#include "platform/text.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QVBoxLayout;

namespace quarnel {

class PictureView;
class StatusPanels;

// Widgets carry object names equal to their member names without the trailing underscore.
class AddSecretDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AddSecretDialog(QWidget* parent = nullptr);

  // A source picture has been loaded; it stays so for the rest of the run.
  bool SourceLoaded() const { return sourceLoaded_; }
  int32_t SourceWidth() const { return sourceWidth_; }
  int32_t SourceHeight() const { return sourceHeight_; }
  // Bytes of container the loaded picture can carry.
  int32_t CarrierCapacity() const { return carrierCapacity_; }
  // Container bytes the secret took at the last count.
  uint32_t DataSize() const { return dataSize_; }
  const PictureView& Preview() const { return *preview_; }
  const StatusPanels& Status() const { return *status_; }

  // The memo's text as the secret: line breaks as CR LF.
  Text SecretText() const;
  // The quality in the box, a half-typed value brought to the nearest bound first.
  int32_t Quality() const;
  // Counts the container bytes of the active page's secret and shows the count.
  void CountDataSize();

  // Loads the picture at path as the source, as "Выбрать" does after its file dialog (a drop, the command line).
  void LoadSourcePicture(const QString& path);
  // Turns to the file page with path as the data file (a drop, the command line).
  void UseDataFile(const QString& path);

  void setVisible(bool visible) override;

 private:
  void BuildIntroduction(QVBoxLayout* column);
  QGroupBox* BuildSecretGroup();
  QWidget* BuildFilePage();
  QWidget* BuildTextPage();
  QGroupBox* BuildSourceGroup();
  QWidget* BuildQualityRow(QWidget* parent);
  void ConnectCommands();
  // Shrinks the dialog to the screen it opens on; the preview gives way first.
  void FitToScreen();

  void ChooseSourcePicture();
  // Makes picture the hide carrier's; false, with the previous picture back in place, when it fails.
  bool LoadCarrier(const Bitmap& picture);
  void ChooseDataFile();
  void PasteText();
  void ClearText();
  void SaveWithSecret();
  void SetDataSize(uint32_t size);

  QLabel* sidePicture_ = nullptr;
  QTabWidget* secretPages_ = nullptr;
  QWidget* filePage_ = nullptr;
  QLineEdit* dataFileEdit_ = nullptr;
  QPushButton* chooseDataFileButton_ = nullptr;
  QPlainTextEdit* secretTextEdit_ = nullptr;
  QPushButton* pasteButton_ = nullptr;
  QPushButton* clearTextButton_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QLineEdit* sourcePathEdit_ = nullptr;
  QPushButton* chooseSourceButton_ = nullptr;
  PictureView* preview_ = nullptr;
  QSpinBox* qualitySpin_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  StatusPanels* status_ = nullptr;
  OpenDialog dataFileDialog_;
  OpenPictureDialog sourcePictureDialog_;
  SavePictureDialog savePictureDialog_;

  bool sourceLoaded_ = false;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t carrierCapacity_ = 0;
  uint32_t dataSize_ = 0;
};

extern AddSecretDialog* TheAddSecretDialog;

}  // namespace quarnel
