#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <stdexcept>

#include "platform/qt/dialogs.h"
#include "platform/qt/platform_hooks.h"
#include "platform/qt/style.h"
#include "platform/thread.h"
#include "ui/image_list.h"

namespace quarnel {
namespace {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetHooks(); }
  void TearDown() override { ResetHooks(); }
};

// Runs check on the first top-level widget of type T that appears while a modal loop runs.
template <class T>
void WhenShown(std::function<void(T&)> check) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, check] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<T*>(w); found && found->isVisible()) {
        poll->stop();
        poll->deleteLater();
        check(*found);
        return;
      }
    }
  });
  poll->start(10);
}

TEST_F(PlatformTest, MessageBoxHasTheApplicationTitleAndOneOkButton) {
  QString caption, text;
  int buttons = -1;
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    caption = box.windowTitle();
    text = box.text();
    buttons = static_cast<int>(box.buttons().size());
    box.button(QMessageBox::Ok)->click();
  });
  ShowMessage("Изображение сохранено успешно!");
  EXPECT_EQ(caption, "Quarnel");
  EXPECT_EQ(text, "Изображение сохранено успешно!");
  EXPECT_EQ(buttons, 1);
}

// Throws out of an event handler, as a picture reader's error would.
class ThrowingObject : public QObject {
 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("Не удалось прочитать файл");
    return QObject::event(e);
  }
};

TEST_F(PlatformTest, AnExceptionOutOfAnEventHandlerIsShownAndTheProgramGoesOn) {
  QStringList messages;
  Hooks().showMessage = [&](const QString& text) { messages << text; };
  ThrowingObject target;
  QEvent event(QEvent::User);
  QApplication::sendEvent(&target, &event);
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, (QStringList{"Не удалось прочитать файл", "Не удалось прочитать файл"}));
}

TEST_F(PlatformTest, StylesByName) {
  EXPECT_EQ(QApplication::style()->objectName(), "Lavender Classico");
  EXPECT_TRUE(RegisteredStyles().contains("Lavender Classico"));
  QStringList messages;
  Hooks().showMessage = [&](const QString& text) { messages << text; };
  EXPECT_FALSE(ApplyStyle("Amethyst Kamri"));
  EXPECT_EQ(messages, QStringList{"Style 'Amethyst Kamri' not found"});
  EXPECT_EQ(QApplication::style()->objectName(), "Lavender Classico");
}

TEST_F(PlatformTest, EveryIconOfTheListExists) {
  for (int i = 0; i < ImageListCount; ++i) {
    const QIcon icon = ImageList(i);
    ASSERT_FALSE(icon.isNull()) << i;
    EXPECT_FALSE(icon.pixmap(16, 16).toImage().isNull()) << i;
  }
  EXPECT_TRUE(ImageList(ImageListCount).isNull());
  EXPECT_TRUE(ImageList(-1).isNull());
}

class SyncThread : public Thread {
 public:
  std::atomic<int> calls{0};
  bool onMain = false;
  SyncThread() : Thread(false) {}
  ~SyncThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    Synchronize([this] {
      onMain = IsMainThread();
      ++calls;
    });
  }
};

TEST_F(PlatformTest, SynchronisedCallsRunThroughTheEventLoop) {
  auto thread = Thread::New<SyncThread>();
  QElapsedTimer clock;
  clock.start();
  // Only the event loop runs here: the wakeup posts the call into it.
  while (!thread->Finished() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(thread->calls.load(), 1);
  EXPECT_TRUE(thread->onMain);
}

TEST_F(PlatformTest, FilterPairsBecomeQtNameFilters) {
  EXPECT_EQ(FilterFromPairs("JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg"), "JPEG Image File (*.jpg *.jpeg)");
  EXPECT_EQ(FilterFromPairs("Text|*.txt|All|*.*"), "Text (*.txt);;All (*.*)");
  const QString pictures = PictureFormatsFilter();
  for (const char* ext : {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp"}) EXPECT_TRUE(pictures.contains(ext)) << ext;
  EXPECT_EQ(OpenPictureDialog().Filter, pictures);
  EXPECT_TRUE(OpenDialog().Filter.isEmpty());
  EXPECT_TRUE(SaveDialog().Filter.isEmpty());
}

TEST_F(PlatformTest, DialogHookAnswersInPlaceOfTheUser) {
  Hooks().executeFileDialog = [](FileDialog& dialog) {
    dialog.FileName = dialog.GetMode() == FileDialog::Mode::Save ? "/tmp/out.jpg" : "/tmp/in.png";
    return true;
  };
  SavePictureDialog save;
  OpenPictureDialog open;
  ASSERT_TRUE(save.Execute());
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(save.FileName, "/tmp/out.jpg");
  EXPECT_EQ(open.FileName, "/tmp/in.png");
  Hooks().executeFileDialog = [](FileDialog&) { return false; };
  SaveDialog cancelled;
  cancelled.FileName = "proposed.bin";
  EXPECT_FALSE(cancelled.Execute());
  EXPECT_EQ(cancelled.FileName, "proposed.bin");
}

TEST_F(PlatformTest, SaveTextDialogOffersTheEncodingsAndReturnsTheChoice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList offered;
  int selectedAtOpening = -1;
  bool nonNative = false;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    nonNative = dialog.testOption(QFileDialog::DontUseNativeDialog);
    auto* combo = dialog.findChild<QComboBox*>("EncodingCombo");
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    selectedAtOpening = combo->currentIndex();
    combo->setCurrentIndex(4);
    dialog.selectFile(dir.filePath("secret.txt"));
    static_cast<QDialog&>(dialog).accept();
  });
  SaveTextFileDialog save;
  ASSERT_TRUE(save.Execute());
  EXPECT_TRUE(nonNative);
  EXPECT_EQ(offered, (QStringList{"ANSI", "ASCII", "Unicode", "Big Endian Unicode", "UTF-8", "UTF-7"}));
  EXPECT_EQ(selectedAtOpening, 0);
  EXPECT_EQ(save.EncodingIndex, 4);
  EXPECT_EQ(save.FileName, dir.filePath("secret.txt"));
}

TEST_F(PlatformTest, CancellingARealDialogKeepsTheFields) {
  WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  OpenDialog open;
  open.FileName = "before";
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName, "before");
}

}  // namespace
}  // namespace quarnel
