/*
 * Exercises the secret viewer window: its layout, the character counter in the first status panel,
 * how line breaks cross between Text and the memo, copying, and saving in each offered encoding.
 * File dialogs are answered by ScriptedDialogs, installed in SetUp. A test queues a path or
 * nullopt and sets the encoding index before clicking Save, then checks what each opened dialog
 * recorded. Messages shown to the user are collected in messages from the fixture base.
 */
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include "secret_pictures.h"
#include "payload/text_encoding.h"
#include "platform/qt/dialogs.h"
#include "ui/secret_viewer.h"
#include "ui_fixture.h"
#include "widget_lookup.h"

namespace quarnel {
namespace {

using uitest::Child;
using uitest::ReadBytes;
using uitest::WriteBytes;
using Bytes = std::vector<uint8_t>;

class SecretViewerTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    dialogs.Install();
  }

  QString Out(const char* name) const { return out.filePath(QString::fromUtf8(name)); }

  // Saves with "Сохранить" to path in the encoding at index.
  void Save(const QString& path, int index) {
    // The hook applies encodingIndex to the save-text dialog before taking the answer, so the save
    // uses that encoding. Each click consumes one queued answer, and an empty queue fails the
    // test.
    dialogs.encodingIndex = index;
    dialogs.answers.push_back(path);
    Button("saveButton")->click();
  }

  static SecretViewer* Viewer() { return TheSecretViewer; }
  static QString StatusMessage() { return Child<QStatusBar>(Viewer(), "statusBar")->currentMessage(); }
  static QPushButton* Button(const char* name) { return Child<QPushButton>(Viewer(), name); }
  static QPlainTextEdit* Memo() { return Child<QPlainTextEdit>(Viewer(), "memo"); }

  uitest::ScriptedDialogs dialogs;
  QTemporaryDir out;
};

