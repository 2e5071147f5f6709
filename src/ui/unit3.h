// The extract-secret dialog.
#pragma once

#include <QDialog>

namespace quarnel {

class TForm3 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm3(QWidget* parent = nullptr);
};

extern TForm3* Form3;

}  // namespace quarnel
