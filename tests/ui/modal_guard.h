// A watchdog for tests that answer a real modal dialog: if the scripted answer never comes (a failed
// assertion inside it, a dialog that opened late), the dialog is rejected so the test fails instead of
// hanging until the test runner kills it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace quarnel {

class ModalGuard {
 public:
  explicit ModalGuard(int milliseconds = 30000) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() && dialog->isModal()) {
          fired_ = true;
          dialog->reject();
        }
      }
      if (fired_) ADD_FAILURE() << "a modal dialog was still open when the guard ran out";
    });
    timer_.start(milliseconds);
  }

 private:
  QTimer timer_;
  bool fired_ = false;
};

}  // namespace quarnel
