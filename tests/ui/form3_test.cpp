/*
 * Tests the dialog that extracts a secret from a JPEG: its layout and captions, the password box,
 * choosing a picture, the four status panels, and revealing into the text viewer or a saved file.
 * A suite-wide SecretPictures object embeds text, file and hand-built containers into temporary
 * JPEGs once. Each test gets fresh scripted file-dialog answers and an empty output folder. Tests
 * drive the form by clicking its buttons, then check Edit3, SecretImageLoaded, the panels,
 * RevealCarrier and the messages and modal lists the fixture collects. An answer must be queued
 * before the click that opens a dialog.
 */
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "form3_support.h"
#include "payload/messages.h"
#include "ui/program.h"
#include "ui/add_secret_dialog.h"
#include "ui/unit3.h"
#include "ui/unit5.h"
#include "ui_fixture.h"

namespace quarnel {
namespace {

using uitest::PhotoPath;
using uitest::ReadBytes;
using uitest::WriteBytes;

// Mixes CRLF breaks, an empty line, Cyrillic, ё/Ё, a surrogate-pair emoji and a non-breaking
// space, so a reveal must keep encoding and line ends exactly; three CRLF pairs give the four
// blocks checked later.
const Text HiddenText = u"Привет, мир!\r\nВторая строка\r\n\r\nёЁ 😀\u00A0конец";

// Deterministic bytes, each truncated to 8 bits: index 0 gives 1, index 1 gives 38, index 7 gives
// 260, kept as 4. Tests compare a revealed file against a fresh call with the same size.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
  return data;
}

// Pictures carrying secrets, embedded once for all tests of this file.
class SecretPictures {
 public:
  SecretPictures() {
    HideRequest text;
    text.text = HiddenText;
    text.password = DefaultPasswordText;
    // Each picture is written into the temporary folder, and tests reach it through Secret.
    uitest::HideInPhoto(text, Path("text.jpg"));

    // Copied from the text request so every other field stays equal; only the text and an empty
    // password differ, for the "Без пароля" reveal.
    HideRequest noPassword = text;
    noPassword.text = u"без пароля";
    noPassword.password = u"";
    uitest::HideInPhoto(noPassword, Path("nopass.jpg"));

    // Hides a 57-byte file and a 0-byte file. The source is created under its Cyrillic name so
    // that name is stored and later proposed by the save dialog.
    for (auto [picture, name, size] : {std::tuple{"file.jpg", "данные.bin", size_t{57}},
                                       std::tuple{"empty.jpg", "пусто.dat", size_t{0}}}) {
      const QString source = dir_.filePath(QString::fromUtf8(name));
      WriteBytes(source, Pattern(size));
      HideRequest file;
      file.page = SecretPage::File;
      file.dataFilePath = ToText(source);
      file.password = DefaultPasswordText;
      uitest::HideInPhoto(file, Path(picture));
      // The source is deleted so its bytes exist only inside the picture.
      QFile::remove(source);
    }

    // A stored name with folder parts: the hide command never writes one, another program might.
    const Text stored = u"папка\\вложенная/отчёт.txt";
    // Built by hand: a 4-byte little-endian length that counts itself, the name in UTF-16LE, two
    // zero bytes, then the data. With 25 name characters the length is 4 + 50 + 2 + 20 = 76,
    // stored as 76, 0, 0, 0.
    std::vector<uint8_t> container;
    const std::vector<uint8_t> data = Pattern(20);
    const uint32_t length = static_cast<uint32_t>(4 + 2 * stored.size() + 2 + data.size());
    for (int i = 0; i < 4; ++i) container.push_back(static_cast<uint8_t>(length >> (8 * i)));
    for (char16_t c : stored) {
      container.push_back(static_cast<uint8_t>(c & 0xFF));
      container.push_back(static_cast<uint8_t>(c >> 8));
    }
    container.insert(container.end(), {0, 0});
    container.insert(container.end(), data.begin(), data.end());
    // Embeds the raw container directly, bypassing the hide request, so the stored name keeps its
    // folder parts.
    uitest::HideContainerInPhoto(container, DefaultPasswordText, Path("folder.jpg"));
  }

  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