// The size is checked only after showing. Close stays 4 pixels from the button row's right edge
// both before and after widening to 700 × 400, while the memo grows past 600. Both panels start
// empty, and the save dialog starts at encoding 0, "ANSI".
TEST_F(SecretViewerTest, LayoutAndStartingState) {
  SecretViewer* viewer = Viewer();
  EXPECT_EQ(viewer->windowTitle(), "Секрет");
  viewer->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(viewer->size(), QSize(495, 350));
  EXPECT_NE(viewer->minimumSize(), viewer->maximumSize());  // sizeable
  EXPECT_EQ(Child<QGroupBox>(viewer, "dataGroup")->title(), "Данные");
  EXPECT_EQ(Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_FALSE(Memo()->isReadOnly());
  QWidget* buttonRow = Child<QWidget>(viewer, "buttonRow");
  EXPECT_EQ(buttonRow->height(), 41);
  EXPECT_EQ(Child<QStatusBar>(viewer, "statusBar")->height(), 19);
  for (auto [name, caption] : {std::pair{"copyButton", "Копировать"}, std::pair{"saveButton", "Сохранить"},
                               std::pair{"clearButton", "Очистить"}, std::pair{"closeButton", "Закрыть"}}) {
    EXPECT_EQ(Button(name)->text(), QString::fromUtf8(caption));
    EXPECT_EQ(Button(name)->size(), QSize(100, 35));
    EXPECT_FALSE(Button(name)->icon().isNull()) << caption;
  }
  EXPECT_LT(Button("copyButton")->x(), Button("saveButton")->x());
  EXPECT_LT(Button("saveButton")->x(), Button("clearButton")->x());
  EXPECT_EQ(Button("closeButton")->geometry().right(), buttonRow->width() - 4);
  // Widening the window keeps the close button at the right edge.
  viewer->resize(700, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(Button("closeButton")->geometry().right(), buttonRow->width() - 4);
  EXPECT_GT(Memo()->width(), 600);

  EXPECT_EQ(Child<QLabel>(viewer, "statusPanel0")->width(), 200);
  EXPECT_EQ(Child<QLabel>(viewer, "statusPanel1")->width(), 50);
  EXPECT_EQ(viewer->PanelText(0), "");  // nothing set yet
  EXPECT_EQ(viewer->PanelText(1), "");
  EXPECT_EQ(viewer->SaveDialog().EncodingIndex, 0);
  EXPECT_EQ(SaveTextFileDialog::Encodings().first(), "ANSI");
}

// "ab\r\nc\r\nd" is 8 UTF-16 units. The memo shows LF only, yet the counter says 8, so each break
// counts as CR LF. Inserting "\nef" adds 3 shown characters but raises the count by 4, to 12.
TEST_F(SecretViewerTest, CounterCountsEachLineBreakAsTwoCharacters) {
  Viewer()->SetMemoText(u"ab\r\nc\r\nd");
  EXPECT_EQ(Memo()->toPlainText(), "ab\nc\nd");
  EXPECT_EQ(Viewer()->PanelText(0), "Символов: 8");
  // Typing into the memo recounts too.
  Memo()->moveCursor(QTextCursor::End);
  Memo()->insertPlainText("\nef");
  EXPECT_EQ(Viewer()->PanelText(0), "Символов: 12");
  EXPECT_EQ(Viewer()->PanelText(1), "");

  Button("clearButton")->click();
  EXPECT_TRUE(Memo()->toPlainText().isEmpty());
  EXPECT_EQ(Viewer()->PanelText(0), "Символов: 0");
}

TEST_F(SecretViewerTest, LineBreaksCrossTheMemoBoundaryUnchanged) {
  // CR LF, a lone LF and a lone CR are each one line; back out, every line break is CR LF.
  Viewer()->SetMemoText(u"a\r\nb\nc\rd\r\n");
  // The raw text ends four paragraphs with U+2029, and the empty block after the last break makes
  // 5 blocks.
  EXPECT_EQ(Memo()->blockCount(), 5);
  EXPECT_EQ(Memo()->document()->toRawText(), QString::fromUtf16(u"a\u2029b\u2029c\u2029d\u2029"));
  EXPECT_EQ(ToUtf8(Viewer()->MemoText()), ToUtf8(u"a\r\nb\r\nc\r\nd\r\n"));
  // What is not a line break passes as it is: a non-breaking space, a line separator, a surrogate pair.
  const Text odd = u"x\u00A0y\u2028z 😀\r\n\r\n";
  Viewer()->SetMemoText(odd);
  EXPECT_EQ(ToUtf8(Viewer()->MemoText()), ToUtf8(odd));
  // odd.size() counts UTF-16 units, so the emoji counts 2 and each CR LF counts 2; the counter
  // must give the same total.
  EXPECT_EQ(Viewer()->PanelText(0), QStringLiteral("Символов: %1").arg(odd.size()));
}

// The clipboard receives the text with LF breaks, and the selection covers the whole memo.
// characterCount includes the document's closing paragraph separator, hence the minus one.
TEST_F(SecretViewerTest, CopySelectsAllAndPutsTheTextOnTheClipboard) {
  Viewer()->SetMemoText(u"первая\r\nвторая\u00A0строка");
  QGuiApplication::clipboard()->clear();
  Button("copyButton")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("первая\nвторая\u00A0строка"));
  const QTextCursor cursor = Memo()->textCursor();
  EXPECT_EQ(cursor.selectionStart(), 0);
  EXPECT_EQ(cursor.selectionEnd(), Memo()->document()->characterCount() - 1);
}

// Each case saves "Привет" at one encoding index and compares the file's bytes. Indices 2 to 4
// begin with a byte-order mark, and index 1 writes '?' for each of the six letters. Index 5 is
// compared with EncodeText and with a fixed prefix.
TEST_F(SecretViewerTest, SavesPrivetInEachEncodingWithItsMark) {
  Viewer()->SetMemoText(u"Привет");
  const Bytes utf16le = {0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35, 0x04, 0x42, 0x04};
  const Bytes utf16be = {0x04, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35, 0x04, 0x42};
  const Bytes utf8 = {0xD0, 0x9F, 0xD1, 0x80, 0xD0, 0xB8, 0xD0, 0xB2, 0xD0, 0xB5, 0xD1, 0x82};
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    int index;
    Bytes expected;
  } cases[] = {
      {0, {0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}},  // windows-1251
      {1, Bytes(6, '?')},
      {2, join({0xFF, 0xFE}, utf16le)},
      {3, join({0xFE, 0xFF}, utf16be)},
      {4, join({0xEF, 0xBB, 0xBF}, utf8)},
  };
  for (const auto& c : cases) {
    const QString path = Out("privet") + QString::number(c.index);
    Save(path, c.index);
    EXPECT_EQ(ReadBytes(path), c.expected) << SaveTextFileDialog::Encodings()[c.index].toStdString();
  }
  Save(Out("privet5"), 5);
  const Bytes utf7 = ReadBytes(Out("privet5"));
  EXPECT_EQ(utf7, EncodeText(u"Привет", TextEncoding::Utf7));
  const std::string base64 = "+BB8EQAQ4BDIENQRC";
  EXPECT_EQ(std::string(utf7.begin(), utf7.begin() + std::min(utf7.size(), base64.size())), base64);

  EXPECT_TRUE(messages.isEmpty());
  // Every opening was a save dialog with no filter and no overwrite prompt. Its proposed name is
  // either empty or inside the output folder.
  for (const auto& opened : dialogs.opened) {
    EXPECT_EQ(opened.mode, FileDialog::Mode::Save);
    EXPECT_TRUE(opened.filter.isEmpty());
    EXPECT_FALSE(opened.overwritePrompt);
    EXPECT_TRUE(opened.proposed.isEmpty() || opened.proposed.startsWith(out.path()));
  }
  EXPECT_EQ(dialogs.openedEncodingIndex.front(), 0);  // "ANSI" at first
}

