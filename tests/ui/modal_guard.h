// A watchdog for tests that answer a real modal dialog: if the scripted answer never comes (a failed
// assertion inside it, a dialog that opened late), the dialog is rejected so the test fails instead of
// hanging until the test runner kills it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <functional>
#include <utility>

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

// Hands the open modal file dialog to answer on every tick of poll until poll stops: an answer that
// comes while the dialog is still settling (or not yet modal, under load) is given again next tick.
inline void AnswerFileDialog(QTimer& poll, std::function<void(QFileDialog&)> answer) {
  QObject::connect(&poll, &QTimer::timeout, [answer = std::move(answer)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) answer(*dialog);
  });
  poll.start(10);
}

}  // namespace quarnel
