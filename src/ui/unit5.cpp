/*
 * Converts between the program's CR LF texts and the memo's '\n' lines, and builds the resizable
 * viewer for a revealed text. SetMemoText fills Memo1 through MemoTextFromCrLf. Each textChanged
 * of the memo triggers the ShowStat action, whose handler writes the length of MemoText, the memo
 * converted back to CR LF, into status panel 0. Copying, saving and counting all read the
 * document's raw text, so non-breaking spaces survive; the clipboard gets '\n' breaks, and the
 * saved file gets CR LF in the chosen encoding.
 */
#include "ui/unit5.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

#include "payload/text_encoding.h"
#include "picture/file_io.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "ui/form_parts.h"
#include "ui/image_list.h"

namespace quarnel {

TForm5* Form5 = nullptr;

QString MemoTextFromCrLf(const Text& text) {
  QString out;
  // The output is never longer than the input, since a CR LF pair shrinks to one '\n'. Example:
  // "a\r\nb\rc\nd" (8 units) becomes "a\nb\nc\nd" (7).
  out.reserve(static_cast<qsizetype>(text.size()));
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      // The bounds check keeps a CR at the very end from reading past the text; that CR becomes a
      // lone '\n'.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += QLatin1Char('\n');
    } else {
      out += QChar(c);
    }
  }
  return out;
}

Text CrLfTextFromMemo(const QString& memoText) {
  Text out;
  // Each break grows by one unit; the 16 spare units cover the first few breaks without
  // reallocating. Example: "a\nb" (3 units) becomes "a\r\nb" (4).
  out.reserve(static_cast<size_t>(memoText.size()) + 16);
  for (const QChar c : memoText) {
    // Paragraph separators appear in the raw document text, so they count as line breaks too.
    if (c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
      out += u"\r\n";
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(QStringLiteral("Секрет"));
  setFont(FormFont());
  // Unlike the other dialogs, this one is resizable: resize sets only the starting size.
  resize(495, 350);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);

  GroupBox1 = new QGroupBox(QStringLiteral("Данные"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* group = new QVBoxLayout(GroupBox1);
  group->setContentsMargins(5, 2, 5, 5);
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // A word too long for the width is broken anywhere.
  Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  group->addWidget(Memo1);
  auto* groupHolder = new QVBoxLayout;
  groupHolder->setContentsMargins(3, 3, 3, 3);
  groupHolder->addWidget(GroupBox1);
  form->addLayout(groupHolder, 1);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(41);
  auto* panel = new QHBoxLayout(Panel1);
  panel->setContentsMargins(3, 3, 3, 3);
  panel->setSpacing(3);
  BitBtn1 = MakeButton(Panel1, "BitBtn1", QStringLiteral("Копировать"), 100, 17);
  BitBtn2 = MakeButton(Panel1, "BitBtn2", QStringLiteral("Сохранить"), 100, 14);
  BitBtn3 = MakeButton(Panel1, "BitBtn3", QStringLiteral("Очистить"), 100, 5);
  BitBtn4 = MakeButton(Panel1, "BitBtn4", QStringLiteral("Закрыть"), 100, 4);
  panel->addWidget(BitBtn1);
  panel->addWidget(BitBtn2);
  panel->addWidget(BitBtn3);
  // Copy, Save and Clear stay at the left; the stretch pushes Close to the right edge.
  panel->addStretch(1);
  panel->addWidget(BitBtn4);
  form->addWidget(Panel1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(19);
  auto* panels = new QWidget(StatusBar1);
  int left = 0;
  const std::array<int, 2> widths = {200, 50};
  for (size_t i = 0; i < widths.size(); ++i) {
    auto* label = new QLabel(panels);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setGeometry(left, 0, widths[i], 19);
    if (i == 0) label->setAlignment(Qt::AlignCenter);
    left += widths[i];
    StatusPanels[i] = label;
  }
  panels->setMinimumSize(0, 19);
  StatusBar1->addWidget(panels, 1);
  form->addWidget(StatusBar1);

  ShowStat = new QAction(this);
  ShowStat->setObjectName(QStringLiteral("ShowStat"));
  connect(ShowStat, &QAction::triggered, this, [this] { ShowStatExecute(ShowStat); });
  // Every text change, including setPlainText and clear, triggers the action and so recounts.
  connect(Memo1, &QPlainTextEdit::textChanged, ShowStat, &QAction::trigger);

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(BitBtn1); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(BitBtn2); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(BitBtn3); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(BitBtn4); });
}

Text TForm5::MemoText() const {
  // The raw text: toPlainText would also turn non-breaking spaces into plain ones.
  return CrLfTextFromMemo(Memo1->document()->toRawText());
}

void TForm5::SetMemoText(const Text& text) { Memo1->setPlainText(MemoTextFromCrLf(text)); }

QString TForm5::PanelText(int index) const {
  if (index < 0 || index >= static_cast<int>(StatusPanels.size())) return {};
  return StatusPanels[static_cast<size_t>(index)]->text();
}

void TForm5::BitBtn1Click(QObject*) {
  Memo1->selectAll();
  // The memo's own copy would turn non-breaking spaces into plain ones; the clipboard gets the text as it is.
  QGuiApplication::clipboard()->setText(Memo1->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'));
}

void TForm5::BitBtn2Click(QObject*) {
  if (!SaveTextFileDialog1.Execute(this)) return;
  // Out-of-range encoding indices are clamped: below 0 gives the first encoding, and beyond Utf7
  // gives Utf7.
  const int index = std::clamp(SaveTextFileDialog1.EncodingIndex, 0, static_cast<int>(TextEncoding::Utf7));
  const std::vector<uint8_t> bytes = EncodeText(MemoText(), static_cast<TextEncoding>(index));
  try {
    // The file gets MemoText, so line breaks are written as CR LF in the chosen encoding; a
    // FileError is shown instead of propagating.
    WriteFileAtomically(ToText(SaveTextFileDialog1.FileName), bytes.data(), bytes.size());
  } catch (const FileError& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
  }
}

void TForm5::BitBtn3Click(QObject*) {
  Memo1->clear();
  // Recounts at once, so the panel reads "Символов: 0".
  ShowStatExecute(BitBtn3);
}

void TForm5::BitBtn4Click(QObject*) { close(); }

void TForm5::ShowStatExecute(QObject*) {
  StatusPanels[0]->setText(QStringLiteral("Символов: ") +
                           ToQString(IntToText(static_cast<int32_t>(std::min<size_t>(MemoText().size(), INT32_MAX)))));
}

}  // namespace quarnel
