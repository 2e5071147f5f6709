// The add-secret dialog.
#pragma once

#include <QDialog>

namespace quarnel {

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};

extern TForm2* Form2;

}  // namespace quarnel
