// The About box: product name, version, copyright, the product page link, and a face that looks at the pointer.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <array>

class QLabel;
class QTimer;

namespace quarnel {

// Number (1..9) of the gaze picture for the pointer: column left/middle/right by pointer.x() against
// [left, left + width), row top/middle/bottom by pointer.y() against [top, top + height); 1 is up-left,
// 5 straight ahead, 9 down-right.
int GazePictureIndex(QPoint pointer, const QRect& reference);

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit AboutBox(QWidget* parent = nullptr);

  // The box's outer frame position plus the gaze pictures' place inside the panel, with their size; not
  // corrected for the frame, the title bar or the panel's own offset.
  QRect ReferenceRect() const;
  // Every 100 ms: shows the gaze picture for the pointer position and hides the other eight.
  void FollowPointer();
  // Opens the product's web page.
  void OpenProductPage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* productPageLink_ = nullptr;
  std::array<QLabel*, 9> gazePictures_{};  // 1 (up-left) .. 9 (down-right)
  QTimer* pointerTimer_ = nullptr;
};

extern AboutBox* TheAboutBox;

}  // namespace quarnel
