#include "ui/picture_view.h"

#include <QPainter>
#include <utility>

namespace quarnel {

namespace {
// Enough for a sharp preview on a high-density screen, without rescaling a 12-megapixel picture at
// every paint.
constexpr QSize ShownLimit(2048, 2048);
}  // namespace

PictureView::PictureView(QWidget* parent) : QWidget(parent) {}

void PictureView::SetPicture(Bitmap picture) {
  picture_ = std::move(picture);
  if (picture_.Empty()) {
    image_ = QImage();
  } else {
    // The bitmap's rows are blue, green, red without padding: exactly Qt's BGR888 with that row length.
    const QImage view(picture_.Bits(), picture_.Width(), picture_.Height(), static_cast<qsizetype>(picture_.RowBytes()),
                      QImage::Format_BGR888);
    image_ = view.width() <= ShownLimit.width() && view.height() <= ShownLimit.height()
        ? view.copy()
        : view.scaled(ShownLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  update();
}

void PictureView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
}

}  // namespace quarnel
