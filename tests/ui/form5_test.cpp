/*
 * Drives the secret viewer window Form5 through its widgets: layout, the character counter,
 * line-break conversion, copying, saving in each encoding, a failed save and closing. Saving goes
 * through ScriptedDialogs, which the fixture installs after the base setup. Each Save call sets an
 * encoding index, queues a file name and clicks the save button. Tests check the messages list for
 * anything reported to the user.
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

#include "form3_support.h"
#include "payload/text_encoding.h"
#include "platform/qt/dialogs.h"
#include "ui/unit5.h"
#include "ui_fixture.h"

namespace quarnel {
namespace {

using uitest::ReadBytes;
using uitest::WriteBytes;
using Bytes = std::vector<uint8_t>;

class Form5Test : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    dialogs.Install();
  }

  QString Out(const char* name) const { return out.filePath(QString::fromUtf8(name)); }

  // Saves with "Сохранить" to path in the encoding at index.
  void Save(const QString& path, int index) {
    // The index and the answer are set before the click, because the click is what opens the save
    // dialog that takes them.
    dialogs.encodingIndex = index;
    dialogs.answers.push_back(path);
    Form5->BitBtn2->click();
  }

  uitest::ScriptedDialogs dialogs;
  QTemporaryDir out;
};

TEST_F(Form5Test, LayoutAndStartingState) {
  EXPECT_EQ(Form5->windowTitle(), "Секрет");
  Form5->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Form5->size(), QSize(495, 350));
  EXPECT_NE(Form5->minimumSize(), Form5->maximumSize());  // sizeable
  EXPECT_EQ(Form5->GroupBox1->title(), "Данные");
  EXPECT_EQ(Form5->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_FALSE(Form5->Memo1->isReadOnly());
  EXPECT_EQ(Form5->Panel1->height(), 41);
  EXPECT_EQ(Form5->StatusBar1->height(), 19);
  for (auto [button, caption] : {std::pair{Form5->BitBtn1, "Копировать"}, std::pair{Form5->BitBtn2, "Сохранить"},
                                 std::pair{Form5->BitBtn3, "Очистить"}, std::pair{Form5->BitBtn4, "Закрыть"}}) {
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_EQ(button->size(), QSize(100, 35));
    EXPECT_FALSE(button->icon().isNull()) << caption;
  }
  EXPECT_LT(Form5->BitBtn1->x(), Form5->BitBtn2->x());
  EXPECT_LT(Form5->BitBtn2->x(), Form5->BitBtn3->x());
  // QRect::right() is the last pixel column, so this keeps a 4-pixel gap between the close button
  // and the panel's right edge.
  EXPECT_EQ(Form5->BitBtn4->geometry().right(), Form5->Panel1->width() - 4);
  // Widening the window keeps the close button at the right edge.
  Form5->resize(700, 400);
  // Events are processed so the layout reacts to the new size before the geometry is read again.
  QCoreApplication::processEvents();
  EXPECT_EQ(Form5->BitBtn4->geometry().right(), Form5->Panel1->width() - 4);
  EXPECT_GT(Form5->Memo1->width(), 600);

  EXPECT_EQ(Form5->StatusPanels[0]->width(), 200);
  EXPECT_EQ(Form5->StatusPanels[1]->width(), 50);
  EXPECT_EQ(Form5->PanelText(0), "");  // nothing set yet
  EXPECT_EQ(Form5->PanelText(1), "");
  EXPECT_NE(Form5->findChild<QAction*>("ShowStat"), nullptr);
  EXPECT_EQ(Form5->SaveTextFileDialog1.EncodingIndex, 0);
  EXPECT_EQ(SaveTextFileDialog::Encodings().first(), "ANSI");
}

TEST_F(Form5Test, CounterCountsEachLineBreakAsTwoCharacters) {
  Form5->SetMemoText(u"ab\r\nc\r\nd");
  EXPECT_EQ(Form5->Memo1->toPlainText(), "ab\nc\nd");
  // Worked count: the memo holds "ab\nc\nd", six characters, and each of its two line breaks
  // counts as two, giving 8.
  EXPECT_EQ(Form5->PanelText(0), "Символов: 8");
  // Typing into the memo recounts too.
  Form5->Memo1->moveCursor(QTextCursor::End);
  Form5->Memo1->insertPlainText("\nef");
  // Appending "\nef" adds one break, counted as 2, and two letters, so 8 + 4 = 12.
  EXPECT_EQ(Form5->PanelText(0), "Символов: 12");
  EXPECT_EQ(Form5->PanelText(1), "");

  Form5->BitBtn3->click();
  EXPECT_TRUE(Form5->Memo1->toPlainText().isEmpty());
  EXPECT_EQ(Form5->PanelText(0), "Символов: 0");
}

TEST_F(Form5Test, LineBreaksCrossTheMemoBoundaryUnchanged) {
  // CR LF, a lone LF and a lone CR are each one line; back out, every line break is CR LF.
  EXPECT_EQ(MemoTextFromCrLf(u"a\r\nb\nc\rd\r\n"), "a\nb\nc\nd\n");
  EXPECT_EQ(CrLfTextFromMemo("a\nb\nc\nd\n"), u"a\r\nb\r\nc\r\nd\r\n");
  // What is not a line break passes as it is: a non-breaking space, a line separator, a surrogate pair.
  const Text odd = u"x\u00A0y\u2028z 😀\r\n\r\n";
  Form5->SetMemoText(odd);
  EXPECT_EQ(ToUtf8(Form5->MemoText()), ToUtf8(odd));
  // The expected count is odd.size() itself, so the counter agrees in length with the CR LF text
  // that went in.
  EXPECT_EQ(Form5->PanelText(0), QStringLiteral("Символов: %1").arg(odd.size()));
}

TEST_F(Form5Test, CopySelectsAllAndPutsTheTextOnTheClipboard) {
  Form5->SetMemoText(u"первая\r\nвторая\u00A0строка");
  QGuiApplication::clipboard()->clear();
  Form5->BitBtn1->click();
  // The clipboard gets the memo's own text, with LF breaks rather than the CR LF form.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("первая\nвторая\u00A0строка"));
  const QTextCursor cursor = Form5->Memo1->textCursor();
  EXPECT_EQ(cursor.selectionStart(), 0);
  // characterCount() includes the document's closing paragraph separator, so subtracting 1 gives
  // the end of the text: the whole text is selected.
  EXPECT_EQ(cursor.selectionEnd(), Form5->Memo1->document()->characterCount() - 1);
}

TEST_F(Form5Test, SavesPrivetInEachEncodingWithItsMark) {
  Form5->SetMemoText(u"Привет");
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
    // Each encoding writes its own file, suffixed with its index, so one case cannot pass on a
    // file left by another.
    const QString path = Out("privet") + QString::number(c.index);
    Save(path, c.index);
    EXPECT_EQ(ReadBytes(path), c.expected) << SaveTextFileDialog::Encodings()[c.index].toStdString();
  }
  Save(Out("privet5"), 5);
  const Bytes utf7 = ReadBytes(Out("privet5"));
  EXPECT_EQ(utf7, EncodeText(u"Привет", TextEncoding::Utf7));
  const std::string base64 = "+BB8EQAQ4BDIENQRC";
  // The prefix length is capped at the file's size, so a short output compares unequal instead of
  // reading past its end.
  EXPECT_EQ(std::string(utf7.begin(), utf7.begin() + std::min(utf7.size(), base64.size())), base64);

  EXPECT_TRUE(messages.isEmpty());
  // Every opening is a save dialog with no filter and no overwrite prompt, proposing either no
  // name or one inside the test's folder.
  for (const auto& opened : dialogs.opened) {
    EXPECT_EQ(opened.mode, FileDialog::Mode::Save);
    EXPECT_TRUE(opened.filter.isEmpty());
    EXPECT_FALSE(opened.overwritePrompt);
    EXPECT_TRUE(opened.proposed.isEmpty() || opened.proposed.startsWith(out.path()));
  }
  EXPECT_EQ(dialogs.openedEncodingIndex.front(), 0);  // "ANSI" at first
}

TEST_F(Form5Test, SavedFileHoldsTheLinesAsTheMemoHoldsThem) {
  Form5->SetMemoText(u"ab\r\nc");
  Save(Out("lines"), 4);
  // The memo's LF goes back out as CR LF, after the same three leading bytes the index 4 case
  // above expects.
  EXPECT_EQ(ReadBytes(Out("lines")), (Bytes{0xEF, 0xBB, 0xBF, 'a', 'b', '\r', '\n', 'c'}));
  // A name without an extension is created exactly; an existing file is replaced without a trace.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});

  Form5->SetMemoText(u"x\r\n");
  // A longer file is planted first. Reading back only three bytes shows that the save truncates
  // it, and listing with Hidden would reveal any leftover temporary file.
  WriteBytes(Out("lines"), Bytes(100, 'z'));
  Save(Out("lines"), 1);
  EXPECT_EQ(ReadBytes(Out("lines")), (Bytes{'x', '\r', '\n'}));
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});

  // Cancelled: nothing written.
  dialogs.answers.push_back(std::nullopt);
  Form5->BitBtn2->click();
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lines"});
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Form5Test, FailedSaveIsReportedWithItsReason) {
  Form5->SetMemoText(u"текст");
  // The folder "нет" never exists, so the write fails. Exactly one non-empty message must report
  // it, and the memo keeps its text.
  Save(Out("нет/файл.txt"), 0);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_FALSE(messages[0].isEmpty());
  EXPECT_EQ(Form5->MemoText(), u"текст");
}

TEST_F(Form5Test, CloseEndsTheModalShowing) {
  ResetHooks();  // the real modal loop this time
  Form5->SetMemoText(u"текст");
  bool ended = false;
  ASSERT_TRUE(LoopEndsAfter([&] {
    // The click is queued with a zero delay, so it runs inside the modal loop that ShowModal
    // starts. Clicked directly, it would come before the window is shown.
    QTimer::singleShot(0, Form5, [] { Form5->BitBtn4->click(); });
    ShowModal(*Form5);
    ended = true;
    // Exiting the outer loop once ShowModal returns is what LoopEndsAfter waits for. ended shows
    // that the modal call did return.
    QCoreApplication::exit(0);
  }));
  EXPECT_TRUE(ended);
  EXPECT_FALSE(Form5->isVisible());
  EXPECT_EQ(Form5->MemoText(), u"текст");  // the text survives closing
}

// Developer aid: the picture of the viewer for the documentation, when a folder is given.
TEST_F(Form5Test, Screenshot) {
  const QString folder = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
  // Without the variable the test is skipped, so ordinary runs write no image.
  if (folder.isEmpty()) GTEST_SKIP() << "QUARNEL_SCREENSHOT_DIR not set";
  Form5->SetMemoText(
      u"Встреча перенесена на четверг, 18:30.\r\nАдрес прежний, вход со двора.\r\n\r\nКод домофона: 4417");
  Form5->show();
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(Form5->grab().save(QDir(folder).filePath("form5.png")));
}

}  // namespace
}  // namespace quarnel
