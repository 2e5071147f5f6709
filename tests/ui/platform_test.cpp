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
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/qt/dialogs.h"
#include "platform/qt/platform_hooks.h"
#include "platform/qt/style.h"
#include "platform/thread.h"
#include "ui/image_list.h"
#include "modal_guard.h"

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

// Chooses path in an open file dialog as a user typing it would. selectFile alone leaves the name box
// alone once it has the focus, which comes at a moment of the window system's choosing.
void TypeFileName(QFileDialog& dialog, const QString& path) {
  if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
}

// Processes events until done() or the time is up.
bool SpinUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The dialog's file list as it shows it (through the dialog's own proxy), once the folder is listed with
// at least least entries and the type of each is known.
struct ListedFolder {
  QAbstractItemModel* shown = nullptr;
  QFileSystemModel* files = nullptr;
  QModelIndex root;

  bool Wait(QFileDialog& dialog, const QString& folder, int least) {
    files = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>("treeView");
    if (!files || !view) return false;
    shown = view->model();
    root = files->index(folder);
    return SpinUntil([&] {
      if (files->rowCount(root) < least) return false;
      for (int row = 0; row < files->rowCount(root); ++row)
        if (files->index(row, 2, root).data().toString().isEmpty()) return false;
      return true;
    });
  }
  // Text of column (0 name, 1 size, 2 type, 3 date) for the entry name, as the list shows it.
  QString Text(const QString& name, int column) const {
    const QModelIndex source = files->index(files->rootDirectory().filePath(name));
    const QModelIndex proxied = static_cast<QAbstractProxyModel*>(shown)->mapFromSource(source);
    return proxied.sibling(proxied.row(), column).data().toString();
  }
};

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
  ModalGuard guard;
  // Answered on every tick while the dialog is up: an accept that comes while the dialog is still
  // settling on its first folder is ignored by it, and the next tick tries again.
  QTimer poll;
  AnswerFileDialog(poll, [&](QFileDialog& dialog) {
    auto* combo = dialog.findChild<QComboBox*>("EncodingCombo");
    if (!combo) {
      ADD_FAILURE() << "no encoding list";
      dialog.reject();
      return;
    }
    if (offered.isEmpty()) {
      nonNative = dialog.testOption(QFileDialog::DontUseNativeDialog);
      for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
      selectedAtOpening = combo->currentIndex();
    }
    combo->setCurrentIndex(4);
    TypeFileName(dialog, dir.filePath("secret.txt"));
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

TEST_F(PlatformTest, MessageBoxIsCentredOnTheWindowThatRaisedIt) {
  QDialog raiser;
  raiser.setGeometry(760, 330, 420, 300);
  raiser.show();
  QPoint centre;
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    centre = box.frameGeometry().center();
    box.button(QMessageBox::Ok)->click();
  });
  ShowMessage("Файл сохранён", &raiser);
  EXPECT_LE((centre - raiser.frameGeometry().center()).manhattanLength(), 4) << centre.x() << "," << centre.y();

  // Without a parent (the application's last net for errors): on the window the user is working in.
  raiser.activateWindow();
  ASSERT_TRUE(SpinUntil([&] { return QApplication::activeWindow() == &raiser; }, 2000));
  centre = {};
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    centre = box.frameGeometry().center();
    box.button(QMessageBox::Ok)->click();
  });
  ShowMessage("Не удалось прочитать файл");
  EXPECT_LE((centre - raiser.frameGeometry().center()).manhattanLength(), 4) << centre.x() << "," << centre.y();
}

// Qt's own guess of a file's type opens the file; /proc/kmsg then blocks the program for good. The list
// must come up, and the dialog close, on any folder.
TEST_F(PlatformTest, FileDialogOnProcListsAndCloses) {
  std::atomic<bool> returned{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!returned) {
      std::fprintf(stderr, "the file dialog on /proc did not return within a minute\n");
      std::_Exit(1);
    }
  });
  bool listed = false;
  QString kmsgType;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    ListedFolder folder;
    listed = folder.Wait(dialog, "/proc", 10);
    kmsgType = folder.Text("kmsg", 2);
    dialog.reject();
  });
  OpenDialog open;
  open.InitialDir = "/proc";
  EXPECT_FALSE(open.Execute());
  returned = true;
  watchdog.join();
  EXPECT_TRUE(listed);
  if (QFileInfo::exists("/proc/kmsg")) {
    EXPECT_FALSE(kmsgType.isEmpty());
  }
}

