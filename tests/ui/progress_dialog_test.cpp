/*
 * Runs the embedding progress dialog modally over a generated 320 × 240 picture or a photo, and
 * checks its layout, the iterations it reports, how each ending is told and whether the output
 * file is written. The fixture records every value the progress bar takes, so a test can compare
 * the whole sequence of reported iterations. Each test loads HideCarrier's picture, payload and
 * target name before RunModal. Handlers on valueChanged cancel, press Escape or close at the first
 * report, and WaitForFinishingWorker or SpinUntil then lets the worker thread end before its state
 * is checked.
 */
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

#include "payload/messages.h"
#include "hide_fixture.h"
#include "ui/embed_worker.h"
#include "ui/progress_dialog.h"
#include "worker/embed_loop.h"

namespace quarnel {
namespace {

class ProgressDialogTest : public HideWindowsTest {
 protected:
  void SetUp() override {
    HideWindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    output = dir.filePath(QStringLiteral("out.jpg"));
    // This is connected before any test's own handler, so Qt calls it first and it records every
    // value, including the reset to 0 when the dialog is shown.
    QObject::connect(ProgressBar(), &QProgressBar::valueChanged, [this](int value) { reports << value; });
  }

  // A plain 320 × 240 picture: quick iterations, capacity 37 bytes.
  static void LoadSmallPicture() {
    // Each byte is (x/3 + 2y) mod 200 + 20, so all bytes lie in 20..219; for example, pixel 100 of
    // row 100 gives (100 + 200) mod 200 + 20 = 120.
    Bitmap picture;
    picture.SetSize(320, 240);
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320 * 3; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>((x / 3 + 2 * y) % 200 + 20);
    HideCarrier->LoadBitmap(picture);
  }

  void SetPayload(int32_t count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    // Payload byte i is 37i + 11 cut to one byte: 11, 48 and so on, and i = 7 gives 270 − 256 =
    // 14.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(37 * i + 11);
    HideCarrier->SetPayload(bytes.data(), count);
    HideCarrier->FileName = ToText(output);
  }

  // Cancels the run with "Отмена" at its first progress report.
  void CancelAtFirstReport() {
    // The dialog is the context object. Clicking only at value 1, and only while the dialog is
    // visible, keeps later reports from clicking again.
    QObject::connect(ProgressBar(), &QProgressBar::valueChanged, TheProgressDialog, [](int value) {
      if (value == 1 && TheProgressDialog->isVisible()) CancelButton()->click();
    });
  }

  QTemporaryDir dir;
  QString output;
  QList<int> reports;
};

TEST_F(ProgressDialogTest, DialogLayoutCaptionsAndRange) {
  EXPECT_EQ(TheProgressDialog->size(), QSize(445, 208));
  EXPECT_EQ(TheProgressDialog->minimumSize(), TheProgressDialog->maximumSize());
  EXPECT_EQ(TheProgressDialog->windowTitle(), "Добавление секрета");
  EXPECT_EQ(CancelButton()->text(), "Отмена");
  EXPECT_EQ(CancelButton()->geometry(), QRect(176, 165, 100, 35));
  EXPECT_FALSE(CancelButton()->icon().isNull());
  EXPECT_EQ(Child<QGroupBox>(TheProgressDialog, "progressGroup")->title(), "Прогресс");
  EXPECT_EQ(ProgressBar()->minimum(), 0);
  EXPECT_EQ(ProgressBar()->maximum(), IterationLimit);
  EXPECT_EQ(IterationText()->text(), "Итерация");
  EXPECT_EQ(IterationText()->parentWidget(), Child<QGroupBox>(TheProgressDialog, "progressGroup"));
  EXPECT_EQ(Child<QLabel>(TheProgressDialog, "explanationText")->text(),
            "Процесс состоит из нескольких итераций. На каждом этапе проверяется результат сохранения  данных.  "
            "Для завершения операции может потребоваться некоторое время.");
  EXPECT_EQ(TheProgressDialog->Worker(), nullptr);
}

// The bar gets each value 1..IterationLimit once and the label ends at "Итерация: 50", so the
// preset "Итерация: 7" was overwritten. The only message is LimitReached, which has two lines.
TEST_F(ProgressDialogTest, RunThatNeverSucceedsReportsFiftyIterationsThenTheLimitMessageAndWritesNothing) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  WriteBytes(output, "keep me");  // an existing file of that name stays as it was
  IterationText()->setText(QStringLiteral("Итерация: 7"));

  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(TheProgressDialog->isVisible());
  QList<int> expected;
  for (int i = 1; i <= IterationLimit; ++i) expected << i;
  EXPECT_EQ(reports, expected);
  EXPECT_EQ(IterationText()->text(), "Итерация: 50");
  EXPECT_EQ(messages, QStringList{ToQString(msg::LimitReached)});
  EXPECT_EQ(messages.value(0).split('\n').size(), 2);
  QFile kept(output);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "keep me");
}