 private:
  // Removed with all pictures when the object is destroyed in TearDownTestSuite.
  QTemporaryDir dir_;
};

class Form3Test : public WindowsTest {
 protected:
  // Static, so every test shares the same pictures.
  static void SetUpTestSuite() { pictures_ = std::make_unique<SecretPictures>(); }
  static void TearDownTestSuite() { pictures_.reset(); }

  // Both dialogs and out are non-static members, so each test starts with no queued answers and an
  // empty output folder.
  void SetUp() override {
    WindowsTest::SetUp();
    dialogs.Install();
  }

  // Valid only between SetUpTestSuite and TearDownTestSuite, while pictures_ exists.
  static QString Secret(const char* name) { return pictures_->Path(name); }
  QString Out(const char* name) const { return out.filePath(QString::fromUtf8(name)); }

  // Chooses path with "Выбрать".
  void Choose(const QString& path) {
    // The click runs the handler at once, and its open dialog consumes this answer.
    dialogs.answers.push_back(path);
    Form3->BitBtn3->click();
  }

  // Panel order matches the widths 150, 130, 180 and 50 checked in the layout test.
  QStringList Panels() const {
    QStringList texts;
    for (int i = 0; i < 4; ++i) texts << Form3->PanelText(i);
    return texts;
  }

  uitest::ScriptedDialogs dialogs;
  QTemporaryDir out;
  static std::unique_ptr<SecretPictures> pictures_;
};

std::unique_ptr<SecretPictures> Form3Test::pictures_;

TEST_F(Form3Test, LayoutCaptionsGlyphsAndStartingState) {
  EXPECT_EQ(Form3->windowTitle(), "Извлечение секрета");
  EXPECT_EQ(Form3->size(), QSize(484, 695));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(Form3->minimumSize(), Form3->maximumSize());

  EXPECT_EQ(Form3->StaticText1->text(),
            "Веберите JPEG изображение с секретом. Введите секретный пароль (тот, что был использован при "
            "сохранении). Нажмите на кнопку [Извлечь секрет из изображения]. ");
  EXPECT_EQ(Form3->StaticText2->text(), "Чтобы посторонние не могли прочесть ваши данные, используйте пароль.");
  EXPECT_EQ(Form3->StaticText3->text(),
            "В случае ошибки, убедитесь в правильности введённого пароля, а также в том, что Вы используете ту "
            "же программу и версию.");
  EXPECT_EQ(Form3->GroupBox2->title(), "Исходное изображение");
  EXPECT_EQ(Form3->Label1->text(), "Пароль");
  EXPECT_EQ(Form3->CheckBox1->text(), "показать");
  EXPECT_FALSE(Form3->CheckBox1->isChecked());

  for (auto [button, width, caption] : {std::tuple{Form3->BitBtn3, 100, "Выбрать"},
                                        std::tuple{Form3->BitBtn2, 100, "Без пароля"},
                                        std::tuple{Form3->BitBtn1, 230, "Извлечь секрет из изображения"},
                                        std::tuple{Form3->BitBtn4, 100, "Закрыть"}}) {
    // Every button is 35 pixels high; only its width differs.
    EXPECT_EQ(button->size(), QSize(width, 35)) << caption;
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_FALSE(button->icon().isNull()) << caption;
  }
  // Every control is found by its name.
  for (const char* name : {"Image2", "StaticText1", "GroupBox2", "Panel3", "Edit3", "BitBtn3", "Image1",
                           "StaticText2", "Panel2", "Label1", "Edit1", "CheckBox1", "BitBtn2", "Panel1", "BitBtn1",
                           "BitBtn4", "StaticText3", "StatusBar1"})
    EXPECT_NE(Form3->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

  // Shown and processed so the layout has run before any geometry is measured.
  Form3->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Form3->Image2->height(), 137);
  EXPECT_EQ(Form3->StatusBar1->height(), 19);
  EXPECT_EQ(Form3->Panel1->height(), 41);
  EXPECT_EQ(Form3->Edit1->geometry(), QRect(72, 12, 145, 21));
  EXPECT_LT(Form3->BitBtn1->x(), Form3->BitBtn4->x());
  // QRect::right is x + width - 1, so with a panel 484 wide the button's last column is 480.
  EXPECT_EQ(Form3->BitBtn4->geometry().right(), Form3->Panel1->width() - 4);
  EXPECT_GT(Form3->Image1->height(), 200);
  // Every word of the guidance stays visible.
  for (QLabel* text : {Form3->StaticText1, Form3->StaticText2, Form3->StaticText3})
    EXPECT_LE(text->heightForWidth(text->width()), text->height()) << text->objectName().toStdString();

  EXPECT_EQ(Form3->Edit1->text(), ToQString(DefaultPasswordText));
  EXPECT_EQ(Form3->Edit1->echoMode(), QLineEdit::Password);
  // The password character comes from the style hint, asked with an option built from the edit
  // itself.
  QStyleOptionFrame option;
  option.initFrom(Form3->Edit1);
  EXPECT_EQ(Form3->Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, Form3->Edit1), '*');
  EXPECT_TRUE(Form3->Edit3->text().isEmpty());
  EXPECT_FALSE(Form3->SecretImageLoaded);
  EXPECT_EQ(Panels(), (QStringList{"", "", "", ""}));
  std::vector<int> widths;
  for (QLabel* panel : Form3->StatusPanels) widths.push_back(panel->width());
  EXPECT_EQ(widths, (std::vector<int>{150, 130, 180, 50}));
  EXPECT_EQ(Form3->OpenPictureDialog1.Filter, "JPEG Image File (*.jpg *.jpeg)");
  EXPECT_TRUE(Form3->SaveDialog1.Filter.isEmpty());
}

