/*
 * Sets up an empty window titled for adding a secret: form font and a fixed 445x208 size.
 */
#include "ui/unit4.h"

#include "platform/qt/application.h"

namespace quarnel {

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  setFixedSize(445, 208);
}

}  // namespace quarnel
