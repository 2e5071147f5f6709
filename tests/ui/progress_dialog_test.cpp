#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "payload/messages.h"
#include "ui/embed_worker.h"
#include "ui/progress_dialog.h"
#include "hide_fixture.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

class Form4Test : public HideWindowsTest {
 protected:
  void SetUp() override {
    HideWindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    output = dir.filePath(QStringLiteral("out.jpg"));
    QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, [this](int value) { reports << value; });
  }

  // A plain 320 × 240 picture: quick iterations, capacity 37 bytes.
  static void LoadSmallPicture() {
    Bitmap picture;
    picture.SetSize(320, 240);
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320 * 3; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>((x / 3 + 2 * y) % 200 + 20);
    HideCarrier->LoadBitmap(picture);
  }

  void SetPayload(int32_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(37 * i + 11);
    HideCarrier->SetPayload(bytes.data(), count);
    HideCarrier->FileName = ToText(output);
  }

  // Cancels the run with "Отмена" at its first progress report.
  void CancelAtFirstReport() {
    QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, Form4, [](int value) {
      if (value == 1 && Form4->isVisible()) Form4->BitBtn1->click();
    });
  }

  QTemporaryDir dir;
  QString output;
  QList<int> reports;
};

TEST_F(Form4Test, DialogLayoutCaptionsAndRange) {
  EXPECT_EQ(Form4->size(), QSize(445, 208));
  EXPECT_EQ(Form4->minimumSize(), Form4->maximumSize());
  EXPECT_EQ(Form4->windowTitle(), "Добавление секрета");
  EXPECT_EQ(Form4->BitBtn1->objectName(), "BitBtn1");
  EXPECT_EQ(Form4->BitBtn1->text(), "Отмена");
  EXPECT_EQ(Form4->BitBtn1->geometry(), QRect(176, 165, 100, 35));
  EXPECT_FALSE(Form4->BitBtn1->icon().isNull());
  EXPECT_EQ(Form4->GroupBox1->title(), "Прогресс");
  EXPECT_EQ(Form4->ProgressBar1->minimum(), 0);
  EXPECT_EQ(Form4->ProgressBar1->maximum(), IterationLimit);
  EXPECT_EQ(Form4->StaticText1->text(), "Итерация");
  EXPECT_EQ(Form4->StaticText1->parentWidget(), Form4->GroupBox1);
  EXPECT_EQ(Form4->StaticText2->text(),
            "Процесс состоит из нескольких итераций. На каждом этапе проверяется результат сохранения  данных.  "
            "Для завершения операции может потребоваться некоторое время.");
  EXPECT_EQ(Form4->SaveThread, nullptr);
}

TEST_F(Form4Test, RunThatNeverSucceedsReportsFiftyIterationsThenTheLimitMessageAndWritesNothing) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  WriteBytes(output, "keep me");  // an existing file of that name stays as it was
  Form4->StaticText1->setText(QStringLiteral("Итерация: 7"));

  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(Form4->isVisible());
  QList<int> expected;
  for (int i = 1; i <= IterationLimit; ++i) expected << i;
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(Form4->StaticText1->text(), "Итерация: 50");
  EXPECT_EQ(messages, QStringList{ToQString(msg::LimitReached)});
  EXPECT_EQ(messages.value(0).split('\n').size(), 2);
  QFile kept(output);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep me");
}

TEST_F(Form4Test, FirstIterationSuccessClosesAfterTheMessageWithoutTouchingBarOrText) {
  LoadSmallPicture();
  SetPayload(0);  // nothing to carry: the first encode already reads back right
  Form4->ProgressBar1->setValue(7);
  Form4->StaticText1->setText(QStringLiteral("Итерация: 7"));
  reports.clear();

  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  EXPECT_TRUE(QFile::exists(output));
  EXPECT_TRUE(reports.isEmpty());
  EXPECT_EQ(Form4->ProgressBar1->value(), 7);  // not reset by showing
  EXPECT_EQ(Form4->StaticText1->text(), "");   // cleared by showing
}

TEST_F(Form4Test, CancelClosesAtOnceWithNoFailureMessageAndNoFile) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  CancelAtFirstReport();

  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(Form4->isVisible());
  ASSERT_NE(Form4->SaveThread, nullptr);
  EXPECT_TRUE(Form4->SaveThread->Terminated());
  WaitForFinishingWorker();
  EXPECT_TRUE(Form4->SaveThread->Finished());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(output));
  EXPECT_LT(reports.size(), IterationLimit);
  EXPECT_EQ(Form4->StaticText1->text().left(10), "Итерация: ");
}

TEST_F(Form4Test, EscapeCancelsLikeTheButton) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, Form4, [](int value) {
    if (value != 1) return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Form4, &escape);
  });

  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  ASSERT_NE(Form4->SaveThread, nullptr);
  EXPECT_TRUE(Form4->SaveThread->Terminated());
  WaitForFinishingWorker();
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Form4Test, ShowingAgainWhileTheCancelledWorkerFinishesWaitsForItAndStartsAFreshRun) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  CancelAtFirstReport();

  RunModal(*Form4);
  ASSERT_FALSE(guardFired);
  const SAVE_INFO* first = Form4->SaveThread.get();
  ASSERT_NE(first, nullptr);

  // Shown again at once, while the first worker is most likely still in its last iteration.
  Form4->ProgressBar1->setValue(0);
  reports.clear();
  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  ASSERT_NE(Form4->SaveThread, nullptr);
  // The new run starts from its own first report; the old worker's last report did not reach the dialog.
  ASSERT_FALSE(reports.isEmpty());
  EXPECT_EQ(reports.first(), 1);
  EXPECT_LT(reports.size(), IterationLimit);
  WaitForFinishingWorker();
  EXPECT_TRUE(Form4->SaveThread->Finished());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(output));
}

TEST_F(Form4Test, CloseButtonLeavesTheRunGoingAndItsSuccessStillWritesAndTellsSo) {
  Bitmap photo;
  ASSERT_TRUE(LoadPhoto("ladybird.jpg", photo));
  HideCarrier->LoadBitmap(photo);
  SetPayload(200);
  QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, Form4, [](int value) {
    if (value == 1) Form4->close();  // the title bar's close button
  });

  RunModal(*Form4);
  ASSERT_FALSE(guardFired);
  ASSERT_NE(Form4->SaveThread, nullptr);
  EXPECT_FALSE(Form4->SaveThread->Terminated());
  ASSERT_TRUE(SpinUntil([] { return Form4->SaveThread->Finished(); }, 20000));
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  EXPECT_TRUE(QFile::exists(output));
}

TEST_F(Form4Test, RunEndedByAnErrorTellsTheReasonAndClosesTheDialog) {
  LoadSmallPicture();
  SetPayload(0);
  HideCarrier->FileName = ToText(dir.filePath(QStringLiteral("no such folder/out.jpg")));

  RunModal(*Form4);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(Form4->isVisible());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("no such folder"))) << messages[0].toStdString();
  EXPECT_NE(messages[0], ToQString(msg::Saved));
  ASSERT_TRUE(SpinUntil([] { return Form4->SaveThread->Finished(); }));
  EXPECT_EQ(Form4->SaveThread->FatalError(), "");  // handled inside the run, not left in the thread
}

}  // namespace
}  // namespace quarnel
