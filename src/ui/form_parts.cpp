#include "ui/form_parts.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/image_list.h"

namespace quarnel {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width, int glyph) {
  auto* button = new QPushButton(ImageList(glyph), caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(width, 35);
  button->setAutoDefault(false);
  return button;
}

QLabel* MakeStaticText(QWidget* parent, const char* name, const QString& text, int textWidth, int designed) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  const int needed =
      label->fontMetrics().boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, text).height();
  label->setFixedHeight(std::max(designed, needed));
  return label;
}

}  // namespace quarnel

#include <QVBoxLayout>

namespace quarnel {

QLayout* WithMargins(QWidget* widget, int margin) {
  auto* holder = new QVBoxLayout;
  holder->setContentsMargins(margin, margin, margin, margin);
  holder->addWidget(widget);
  return holder;
}

}  // namespace quarnel

#include <QFileInfo>
#include <exception>

#include "picture/codec.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"

namespace quarnel {

bool LoadPictureForDialog(QWidget* parent, const QString& path, Bitmap& picture) {
  const QString name = QFileInfo(path).fileName();
  Bitmap loaded;  // a file that fails halfway must leave the shown picture alone
  try {
    if (!QFileInfo(path).isFile()) {
      ShowMessage(QStringLiteral("Файл «%1» не найден.").arg(name), parent);
      return false;
    }
    if (!LoadPictureFile(loaded, ToText(path))) {
      ShowMessage(QStringLiteral("Файл «%1» не является изображением JPEG, PNG, GIF или BMP.").arg(name), parent);
      return false;
    }
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), parent);
    return false;
  }
  picture = std::move(loaded);
  return true;
}

}  // namespace quarnel