// The bar is preset to 7 and reports is cleared, so only what showing the dialog does is recorded.
TEST_F(ProgressDialogTest, FirstIterationSuccessClosesAfterTheMessageAndTheNewRunStartsFromAnEmptyBar) {
  LoadSmallPicture();
  SetPayload(0);  // nothing to carry: the first encode already reads back right
  ProgressBar()->setValue(7);
  IterationText()->setText(QStringLiteral("Итерация: 7"));
  reports.clear();

  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  EXPECT_TRUE(QFile::exists(output));
  // Showing cleared what the last run left; no iteration was reported after that.
  EXPECT_EQ(reports, QList<int>{0});
  EXPECT_EQ(ProgressBar()->value(), 0);
  EXPECT_EQ(IterationText()->text(), "");
}

// Cancel hides the dialog and marks the worker terminated before the thread has stopped. The
// thread is then waited for, and fewer than IterationLimit reports show the run was cut short.
TEST_F(ProgressDialogTest, CancelClosesAtOnceWithNoFailureMessageAndNoFile) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  CancelAtFirstReport();

  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(TheProgressDialog->isVisible());
  ASSERT_NE(TheProgressDialog->Worker(), nullptr);
  EXPECT_TRUE(TheProgressDialog->Worker()->Terminated());
  WaitForFinishingWorker();
  EXPECT_TRUE(TheProgressDialog->Worker()->Finished());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(output));
  EXPECT_LT(reports.size(), IterationLimit);
  EXPECT_EQ(IterationText()->text().left(10), "Итерация: ");
}

TEST_F(ProgressDialogTest, EscapeCancelsLikeTheButton) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  // sendEvent delivers the Escape key press to the dialog synchronously, inside the first report's
  // handler.
  QObject::connect(ProgressBar(), &QProgressBar::valueChanged, TheProgressDialog, [](int value) {
    if (value != 1) return;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(TheProgressDialog, &escape);
  });

  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  ASSERT_NE(TheProgressDialog->Worker(), nullptr);
  EXPECT_TRUE(TheProgressDialog->Worker()->Terminated());
  WaitForFinishingWorker();
  EXPECT_TRUE(messages.isEmpty());
}

// The second RunModal must wait for the cancelled worker and make a new one. The new worker is
// also cancelled at its first report, so neither run writes a file.
TEST_F(ProgressDialogTest, ShowingAgainWhileTheCancelledWorkerFinishesWaitsForItAndStartsAFreshRun) {
  LoadSmallPicture();
  SetPayload(8);
  MakeEveryRunFail();
  CancelAtFirstReport();

  RunModal(*TheProgressDialog);
  ASSERT_FALSE(guardFired);
  const EmbedWorker* first = TheProgressDialog->Worker();
  ASSERT_NE(first, nullptr);

  // Shown again at once, while the first worker is most likely still in its last iteration.
  reports.clear();
  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  ASSERT_NE(TheProgressDialog->Worker(), nullptr);
  // The new run starts from an empty bar and its own first report; the old worker's last report did
  // not reach the dialog.
  ASSERT_GE(reports.size(), 2);
  EXPECT_EQ(reports[0], 0);
  EXPECT_EQ(reports[1], 1);
  EXPECT_LT(reports.size(), IterationLimit);
  WaitForFinishingWorker();
  EXPECT_TRUE(TheProgressDialog->Worker()->Finished());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(output));
}

// The photo and a 200-byte payload make a longer run. Closing through the window does not
// terminate the worker, which gets up to 20000 ms to finish; processEvents then lets the dialog
// show Saved.
TEST_F(ProgressDialogTest, CloseButtonLeavesTheRunGoingAndItsSuccessStillWritesAndTellsSo) {
  Bitmap photo;
  ASSERT_TRUE(LoadPhoto("ladybird.jpg", photo));
  HideCarrier->LoadBitmap(photo);
  SetPayload(200);
  QObject::connect(ProgressBar(), &QProgressBar::valueChanged, TheProgressDialog, [](int value) {
    if (value == 1) TheProgressDialog->close();  // the title bar's close button
  });

  RunModal(*TheProgressDialog);
  ASSERT_FALSE(guardFired);
  ASSERT_NE(TheProgressDialog->Worker(), nullptr);
  EXPECT_FALSE(TheProgressDialog->Worker()->Terminated());
  ASSERT_TRUE(SpinUntil([] { return TheProgressDialog->Worker()->Finished(); }, 20000));
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  EXPECT_TRUE(QFile::exists(output));
}

// The folder does not exist, so writing fails inside the run. The reason, naming the path, is the
// only message, and the worker's FatalError stays empty.
TEST_F(ProgressDialogTest, RunEndedByAnErrorTellsTheReasonAndClosesTheDialog) {
  LoadSmallPicture();
  SetPayload(0);
  HideCarrier->FileName = ToText(dir.filePath(QStringLiteral("no such folder/out.jpg")));

  RunModal(*TheProgressDialog);

  EXPECT_FALSE(guardFired);
  EXPECT_FALSE(TheProgressDialog->isVisible());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("no such folder"))) << messages[0].toStdString();
  EXPECT_NE(messages[0], ToQString(msg::Saved));
  ASSERT_TRUE(SpinUntil([] { return TheProgressDialog->Worker()->Finished(); }));
  EXPECT_EQ(TheProgressDialog->Worker()->FatalError(), "");  // handled inside the run, not left in the thread
}

}  // namespace
}  // namespace quarnel
