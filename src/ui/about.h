// The About box: product name, version, copyright, the product page link, and a face that looks at the pointer.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace quarnel {

// Number (1..9) of the gaze picture for the pointer: column left/middle/right by pointer.x() against
// [left, left + width), row top/middle/bottom by pointer.y() against [top, top + height); 1 is up-left,
// 5 straight ahead, 9 down-right.
int GazePictureIndex(QPoint pointer, const QRect& reference);

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1 = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* Comments = nullptr;
  std::array<QLabel*, 9> Images{};  // Image1 .. Image9
  QPushButton* OKButton = nullptr;
  QTimer* Timer1 = nullptr;

  // The box's outer frame position plus Image1's place inside Panel1, with Image1's size; not corrected
  // for the frame, the title bar or the panel's own offset.
  QRect ReferenceRect() const;
  // Every 100 ms: shows the gaze picture for the pointer position and hides the other eight.
  void Timer1Timer(QObject* sender);
  // Opens the product's web page.
  void CommentsClick(QObject* sender);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TAboutBox* AboutBox;

}  // namespace quarnel