// Encoding 4 writes its mark, then the text with CR LF kept. The status names only the file, not
// its folder. Saving "x\r\n" in encoding 1 over 100 bytes leaves exactly 3, so the old file is
// truncated.
TEST_F(SecretViewerTest, SavedFileHoldsTheLinesAsTheMemoHoldsThem) {
  Viewer()->SetMemoText(u"ab\r\nc");
  EXPECT_EQ(StatusMessage(), "");
  Save(Out("lines"), 4);
  EXPECT_EQ(ReadBytes(Out("lines")), (Bytes{0xEF, 0xBB, 0xBF, 'a', 'b', '\r', '\n', 'c'}));
  EXPECT_EQ(StatusMessage(), "Текст сохранён: lines");
  // A name without an extension is created exactly; an existing file is replaced without a trace.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});

  Viewer()->SetMemoText(u"x\r\n");
  WriteBytes(Out("lines"), Bytes(100, 'z'));
  Save(Out("lines"), 1);
  EXPECT_EQ(ReadBytes(Out("lines")), (Bytes{'x', '\r', '\n'}));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});

  // Cancelled: nothing written.
  dialogs.answers.push_back(std::nullopt);
  Button("saveButton")->click();
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});
  EXPECT_TRUE(messages.isEmpty());
}

// The folder "нет" does not exist, so the save fails. There is exactly one message and no status
// confirmation, and the memo keeps its text.
TEST_F(SecretViewerTest, FailedSaveIsReportedWithItsReason) {
  Viewer()->SetMemoText(u"текст");
  Save(Out("нет/файл.txt"), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(StatusMessage(), "") << "a failed save is not confirmed";
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_EQ(Viewer()->MemoText(), u"текст");
}

TEST_F(SecretViewerTest, CloseEndsTheModalShowing) {
  ResetHooks();  // the real modal loop this time
  Viewer()->SetMemoText(u"текст");
  bool ended = false;
  // The click is queued with a zero timer, so it runs only once ShowModal's loop is running. ended
  // proves ShowModal returned, and exit(0) ends the loop that LoopEndsAfter waits on.
  ASSERT_TRUE(LoopEndsAfter([&] {
    QTimer::singleShot(0, Viewer(), [] { Button("closeButton")->click(); });
    ShowModal(*Viewer());
    ended = true;
    QCoreApplication::exit(0);
  }));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(Viewer()->isVisible());
  EXPECT_EQ(Viewer()->MemoText(), u"текст");  // the text survives closing
}

// Developer aid: the picture of the viewer for the documentation, when a folder is given.
TEST_F(SecretViewerTest, Screenshot) {
  // The test is skipped unless a folder is named. The folder is created if missing, and the shown
  // window's grab is saved there as form5.png.
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR not set";
  Viewer()->SetMemoText(
      u"Встреча перенесена на четверг, 18:30.\r\nАдрес прежний, вход со двора.\r\n\r\nКод домофона: 4417");
  Viewer()->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(Viewer()->grab().save(QDir(folder).filePath("form5.png")));
}

}  // namespace
}  // namespace quarnel
