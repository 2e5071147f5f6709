// The secret viewer.
#pragma once

#include <QDialog>

namespace quarnel {

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);
};

extern TForm5* Form5;

}  // namespace quarnel
