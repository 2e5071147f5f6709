/*
 * Drives the extract-secret dialog through its widgets and checks its captions, layout, status
 * panels, the reveal carrier and what each reveal produces. File-dialog answers are scripted
 * through `dialogs`. SecretPictures builds the test pictures once per suite in a temporary folder:
 * a text secret with the default password, one with an empty password, a 57-byte and a 0-byte file
 * secret, and a hand-built container whose stored name has folder parts. Each test picks a picture
 * with Choose, which queues a path and then clicks the choose button. It then clicks extract and
 * reads the outcome from messages, modal, the secret viewer or the output folder `out`.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <memory>

#include "secret_pictures.h"
#include "payload/messages.h"
#include "ui/program.h"
#include "ui/extract_secret_dialog.h"
#include "ui/picture_view.h"
#include "ui/secret_viewer.h"
#include "modal_guard.h"
#include "ui_fixture.h"
#include "widget_lookup.h"

namespace quarnel {
namespace {

using uitest::Child;
using uitest::PhotoPath;
using uitest::ReadBytes;
using uitest::WriteBytes;

// Mixes CR LF breaks, an empty line, a character outside the BMP and a no-break space. A reveal
// that altered line ends, dropped the empty line or split the surrogate pair would show up as a
// different string or block count. The three CR LF pairs make four blocks in the viewer's memo.
const Text HiddenText = u"Привет, мир!\r\nВторая строка\r\n\r\nёЁ 😀\u00A0конец";

// Gives bytes that differ from position to position, so a shifted, truncated or padded copy
// compares unequal. Byte i is (i * 37 + 1) mod 256: for example, i = 0 gives 1 and i = 7 gives 260
// mod 256 = 4.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
  return data;
}

// Pictures carrying secrets, embedded once for all tests of this file.
class SecretPictures {
 public:
  // Every picture is written into dir_, so all of them live exactly as long as this object. The
  // no-password request copies the text request and then clears the password, so only the text and
  // the password differ between the two pictures.
  SecretPictures() {
    HideRequest text;
    text.text = HiddenText;
    text.password = DefaultPasswordText;
    uitest::HideInPhoto(text, Path("text.jpg"));

    HideRequest noPassword = text;
    noPassword.text = u"без пароля";
    noPassword.password = u"";
    uitest::HideInPhoto(noPassword, Path("nopass.jpg"));

    // The two file secrets differ only in size, 57 bytes against 0, so the empty case runs through
    // the same hide path. Each source file is removed after hiding, so later tests can get its
    // bytes back only from the picture.
    for (auto [picture, name, size] :
         {std::tuple{"file.jpg", "данные.bin", size_t{57}}, std::tuple{"empty.jpg", "пусто.dat", size_t{0}}}) {
      const QString source = dir_.filePath(QString::fromUtf8(name));
      WriteBytes(source, Pattern(size));
      HideRequest file;
      file.page = SecretPage::File;
      file.dataFilePath = ToText(source);
      file.password = DefaultPasswordText;
      uitest::HideInPhoto(file, Path(picture));
      QFile::remove(source);
    }

    // A stored name with folder parts: the hide command never writes one, another program might.
    const Text stored = u"папка\\вложенная/отчёт.txt";
    // Builds the container by hand: a 4-byte little-endian total length, the name as UTF-16LE code
    // units, two zero bytes ending the name, then the data.
    std::vector<uint8_t> container;
    const std::vector<uint8_t> data = Pattern(20);
    // The length counts its own four bytes. The stored name has 25 code units, so the total is 4 +
    // 50 + 2 + 20 = 76, and the first four bytes are 76, 0, 0, 0.
    const uint32_t length = static_cast<uint32_t>(4 + 2 * stored.size() + 2 + data.size());
    for (int i = 0; i < 4; ++i) container.push_back(static_cast<uint8_t>(length >> (8 * i)));
    for (char16_t c : stored) {
      // Low byte first for each UTF-16 code unit. A character such as the backslash therefore
      // takes two bytes, the second of them zero.
      container.push_back(static_cast<uint8_t>(c & 0xFF));
      container.push_back(static_cast<uint8_t>(c >> 8));
    }
    container.insert(container.end(), {0, 0});
    container.insert(container.end(), data.begin(), data.end());
    uitest::HideContainerInPhoto(container, DefaultPasswordText, Path("folder.jpg"));
  }

  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

 private:
  // QTemporaryDir deletes its folder when destroyed, so the pictures disappear when pictures_ is
  // reset at the end of the suite.
  QTemporaryDir dir_;
};

class ExtractSecretDialogTest : public WindowsTest {
 protected:
  // Built once for the whole suite and shared by every test. Tests only read these pictures and
  // never change them.
  static void SetUpTestSuite() { pictures_ = std::make_unique<SecretPictures>(); }
  static void TearDownTestSuite() { pictures_.reset(); }

  void SetUp() override {
    WindowsTest::SetUp();
    dialogs.Install();
  }

  static QString Secret(const char* name) { return pictures_->Path(name); }
  // Output files of one test go under `out`, a fresh temporary folder per test, so checks such as
  // "the folder holds only this file" are not disturbed by other tests.
  QString Out(const char* name) const { return out.filePath(QString::fromUtf8(name)); }

  // Chooses path with "Выбрать".
  void Choose(const QString& path) {
    // The answer must be queued before the click, because the click opens the file dialog that
    // consumes it.
    dialogs.answers.push_back(path);
    Button("chooseSourceButton")->click();
  }

  // Always reads all four status panels, so one comparison covers the untouched panels too.
  static QStringList Panels() {
    QStringList texts;
    for (int i = 0; i < 4; ++i) texts << Dialog()->PanelText(i);
    return texts;
  }

  static ExtractSecretDialog* Dialog() { return TheExtractSecretDialog; }
  static QString StatusMessage() { return Child<QStatusBar>(Dialog(), "statusBar")->currentMessage(); }
  static QPushButton* Button(const char* name) { return Child<QPushButton>(Dialog(), name); }
  static QLabel* Label(const char* name) { return Child<QLabel>(Dialog(), name); }
  static QLineEdit* PathEdit() { return Child<QLineEdit>(Dialog(), "sourcePathEdit"); }
  static QLineEdit* PasswordEdit() { return Child<QLineEdit>(Dialog(), "passwordEdit"); }
  static QCheckBox* ShowPasswordBox() { return Child<QCheckBox>(Dialog(), "showPasswordBox"); }
  static PictureView* Preview() { return Child<PictureView>(Dialog(), "preview"); }

  // Holds the queued answers and records each file dialog that was opened, with its mode, proposed
  // name and filter.
  uitest::ScriptedDialogs dialogs;
  QTemporaryDir out;
  static std::unique_ptr<SecretPictures> pictures_;
};

std::unique_ptr<SecretPictures> ExtractSecretDialogTest::pictures_;

TEST_F(ExtractSecretDialogTest, LayoutCaptionsGlyphsAndStartingState) {
  ExtractSecretDialog* dialog = Dialog();
  EXPECT_EQ(dialog->windowTitle(), "Извлечение секрета");
  // The designed size is checked before show() and again after it, to prove that showing does not
  // shrink or grow the dialog.
  EXPECT_EQ(dialog->size(), QSize(484, 695));

  EXPECT_EQ(Label("guide")->text(),
            "Веберите JPEG изображение с секретом. Введите секретный пароль (тот, что был использован при "
            "сохранении). Нажмите на кнопку [Извлечь секрет из изображения]. ");
  EXPECT_EQ(Label("passwordAdvice")->text(), "Чтобы посторонние не могли прочесть ваши данные, используйте пароль.");
  EXPECT_EQ(Label("errorAdvice")->text(),
            "В случае ошибки, убедитесь в правильности введённого пароля, а также в том, что Вы используете ту "
            "же программу и версию.");
  EXPECT_EQ(Child<QGroupBox>(dialog, "sourceGroup")->title(), "Исходное изображение");
  EXPECT_EQ(Label("passwordLabel")->text(), "Пароль");
  EXPECT_EQ(ShowPasswordBox()->text(), "показать");
  EXPECT_FALSE(ShowPasswordBox()->isChecked());

  for (auto [name, width, caption] :
       {std::tuple{"chooseSourceButton", 100, "Выбрать"}, std::tuple{"noPasswordButton", 100, "Без пароля"},
        std::tuple{"extractButton", 230, "Извлечь секрет из изображения"}, std::tuple{"closeButton", 100, "Закрыть"}}) {
    QPushButton* button = Button(name);
    EXPECT_EQ(button->size(), QSize(width, 35)) << caption;
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_FALSE(button->icon().isNull()) << caption;
  }

  dialog->show();
  QCoreApplication::processEvents();
  // The designed size fits the smallest screen the tests run on; the user may resize it.
  EXPECT_EQ(dialog->size(), QSize(484, 695));
  // Differing minimum and maximum sizes mean the dialog is not fixed-size, unlike the main window.
  EXPECT_NE(dialog->minimumSize(), dialog->maximumSize());
  EXPECT_EQ(Label("banner")->height(), 137);
  EXPECT_EQ(Child<QStatusBar>(dialog, "statusBar")->height(), 19);
  QWidget* commandRow = Child<QWidget>(dialog, "commandRow");
  EXPECT_EQ(commandRow->height(), 41);
  EXPECT_EQ(PasswordEdit()->geometry(), QRect(72, 12, 145, 21));
  EXPECT_LT(Button("extractButton")->x(), Button("closeButton")->x());
  // geometry().right() is x + width − 1, so the close button ends exactly at the inner edge of the
  // row's right margin.
  EXPECT_EQ(Button("closeButton")->geometry().right(),
            commandRow->width() - 1 - commandRow->layout()->contentsMargins().right());
  EXPECT_GT(Preview()->height(), 200);
  // Every word of the guidance stays visible.
  for (QLabel* text : {Label("guide"), Label("passwordAdvice"), Label("errorAdvice")})
    EXPECT_LE(text->heightForWidth(text->width()), text->height()) << text->objectName().toStdString();

  EXPECT_EQ(PasswordEdit()->text(), ToQString(DefaultPasswordText));
  EXPECT_EQ(PasswordEdit()->echoMode(), QLineEdit::Password);
  QStyleOptionFrame option;
  option.initFrom(PasswordEdit());
  // Asks the style for its password character, because echoMode alone does not say which glyph
  // masks the text.
  EXPECT_EQ(PasswordEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, PasswordEdit()), '*');
  EXPECT_TRUE(PathEdit()->text().isEmpty());
  EXPECT_FALSE(dialog->SourceChosen());
  EXPECT_EQ(Panels(), (QStringList{"", "", "", ""}));
  std::vector<int> widths;
  for (int i = 0; i < 4; ++i) widths.push_back(Label(("statusPanel" + std::to_string(i)).c_str())->width());
  // Fixed widths for the four panels, in order.
  EXPECT_EQ(widths, (std::vector<int>{150, 130, 180, 50}));
  EXPECT_EQ(dialog->PictureDialog().Filter, "JPEG Image File (*.jpg *.jpeg)");
  // An empty filter on the save dialog lets a revealed file be saved with any extension.
  EXPECT_TRUE(dialog->RevealedFileDialog().Filter.isEmpty());
}

TEST_F(ExtractSecretDialogTest, PasswordShowAndNoPassword) {
  ShowPasswordBox()->click();
  EXPECT_EQ(PasswordEdit()->echoMode(), QLineEdit::Normal);
  Button("noPasswordButton")->click();
  // The no-password button empties the box and leaves the echo mode alone; the second click on the
  // box restores masking.
  EXPECT_TRUE(PasswordEdit()->text().isEmpty());
  ShowPasswordBox()->click();
  EXPECT_EQ(PasswordEdit()->echoMode(), QLineEdit::Password);
}

// The real dialog, not the script: its list must offer photo.JPG and photo.Jpeg as well.
TEST_F(ExtractSecretDialogTest, OpenDialogOffersJpegNamesInAnyLetterCase) {
  // From here the file dialog is the real one. The callback below answers it from inside its own
  // event loop.
  ResetHooks();
  // Four JPEG names in different letter cases that must be listed, plus a PNG and a double
  // extension ending in .txt that must not be listed.
  for (const char* name : {"a.jpg", "b.JPG", "c.Jpeg", "d.jpeg", "e.png", "f.jpg.txt"}) WriteBytes(Out(name), {1});
  QStringList listed;
  ModalGuard guard;
  QTimer poll;
  AnswerFileDialog(poll, [&](QFileDialog& dialog) {
    // Stops the poll first so the callback runs only once, even if the checks below spin the event
    // loop.
    poll.stop();
    // Rejected whatever the checks find, so a failed one cannot leave the dialog waiting.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
      const QModelIndex root = model->index(out.path());
      // The model fills its rows asynchronously, so this waits until at least the four expected
      // names are present.
      SpinUntil([&] { return model->rowCount(root) >= 4; });
      // The predicate never holds, so this only waits out its limit of 200. Rows that should have
      // been filtered out get the chance to appear.
      SpinUntil([] { return false; }, 200);  // let the listing settle
      for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
    } else {
      ADD_FAILURE() << "the open dialog has no file system model";
    }
    dialog.reject();
  });
  Dialog()->PictureDialog().InitialDir = out.path();
  // Execute returns false because the callback rejected the dialog.
  EXPECT_FALSE(Dialog()->PictureDialog().Execute(Dialog()));
  // Sorted because the model's row order is not part of what is tested.
  listed.sort();
  EXPECT_EQ(listed.join(' ').toStdString(), "a.jpg b.JPG c.Jpeg d.jpeg");
}

TEST_F(ExtractSecretDialogTest, ChoosingAPictureShowsItsSizeAndLoadsTheRevealCarrierOnly) {
  // An empty answer stands for a cancelled dialog. Nothing may change, and exactly one Open dialog
  // must be recorded.
  dialogs.answers.push_back(std::nullopt);
  Button("chooseSourceButton")->click();
  EXPECT_TRUE(PathEdit()->text().isEmpty());
  EXPECT_FALSE(Dialog()->SourceChosen());
  EXPECT_EQ(Panels(), (QStringList{"", "", "", ""}));
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_EQ(dialogs.opened[0].mode, FileDialog::Mode::Open);

  // An upper-case extension loads like a lower-case one.
  ASSERT_TRUE(QFile::copy(PhotoPath("ladybird.jpg"), Out("LADYBIRD.JPG")));
  Choose(Out("LADYBIRD.JPG"));
  EXPECT_EQ(PathEdit()->text(), Out("LADYBIRD.JPG"));
  EXPECT_TRUE(Dialog()->SourceChosen());
  // The fourth panel stays empty after loading; the other three show size, pixel count with
  // grouped digits, and capacity.
  EXPECT_EQ(Panels(), (QStringList{"Изображение: 960x600", "Пикселей: 576 000", "Размер контейнера: 277", ""}));
  EXPECT_EQ(Dialog()->Picture().Width(), 960);
  EXPECT_EQ(Preview()->ShownImage().size(), QSize(960, 600));
  EXPECT_EQ(RevealCarrier->Width, 960);
  EXPECT_EQ(RevealCarrier->Capacity, 277);
  // The add-secret side's carrier keeps its zero width, so loading here must not reach
  // HideCarrier.
  EXPECT_EQ(HideCarrier->Width, 0);  // the add-secret dialog's carrier is another object

  // A second picture replaces the first everywhere.
  Choose(PhotoPath("dune.jpg"));
  Bitmap dune;
  ASSERT_TRUE(LoadPictureFile(dune, ToText(PhotoPath("dune.jpg"))));
  EXPECT_EQ(Panels()[0], QStringLiteral("Изображение: %1x%2").arg(dune.Width()).arg(dune.Height()));
  EXPECT_EQ(RevealCarrier->Width, dune.Width());
  // The carrier's source pixels equal the decoded bytes of the second picture, so no pixels of the
  // first one are left.
  EXPECT_EQ(RevealCarrier->SourcePixels, PixelBuffer(dune.Bits(), dune.Bits() + dune.SizeBytes()));
}

// A file that does not load says why; the picture, the panels, the carrier and "chosen" stay as they were.
TEST_F(ExtractSecretDialogTest, SourceThatDoesNotLoadIsReportedAndKeepsThePreviousPicture) {
  WriteBytes(Out("notes.txt"), {'h', 'i'});
  // A 16-byte file that the JPEG reader rejects with the third message below.
  WriteBytes(Out("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5});
  WriteBytes(Out("empty.jpg"), {});
  const struct {
    const char* name;
    const char* message;  // the start of it
  } cases[] = {
      {"gone.jpg", "Файл изображения не найден!"},
      {"notes.txt", "Формат файла не поддерживается: выберите изображение JPEG, PNG, GIF или BMP."},
      {"broken.jpg", "Не удалось прочитать JPEG: в файле JPEG нет изображения (JPEG datastream"},
      {"empty.jpg", "Не удалось прочитать JPEG: файл пуст"},
  };
  // Runs the bad cases twice: once with nothing loaded, so nothing is kept, and once after a good
  // picture, which must survive each failure unchanged.
  for (bool loadedBefore : {false, true}) {
    if (loadedBefore) Choose(PhotoPath("ladybird.jpg"));
    const QStringList panels = Panels();
    // Snapshots taken before the bad files. Each failure below is compared against them.
    const PixelBuffer pixels = RevealCarrier->SourcePixels;
    const QImage shown = Preview()->ShownImage();
    for (const auto& c : cases) {
      messages.clear();
      Choose(Out(c.name));  // clicked: the slot itself must handle what the reader throws
      ASSERT_EQ(messages.size(), 1) << c.name;
      EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(c.message))) << messages[0].toStdString();
      // Four Cyrillic letters in a row show that the message is the dialog's own wording and not
      // only the reader's raw text.
      EXPECT_TRUE(messages[0].contains(QRegularExpression("[а-яА-Я]{4}"))) << messages[0].toStdString();
      EXPECT_EQ(PathEdit()->text(), Out(c.name));
      EXPECT_EQ(Panels(), panels) << c.name;
      EXPECT_EQ(RevealCarrier->SourcePixels, pixels);
      EXPECT_EQ(Preview()->ShownImage(), shown);
      // "Chosen" keeps its earlier value: false in the first pass, true in the second.
      EXPECT_EQ(Dialog()->SourceChosen(), loadedBefore);
    }
  }
  // After eight failures in total the dialog still holds the 960-wide picture from the second
  // pass.
  EXPECT_EQ(Dialog()->Picture().Width(), 960);
}

TEST_F(ExtractSecretDialogTest, ClosingAndReopeningKeepsPicturePathPasswordAndPanels) {
  Dialog()->show();
  Choose(PhotoPath("ladybird.jpg"));
  // A changed password must survive hiding and showing, not be reset to the default.
  PasswordEdit()->setText("другой");
  const QStringList panels = Panels();
  Button("closeButton")->click();
  EXPECT_FALSE(Dialog()->isVisible());
  Dialog()->show();
  EXPECT_EQ(PathEdit()->text(), PhotoPath("ladybird.jpg"));
  EXPECT_EQ(PasswordEdit()->text(), "другой");
  EXPECT_EQ(Panels(), panels);
  EXPECT_EQ(Dialog()->Picture().Width(), 960);
}

TEST_F(ExtractSecretDialogTest, RevealRefusals) {
  Button("extractButton")->click();
  // Without a chosen picture the extract button refuses before it looks for keys or the password.
  EXPECT_EQ(messages, (QStringList{"Сначала выберите изображение с секретом"}));

  // No key file beside the program.
  Choose(Secret("text.jpg"));
  const Text programDir = ProgramDir;
  // Points the key lookup at the empty output folder. The real folder is restored right after the
  // click, before the check, so the later extractions in this test find their keys.
  ProgramDir = ToText(out.path());
  messages.clear();
  Button("extractButton")->click();
  ProgramDir = programDir;
  EXPECT_EQ(messages, (QStringList{"Файл с ключами кодирования отсутствует!"}));

  // Another password, and a picture that never carried a secret.
  messages.clear();
  PasswordEdit()->setText("другой пароль");
  Button("extractButton")->click();
  // The default password is put back so that the next refusal comes from the picture alone, one
  // that never carried a secret.
  PasswordEdit()->setText(ToQString(DefaultPasswordText));
  Choose(PhotoPath("ladybird.jpg"));
  Button("extractButton")->click();
  EXPECT_EQ(messages, (QStringList{"Неверный ключ или пароль!", "Неверный ключ или пароль!"}));
  // None of the refusals opened the viewer, and every queued answer was consumed by the Choose
  // calls.
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_TRUE(dialogs.answers.empty());
}

TEST_F(ExtractSecretDialogTest, RevealedTextIsShownInTheViewerCharacterForCharacter) {
  // Old text in the viewer proves that a reveal overwrites it rather than leaving it in place.
  TheSecretViewer->SetMemoText(u"старый текст");
  Choose(Secret("text.jpg"));
  for (int run = 0; run < 2; ++run) {  // a second run on the same picture gives the same
    Button("extractButton")->click();
    // The viewer is opened modally once per run, so the list grows by one each time.
    EXPECT_EQ(modal, QStringList(run + 1, QStringLiteral("secretViewer")));
    EXPECT_EQ(ToUtf8(TheSecretViewer->MemoText()), ToUtf8(HiddenText));
    EXPECT_EQ(Child<QPlainTextEdit>(TheSecretViewer, "memo")->document()->blockCount(), 4);
    // HiddenText.size() counts UTF-16 code units, so the emoji counts as two characters in the
    // panel.
    EXPECT_EQ(TheSecretViewer->PanelText(0), QStringLiteral("Символов: %1").arg(HiddenText.size()));
  }
  EXPECT_TRUE(messages.isEmpty());

  // "Без пароля" keys with the no-password phrase, as the add-secret dialog's empty box did.
  Choose(Secret("nopass.jpg"));
  Button("noPasswordButton")->click();
  Button("extractButton")->click();
  EXPECT_EQ(TheSecretViewer->MemoText(), u"без пароля");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ExtractSecretDialogTest, RevealedFileIsSavedByteForByteUnderTheChosenPath) {
  Choose(Secret("file.jpg"));
  // Cancelled: nothing written, nothing said.
  dialogs.answers.push_back(std::nullopt);
  Button("extractButton")->click();
  ASSERT_EQ(dialogs.opened.size(), 2u);
  EXPECT_EQ(StatusMessage(), "");
  EXPECT_EQ(dialogs.opened[1].mode, FileDialog::Mode::Save);
  // The proposed name is the name stored in the picture; the 57-byte file was hidden from a source
  // with that name.
  EXPECT_EQ(dialogs.opened[1].proposed, "данные.bin");
  EXPECT_TRUE(dialogs.opened[1].filter.isEmpty());
  EXPECT_TRUE(QDir(out.path()).isEmpty());

  // Confirmed onto an existing file: replaced whole, nothing else left in the folder.
  WriteBytes(Out("данные.bin"), std::vector<uint8_t>(500, 'x'));
  dialogs.answers.push_back(Out("данные.bin"));
  Button("extractButton")->click();
  EXPECT_EQ(ReadBytes(Out("данные.bin")), Pattern(57));
  // Hidden files are listed too, so a leftover temporary file from the save would make this list
  // longer than one.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"данные.bin"});
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_EQ(StatusMessage(), "Файл сохранён: данные.bin");

  // A hidden file of 0 bytes gives an empty file.
  Choose(Secret("empty.jpg"));
  dialogs.answers.push_back(Out("empty.dat"));
  Button("extractButton")->click();
  EXPECT_EQ(dialogs.opened.back().proposed, "пусто.dat");
  EXPECT_TRUE(QFile::exists(Out("empty.dat")));
  // Size 0 shows that a file is still created when the hidden data are empty.
  EXPECT_EQ(QFile(Out("empty.dat")).size(), 0);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ExtractSecretDialogTest, StoredNameIsProposedWithoutItsFolders) {
  Choose(Secret("folder.jpg"));
  dialogs.answers.push_back(Out("отчёт.txt"));
  Button("extractButton")->click();
  ASSERT_FALSE(dialogs.opened.empty());
  // Both the backslash part and the slash part of the stored name are dropped, leaving only the
  // last component.
  EXPECT_EQ(dialogs.opened.back().proposed, "отчёт.txt");
  EXPECT_EQ(ReadBytes(Out("отчёт.txt")), Pattern(20));
}

TEST_F(ExtractSecretDialogTest, FailedWriteIsReportedWithItsReasonAndLeavesWhatWasThere) {
  Choose(Secret("file.jpg"));
  // The folder does not exist, so the write itself fails after a successful reveal.
  dialogs.answers.push_back(Out("нет такой папки/данные.bin"));
  Button("extractButton")->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(StatusMessage(), "") << "a failed write is not confirmed";
  EXPECT_FALSE(messages[0].isEmpty());
  // The message must name the write failure, not fall back to the wrong-key text.
  EXPECT_NE(messages[0], ToQString(msg::WrongKey));

  // A folder in the file's place cannot be replaced by a file.
  ASSERT_TRUE(QDir(out.path()).mkdir("занято"));
  // Saving onto an existing folder must fail with a second message and must leave the folder in
  // place.
  dialogs.answers.push_back(Out("занято"));
  Button("extractButton")->click();
  EXPECT_EQ(messages.size(), 2);
  EXPECT_TRUE(QFileInfo(Out("занято")).isDir());
}

TEST_F(ExtractSecretDialogTest, DialogsKeepTheirOwnPicturesAndCarriers) {
  Choose(PhotoPath("ladybird.jpg"));
  Bitmap dune;
  ASSERT_TRUE(LoadPictureFile(dune, ToText(PhotoPath("dune.jpg"))));
  // Loads a different picture into the add-secret side's carrier; the reveal side must still show
  // the first picture.
  HideCarrier->LoadBitmap(dune);
  EXPECT_EQ(RevealCarrier->Width, 960);
  EXPECT_EQ(Dialog()->Picture().Width(), 960);
  EXPECT_EQ(Panels()[0], "Изображение: 960x600");
}

// A key pressed in the password box, passed on to the dialog as the keyboard would.
void PressKey(int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  // sendEvent goes through the application's notify, so a key the line edit does not accept is
  // passed on to the dialog.
  QApplication::sendEvent(TheExtractSecretDialog->findChild<QLineEdit*>("passwordEdit"), &press);
}

// Enter in the password box reveals, as the default button does; Escape closes the dialog.
TEST_F(ExtractSecretDialogTest, EnterRevealsAndEscapeCloses) {
  Dialog()->show();
  Choose(Secret("text.jpg"));
  PasswordEdit()->setFocus();
  // Enter is expected to trigger this button through the dialog's default-button handling, not
  // through the line edit.
  EXPECT_TRUE(Button("extractButton")->isDefault());
  PressKey(Qt::Key_Return);
  EXPECT_EQ(modal, QStringList{"secretViewer"});
  EXPECT_EQ(TheSecretViewer->MemoText(), HiddenText);
  PressKey(Qt::Key_Enter);  // the keypad's Enter too
  // Keypad Enter opens the viewer a second time, so modal now holds two entries.
  EXPECT_EQ(modal.size(), 2);
  EXPECT_TRUE(messages.isEmpty());

  PressKey(Qt::Key_Escape);
  EXPECT_FALSE(Dialog()->isVisible());
  EXPECT_EQ(Dialog()->Picture().Width(), 960);  // hidden, not emptied
}

// Developer aid: the picture of the dialog for the documentation, when a folder is given.
TEST_F(ExtractSecretDialogTest, Screenshot) {
  // Skipped unless the variable names a folder, so ordinary runs write nothing outside the
  // temporary folders.
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR not set";
  Choose(PhotoPath("ladybird.jpg"));
  // The path as a user would see it, not the checkout's test folder.
  PathEdit()->setText(QStringLiteral("/home/anna/Изображения/ladybird.jpg"));
  Dialog()->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(folder));
  // Saves the dialog as drawn after show() and one round of event processing.
  EXPECT_TRUE(Dialog()->grab().save(QDir(folder).filePath("form3.png")));
}

}  // namespace
}  // namespace quarnel
