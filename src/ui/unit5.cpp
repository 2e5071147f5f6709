#include "ui/unit5.h"

#include "platform/qt/application.h"

namespace quarnel {

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Секрет"));
  setFont(FormFont());
  resize(495, 350);
}

}  // namespace quarnel
