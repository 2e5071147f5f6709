// Windows with the progress dialog shown for real (a modal loop with a guard) and scripted file dialogs.
#pragma once

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "picture/codec.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "ui/program.h"
#include "ui/progress_dialog.h"
#include "ui_fixture.h"

namespace quarnel {

class HideWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    Hooks().showModal = [this](QDialog& dialog) {
      modal << dialog.objectName();
      return RunModal(dialog);
    };
    Hooks().executeFileDialog = [this](FileDialog& dialog) {
      dialogModes.push_back(dialog.GetMode());
      if (answers.isEmpty()) return false;
      const QString answer = answers.takeFirst();
      if (answer.isEmpty()) return false;  // the user cancels
      dialog.FileName = answer;
      return true;
    };
  }
  void TearDown() override {
    // A worker left running must not outlive the carrier the next test builds.
    WaitForFinishingWorker();
    WindowsTest::TearDown();
  }

  // The child of window with that object name; fails the test when there is none.
  template <class W>
  static W* Child(const QObject* window, const char* name) {
    W* child = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static QProgressBar* ProgressBar() { return Child<QProgressBar>(TheProgressDialog, "progressBar"); }
  static QLabel* IterationText() { return Child<QLabel>(TheProgressDialog, "iterationText"); }
  static QPushButton* CancelButton() { return Child<QPushButton>(TheProgressDialog, "cancelButton"); }

  // Shows the dialog modally; a guard ends the loop when nothing closes it in time.
  int RunModal(QDialog& dialog) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
      guardFired = true;
      dialog.done(99);
    });
    guard.start(20000);
    return dialog.exec();
  }

  // No pixel may change any more, so every run of the carrier reaches the iteration limit.
  static void MakeEveryRunFail() {
    HideCarrier->Strategy = RepairStrategy::Nudge;  // the strategy that leaves changed pixels alone
    std::fill(HideCarrier->ModifiedMask.begin(), HideCarrier->ModifiedMask.end(), 1);
  }

  static bool LoadPhoto(const char* name, Bitmap& picture) {
    return LoadPictureFile(picture, FromUtf8(std::string(QUARNEL_TEST_DATA_DIR) + "/photos/" + name));
  }

  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QStringList answers;  // file dialog answers in order; an empty one cancels
  std::vector<FileDialog::Mode> dialogModes;
  bool guardFired = false;
};

}  // namespace quarnel
