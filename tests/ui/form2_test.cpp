/*
 * Checks the add-secret dialog: its layout and start state, how the data size follows the memo or
 * the chosen file, the password and quality controls, picture loading, the order of the checks
 * before saving, and complete hide runs. The runs are read back with the reveal code. Each test
 * starts from HideWindowsTest with a fresh temporary folder. File dialogs are answered from the
 * queued answers, and messages, modal dialogs and dialog modes are recorded by the fixture. Sizes
 * follow two rules from the expectations: a text secret takes 2 × code units + 11 bytes, a file
 * takes its bytes + 2 × name length + 6.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextCursor>

#include "payload/messages.h"
#include "payload/reveal_command.h"
#include "settings/settings.h"
#include "ui/main_window.h"
#include "ui/unit2.h"
#include "form4_fixture.h"

namespace quarnel {
namespace {

// Fixed photo from the test data folder. Its 960×600 pixels give the capacity of 277 used
// throughout.
const QString Ladybird = QStringLiteral(QUARNEL_TEST_DATA_DIR "/photos/ladybird.jpg");

class Form2Test : public HideWindowsTest {
 protected:
  void SetUp() override {
    HideWindowsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }

  QString Panel(int index) const { return Form2->StatusPanels[static_cast<size_t>(index)]->text(); }
  QString TempPath(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  // Queues the path and then clicks the picture button, so the file dialog that the click opens
  // receives it.
  void LoadPicture(const QString& path) {
    answers << path;
    Form2->BitBtn3->click();
  }

  // A file of size bytes in the temporary folder.
  QString MakeFile(const char* name, int size) {
    const QString path = TempPath(name);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    WriteBytes(path, bytes);
    return path;
  }

  // Switches to the file page first, because the data button sits on that page and the size is
  // computed from the active page.
  void ChooseDataFile(const QString& path) {
    Form2->PageControl1->setCurrentIndex(0);
    answers << path;
    Form2->BitBtn2->click();
  }

  // Reads the secret back from a written picture, as the reveal command does.
  RevealResult Reveal(const QString& picturePath, const Text& password) {
    Bitmap picture;
    EXPECT_TRUE(LoadPictureFile(picture, ToText(picturePath)));
    JPEG_STEG carrier;
    carrier.LoadBitmap(picture);
    KeyFile keys;
    Cryptor cryptor;
    // The key file is looked up beside the program, so a ProgramDirOverride in effect changes
    // which key file is read.
    return RevealSecret(true, carrier, password, ProgramDir + u"/" + KeyFileName, keys, cryptor);
  }

  QTemporaryDir dir;
};

// Restores ProgramDir when a test has pointed it elsewhere.
struct ProgramDirOverride {
  // Saves the current ProgramDir in `saved` before replacing it. The destructor puts it back when
  // the scope ends, including when an expectation fails inside it.
  explicit ProgramDirOverride(const QString& dir) : saved(ProgramDir) { ProgramDir = ToText(dir); }
  ~ProgramDirOverride() { ProgramDir = saved; }
  Text saved;
};

TEST_F(Form2Test, DialogLayoutControlsAndStartState) {
  EXPECT_EQ(Form2->size(), QSize(642, 732));
  EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
  EXPECT_EQ(Form2->windowTitle(), "Добавление секрета");

  struct Button {
    QPushButton* button;
    const char* name;
    const char* caption;
    int width;
  };
  for (const Button& b : {Button{Form2->BitBtn1, "BitBtn1", "Сохранить изображение с секретом", 230},
                          Button{Form2->BitBtn2, "BitBtn2", "Выбрать", 100},
                          Button{Form2->BitBtn3, "BitBtn3", "Выбрать", 100},
                          Button{Form2->BitBtn4, "BitBtn4", "Вставить", 100},
                          Button{Form2->BitBtn5, "BitBtn5", "Очистить", 100},
                          Button{Form2->BitBtn6, "BitBtn6", "Без пароля", 100},
                          Button{Form2->BitBtn7, "BitBtn7", "Закрыть", 100}}) {
    EXPECT_EQ(b.button->objectName(), b.name);
    EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption)) << b.name;
    EXPECT_EQ(b.button->size(), QSize(b.width, 35)) << b.name;
    EXPECT_FALSE(b.button->icon().isNull()) << b.name;
  }
  EXPECT_EQ(Form2->GroupBox1->title(), "Данные");
  EXPECT_EQ(Form2->GroupBox2->title(), "Исходное изображение");
  ASSERT_EQ(Form2->PageControl1->count(), 2);
  EXPECT_EQ(Form2->PageControl1->tabText(0), "Файл");
  EXPECT_EQ(Form2->PageControl1->tabText(1), "Текст");
  EXPECT_EQ(Form2->PageControl1->widget(0), Form2->TabSheet1);
  // The text page, index 1, is active at start, although the file page comes first in the tab
  // order.
  EXPECT_EQ(Form2->PageControl1->currentIndex(), 1);
  EXPECT_EQ(Form2->Label1->text(), "Пароль");
  EXPECT_EQ(Form2->Label2->text(), "Качество JPEG");
  EXPECT_EQ(Form2->Label2->toolTip(), "Чем выше качество, тем больше размер файла");
  EXPECT_EQ(Form2->CheckBox1->text(), "показать");
  EXPECT_FALSE(Form2->CheckBox1->isChecked());
  EXPECT_EQ(Form2->StaticText4->text(), "Чтобы посторонние не могли прочесть ваши данные, используйте пароль.");

  EXPECT_EQ(Form2->Edit1->text(), ToQString(DefaultPasswordText));
  EXPECT_EQ(Form2->Edit1->echoMode(), QLineEdit::Password);
  // Password echo shows one asterisk per character of the default password.
  EXPECT_EQ(Form2->Edit1->displayText(), QString(Form2->Edit1->text().size(), QLatin1Char('*')));
  EXPECT_EQ(Form2->SpinEdit1->minimum(), 80);
  EXPECT_EQ(Form2->SpinEdit1->maximum(), 100);
  EXPECT_EQ(Form2->SpinEdit1->value(), 90);
  EXPECT_TRUE(Form2->Edit2->text().isEmpty());
  EXPECT_TRUE(Form2->Edit3->text().isEmpty());
  EXPECT_TRUE(Form2->Memo1->toPlainText().isEmpty());

  // Five panels here against four in the extract dialog; the extra one is the data-size panel at
  // index 3.
  const int widths[] = {150, 130, 170, 170, 50};
  for (int i = 0; i < 5; ++i) {
    QLabel* panel = Form2->StatusPanels[static_cast<size_t>(i)];
    EXPECT_EQ(panel->objectName(), QStringLiteral("StatusPanel%1").arg(i));
    EXPECT_EQ(panel->width(), widths[i]);
    EXPECT_TRUE(panel->text().isEmpty()) << i;
  }
  EXPECT_EQ(Form2->StatusBar1->height(), 19);
  // Nothing is loaded yet, so capacity and data size both start at zero.
  EXPECT_FALSE(Form2->SourceImageLoaded);
  EXPECT_EQ(Form2->CarrierCapacity, 0);
  EXPECT_EQ(Form2->DataSize, 0u);

  // Opening the dialog writes nothing into the status bar.
  TheMainWindow->ShowAddSecretDialog();
  EXPECT_TRUE(Form2->isVisible());
  EXPECT_TRUE(Panel(3).isEmpty());
}

TEST_F(Form2Test, TextSizesFollowTheMemoWithLineBreaksAsCrLf) {
  struct Case {
    QString text;
    uint32_t size;
  };
  // Each row is text → bytes by 2 × code units + 11. For example "x" gives 2 + 11 = 13, and 1000
  // letters give 2000 + 11 = 2011. "ab\ncd" counts its break as CR LF: 6 units give 23, the same
  // as the CR LF form.
  const Case cases[] = {
      {QStringLiteral("x"), 13},
      {QString(1000, QLatin1Char('a')), 2011},
      {QStringLiteral("ab\ncd"), 23},
      {QStringLiteral("ab\r\ncd"), 23},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), 15},  // outside the BMP: two code units
      {QString(), 0},
  };
  for (const Case& c : cases) {
    Form2->Memo1->setPlainText(c.text);
    EXPECT_EQ(Form2->DataSize, c.size) << c.text.toStdString();
    EXPECT_EQ(Panel(3), QStringLiteral("Размер данных: ") + ToQString(GroupedNumberText(c.size)));
  }
  Form2->Memo1->setPlainText(QString(1000, QLatin1Char('a')));
  // The panel groups digits with a space, so 2011 shows as "2 011".
  EXPECT_EQ(Panel(3), "Размер данных: 2 011");

  // Typed line breaks, including Shift+Enter's line separator, are CR LF in the secret.
  Form2->Memo1->clear();
  QTextCursor cursor = Form2->Memo1->textCursor();
  cursor.insertText(QStringLiteral("ab"));
  cursor.insertBlock();
  // A new block and a line separator each become CR LF. That gives 10 code units and 2 × 10 + 11 =
  // 31 bytes.
  cursor.insertText(QStringLiteral("cd") + QChar(QChar::LineSeparator) + QStringLiteral("ef"));
  EXPECT_EQ(Form2->Memo1Text(), u"ab\r\ncd\r\nef");
  EXPECT_EQ(Form2->DataSize, 2u * 10 + 11);
}

TEST_F(Form2Test, FilePageSizesAndPageSwitchingKeepBothContents) {
  const QString file = MakeFile("a.bin", 100);
  ChooseDataFile(file);
  EXPECT_EQ(Form2->Edit2->text(), file);
  // 100 data bytes + 2 × 5 for the name "a.bin" + 6 = 116.
  EXPECT_EQ(Form2->DataSize, 116u);
  EXPECT_EQ(Panel(3), "Размер данных: 116");

  // Cancelling the file dialog changes nothing.
  answers << QString();
  Form2->BitBtn2->click();
  EXPECT_EQ(Form2->Edit2->text(), file);

  // Typing a path by hand does not recompute; switching pages does, each time from the active page.
  Form2->Memo1->blockSignals(true);
  Form2->Memo1->setPlainText(QStringLiteral("xy"));
  Form2->Memo1->blockSignals(false);
  Form2->Edit2->setText(TempPath("missing.bin"));
  EXPECT_EQ(Form2->DataSize, 116u);
  Form2->PageControl1->setCurrentIndex(1);
  // Page 1 counts the memo's "xy": 2 × 2 + 11 = 15.
  EXPECT_EQ(Form2->DataSize, 15u);
  Form2->PageControl1->setCurrentIndex(0);
  // Page 0 now counts the path typed by hand, which names no file, so the size is 0.
  EXPECT_EQ(Form2->DataSize, 0u);  // missing file
  Form2->Edit2->setText(file);
  Form2->PageControl1->setCurrentIndex(1);
  Form2->PageControl1->setCurrentIndex(0);
  EXPECT_EQ(Form2->DataSize, 116u);
  EXPECT_EQ(Form2->Memo1->toPlainText(), "xy");
  EXPECT_EQ(Form2->Edit2->text(), file);

  // A folder as the data path gives size 0, as a missing file does.
  ChooseDataFile(dir.path());  // a folder is no data file
  EXPECT_EQ(Form2->DataSize, 0u);
}

TEST_F(Form2Test, PasteReplacesTheWholeMemoAndAnEmptyClipboardLeavesItSelected) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  Form2->Memo1->setPlainText(QStringLiteral("old text"));
  clipboard->setText(QStringLiteral("x\r\ny"));
  Form2->BitBtn4->click();
  EXPECT_EQ(Form2->Memo1Text(), u"x\r\ny");
  // "x\r\ny" is four code units, so 2 × 4 + 11 = 19.
  EXPECT_EQ(Form2->DataSize, 19u);

  // A clipboard without text leaves the memo unchanged and selects all of it, so the size stays
  // 19.
  clipboard->setMimeData(new QMimeData);  // no text on the clipboard
  Form2->BitBtn4->click();
  EXPECT_EQ(Form2->Memo1Text(), u"x\r\ny");
  // selectedText marks the line break with QChar::ParagraphSeparator, not with CR LF.
  EXPECT_EQ(Form2->Memo1->textCursor().selectedText(), QStringLiteral("x") + QChar(QChar::ParagraphSeparator) + "y");
  EXPECT_EQ(Form2->DataSize, 19u);

  Form2->BitBtn5->click();
  EXPECT_TRUE(Form2->Memo1->toPlainText().isEmpty());
  EXPECT_EQ(Panel(3), "Размер данных: 0");
}

TEST_F(Form2Test, PasswordButtonsAndQualityBox) {
  // Empties the password and then shows it in clear, so the display can be compared character by
  // character.
  Form2->BitBtn6->click();
  Form2->CheckBox1->click();
  EXPECT_TRUE(Form2->Edit1->text().isEmpty());
  EXPECT_EQ(Form2->Edit1->echoMode(), QLineEdit::Normal);
  Form2->Edit1->setText(QStringLiteral("abc"));
  EXPECT_EQ(Form2->Edit1->displayText(), "abc");
  Form2->CheckBox1->click();
  EXPECT_EQ(Form2->Edit1->displayText(), "***");

  struct Typed {
    const char* text;
    int value;
  };
  // Reads Quality() after text typed into the spin box's editor: "8" and an empty box both read as
  // 80, the minimum, while values within 80–100 are kept.
  for (const Typed& t : {Typed{"95", 95}, Typed{"8", 80}, Typed{"", 80}, Typed{"100", 100}}) {
    Form2->SpinEdit1->findChild<QLineEdit*>()->setText(QString::fromUtf8(t.text));
    EXPECT_EQ(Form2->Quality(), t.value) << t.text;
  }
}

TEST_F(Form2Test, LoadingAPictureFillsThePanelsAndTheCarrier) {
  Form2->Memo1->setPlainText(QStringLiteral("x"));
  // The empty answer cancels the picture dialog. Nothing is loaded and the path box stays empty.
  answers << QString();  // cancelled: nothing changes
  Form2->BitBtn3->click();
  EXPECT_FALSE(Form2->SourceImageLoaded);
  EXPECT_TRUE(Form2->Edit3->text().isEmpty());

  LoadPicture(Ladybird);
  EXPECT_EQ(Form2->Edit3->text(), Ladybird);
  EXPECT_TRUE(Form2->SourceImageLoaded);
  EXPECT_EQ(Form2->ImageWidth, 960);
  EXPECT_EQ(Form2->ImageHeight, 600);
  EXPECT_EQ(Form2->CarrierCapacity, 277);
  EXPECT_EQ(Panel(0), "Изображение: 960x600");
  EXPECT_EQ(Panel(1), "Пикселей: 576 000");
  EXPECT_EQ(Panel(2), "Размер контейнера: 277");
  // The 13 was computed earlier from the memo's "x"; loading a picture does not recount it.
  EXPECT_EQ(Panel(3), "Размер данных: 13");  // loading does not recompute
  EXPECT_TRUE(Panel(4).isEmpty());
  EXPECT_EQ(HideCarrier->Width, 960);
  EXPECT_EQ(HideCarrier->Capacity, 277);
  EXPECT_FALSE(Form2->Image1->ShownImage().isNull());

  // Closing and showing again keeps everything.
  Form2->show();
  Form2->BitBtn7->click();
  EXPECT_FALSE(Form2->isVisible());
  Form2->show();
  EXPECT_EQ(Panel(0), "Изображение: 960x600");
  EXPECT_EQ(Form2->Memo1->toPlainText(), "x");

  // An extension no reader knows gives the empty picture.
  const QString unknown = MakeFile("picture.tif", 64);
  // The .tif extension has no reader, so the picture counts as loaded but has size 0×0 and
  // capacity 0.
  LoadPicture(unknown);
  EXPECT_TRUE(Form2->SourceImageLoaded);
  EXPECT_EQ(Panel(0), "Изображение: 0x0");
  EXPECT_EQ(Panel(1), "Пикселей: 0");
  EXPECT_EQ(Panel(2), "Размер контейнера: 0");
  EXPECT_EQ(HideCarrier->Width, 0);
  EXPECT_TRUE(Form2->Image1->ShownImage().isNull());
  Form2->BitBtn1->click();
  // With capacity 0, the 13 bytes of "x" are too large, so saving stops at the size check.
  EXPECT_EQ(messages, QStringList{ToQString(msg::TooLarge)});
}

TEST_F(Form2Test, AnUnreadablePictureIsReportedAndLeavesThePreviousOneInPlace) {
  LoadPicture(Ladybird);
  const QString broken = MakeFile("broken.jpg", 300);
  answers << broken;
  // Through the event loop, as a click arrives, so that the application's error display catches it.
  QMetaObject::invokeMethod(Form2->BitBtn3, "click", Qt::QueuedConnection);
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_EQ(Form2->Edit3->text(), broken);
  EXPECT_EQ(Panel(0), "Изображение: 960x600");
  // The failed load leaves the ladybird picture in the carrier, the panels and the preview.
  EXPECT_EQ(HideCarrier->Width, 960);
  EXPECT_FALSE(Form2->Image1->ShownImage().isNull());
}

TEST_F(Form2Test, ChecksComeInTheirOrderAndStopBeforeTheSaveDialog) {
  // No picture: reported before an empty text.
  Form2->BitBtn1->click();
  // takeFirst removes each message as it is checked, so every step sees only its own refusal.
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::NoSourcePicture));

  LoadPicture(Ladybird);
  Form2->BitBtn1->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::EmptyText));

  // On the file page the memo text is ignored, so the refusal is about the missing data file.
  Form2->PageControl1->setCurrentIndex(0);
  Form2->Memo1->setPlainText(QStringLiteral("ignored while the file page is active"));
  Form2->BitBtn1->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::NoDataFile));
  Form2->Edit2->setText(TempPath("missing.bin"));
  Form2->BitBtn1->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::DataFileMissing));

  // A file typed by hand is measured at the click; a missing key file comes before the size.
  const QString large = MakeFile("large.bin", 5000);
  Form2->Edit2->setText(large);
  {
    QTemporaryDir elsewhere;
    // The key file is looked up in an empty folder; ProgramDir is restored when `moved` leaves
    // this block.
    ProgramDirOverride moved(elsewhere.path());
    Form2->BitBtn1->click();
    EXPECT_EQ(messages.takeFirst(), ToQString(msg::KeyFileMissing));
  }
  // Still 0 after the key-file refusal: the file typed by hand has not been measured at that
  // point.
  EXPECT_EQ(Form2->DataSize, 0u);
  Form2->BitBtn1->click();
  EXPECT_EQ(messages.takeFirst(), ToQString(msg::TooLarge));
  // 5000 data bytes + 2 × 9 for "large.bin" + 6 = 5024, above the 277 capacity.
  EXPECT_EQ(Form2->DataSize, 5000u + 2 * 9 + 6);
  EXPECT_EQ(Panel(3), "Размер данных: 5 024");

  // Only the picture dialog was opened; no refusal got as far as the save dialog.
  EXPECT_TRUE(dialogModes.size() == 1);  // only the picture was asked for
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Form2Test, ContainerAtCapacityIsAcceptedOneByteMoreIsNotAndCancellingTheSaveLeavesAllAsItWas) {
  LoadPicture(Ladybird);
  // Copies of the carrier state, compared after the cancelled save to show that nothing was
  // written into it.
  const auto before = HideCarrier->WorkingPixels;
  const Text fileNameBefore = HideCarrier->FileName;

  // "a.bin": 2 × 5 + 6 bytes around the data; 261 + 16 = 277 is the capacity.
  ChooseDataFile(MakeFile("a.bin", 262));
  Form2->BitBtn1->click();
  // 262 + 16 = 278 is one byte over the 277 capacity.
  EXPECT_EQ(messages, QStringList{ToQString(msg::TooLarge)});
  messages.clear();

  ChooseDataFile(MakeFile("a.bin", 261));
  // 261 + 2 × 5 + 6 = 277 exactly, which is accepted and reaches the save dialog.
  EXPECT_EQ(Form2->DataSize, 277u);
  answers << QString();  // the save dialog is cancelled
  dialogModes.clear();
  Form2->BitBtn1->click();
  ASSERT_EQ(dialogModes.size(), 1u);
  EXPECT_EQ(dialogModes[0], FileDialog::Mode::Save);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_EQ(HideCarrier->FileName, fileNameBefore);
  // No payload bits were written and the pixels are equal to the copy taken before.
  EXPECT_EQ(HideCarrier->PayloadBits, 0);
  EXPECT_EQ(HideCarrier->WorkingPixels, before);
  // Only the data file is in the folder; a cancelled save leaves no picture behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.bin"}));
}

TEST_F(Form2Test, DamagedKeyFileIsReportedAndNothingIsEnciphered) {
  LoadPicture(Ladybird);
  Form2->Memo1->setPlainText(QStringLiteral("secret"));
  QTemporaryDir keys;
  // A key file of 100 repeated bytes placed where the program looks for keys is rejected as
  // damaged.
  WriteBytes(keys.filePath(ToQString(KeyFileName)), QByteArray(100, 'k'));
  ProgramDirOverride moved(keys.path());
  answers << TempPath("out");
  Form2->BitBtn1->click();
  EXPECT_EQ(messages, QStringList{ToQString(msg::KeyFileDamaged)});
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_EQ(HideCarrier->PayloadBits, 0);
  // The key check stops the run before any picture is written under the queued name.
  EXPECT_FALSE(QFile::exists(TempPath("out.jpg")));
}

TEST_F(Form2Test, TextSecretTravelsFromTheDialogIntoTheWrittenPictureAndBack) {
  LoadPicture(Ladybird);
  Form2->Memo1->setPlainText(QStringLiteral("Привет,\nмир!"));
  // The chosen quality must reach the carrier unchanged.
  Form2->SpinEdit1->setValue(95);
  answers << TempPath("photo");
  Form2->BitBtn1->click();

  EXPECT_FALSE(guardFired);
  EXPECT_EQ(modal, QStringList{"Form4"});
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  // The answer had no extension, so ".jpg" is appended to the written file's name.
  EXPECT_EQ(HideCarrier->FileName, ToText(TempPath("photo.jpg")));
  EXPECT_EQ(HideCarrier->Quality, 95);
  EXPECT_EQ(HideCarrier->PayloadBytes, 2 * 13 + 11);  // CR LF counts two
  const RevealResult revealed = Reveal(TempPath("photo.jpg"), DefaultPasswordText);
  ASSERT_EQ(revealed.kind, RevealResult::TextSecret) << ToUtf8(revealed.message);
  // The memo's "\n" comes back as CR LF from the written picture.
  EXPECT_EQ(revealed.text, u"Привет,\r\nмир!");
}

TEST_F(Form2Test, FileSecretWithoutPasswordTravelsIntoTheWrittenPictureAndBack) {
  LoadPicture(Ladybird);
  const QString data = MakeFile("data.bin", 120);
  ChooseDataFile(data);
  Form2->BitBtn6->click();
  // An answer that already ends in an upper-case .JPG is used as given, so the reveal reads that
  // name.
  answers << TempPath("photo.JPG");
  Form2->BitBtn1->click();

  EXPECT_FALSE(guardFired);
  EXPECT_EQ(messages, QStringList{ToQString(msg::Saved)});
  // The no-password button emptied the password, so the reveal uses an empty password.
  const RevealResult revealed = Reveal(TempPath("photo.JPG"), Text());
  ASSERT_EQ(revealed.kind, RevealResult::FileSecret) << ToUtf8(revealed.message);
  // The proposed name is the data file's own name, without its folder.
  EXPECT_EQ(revealed.proposedName, u"data.bin");
  QFile original(data);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray bytes = original.readAll();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(revealed.data.data()), static_cast<int>(revealed.data.size())),
            bytes);
}

TEST_F(Form2Test, NewPictureAndNewRunWaitForACancelledWorkerStillFinishing) {
  LoadPicture(Ladybird);
  // 100 characters, enough that the run is still going when the progress bar first reaches 1.
  Form2->Memo1->setPlainText(QString(100, QChar(0x0416)));
  MakeEveryRunFail();
  // Clicks the progress dialog's button as soon as the bar reaches 1. The save run is then still
  // active when loading begins.
  QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, Form4, [](int value) {
    if (value == 1 && Form4->isVisible()) Form4->BitBtn1->click();
  });
  answers << TempPath("first");
  Form2->BitBtn1->click();
  ASSERT_FALSE(guardFired);
  // A save thread exists, so the worker was started before the button was clicked.
  ASSERT_NE(Form4->SaveThread, nullptr);

  LoadPicture(Ladybird);  // may not touch the carrier before the worker has ended
  EXPECT_TRUE(Form4->SaveThread->Finished());
  // The carrier's modified mask is all zeros after the new load.
  EXPECT_EQ(HideCarrier->ModifiedMask, PixelBuffer(HideCarrier->ModifiedMask.size(), 0));
  EXPECT_TRUE(messages.isEmpty());
  // The cancelled run wrote no picture.
  EXPECT_FALSE(QFile::exists(TempPath("first.jpg")));
}

}  // namespace
}  // namespace quarnel

namespace quarnel {
namespace {

// Not a check: saves pictures of the dialogs at work for the documentation when QUARNEL_SCREENSHOT_DIR is set.
TEST_F(Form2Test, ScreenshotsWhenAsked) {
  // Skipped unless the variable names a folder, so ordinary runs write no screenshots.
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR is not set";
  QDir().mkpath(folder);

  Form2->show();
  LoadPicture(Ladybird);
  Form2->Memo1->setPlainText(QStringLiteral("Встреча переносится на четверг, 18:30.\nКод от калитки: 4417."));
  QCoreApplication::processEvents();
  EXPECT_TRUE(Form2->grab().save(QDir(folder).filePath(QStringLiteral("form2.png"))));

  MakeEveryRunFail();
  // Acts only at value 12; every other progress value returns at once.
  QObject::connect(Form4->ProgressBar1, &QProgressBar::valueChanged, Form4, [folder](int value) {
    if (value != 12) return;
    // After the report has written its caption too.
    QTimer::singleShot(0, Form4, [folder] {
      Form4->grab().save(QDir(folder).filePath(QStringLiteral("form4.png")));
      // The button is clicked after the grab, so the picture shows the progress dialog while it is
      // still open.
      Form4->BitBtn1->click();
    });
  });
  answers << TempPath("photo");
  Form2->BitBtn1->click();
  EXPECT_FALSE(guardFired);
  // The file exists only if the single-shot callback ran while the save was in progress.
  EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("form4.png"))));
}

}  // namespace
}  // namespace quarnel
