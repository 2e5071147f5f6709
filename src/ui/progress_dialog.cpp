#include "ui/progress_dialog.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "platform/qt/application.h"
#include "ui/image_list.h"
#include "ui/program.h"
#include "worker/embed_loop.h"

namespace quarnel {

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Добавление секрета"));
  setFont(FormFont());
  setFixedSize(445, 208);

  GroupBox1 = new QGroupBox(QStringLiteral("Прогресс"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(3, 3, 439, 105);

  ProgressBar1 = new QProgressBar(GroupBox1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setGeometry(16, 64, 393, 17);
  ProgressBar1->setRange(0, IterationLimit);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  StaticText1 = new QLabel(QStringLiteral("Итерация"), GroupBox1);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setGeometry(120, 32, 193, 17);
  StaticText1->setAlignment(Qt::AlignCenter);

  StaticText2 = new QLabel(
      QStringLiteral("Процесс состоит из нескольких итераций. На каждом этапе проверяется результат сохранения  "
                     "данных.  Для завершения операции может потребоваться некоторое время."),
      this);
  StaticText2->setObjectName(QStringLiteral("StaticText2"));
  StaticText2->setGeometry(3, 114, 439, 38);
  StaticText2->setWordWrap(true);
  StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  BitBtn1 = new QPushButton(QStringLiteral("Отмена"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(176, 165, 100, 35);
  BitBtn1->setIcon(ImageList(16));
  BitBtn1->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
}

TForm4::~TForm4() {
  // The worker reports into this dialog and uses HideCarrier: it must end while both exist.
  if (SaveThread) SaveThread->Terminate();
  SaveThread.reset();
}

void TForm4::FormShow(QObject*) {
  StaticText1->clear();
  if (SaveThread) {
    // Taken out first, so that the previous worker's last reports no longer close this showing.
    std::unique_ptr<SAVE_INFO> previous = std::move(SaveThread);
    previous.reset();
  }
  SaveThread = Thread::New<SAVE_INFO>(*this, *HideCarrier, false);
}

void TForm4::BitBtn1Click(QObject*) {
  if (SaveThread) SaveThread->Terminate();
  close();
}

void TForm4::WaitForWorker() {
  if (!SaveThread || SaveThread->Finished()) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  SaveThread->WaitFor();
  QGuiApplication::restoreOverrideCursor();
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow(this);
}

void TForm4::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    BitBtn1Click(BitBtn1);
    return;
  }
  QDialog::keyPressEvent(event);
}

void WaitForFinishingWorker() {
  if (Form4) Form4->WaitForWorker();
}

}  // namespace quarnel
