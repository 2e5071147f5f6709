#include "ui/unit3.h"

#include "platform/qt/application.h"

namespace quarnel {

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("Извлечение секрета"));
  setFont(FormFont());
  setFixedSize(484, 695);
}

}  // namespace quarnel
