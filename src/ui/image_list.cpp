#include "ui/image_list.h"

#include <QString>
#include <array>

#include "platform/qt/application.h"

namespace quarnel {

QIcon ImageList(int index) {
  // Kept for the whole process: the pixmaps must not outlive the application object in a static destructor.
  static auto& icons = *new std::array<QIcon, ImageListCount>;
  if (index < 0 || index >= ImageListCount) return {};
  QIcon& icon = icons[static_cast<size_t>(index)];
  if (icon.isNull()) {
    const QString resource = QStringLiteral(":/icons/%1.svg").arg(index, 2, 10, QLatin1Char('0'));
    for (int size : {16, 24, 32, 48}) icon.addPixmap(RenderSvg(resource, QSize(size, size)));
  }
  return icon;
}

}  // namespace quarnel