// The check box switches the echo mode both ways; "Без пароля" only empties the text and leaves
// the echo mode as it is.
TEST_F(Form3Test, PasswordShowAndNoPassword) {
  Form3->CheckBox1->click();
  EXPECT_EQ(Form3->Edit1->echoMode(), QLineEdit::Normal);
  Form3->BitBtn2->click();
  EXPECT_TRUE(Form3->Edit1->text().isEmpty());
  Form3->CheckBox1->click();
  EXPECT_EQ(Form3->Edit1->echoMode(), QLineEdit::Password);
}

// The real dialog, not the script: its list must offer photo.JPG and photo.Jpeg as well.
TEST_F(Form3Test, OpenDialogOffersJpegNamesInAnyLetterCase) {
  // Drops the scripted hooks so Execute opens a real QFileDialog.
  ResetHooks();
  for (const char* name : {"a.jpg", "b.JPG", "c.Jpeg", "d.jpeg", "e.png", "f.jpg.txt"}) WriteBytes(Out(name), {1});
  QStringList listed;
  // Execute blocks in the dialog's own loop; a zero timer runs this lambda inside that loop, once
  // the dialog is the active modal widget. An ASSERT here leaves only the lambda.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(out.path());
    // QFileSystemModel lists the folder asynchronously: wait for the four JPEG rows, then spin
    // until the limit runs out so any further rows would also arrive.
    SpinUntil([&] { return model->rowCount(root) >= 4; });
    SpinUntil([] { return false; }, 200);  // let the listing settle
    for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
    dialog->reject();
  });
  Form3->OpenPictureDialog1.InitialDir = out.path();
  // The rejected dialog makes Execute return false.
  EXPECT_FALSE(Form3->OpenPictureDialog1.Execute(Form3));
  listed.sort();
  // The .png and .jpg.txt files must be absent, while the filter matches .jpg and .jpeg in any
  // letter case.
  EXPECT_EQ(listed.join(' ').toStdString(), "a.jpg b.JPG c.Jpeg d.jpeg");
}

