// Files handed to the program from outside: drops driven through real drag-and-drop events, the file
// named on the command line, and the key file the windows use.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "payload/keygen.h"
#include "payload/messages.h"
#include "secret_pictures.h"
#include "ui/add_secret_dialog.h"
#include "ui/extract_secret_dialog.h"
#include "ui/key_in_use.h"
#include "ui/main_window.h"
#include "ui/open_file.h"
#include "ui/picture_view.h"
#include "ui_fixture.h"
#include "widget_lookup.h"

namespace quarnel {
namespace {

using uitest::Child;
using uitest::PhotoPath;
using uitest::WriteBytes;

QList<QUrl> Files(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

// Drags data over target and drops it there, as the window system delivers it; returns whether the
// target took the drag and the drop.
bool DragAndDrop(QWidget* target, const QMimeData& data) {
  const QPoint where = target->rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

bool DropFiles(QWidget* target, const QStringList& paths) {
  QMimeData data;
  data.setUrls(Files(paths));
  return DragAndDrop(target, data);
}

class DropsTest : public WindowsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Personal key folder of the test's own; empty until a test puts a key there.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    WindowsTest::SetUp();
  }
  void TearDown() override {
    WindowsTest::TearDown();
    qunsetenv("XDG_CONFIG_HOME");
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QString Garbage(const char* name) {
    const QString path = Path(name);
    WriteBytes(path, std::vector<uint8_t>(300, 0x42));
    return path;
  }
  ExtractSecretDialog& Extract() { return *TheExtractSecretDialog; }
  AddSecretDialog& Add() { return *TheAddSecretDialog; }
  QString DataFile(const char* name, int size) {
    const QString path = Path(name);
    WriteBytes(path, std::vector<uint8_t>(static_cast<size_t>(size), 7));
    return path;
  }
  QWidget* CurrentSecretPage() { return Child<QTabWidget>(&Add(), "secretPages")->currentWidget(); }
  QTemporaryDir dir;
};

TEST_F(DropsTest, APictureDroppedOntoTheExtractDialogsPreviewOrPathFieldLoads) {
  auto* preview = Child<PictureView>(&Extract(), "preview");
  auto* pathEdit = Child<QLineEdit>(&Extract(), "sourcePathEdit");
  ASSERT_TRUE(DropFiles(preview, {PhotoPath("dune.jpg")}));
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 400x250"));
  EXPECT_EQ(pathEdit->text(), PhotoPath("dune.jpg"));
  EXPECT_TRUE(Extract().SourceChosen());

  ASSERT_TRUE(DropFiles(pathEdit, {PhotoPath("ladybird.jpg")}));
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 960x600"));
  EXPECT_EQ(Extract().Picture().Width(), 960);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(DropsTest, WrongDropsOntoTheExtractDialogAreAnsweredAndLeaveThePictureAlone) {
  auto* preview = Child<PictureView>(&Extract(), "preview");
  ASSERT_TRUE(DropFiles(preview, {PhotoPath("dune.jpg")}));
  QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"));
  const struct {
    QStringList paths;
    QString message;
  } cases[] = {
      {{PhotoPath("dune.jpg"), PhotoPath("ladybird.jpg")}, QStringLiteral("Перетащите только один файл.")},
      {{Path("folder.jpg")}, QStringLiteral("Это папка, а не файл: ") + Path("folder.jpg")},
      {{Path("absent.jpg")}, QStringLiteral("Файл не найден: ") + Path("absent.jpg")},
      {{PhotoPath("storm.png")}, QStringLiteral("Секрет извлекается только из изображения JPEG: storm.png")},
      {{PhotoPath("README.md")}, QStringLiteral("Это не изображение PNG, JPEG, GIF или BMP: README.md")},
  };
  for (const auto& c : cases) {
    messages.clear();
    EXPECT_TRUE(DropFiles(preview, c.paths));
    EXPECT_EQ(messages, QStringList{c.message});
  }
  // A JPEG that no reader takes: the reader's own message, and the shown picture stays.
  messages.clear();
  EXPECT_TRUE(DropFiles(preview, {Garbage("broken.jpg")}));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages.front().isEmpty());
  EXPECT_EQ(Extract().Picture().Width(), 400);
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 400x250"));
}

TEST_F(DropsTest, TextDraggedOverThePathFieldIsLeftToTheField) {
  auto* pathEdit = Child<QLineEdit>(&Extract(), "sourcePathEdit");
  QMimeData text;
  text.setText(QStringLiteral("просто текст"));
  QDragEnterEvent enter(pathEdit->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(pathEdit, &enter);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(Extract().SourceChosen());
}

TEST_F(DropsTest, AJpegDroppedOntoTheMainWindowOpensTheExtractDialogWithIt) {
  ASSERT_TRUE(DropFiles(TheMainWindow, {PhotoPath("ladybird.jpg")}));
  EXPECT_TRUE(Extract().isVisible());
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 960x600"));

  messages.clear();
  EXPECT_TRUE(DropFiles(TheMainWindow, {dir.path()}));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Это папка, а не файл: ") + dir.path()});
}

TEST_F(DropsTest, APictureDroppedOntoTheAddDialogBecomesTheSourceAndAFileOntoItsFilePageTheData) {
  ASSERT_TRUE(DropFiles(Child<PictureView>(&Add(), "preview"), {PhotoPath("storm.png")}));
  EXPECT_TRUE(Add().SourceLoaded());
  EXPECT_EQ(Add().SourceWidth(), 360);
  EXPECT_EQ(Child<QLineEdit>(&Add(), "sourcePathEdit")->text(), PhotoPath("storm.png"));
  // A JPEG is a source picture like any other here.
  ASSERT_TRUE(DropFiles(Child<QLineEdit>(&Add(), "sourcePathEdit"), {PhotoPath("dune.jpg")}));
  EXPECT_EQ(Add().SourceWidth(), 400);

  // The text page is showing; a file dropped onto the file page's field turns to that page.
  Child<QPlainTextEdit>(&Add(), "secretTextEdit")->setPlainText(QStringLiteral("текст"));
  const QString data = DataFile("данные.bin", 20);
  ASSERT_TRUE(DropFiles(Child<QLineEdit>(&Add(), "dataFileEdit"), {data}));
  EXPECT_EQ(Child<QLineEdit>(&Add(), "dataFileEdit")->text(), data);
  EXPECT_EQ(CurrentSecretPage()->objectName(), QStringLiteral("filePage"));
  EXPECT_EQ(Add().DataSize(), 6u + 2u * 10u + 20u);  // name of 10 characters, 20 bytes
  // Onto the page itself, while it shows: the count follows the new file.
  ASSERT_TRUE(DropFiles(CurrentSecretPage(), {DataFile("b", 5)}));
  EXPECT_EQ(Add().DataSize(), 6u + 2u + 5u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(DropsTest, WrongDropsOntoTheAddDialogAreAnswered) {
  auto* preview = Child<PictureView>(&Add(), "preview");
  ASSERT_TRUE(DropFiles(preview, {PhotoPath("storm.png")}));
  const struct {
    QWidget* target;
    QStringList paths;
    QString message;
  } cases[] = {
      {preview, {PhotoPath("README.md")}, QStringLiteral("Это не изображение PNG, JPEG, GIF или BMP: README.md")},
      {preview, {PhotoPath("storm.png"), PhotoPath("dune.jpg")}, QStringLiteral("Перетащите только один файл.")},
      {Child<QLineEdit>(&Add(), "dataFileEdit"), {dir.path()}, QStringLiteral("Это папка, а не файл: ") + dir.path()},
  };
  for (const auto& c : cases) {
    messages.clear();
    EXPECT_TRUE(DropFiles(c.target, c.paths));
    EXPECT_EQ(messages, QStringList{c.message});
  }
  EXPECT_TRUE(Child<QLineEdit>(&Add(), "dataFileEdit")->text().isEmpty());
  // An unreadable picture: the dialog's own report, and the source stays.
  messages.clear();
  EXPECT_TRUE(DropFiles(preview, {Garbage("broken.png")}));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(Add().SourceWidth(), 360);
}

TEST_F(DropsTest, OtherFilesDroppedOntoTheMainWindowOpenTheAddDialog) {
  ASSERT_TRUE(DropFiles(TheMainWindow, {PhotoPath("storm.png")}));
  EXPECT_TRUE(Add().isVisible());
  EXPECT_FALSE(Extract().isVisible());
  EXPECT_EQ(Add().SourceWidth(), 360);

  const QString data = DataFile("notes.txt", 3);
  ASSERT_TRUE(DropFiles(TheMainWindow, {data}));
  EXPECT_EQ(Child<QLineEdit>(&Add(), "dataFileEdit")->text(), data);
  EXPECT_EQ(CurrentSecretPage()->objectName(), QStringLiteral("filePage"));
  EXPECT_EQ(Add().SourceWidth(), 360);  // the source stays

  messages.clear();
  EXPECT_TRUE(DropFiles(TheMainWindow, {data, PhotoPath("storm.png")}));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Перетащите только один файл.")});
}

TEST_F(DropsTest, OpenWithAJpegOrAMissingFile) {
  OpenFileInWindows(PhotoPath("dune.jpg"));
  EXPECT_TRUE(Extract().isVisible());
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 400x250"));

  OpenFileInWindows(Path("gone.png"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Файл не найден: ") + Path("gone.png")});
  messages.clear();
  OpenFileInWindows(Garbage("broken.jpeg"));
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(DropsTest, OpenFileLaterWaitsForTheEventLoop) {
  OpenFileLater(PhotoPath("dune.jpg"));
  EXPECT_FALSE(Extract().isVisible());
  EXPECT_TRUE(SpinUntil([this] { return Extract().isVisible(); }));
  EXPECT_EQ(Extract().PanelText(0), QStringLiteral("Изображение: 400x250"));
}

// The key file: the status bar says which one is in use, and a damaged personal key is reported by the
// reveal command instead of being replaced by the shared one.
TEST_F(DropsTest, TheStatusBarShowsTheKeyInUseAndADamagedPersonalKeyIsReported) {
  auto* keyPanel = Child<QLabel>(TheMainWindow, "keyPanel");
  EXPECT_EQ(keyPanel->text(), QStringLiteral("Ключ: общий"));

  ASSERT_TRUE(QDir().mkpath(Path("config/quarnel")));
  const QString personal = Path("config/quarnel/secret.key");
  std::vector<uint8_t> key = GenerateKeyFile({});
  WriteBytes(personal, key);
  // A key made while the program runs shows when the window is next activated.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(TheMainWindow, &activate);
  EXPECT_EQ(keyPanel->text(), QStringLiteral("Ключ: личный"));
  EXPECT_EQ(ToQString(KeyInUse().path), personal);

  key[key.size() / 2] ^= 0x5a;
  WriteBytes(personal, key);
  QCoreApplication::sendEvent(TheMainWindow, &activate);
  EXPECT_EQ(keyPanel->text(), QStringLiteral("Личный ключ повреждён"));

  // A picture made with the shared key: the damaged personal key is used, and so the reveal fails with a
  // message instead of falling back to the shared key and showing the secret.
  HideRequest request;
  request.text = u"секрет";
  request.password = DefaultPasswordText;
  uitest::HideInPhoto(request, Path("shared.jpg"));
  Extract().LoadSourcePicture(Path("shared.jpg"));
  messages.clear();
  Extract().ExtractSecret();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_TRUE(modal.isEmpty());

  // Hiding reports the damaged key file too, and writes nothing.
  Add().LoadSourcePicture(PhotoPath("storm.png"));
  Child<QPlainTextEdit>(&Add(), "secretTextEdit")->setPlainText(QStringLiteral("x"));
  Hooks().executeFileDialog = [this](FileDialog& dialog) {
    dialog.FileName = Path("out.jpg");
    return true;
  };
  messages.clear();
  Child<QPushButton>(&Add(), "saveButton")->click();
  EXPECT_EQ(messages, QStringList{ToQString(msg::KeyFileDamaged)});
  EXPECT_FALSE(QFileInfo::exists(Path("out.jpg")));

  // Without the personal key the shared one reads it again.
  QFile::remove(personal);
  QCoreApplication::sendEvent(TheMainWindow, &activate);
  EXPECT_EQ(keyPanel->text(), QStringLiteral("Ключ: общий"));
  messages.clear();
  Extract().ExtractSecret();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(modal, QStringList{QStringLiteral("secretViewer")});
}

TEST_F(DropsTest, HelpOpensTheShippedPage) {
  TheMainWindow->OpenHelp();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.front().endsWith(QStringLiteral("/Quarnel.html")));
  EXPECT_TRUE(QFileInfo::exists(opened.front()));
}

}  // namespace
}  // namespace quarnel
