// The preview of a chosen picture: it keeps the 24-bit picture and draws it scaled to fit, aspect ratio
// kept, centred; blank while the picture is empty.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/bitmap.h"

namespace quarnel {

class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);

  const Bitmap& Picture() const { return picture_; }
  // Takes the picture over and redraws.
  void SetPicture(Bitmap picture);
  // What is drawn, before the final scaling: the picture, reduced once when it is far larger than any
  // screen needs; a null image while the picture is empty.
  const QImage& ShownImage() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Bitmap picture_;
  QImage image_;
};

}  // namespace quarnel