TEST_F(Form3Test, ChoosingAPictureShowsItsSizeAndLoadsTheRevealCarrierOnly) {
  // A cancelled choice changes nothing but still records one open dialog.
  dialogs.answers.push_back(std::nullopt);
  Form3->BitBtn3->click();
  EXPECT_TRUE(Form3->Edit3->text().isEmpty());
  EXPECT_FALSE(Form3->SecretImageLoaded);
  EXPECT_EQ(Panels(), (QStringList{"", "", "", ""}));
  ASSERT_EQ(dialogs.opened.size(), 1u);
  EXPECT_EQ(dialogs.opened[0].mode, FileDialog::Mode::Open);

  // An upper-case extension loads like a lower-case one.
  ASSERT_TRUE(QFile::copy(PhotoPath("ladybird.jpg"), Out("LADYBIRD.JPG")));
  Choose(Out("LADYBIRD.JPG"));
  EXPECT_EQ(Form3->Edit3->text(), Out("LADYBIRD.JPG"));
  EXPECT_TRUE(Form3->SecretImageLoaded);
  // 960 × 600 = 576 000 pixels, shown with a space between digit groups.
  EXPECT_EQ(Panels(), (QStringList{"Изображение: 960x600", "Пикселей: 576 000", "Размер контейнера: 277", ""}));
  EXPECT_EQ(Form3->Image1->Picture().Width(), 960);
  EXPECT_EQ(Form3->Image1->ShownImage().size(), QSize(960, 600));
  EXPECT_EQ(RevealCarrier->Width, 960);
  EXPECT_EQ(RevealCarrier->Capacity, 277);
  EXPECT_EQ(HideCarrier->Width, 0);  // the add-secret dialog's carrier is another object

  // A second picture replaces the first everywhere.
  Choose(PhotoPath("dune.jpg"));
  Bitmap dune;
  ASSERT_TRUE(LoadPictureFile(dune, ToText(PhotoPath("dune.jpg"))));
  EXPECT_EQ(Panels()[0], QStringLiteral("Изображение: %1x%2").arg(dune.Width()).arg(dune.Height()));
  EXPECT_EQ(RevealCarrier->Width, dune.Width());
  // The carrier holds exactly the bytes of the decoded bitmap.
  EXPECT_EQ(RevealCarrier->SourcePixels, PixelBuffer(dune.Bits(), dune.Bits() + dune.SizeBytes()));
}

TEST_F(Form3Test, VanishedFileOrUnknownExtensionKeepsThePreviousPicture) {
  // Nothing loaded before: an empty picture of capacity 0, yet "chosen".
  Choose(Out("gone.jpg"));
  EXPECT_EQ(Form3->Edit3->text(), Out("gone.jpg"));
  EXPECT_TRUE(Form3->SecretImageLoaded);
  EXPECT_EQ(Panels(), (QStringList{"Изображение: 0x0", "Пикселей: 0", "Размер контейнера: 0", ""}));
  EXPECT_TRUE(Form3->Image1->ShownImage().isNull());
  EXPECT_EQ(RevealCarrier->Capacity, 0);

  Choose(PhotoPath("ladybird.jpg"));
  const QStringList ladybird = Panels();
  const PixelBuffer pixels = RevealCarrier->SourcePixels;
  WriteBytes(Out("notes.txt"), {'h', 'i'});
  // A missing file and a non-JPEG extension each update only the path; panels, picture and carrier
  // stay those of the ladybird.
  for (const QString& path : {Out("gone.jpg"), Out("notes.txt")}) {
    Choose(path);
    EXPECT_EQ(Form3->Edit3->text(), path);
    EXPECT_EQ(Panels(), ladybird);
    EXPECT_EQ(Form3->Image1->Picture().Width(), 960);
    EXPECT_EQ(RevealCarrier->SourcePixels, pixels);
    EXPECT_TRUE(Form3->SecretImageLoaded);
  }
}

