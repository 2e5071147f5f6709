/*
 * Works out which key file the commands will use and phrases its state for a label. A filter
 * installed on a window repeats the lookup and rewrites the label each time that window is
 * activated, so nothing is cached between uses.
 */
#include "ui/key_in_use.h"

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include "ui/program.h"

namespace quarnel {
namespace {

void ShowIn(QLabel* label) {
  label->setText(KeyInUseText());
  label->setToolTip(QStringLiteral("Файл ключей: ") + QString::fromStdString(ToUtf8(KeyInUse().path)));
}

// Refreshes the label when the watched window is activated: the user may have made a key meanwhile.
class KeyLabelRefresher : public QObject {
 public:
  KeyLabelRefresher(QLabel* label, QWidget* window) : QObject(window), label_(label) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate && label_) ShowIn(label_);
    return QObject::eventFilter(watched, event);
  }

 private:
  // QPointer turns null if the label is deleted first, so a later activation skips it.
  QPointer<QLabel> label_;
};

}  // namespace

KeyLocation KeyInUse() { return FindKeyFile(KeyLookupFromEnvironment(ProgramDir)); }

QString KeyInUseText() {
  const KeyLocation key = KeyInUse();
  const KeyState state = CheckKeyFile(key.path);
  // A shared key has its own three texts; any other key takes the personal wording below.
  if (key.Shared()) {
    switch (state) {
      case KeyState::Ready:
        return QStringLiteral("Ключ: общий");
      case KeyState::Missing:
        return QStringLiteral("Общий ключ не найден");
      case KeyState::Damaged:
        return QStringLiteral("Общий ключ повреждён");
    }
  }
  switch (state) {
    case KeyState::Ready:
      return QStringLiteral("Ключ: личный");
    case KeyState::Missing:
      return QStringLiteral("Личный ключ недоступен");
    case KeyState::Damaged:
      break;
  }
  return QStringLiteral("Личный ключ повреждён");
}

void ShowKeyInUse(QLabel* label, QWidget* window) {
  ShowIn(label);
  // The refresher is a child of the window and is deleted with it.
  window->installEventFilter(new KeyLabelRefresher(label, window));
}

}  // namespace quarnel
