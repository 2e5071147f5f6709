// The progress dialog of an embedding run.
#pragma once

#include <QDialog>

namespace quarnel {

class TForm4 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm4(QWidget* parent = nullptr);
};

extern TForm4* Form4;

}  // namespace quarnel
