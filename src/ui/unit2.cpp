/*
 * Sets up an empty add-secret window: object name, title, form font and a fixed 642x732 size.
 */
#include "ui/unit2.h"

#include "platform/qt/application.h"

namespace quarnel {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  setFixedSize(642, 732);
}

}  // namespace quarnel