TEST_F(Form3Test, UnreadableJpegIsReportedAndKeepsEverythingButThePath) {
  // Begins like a JPEG but cannot be decoded.
  WriteBytes(Out("broken.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3, 4, 5});
  // First with nothing loaded: the error escapes the handler to the application's error display.
  dialogs.answers.push_back(Out("broken.jpg"));
  // Posted through the event loop so the PictureError leaves the event dispatch and reaches the
  // application's error display, which fills messages; a direct click would throw into the test.
  QTimer::singleShot(0, Form3, [] { Form3->BitBtn3->click(); });
  ASSERT_TRUE(SpinUntil([&] { return !messages.isEmpty(); }));
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_EQ(Form3->Edit3->text(), Out("broken.jpg"));
  EXPECT_FALSE(Form3->SecretImageLoaded);
  EXPECT_EQ(Panels(), (QStringList{"", "", "", ""}));

  Choose(PhotoPath("ladybird.jpg"));
  const QStringList ladybird = Panels();
  const PixelBuffer pixels = RevealCarrier->SourcePixels;
  const QImage shown = Form3->Image1->ShownImage();
  dialogs.answers.push_back(Out("broken.jpg"));
  // Called directly so the thrown PictureError can be caught and checked.
  EXPECT_THROW(Form3->BitBtn3Click(Form3->BitBtn3), PictureError);
  EXPECT_EQ(Form3->Edit3->text(), Out("broken.jpg"));
  EXPECT_EQ(Panels(), ladybird);
  EXPECT_EQ(RevealCarrier->SourcePixels, pixels);
  EXPECT_EQ(Form3->Image1->ShownImage(), shown);
  EXPECT_TRUE(Form3->SecretImageLoaded);
}

TEST_F(Form3Test, ClosingAndReopeningKeepsPicturePathPasswordAndPanels) {
  Form3->show();
  Choose(PhotoPath("ladybird.jpg"));
  Form3->Edit1->setText("другой");
  const QStringList panels = Panels();
  // Closing only hides the form; the same object is shown again with its state.
  Form3->BitBtn4->click();
  EXPECT_FALSE(Form3->isVisible());
  Form3->show();
  EXPECT_EQ(Form3->Edit3->text(), PhotoPath("ladybird.jpg"));
  EXPECT_EQ(Form3->Edit1->text(), "другой");
  EXPECT_EQ(Panels(), panels);
  EXPECT_EQ(Form3->Image1->Picture().Width(), 960);
}

TEST_F(Form3Test, RevealRefusals) {
  Form3->BitBtn1->click();
  EXPECT_EQ(messages, (QStringList{"Сначала выберите изображение с секретом"}));

  // No key file beside the program.
  Choose(Secret("text.jpg"));
  // Points the program folder at the empty output folder so no key file is found, and restores it
  // right after the click so later steps use the real one.
  const Text programDir = ProgramDir;
  ProgramDir = ToText(out.path());
  messages.clear();
  Form3->BitBtn1->click();
  ProgramDir = programDir;
  EXPECT_EQ(messages, (QStringList{"Файл с ключами кодирования отсутствует!"}));

  // Another password, and a picture that never carried a secret.
  messages.clear();
  // A wrong password and a picture without a secret both end in the same wrong-key message.
  Form3->Edit1->setText("другой пароль");
  Form3->BitBtn1->click();
  Form3->Edit1->setText(ToQString(DefaultPasswordText));
  Choose(PhotoPath("ladybird.jpg"));
  Form3->BitBtn1->click();
  EXPECT_EQ(messages, (QStringList{"Неверный ключ или пароль!", "Неверный ключ или пароль!"}));
  // Neither refusal opens the viewer or a save dialog.
  EXPECT_TRUE(modal.isEmpty());
  EXPECT_TRUE(dialogs.answers.empty());
}

TEST_F(Form3Test, RevealedTextIsShownInTheViewerCharacterForCharacter) {
  // Pre-filled so the check proves the old text is replaced, not appended to.
  Form5->SetMemoText(u"старый текст");
  Choose(Secret("text.jpg"));
  for (int run = 0; run < 2; ++run) {  // a second run on the same picture gives the same
    Form3->BitBtn1->click();
    // modal records "Form5" once per run, so it holds run + 1 entries.
    EXPECT_EQ(modal, QStringList(run + 1, QStringLiteral("Form5")));
    EXPECT_EQ(ToUtf8(Form5->MemoText()), ToUtf8(HiddenText));
    EXPECT_EQ(Form5->Memo1->document()->blockCount(), 4);
    // Text holds char16_t units, so the emoji counts as two characters.
    EXPECT_EQ(Form5->PanelText(0), QStringLiteral("Символов: %1").arg(HiddenText.size()));
  }
  EXPECT_TRUE(messages.isEmpty());

  // "Без пароля" keys with the no-password phrase, as the add-secret dialog's empty box did.
  Choose(Secret("nopass.jpg"));
  // Empties the password before the reveal, matching the empty password the picture was hidden
  // with.
  Form3->BitBtn2->click();
  Form3->BitBtn1->click();
  EXPECT_EQ(Form5->MemoText(), u"без пароля");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Form3Test, RevealedFileIsSavedByteForByteUnderTheChosenPath) {
  Choose(Secret("file.jpg"));
  // Cancelled: nothing written, nothing said.
  dialogs.answers.push_back(std::nullopt);
  Form3->BitBtn1->click();
  // The first open dialog was the picture choice; the second is the save dialog.
  ASSERT_EQ(dialogs.opened.size(), 2u);
  EXPECT_EQ(dialogs.opened[1].mode, FileDialog::Mode::Save);
  EXPECT_EQ(dialogs.opened[1].proposed, "данные.bin");
  EXPECT_TRUE(dialogs.opened[1].filter.isEmpty());
  // Cancelling the save leaves the output folder empty.
  EXPECT_TRUE(QDir(out.path()).isEmpty());

  // Confirmed onto an existing file: replaced whole, nothing else left in the folder.
  WriteBytes(Out("данные.bin"), std::vector<uint8_t>(500, 'x'));
  dialogs.answers.push_back(Out("данные.bin"));
  Form3->BitBtn1->click();
  EXPECT_EQ(ReadBytes(Out("данные.bin")), Pattern(57));
  // Hidden files are listed too, so no temporary file may be left beside the result.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"данные.bin"});
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(modal.isEmpty());

  // A hidden file of 0 bytes gives an empty file.
  Choose(Secret("empty.jpg"));
  dialogs.answers.push_back(Out("empty.dat"));
  Form3->BitBtn1->click();
  EXPECT_EQ(dialogs.opened.back().proposed, "пусто.dat");
  EXPECT_TRUE(QFile::exists(Out("empty.dat")));
  EXPECT_EQ(QFile(Out("empty.dat")).size(), 0);
  EXPECT_TRUE(messages.isEmpty());
}

// The stored name "папка\вложенная/отчёт.txt" is proposed as its last part, cut at both kinds of
// separator.
TEST_F(Form3Test, StoredNameIsProposedWithoutItsFolders) {
  Choose(Secret("folder.jpg"));
  dialogs.answers.push_back(Out("отчёт.txt"));
  Form3->BitBtn1->click();
  ASSERT_FALSE(dialogs.opened.empty());
  EXPECT_EQ(dialogs.opened.back().proposed, "отчёт.txt");
  EXPECT_EQ(ReadBytes(Out("отчёт.txt")), Pattern(20));
}

TEST_F(Form3Test, FailedWriteIsReportedWithItsReasonAndLeavesWhatWasThere) {
  Choose(Secret("file.jpg"));
  // The folder does not exist, so writing fails; the message must give that reason and not the
  // wrong-key text.
  dialogs.answers.push_back(Out("нет такой папки/данные.bin"));
  Form3->BitBtn1->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_NE(messages[0], ToQString(msg::WrongKey));

  // A folder in the file's place cannot be replaced by a file.
  ASSERT_TRUE(QDir(out.path()).mkdir("занято"));
  dialogs.answers.push_back(Out("занято"));
  Form3->BitBtn1->click();
  EXPECT_EQ(messages.size(), 2);
  // The folder must survive the failed write.
  EXPECT_TRUE(QFileInfo(Out("занято")).isDir());
}

TEST_F(Form3Test, DialogsKeepTheirOwnPicturesAndCarriers) {
  Choose(PhotoPath("ladybird.jpg"));
  Bitmap dune;
  ASSERT_TRUE(LoadPictureFile(dune, ToText(PhotoPath("dune.jpg"))));
  // Loading into the hide carrier must leave the reveal carrier, picture and panels untouched.
  HideCarrier->LoadBitmap(dune);
  EXPECT_EQ(RevealCarrier->Width, 960);
  EXPECT_EQ(Form3->Image1->Picture().Width(), 960);
  EXPECT_EQ(Panels()[0], "Изображение: 960x600");
}

// Developer aid: the picture of the dialog for the documentation, when a folder is given.
TEST_F(Form3Test, Screenshot) {
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  // Runs only when a folder for the picture is given.
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR not set";
  Choose(PhotoPath("ladybird.jpg"));
  Form3->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(Form3->grab().save(QDir(folder).filePath("form3.png")));
}

}  // namespace
}  // namespace quarnel