// Watched with inotify: listing a folder, with types and icons, opens none of the files in it.
TEST_F(PlatformTest, FileDialogNeverOpensTheFilesItLists) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"notes", "photo.jpg", "data.bin", "README"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho plain text that a content sniffer would read\n");
  }
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_OPEN | IN_ACCESS), 0);
  bool listed = false;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    ListedFolder folder;
    listed = folder.Wait(dialog, dir.path(), 4);
    for (int row = 0; row < folder.files->rowCount(folder.root); ++row)
      folder.files->index(row, 0, folder.root).data(Qt::DecorationRole);
    SpinUntil([] { return false; }, 200);
    dialog.reject();
  });
  OpenDialog open;
  open.InitialDir = dir.path();
  EXPECT_FALSE(open.Execute());
  EXPECT_TRUE(listed);
  QStringList opened;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && !(event->mask & IN_ISDIR)) opened << QString::fromLocal8Bit(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  opened.removeDuplicates();
  EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
}

// Whatever the system's locale, the dialog speaks Russian: captions, sizes and dates; and the size and
// date columns are wide enough for their texts.
TEST_F(PlatformTest, FileDialogShowsSizesDatesAndCaptionsInRussian) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("photo.jpg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(180'000, 'x'));
  const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7));
  ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
  file.close();

  QString size, date, sizeHeader, cancel;
  int sizeWidth = 0, dateWidth = 0, sizeNeeds = 0, dateNeeds = 0;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    ListedFolder folder;
    if (folder.Wait(dialog, dir.path(), 1)) {
      size = folder.Text("photo.jpg", 1);
      date = folder.Text("photo.jpg", 3);
      sizeHeader = folder.shown->headerData(1, Qt::Horizontal).toString();
      auto* view = dialog.findChild<QTreeView*>("treeView");
      SpinUntil([] { return false; }, 100);
      sizeWidth = view->header()->sectionSize(1);
      dateWidth = view->header()->sectionSize(3);
      sizeNeeds = view->fontMetrics().horizontalAdvance(size);
      dateNeeds = view->fontMetrics().horizontalAdvance(date);
    }
    if (auto* box = dialog.findChild<QDialogButtonBox*>()) cancel = box->button(QDialogButtonBox::Cancel)->text();
    dialog.reject();
  });
  OpenDialog open;
  open.InitialDir = dir.path();
  open.Execute();
  EXPECT_EQ(size, "175,8 КБ");
  EXPECT_EQ(date, "05.03.2024 14:07");
  EXPECT_EQ(sizeHeader, "Размер");
  EXPECT_EQ(cancel, "Отмена");
  EXPECT_GT(sizeWidth, sizeNeeds);
  EXPECT_GT(dateWidth, dateNeeds);
}

// The first dialog opens in the user's pictures folder; later ones where the last file was chosen.
TEST_F(PlatformTest, FileDialogStartsInPicturesThenWhereTheLastFileWasChosen) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray savedHome = qgetenv("HOME");
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));  // no user-dirs file: ~/Pictures
  for (const char* folder : {"Pictures", "gone", "other"}) ASSERT_TRUE(QDir(home.path()).mkdir(folder));
  for (const char* name : {"gone/a.png", "other/b.png"}) {
    QFile file(home.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Opens a dialog, notes the folder it starts in, and chooses choose (or cancels when empty); tried on
  // every tick until the dialog closes.
  auto run = [](const QString& choose) {
    ModalGuard guard;
    QString startedIn;
    QTimer poll;
    AnswerFileDialog(poll, [&](QFileDialog& dialog) {
      if (startedIn.isEmpty()) startedIn = dialog.directory().absolutePath();
      if (choose.isEmpty()) return static_cast<QDialog&>(dialog).reject();
      TypeFileName(dialog, choose);
      static_cast<QDialog&>(dialog).accept();
    });
    OpenDialog open;
    open.Execute();
    return startedIn;
  };
  run(home.filePath("gone/a.png"));
  ASSERT_TRUE(QDir(home.filePath("gone")).removeRecursively());
  EXPECT_EQ(run(home.filePath("other/b.png")), home.filePath("Pictures"));
  EXPECT_EQ(run({}), home.filePath("other"));
  EXPECT_EQ(run({}), home.filePath("other")) << "a cancelled dialog changes nothing";
  qputenv("HOME", savedHome);
  if (savedConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", savedConfig);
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
