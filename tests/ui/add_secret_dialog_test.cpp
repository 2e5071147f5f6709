/*
 * Tests the dialog that hides a secret in a picture, driven through its own widgets inside the
 * fixture's windows. File dialogs take their results from the answers list, where an empty string
 * cancels, and messages, modal and dialogModes record what the dialog showed. The tests cover
 * layout and start state, how the data size follows the text or file page, the password and
 * quality controls, loading a source picture and its failures, the order of the checks before
 * saving, saves that are read back with RevealSecret, waiting for a cancelled worker, keyboard
 * handling, and a child process that checks the dialog fits the screen at several scales.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWindow>
#include <cstdio>

#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "settings/settings.h"
#include "ui/main_window.h"
#include "ui/add_secret_dialog.h"
#include "ui/form_parts.h"
#include "ui/picture_view.h"
#include "hide_fixture.h"

namespace quarnel {
namespace {

// The macro's path string joins the literal; later tests rely on this photo being 960×600 with a
// capacity of 277 bytes.
const QString Ladybird = QStringLiteral(QUARNEL_TEST_DATA_DIR "/photos/ladybird.jpg");

class AddSecretDialogTest : public HideWindowsTest {
 protected:
  void SetUp() override {
    HideWindowsTest::SetUp();
    // dir is the test's own temporary folder; failing here stops the test before any path into it
    // is used.
    ASSERT_TRUE(dir.isValid());
  }

  static AddSecretDialog* Dialog() { return TheAddSecretDialog; }
  static QPushButton* Button(const char* name) { return Child<QPushButton>(Dialog(), name); }
  static QLineEdit* Edit(const char* name) { return Child<QLineEdit>(Dialog(), name); }
  static QPlainTextEdit* Memo() { return Child<QPlainTextEdit>(Dialog(), "secretTextEdit"); }
  static QSpinBox* QualityBox() { return Child<QSpinBox>(Dialog(), "qualitySpin"); }
  static QTabWidget* Pages() { return Child<QTabWidget>(Dialog(), "secretPages"); }
  // The status panels by index, as the tests show: 0 picture size, 1 pixel count, 2 container
  // size, 3 data size, 4 empty.
  static QString Panel(int index) { return Dialog()->Status().Text(index); }
  QString TempPath(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  void LoadPicture(const QString& path) {
    // The queued answer is taken by the file dialog the click opens.
    answers << path;
    Button("chooseSourceButton")->click();
  }

  // A file of size bytes in the temporary folder.
  QString MakeFile(const char* name, int size) {
    const QString path = TempPath(name);
    QByteArray bytes(size, '\0');
    // i × 7 + 3 wraps in char and gives bytes that are not all alike, so a round trip would catch
    // bytes that moved.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    WriteBytes(path, bytes);
    return path;
  }

  void ChooseDataFile(const QString& path) {
    // Switches to the file page first, because a data file only counts while that page is active.
    Pages()->setCurrentIndex(0);
    answers << path;
    Button("chooseDataFileButton")->click();
  }

  // Reads the secret back from a written picture, as the reveal command does.
  RevealResult Reveal(const QString& picturePath, const Text& password) {
    Bitmap picture;
    EXPECT_TRUE(LoadPictureFile(picture, ToText(picturePath)));
    Carrier carrier;
    carrier.LoadBitmap(picture);
    KeyFile keys;
    Cryptor cryptor;
    // Reads the key file from ProgramDir, as the program does, so the secret must come back with
    // the same keys that were used to hide it.
    return RevealSecret(true, carrier, password, ProgramDir + u"/" + KeyFileName, keys, cryptor);
  }

  QTemporaryDir dir;
};

// Restores ProgramDir when a test has pointed it elsewhere.
struct ProgramDirOverride {
  // Saves ProgramDir before replacing it; the destructor puts it back even when a failed ASSERT
  // leaves the test early.
  explicit ProgramDirOverride(const QString& dir) : saved(ProgramDir) { ProgramDir = ToText(dir); }
  ~ProgramDirOverride() { ProgramDir = saved; }
  Text saved;
};

TEST_F(AddSecretDialogTest, DialogLayoutControlsAndStartState) {
  EXPECT_EQ(Dialog()->size(), QSize(642, 732));
  EXPECT_EQ(Dialog()->windowTitle(), "Добавление секрета");

  struct Expected {
    const char* name;
    const char* caption;
    int width;
  };
  for (const Expected& b :
       {Expected{"saveButton", "Сохранить изображение с секретом", 230},
        Expected{"chooseDataFileButton", "Выбрать", 100}, Expected{"chooseSourceButton", "Выбрать", 100},
        Expected{"pasteButton", "Вставить", 100}, Expected{"clearTextButton", "Очистить", 100},
        Expected{"noPasswordButton", "Без пароля", 100}, Expected{"closeButton", "Закрыть", 100}}) {
    QPushButton* button = Button(b.name);
    EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
    EXPECT_EQ(button->height(), 35) << b.name;
    // The save button's width depends on its caption and font, so it is checked below rather than
    // as a fixed number.
    if (button != Button("saveButton")) {
      EXPECT_EQ(button->width(), b.width) << b.name;
    }
    EXPECT_FALSE(button->icon().isNull()) << b.name;
  }
  // The long caption keeps a padding inside its button, whatever the face.
  QPushButton* save = Button("saveButton");
  EXPECT_GE(save->width(), 230);
  // The icon, the caption's width and 20 pixels of padding must all fit.
  EXPECT_GE(save->width(), save->iconSize().width() + save->fontMetrics().horizontalAdvance(save->text()) + 20);
  EXPECT_EQ(Child<QGroupBox>(Dialog(), "secretGroup")->title(), "Данные");
  EXPECT_EQ(Child<QGroupBox>(Dialog(), "sourceGroup")->title(), "Исходное изображение");
  ASSERT_EQ(Pages()->count(), 2);
  EXPECT_EQ(Pages()->tabText(0), "Файл");
  EXPECT_EQ(Pages()->tabText(1), "Текст");
  EXPECT_EQ(Pages()->widget(0), Child<QWidget>(Dialog(), "filePage"));
  // The text page, index 1, is active at the start.
  EXPECT_EQ(Pages()->currentIndex(), 1);
  EXPECT_EQ(Child<QLabel>(Dialog(), "passwordLabel")->text(), "Пароль");
  EXPECT_EQ(Child<QLabel>(Dialog(), "qualityLabel")->text(), "Качество JPEG");
  EXPECT_EQ(Child<QLabel>(Dialog(), "qualityLabel")->toolTip(), "Чем выше качество, тем больше размер файла");
  EXPECT_EQ(Child<QCheckBox>(Dialog(), "showPasswordCheck")->text(), "показать");
  EXPECT_FALSE(Child<QCheckBox>(Dialog(), "showPasswordCheck")->isChecked());
  EXPECT_EQ(Child<QLabel>(Dialog(), "passwordHint")->text(),
            "Чтобы посторонние не могли прочесть ваши данные, используйте пароль.");

  EXPECT_EQ(Edit("passwordEdit")->text(), ToQString(DefaultPasswordText));
  EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Password);
  // The field shows one '*' for each character of the default password.
  EXPECT_EQ(Edit("passwordEdit")->displayText(), QString(Edit("passwordEdit")->text().size(), QLatin1Char('*')));
  EXPECT_EQ(QualityBox()->minimum(), 80);
  EXPECT_EQ(QualityBox()->maximum(), 100);
  EXPECT_EQ(QualityBox()->value(), 90);
  EXPECT_TRUE(Edit("dataFileEdit")->text().isEmpty());
  EXPECT_TRUE(Edit("sourcePathEdit")->text().isEmpty());
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());

  // Fixed widths of the five status panels, all of them empty at the start.
  const int widths[] = {150, 130, 170, 170, 50};
  ASSERT_EQ(Dialog()->Status().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Dialog()->Status().Panel(i)->width(), widths[i]);
    EXPECT_TRUE(Panel(i).isEmpty()) << i;
  }
  EXPECT_EQ(Child<QStatusBar>(Dialog(), "statusBar")->height(), 19);
  EXPECT_FALSE(Dialog()->SourceLoaded());
  EXPECT_EQ(Dialog()->CarrierCapacity(), 0);
  EXPECT_EQ(Dialog()->DataSize(), 0u);

  // Opening the dialog writes nothing into the status bar.
  TheMainWindow->ShowAddSecretDialog();
  EXPECT_TRUE(Dialog()->isVisible());
  EXPECT_TRUE(Panel(3).isEmpty());
}

TEST_F(AddSecretDialogTest, TextSizesFollowTheMemoWithLineBreaksAsCrLf) {
  struct Case {
    QString text;
    uint32_t size;
  };
  // A text secret takes two bytes per UTF-16 code unit plus 11, with each LF counted as CR LF, and
  // empty text takes 0. For example, "ab\ncd" becomes "ab\r\ncd", 6 units, so 12 + 11 = 23.
  const Case cases[] = {
      {QStringLiteral("x"), 13},
      {QString(1000, QLatin1Char('a')), 2011},
      {QStringLiteral("ab\ncd"), 23},
      {QStringLiteral("ab\r\ncd"), 23},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), 15},  // outside the BMP: two code units
      {QString(), 0},
  };
  for (const Case& c : cases) {
    Memo()->setPlainText(c.text);
    EXPECT_EQ(Dialog()->DataSize(), c.size) << c.text.toStdString();
    // Panel 3 follows every change of the text, with the number grouped by spaces.
    EXPECT_EQ(Panel(3), QStringLiteral("Размер данных: ") + ToQString(GroupedNumberText(c.size)));
  }
  Memo()->setPlainText(QString(1000, QLatin1Char('a')));
  EXPECT_EQ(Panel(3), "Размер данных: 2 011");

  // Typed line breaks, including Shift+Enter's line separator, are CR LF in the secret.
  Memo()->clear();
  // insertBlock makes a paragraph break and QChar::LineSeparator is what Shift+Enter types; both
  // become CR LF, so "ab\r\ncd\r\nef" is 10 units and 20 + 11 = 31.
  QTextCursor cursor = Memo()->textCursor();
  cursor.insertText(QStringLiteral("ab"));
  cursor.insertBlock();
  cursor.insertText(QStringLiteral("cd") + QChar(QChar::LineSeparator) + QStringLiteral("ef"));
  EXPECT_EQ(Dialog()->SecretText(), u"ab\r\ncd\r\nef");
  EXPECT_EQ(Dialog()->DataSize(), 2u * 10 + 11);
}

TEST_F(AddSecretDialogTest, FilePageSizesAndPageSwitchingKeepBothContents) {
  // A file secret takes the data, two bytes per character of the file name and 6 more: "a.bin"
  // gives 100 + 10 + 6 = 116.
  const QString file = MakeFile("a.bin", 100);
  ChooseDataFile(file);
  EXPECT_EQ(Edit("dataFileEdit")->text(), file);
  EXPECT_EQ(Dialog()->DataSize(), 116u);
  EXPECT_EQ(Panel(3), "Размер данных: 116");

  // Cancelling the file dialog changes nothing.
  answers << QString();
  // The cancelled dialog leaves the chosen file in place.
  Button("chooseDataFileButton")->click();
  EXPECT_EQ(Edit("dataFileEdit")->text(), file);

  // Typing a path by hand does not recompute; switching pages does, each time from the active page.
  Memo()->blockSignals(true);
  Memo()->setPlainText(QStringLiteral("xy"));
  Memo()->blockSignals(false);
  Edit("dataFileEdit")->setText(TempPath("missing.bin"));
  EXPECT_EQ(Dialog()->DataSize(), 116u);
  Pages()->setCurrentIndex(1);
  // The text page now counts "xy": 4 + 11 = 15.
  EXPECT_EQ(Dialog()->DataSize(), 15u);
  Pages()->setCurrentIndex(0);
  // The file page recomputes from the typed path; a missing file counts as 0.
  EXPECT_EQ(Dialog()->DataSize(), 0u);  // missing file
  Edit("dataFileEdit")->setText(file);
  Pages()->setCurrentIndex(1);
  Pages()->setCurrentIndex(0);
  EXPECT_EQ(Dialog()->DataSize(), 116u);
  EXPECT_EQ(Memo()->toPlainText(), "xy");
  EXPECT_EQ(Edit("dataFileEdit")->text(), file);

  // A folder is refused like a missing file, so the size drops to 0.
  ChooseDataFile(dir.path());  // a folder is no data file
  EXPECT_EQ(Dialog()->DataSize(), 0u);
}

TEST_F(AddSecretDialogTest, PasteReplacesTheWholeMemoAndAnEmptyClipboardLeavesItSelected) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Memo()->setPlainText(QStringLiteral("old text"));
  // The clipboard's CR LF is kept as it is: "x\r\ny" is 4 units, so 8 + 11 = 19.
  clipboard->setText(QStringLiteral("x\r\ny"));
  Button("pasteButton")->click();
  EXPECT_EQ(Dialog()->SecretText(), u"x\r\ny");
  EXPECT_EQ(Dialog()->DataSize(), 19u);

  // The clipboard takes ownership of the new QMimeData, which holds no text.
  clipboard->setMimeData(new QMimeData);  // no text on the clipboard
  Button("pasteButton")->click();
  EXPECT_EQ(Dialog()->SecretText(), u"x\r\ny");
  // With nothing to paste, the whole old text is left selected; selectedText returns
  // QChar::ParagraphSeparator where the line break is.
  EXPECT_EQ(Memo()->textCursor().selectedText(), QStringLiteral("x") + QChar(QChar::ParagraphSeparator) + "y");
  EXPECT_EQ(Dialog()->DataSize(), 19u);

  Button("clearTextButton")->click();
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
  EXPECT_EQ(Panel(3), "Размер данных: 0");
}

TEST_F(AddSecretDialogTest, PasswordButtonsAndQualityBox) {
  // "No password" empties the field, and the check box switches it to plain echo.
  Button("noPasswordButton")->click();
  Child<QCheckBox>(Dialog(), "showPasswordCheck")->click();
  EXPECT_TRUE(Edit("passwordEdit")->text().isEmpty());
  EXPECT_EQ(Edit("passwordEdit")->echoMode(), QLineEdit::Normal);
  Edit("passwordEdit")->setText(QStringLiteral("abc"));
  EXPECT_EQ(Edit("passwordEdit")->displayText(), "abc");
  Child<QCheckBox>(Dialog(), "showPasswordCheck")->click();
  // Unticking hides the three characters again.
  EXPECT_EQ(Edit("passwordEdit")->displayText(), "***");

  struct Typed {
    const char* text;
    int value;
  };
  // What is typed is read with the bounds applied: "8" and empty text both give the minimum, 80.
  for (const Typed& t : {Typed{"95", 95}, Typed{"8", 80}, Typed{"", 80}, Typed{"100", 100}}) {
    QualityBox()->findChild<QLineEdit*>()->setText(QString::fromUtf8(t.text));
    EXPECT_EQ(Dialog()->Quality(), t.value) << t.text;
  }
}

TEST_F(AddSecretDialogTest, LoadingAPictureFillsThePanelsAndTheCarrier) {
  Memo()->setPlainText(QStringLiteral("x"));
  answers << QString();  // cancelled: nothing changes
  Button("chooseSourceButton")->click();
  EXPECT_FALSE(Dialog()->SourceLoaded());
  EXPECT_TRUE(Edit("sourcePathEdit")->text().isEmpty());

  LoadPicture(Ladybird);
  EXPECT_EQ(Edit("sourcePathEdit")->text(), Ladybird);
  EXPECT_TRUE(Dialog()->SourceLoaded());
  EXPECT_EQ(Dialog()->SourceWidth(), 960);
  EXPECT_EQ(Dialog()->SourceHeight(), 600);
  // The 960×600 source gives a container of 277 bytes, which the dialog and the shared carrier
  // both hold.
  EXPECT_EQ(Dialog()->CarrierCapacity(), 277);
  EXPECT_EQ(Panel(0), "Изображение: 960x600");
  EXPECT_EQ(Panel(1), "Пикселей: 576 000");
  EXPECT_EQ(Panel(2), "Размер контейнера: 277");
  // Still the 13 bytes of "x" set before loading, because loading does not recompute the data
  // size.
  EXPECT_EQ(Panel(3), "Размер данных: 13");  // loading does not recompute
  EXPECT_TRUE(Panel(4).isEmpty());
  EXPECT_EQ(HideCarrier->Width, 960);
  EXPECT_EQ(HideCarrier->Capacity, 277);
  EXPECT_FALSE(Dialog()->Preview().ShownImage().isNull());

  // Closing and showing again keeps everything.
  Dialog()->show();
  Button("closeButton")->click();
  EXPECT_FALSE(Dialog()->isVisible());
  Dialog()->show();
  EXPECT_EQ(Panel(0), "Изображение: 960x600");
  EXPECT_EQ(Memo()->toPlainText(), "x");

  // A picture too small for one byte loads, and the hide command refuses it at its size check.
  const QString tiny = TempPath("tiny.png");
  // 15 × 40 = 600 pixels, which is too few for even one byte, so the capacity is 0.
  QImage(15, 40, QImage::Format_RGB32).save(tiny);
  LoadPicture(tiny);
  EXPECT_EQ(Panel(0), "Изображение: 15x40");
  EXPECT_EQ(Panel(1), "Пикселей: 600");
  EXPECT_EQ(Panel(2), "Размер контейнера: 0");
  EXPECT_EQ(HideCarrier->Width, 15);
  // The 13-byte text cannot fit into a capacity of 0, so saving stops with the size message.
  Button("saveButton")->click();
  EXPECT_EQ(messages, QStringList{ToQString(msg::TooLarge)});
}

TEST_F(AddSecretDialogTest, ASourceCutShortLoadsWithAWarning) {
  QFile full(Ladybird);
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QByteArray bytes = full.readAll();
  const QString cut = TempPath("cut.jpg");
  QFile out(cut);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  // Only the first half of the photo is written, so the decoder runs out of data partway.
  out.write(bytes.left(bytes.size() / 2));
  out.close();
  LoadPicture(cut);
  // The cut picture still loads and keeps its full size, with a single warning.
  EXPECT_EQ(messages, QStringList{ToQString(msg::PictureIncomplete)});
  EXPECT_TRUE(Dialog()->SourceLoaded());
  EXPECT_EQ(Panel(0), "Изображение: 960x600");

  messages.clear();
  LoadPicture(Ladybird);
  // Loading a whole picture afterwards shows no message.
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AddSecretDialogTest, ASourceThatDoesNotLoadIsReportedOverTheDialogAndThePreviousPictureStays) {
  LoadPicture(Ladybird);
  struct Case {
    QString path;
    QString message;  // empty: the reader's own text
  };
  // Files whose extensions are not supported report an unknown format. Broken files with a
  // supported extension get the reader's own message, which must differ from that one; a missing
  // file has its own message.
  const Case cases[] = {
      {MakeFile("notes.txt", 64), ToQString(msg::PictureFormatUnknown)},
      {MakeFile("picture.tif", 64), ToQString(msg::PictureFormatUnknown)},
      {TempPath("vanished.jpg"), ToQString(msg::PictureMissing)},
      {MakeFile("broken.jpg", 300), QString()},
      {MakeFile("broken.png", 300), QString()},
  };
  for (const Case& c : cases) {
    messages.clear();
    // A direct click: the dialog handles the reader's error itself, nothing has to reach the application.
    LoadPicture(c.path);
    ASSERT_EQ(messages.size(), 1) << c.path.toStdString();
    if (c.message.isEmpty()) {
      EXPECT_FALSE(messages[0].isEmpty()) << c.path.toStdString();
      EXPECT_NE(messages[0], ToQString(msg::PictureFormatUnknown));
    } else {
      EXPECT_EQ(messages[0], c.message) << c.path.toStdString();
    }
    // After each failed load, the previous picture, its path, capacity, carrier and preview all
    // stay as they were.
    EXPECT_EQ(Edit("sourcePathEdit")->text(), Ladybird) << c.path.toStdString();
    EXPECT_EQ(Panel(0), "Изображение: 960x600");
    EXPECT_EQ(Dialog()->CarrierCapacity(), 277);
    EXPECT_EQ(HideCarrier->Width, 960);
    EXPECT_FALSE(Dialog()->Preview().ShownImage().isNull());
  }
}

TEST_F(AddSecretDialogTest, ChecksComeInTheirOrderAndStopBeforeTheSaveDialog) {
  // No picture: reported before an empty text.
  Button("saveButton")->click();
  // The checks run in this order: source picture, empty text, no data file, missing data file, key
  // file, size. Each case fixes one problem and finds the next.
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::NoSourcePicture));

  LoadPicture(Ladybird);
  Button("saveButton")->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::EmptyText));

  Pages()->setCurrentIndex(0);
  // Text in the memo does not count while the file page is active.
  Memo()->setPlainText(QStringLiteral("ignored while the file page is active"));
  Button("saveButton")->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::NoDataFile));
  Edit("dataFileEdit")->setText(TempPath("missing.bin"));
  Button("saveButton")->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::DataFileMissing));

  // A file typed by hand is measured at the click; a missing key file comes before the size.
  const QString large = MakeFile("large.bin", 5000);
  Edit("dataFileEdit")->setText(large);
  {
    QTemporaryDir elsewhere;
    // Points ProgramDir at an empty folder so the key file is missing; the old value comes back at
    // the end of the block.
    ProgramDirOverride moved(elsewhere.path());
    Button("saveButton")->click();
    EXPECT_EQ(messages.takeFirst(), ToQString(msg::KeyFileMissing));
  }
  // The key-file check came before the file was measured, so the size is still 0.
  EXPECT_EQ(Dialog()->DataSize(), 0u);
  Button("saveButton")->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::TooLarge));
  // 5000 + 2 × 9 for "large.bin" + 6 = 5024, measured at the click.
  EXPECT_EQ(Dialog()->DataSize(), 5000u + 2 * 9 + 6);
  EXPECT_EQ(Panel(3), "Размер данных: 5 024");

  // Only the source picture was asked for; no save dialog opened and nothing modal ran.
  EXPECT_TRUE(dialogModes.size() == 1);  // only the picture was asked for
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AddSecretDialogTest, ContainerAtCapacityIsAcceptedOneByteMoreIsNotAndCancellingTheSaveLeavesAllAsItWas) {
  LoadPicture(Ladybird);
  const auto before = HideCarrier->WorkingPixels;
  const Text fileNameBefore = HideCarrier->FileName;

  // "a.bin": 2 × 5 + 6 bytes around the data; 261 + 16 = 277 is the capacity.
  ChooseDataFile(MakeFile("a.bin", 262));
  Button("saveButton")->click();
  EXPECT_EQ(messages, QStringList{ToQString(msg::TooLarge)});
  messages.clear();

  ChooseDataFile(MakeFile("a.bin", 261));
  // Exactly at capacity: 261 + 16 = 277 passes the size check.
  EXPECT_EQ(Dialog()->DataSize(), 277u);
  // The save dialog is asked for and cancelled.
  answers << QString();  // the save dialog is cancelled
  dialogModes.clear();
  Button("saveButton")->click();
  ASSERT_EQ(dialogModes.size(), 1u);
  EXPECT_EQ(dialogModes[0], FileDialog::Mode::Save);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_EQ(HideCarrier->FileName, fileNameBefore);
  // Cancelling sets no payload, changes no pixels and keeps the carrier's file name.
  EXPECT_EQ(HideCarrier->PayloadBits, 0);
  EXPECT_EQ(HideCarrier->WorkingPixels, before);
  // Both choices wrote a file named "a.bin", so the folder holds only that file and no picture.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.bin"}));
}

TEST_F(AddSecretDialogTest, DamagedKeyFileIsReportedAndNothingIsEnciphered) {
  LoadPicture(Ladybird);
  Memo()->setPlainText(QStringLiteral("secret"));
  QTemporaryDir keys;
  // A key file of 100 'k' bytes is reported as damaged.
  WriteBytes(keys.filePath(ToQString(KeyFileName)), QByteArray(100, 'k'));
  ProgramDirOverride moved(keys.path());
  // A name without an extension; the picture would be "out.jpg".
  answers << TempPath("out");
  Button("saveButton")->click();
  EXPECT_EQ(messages, QStringList{ToQString(msg::KeyFileDamaged)});
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_EQ(HideCarrier->PayloadBits, 0);
  // The run stops before enciphering: no payload is set and nothing is written.
  EXPECT_FALSE(QFile::exists(TempPath("out.jpg")));
}

TEST_F(AddSecretDialogTest, TextSecretTravelsFromTheDialogIntoTheWrittenPictureAndBack) {
  LoadPicture(Ladybird);
  Memo()->setPlainText(QStringLiteral("Привет,\nмир!"));
  QualityBox()->setValue(95);
  // ".jpg" is added to the chosen name, giving photo.jpg.
  answers << TempPath("photo");
  Button("saveButton")->click();

  EXPECT_FALSE(guardFired);
  // The progress dialog was the only modal window shown, followed by the saved message.
  EXPECT_EQ(modal, QStringList{"progressDialog"});
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  EXPECT_EQ(HideCarrier->FileName, ToText(TempPath("photo.jpg")));
  EXPECT_EQ(HideCarrier->Quality, 95);
  EXPECT_EQ(HideCarrier->PayloadBytes, 2 * 13 + 11);  // CR LF counts two
  const RevealResult revealed = Reveal(TempPath("photo.jpg"), DefaultPasswordText);
  ASSERT_EQ(revealed.kind, RevealResult::TextSecret) << ToUtf8(revealed.message);
  // The text comes back with CR LF where the memo had LF.
  EXPECT_EQ(revealed.text, u"Привет,\r\nмир!");
}

TEST_F(AddSecretDialogTest, FileSecretWithoutPasswordTravelsIntoTheWrittenPictureAndBack) {
  LoadPicture(Ladybird);
  const QString data = MakeFile("data.bin", 120);
  ChooseDataFile(data);
  Button("noPasswordButton")->click();
  // ".JPG" already counts as ".jpg", so the picture is written under this exact name and read back
  // from it.
  answers << TempPath("photo.JPG");
  Button("saveButton")->click();

  EXPECT_FALSE(guardFired);
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  // Without a password, the secret is read back with empty text as the password.
  const RevealResult revealed = Reveal(TempPath("photo.JPG"), Text());
  ASSERT_EQ(revealed.kind, RevealResult::FileSecret) << ToUtf8(revealed.message);
  // The proposed name is only the data file's own name, and the bytes match the file exactly.
  EXPECT_EQ(revealed.proposedName, u"data.bin");
  QFile original(data);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray bytes = original.readAll();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(revealed.data.data()), static_cast<int>(revealed.data.size())),
            bytes);
}

TEST_F(AddSecretDialogTest, NewPictureAndNewRunWaitForACancelledWorkerStillFinishing) {
  LoadPicture(Ladybird);
  // 100 × 'Ж' gives 200 + 11 = 211 bytes to hide.
  Memo()->setPlainText(QString(100, QChar(0x0416)));
  MakeEveryRunFail();
  // Cancels the run from the progress dialog as soon as it reports its first step.
  QObject::connect(ProgressBar(), &QProgressBar::valueChanged, TheProgressDialog, [](int value) {
    if (value == 1 && TheProgressDialog->isVisible()) CancelButton()->click();
  });
  answers << TempPath("first");
  Button("saveButton")->click();
  ASSERT_FALSE(guardFired);
  ASSERT_NE(TheProgressDialog->Worker(), nullptr);

  // Loading a new picture has to wait until the cancelled worker has ended before touching the
  // shared carrier.
  LoadPicture(Ladybird);  // may not touch the carrier before the worker has ended
  EXPECT_TRUE(TheProgressDialog->Worker()->Finished());
  // The reload left a clean mask of all zeros and showed no message, and the cancelled run wrote
  // no picture.
  EXPECT_EQ(HideCarrier->ModifiedMask, PixelBuffer(HideCarrier->ModifiedMask.size(), 0));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(TempPath("first.jpg")));
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Not a check: saves pictures of the dialogs at work for the documentation when QUARNEL_SCREENSHOT_DIR is set.
TEST_F(AddSecretDialogTest, ScreenshotsWhenAsked) {
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR is not set";
  QDir().mkpath(folder);

  // The picture is shown from a folder in the home directory, as a user would have it, not from the
  // checkout; the folder goes again unless it was there before.
  const QString pictures = QDir::home().filePath(QStringLiteral("Изображения"));
  // madeFolder is true only when the folder did not exist and was created, so only such a folder
  // is removed later.
  const bool madeFolder = !QDir(pictures).exists() && QDir().mkpath(pictures);
  const QString photo = QDir(pictures).filePath(QStringLiteral("божья коровка.jpg"));
  const bool madePhoto = !QFile::exists(photo) && QFile::copy(Ladybird, photo);
  Dialog()->show();
  LoadPicture(photo);
  // The picture is already loaded into the dialog, so the copy can go before the grab; the path
  // field still shows the home-folder path.
  if (madePhoto) QFile::remove(photo);
  if (madeFolder) QDir().rmdir(pictures);
  Memo()->setPlainText(QStringLiteral("Встреча переносится на четверг, 18:30.\nКод от калитки: 4417."));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Dialog()->grab().save(QDir(folder).filePath(QStringLiteral("form2.png"))));

  MakeEveryRunFail();
  // At progress 12 the grab is scheduled with a zero-delay timer, so it happens after the report
  // has also set its caption, and the run is then cancelled.
  QObject::connect(ProgressBar(), &QProgressBar::valueChanged, TheProgressDialog, [folder](int value) {
    if (value != 12) return;
    // After the report has written its caption too.
    QTimer::singleShot(0, TheProgressDialog, [folder] {
      TheProgressDialog->grab().save(QDir(folder).filePath(QStringLiteral("form4.png")));
      CancelButton()->click();
    });
  });
  answers << TempPath("photo");
  Button("saveButton")->click();
  EXPECT_FALSE(guardFired);
  // The progress screenshot exists, so the grab ran before the cancel ended the dialog.
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("form4.png"))));
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Types text into widget key by key, as the keyboard would deliver it.
void Type(QWidget* widget, const QString& text) {
  // Each UTF-16 code unit is sent as the text of one press and one release, with no key code.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &release);
  }
}

// Sends only the press, with no release.
void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(widget, &press);
}

TEST_F(AddSecretDialogTest, TabLeavesTheMemoWithoutTouchingTheSecret) {
  Dialog()->show();
  Memo()->setPlainText(QStringLiteral("secret"));
  Memo()->setFocus();
  ASSERT_EQ(Dialog()->focusWidget(), Memo());
  const uint32_t size = Dialog()->DataSize();
  // Tab moves the focus out of the memo instead of inserting a character, so the text and its size
  // stay the same.
  Press(Memo(), Qt::Key_Tab);
  EXPECT_NE(Dialog()->focusWidget(), Memo());
  EXPECT_EQ(Memo()->toPlainText(), "secret");
  EXPECT_EQ(Dialog()->DataSize(), size);
  // Shift+Tab comes back from the next control.
  Press(Dialog()->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Dialog()->focusWidget(), Memo());
  EXPECT_EQ(Memo()->toPlainText(), "secret");
}

TEST_F(AddSecretDialogTest, TypedQualityComesToTheNearestBoundWhenTheBoxIsLeft) {
  struct Case {
    const char* typed;
    int value;
  };
  // Values above 100, even one too long for an int, end at 100; values below 80 and empty text end
  // at 80.
  for (const Case& c : {Case{"150", 100}, Case{"101", 100}, Case{"999", 100}, Case{"123456789012", 100}, Case{"5", 80},
                        Case{"79", 80}, Case{"95", 95}, Case{"80", 80}, Case{"100", 100}, Case{"", 80}}) {
    QualityBox()->setValue(90);
    QualityBox()->findChild<QLineEdit*>()->selectAll();
    // Delete removes the selected text, so typing starts from an empty field.
    Press(QualityBox(), Qt::Key_Delete);
    Type(QualityBox(), QString::fromLatin1(c.typed));
    EXPECT_EQ(Dialog()->Quality(), c.value) << c.typed;
    // The box shows the corrected value as well.
    EXPECT_EQ(QualityBox()->text(), QString::number(c.value)) << c.typed;
  }
  // Leaving the box does the same as the hide command's reading of it.
  QualityBox()->findChild<QLineEdit*>()->selectAll();
  Type(QualityBox(), QStringLiteral("150"));
  // While the box still has focus, the field holds what was typed, uncorrected.
  EXPECT_EQ(QualityBox()->findChild<QLineEdit*>()->text(), "150");
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  // The focus-out event on its own makes the box correct itself to 100.
  QCoreApplication::sendEvent(QualityBox(), &leave);
  EXPECT_EQ(QualityBox()->value(), 100);
  EXPECT_EQ(QualityBox()->text(), "100");
}

TEST_F(AddSecretDialogTest, EnterSavesAndEscapeCloses) {
  Dialog()->show();
  EXPECT_TRUE(Button("saveButton")->isDefault());
  Edit("passwordEdit")->setFocus();
  // Return in the single-line edit activates the default save button; the missing-picture message
  // shows that the hide command ran.
  Press(Edit("passwordEdit"), Qt::Key_Return);
  EXPECT_EQ(messages, QStringList{ToQString(msg::NoSourcePicture)});  // the hide command ran

  // Enter in the memo is a line break, not a save.
  messages.clear();
  Memo()->setFocus();
  Press(Memo(), Qt::Key_Return);
  EXPECT_TRUE(messages.isEmpty());
  // Enter in the memo is stored as CR LF.
  EXPECT_EQ(Dialog()->SecretText(), u"\r\n");

  // Escape hides the dialog; the text stays for the next showing.
  Press(Edit("passwordEdit"), Qt::Key_Escape);
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_EQ(Dialog()->SecretText(), u"\r\n");  // closing only hides
}

TEST_F(AddSecretDialogTest, DialogIsAWindowOfItsOwnBesideTheMainWindow) {
  TheMainWindow->ShowAddSecretDialog();
  ASSERT_TRUE(Dialog()->isVisible());
  ASSERT_NE(Dialog()->windowHandle(), nullptr);
  // With no transient parent, the dialog is a window of its own, even though its parent widget is
  // the main window.
  EXPECT_EQ(Dialog()->windowHandle()->transientParent(), nullptr);
  EXPECT_EQ(Dialog()->windowType(), Qt::Window);
  // Still placed over the main window, as far as the screen allows.
  EXPECT_NEAR(Dialog()->frameGeometry().center().x(), TheMainWindow->frameGeometry().center().x(), 2);
  EXPECT_FALSE(Dialog()->isModal());
  EXPECT_EQ(Dialog()->parentWidget(), TheMainWindow);  // still ends with the main window
}

// Run by FitsTheScreenAtEachScale in a process of its own, where the scale and the screen are set before
// the application exists.
TEST(AddSecretDialogFitProbe, FitsTheScreenItOpensOn) {
  const QString scaleText = qEnvironmentVariable("QUARNEL_FIT_SCALE");
  // Skipped in ordinary runs; only the child process started by FitsTheScreenAtEachScale sets the
  // variable.
  if (scaleText.isEmpty()) GTEST_SKIP() << "run by AddSecretDialogTest.FitsTheScreenAtEachScale";
  // Builds fresh hooks and windows inside this process.
  ResetHooks();
  CreateWindows();
  AddSecretDialog* dialog = TheAddSecretDialog;
  QScreen* screen = dialog->parentWidget()->screen();
  // The screen's device pixel ratio must equal the scale passed in QT_SCALE_FACTOR.
  EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), scaleText.toDouble());
  const QRect available = screen->availableGeometry();
  dialog->show();
  QCoreApplication::processEvents();
  // The parent test picks up and repeats this line.
  std::printf("screen %dx%d, dialog %dx%d, smallest %dx%d, preview %d\n", available.width(), available.height(),
              dialog->width(), dialog->height(), dialog->minimumSizeHint().width(), dialog->minimumSizeHint().height(),
              dialog->findChild<QWidget*>("preview")->height());

  // The dialog and a title bar above it fit the screen.
  EXPECT_LE(dialog->width(), available.width());
  // 32 pixels are left for a title bar above the dialog.
  EXPECT_LE(dialog->height() + 32, available.height());
  // Different minimum and maximum heights mean the user can resize the dialog.
  EXPECT_LT(dialog->minimumSize().height(), dialog->maximumSize().height()) << "the user can resize it";
  // Every command and the status bar stay inside; the preview gave the room.
  for (const char* name : {"saveButton", "closeButton", "statusBar", "qualitySpin", "noPasswordButton"}) {
    auto* widget = dialog->findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    // The widget's rectangle in dialog coordinates must lie within the dialog.
    const QRect place(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
    EXPECT_TRUE(dialog->rect().contains(place)) << name;
  }
  EXPECT_GT(dialog->findChild<QWidget*>("preview")->height(), 0);
  // Destroys the windows before the process ends.
  DestroyWindows();
}

TEST_F(AddSecretDialogTest, FitsTheScreenAtEachScale) {
  struct Case {
    const char* scale;
    int width;
    int height;
  };
  // Screen sizes are in device pixels; at scale 2, a 1920×1080 screen leaves 960×540 logical
  // pixels.
  for (const Case& c : {Case{"1", 1366, 768}, Case{"1.5", 1920, 1080}, Case{"2", 1920, 1080}}) {
    // The offscreen platform's screen, in device pixels.
    const QString config = TempPath("screen.json");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The offscreen platform reads the single screen from this file, with a device pixel ratio of
    // 1, so any scaling comes from QT_SCALE_FACTOR.
    file.write(QStringLiteral(R"({"screens": [{"name": "probe", "x": 0, "y": 0, "width": %1, "height": %2,
                                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(c.width)
                   .arg(c.height)
                   .toUtf8());
    file.close();
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The config file reaches the offscreen platform through QT_QPA_PLATFORM, set before the
    // child's application exists.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scale));
    environment.insert(QStringLiteral("QUARNEL_FIT_SCALE"), QString::fromLatin1(c.scale));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again, filtered to the probe test only.
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=AddSecretDialogFitProbe.*"), QStringLiteral("--gtest_brief=1")});
    // Waits up to 60 seconds for the child process.
    ASSERT_TRUE(probe.waitForFinished(60000)) << c.scale;
    const QString output = QString::fromUtf8(probe.readAll());
    EXPECT_EQ(probe.exitCode(), 0) << "scale " << c.scale << ":\n" << output.toStdString();
    // SKIPPED would mean the child never saw QUARNEL_FIT_SCALE, so the probe did not run.
    EXPECT_FALSE(output.contains(QStringLiteral("SKIPPED"))) << output.toStdString();
    // Repeats the child's screen line with the scale in front of it.
    for (const QString& line : output.split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("screen "))) std::printf("scale %s: %s\n", c.scale, line.toUtf8().constData());
  }
}

}  // namespace
}  // namespace quarnel
