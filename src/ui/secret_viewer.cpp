/*
 * Builds a resizable dialog with a wrapping memo, a row of copy, save, clear and close buttons,
 * and a two-panel status bar. Text goes in with LF breaks and comes out through MemoText with CR
 * LF breaks. The character counter and the saved file both use that CR LF form. The memo's
 * textChanged signal refreshes the counter on every edit.
 */
#include "ui/secret_viewer.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "payload/text_encoding.h"
#include "platform/file_io.h"
#include "platform/qt/application.h"
#include "platform/qt/qt_text.h"
#include "ui/form_parts.h"

namespace quarnel {

SecretViewer* TheSecretViewer = nullptr;

SecretViewer::SecretViewer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("secretViewer"));
  setWindowTitle(QStringLiteral("Секрет"));
  setFont(FormFont());
  resize(495, 350);

  auto* group = new QGroupBox(QStringLiteral("Данные"), this);
  group->setObjectName(QStringLiteral("dataGroup"));
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(5, 2, 5, 5);
  memo_ = new QPlainTextEdit(group);
  memo_->setObjectName(QStringLiteral("memo"));
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  groupLayout->addWidget(memo_);
  connect(memo_, &QPlainTextEdit::textChanged, this, &SecretViewer::CountCharacters);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  // The group gets all extra height (stretch 1), while the button row keeps its fixed 41 pixels.
  form->addLayout(WithMargins(group, 3), 1);
  form->addWidget(BuildButtonRow());
  // Panel 0, 200 wide, holds the character count and the save confirmation; panel 1 is 50 wide.
  statusPanels_ = MakeStatusBar(this, {200, 50}, 1);
}

QWidget* SecretViewer::BuildButtonRow() {
  auto* row = new QWidget(this);
  row->setObjectName(QStringLiteral("buttonRow"));
  row->setFixedHeight(41);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->setSpacing(3);
  // Each entry gives MakeButton an object name, a caption and a glyph number, plus the member
  // function that the loop connects to the button's clicked signal.
  const struct {
    const char* name;
    QString caption;
    int glyph;
    void (SecretViewer::*command)();
  } commands[] = {
      {"copyButton", QStringLiteral("Копировать"), 17, &SecretViewer::CopyText},
      {"saveButton", QStringLiteral("Сохранить"), 14, &SecretViewer::SaveText},
      {"clearButton", QStringLiteral("Очистить"), 5, &SecretViewer::ClearText},
  };
  for (const auto& c : commands) {
    QPushButton* button = MakeButton(row, c.name, c.caption, 100, c.glyph);
    connect(button, &QPushButton::clicked, this, c.command);
    layout->addWidget(button);
  }
  // The stretch pushes the close button to the right edge, away from the three commands.
  layout->addStretch(1);
  QPushButton* close = MakeButton(row, "closeButton", QStringLiteral("Закрыть"), 100, 4);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  layout->addWidget(close);
  return row;
}

Text SecretViewer::MemoText() const {
  // The raw text: toPlainText would also turn non-breaking spaces into plain ones. A line separator stays,
  // as the revealed text had it.
  return WithCrLf(ToText(memo_->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n')));
}

// The memo itself takes CR LF, a lone LF and a lone CR each as one line break.
void SecretViewer::SetMemoText(const Text& text) { memo_->setPlainText(ToQString(WithLf(text))); }

QString SecretViewer::PanelText(int index) const {
  // An index outside the panels gives an empty string instead of reaching StatusPanels::Text.
  return index >= 0 && index < statusPanels_->Count() ? statusPanels_->Text(index) : QString();
}

void SecretViewer::CopyText() {
  // The selection only shows what is copied; the clipboard is filled from the whole document, not
  // from the selection.
  memo_->selectAll();
  // The memo's own copy would turn non-breaking spaces into plain ones; the clipboard gets the text as it is.
  QGuiApplication::clipboard()->setText(memo_->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'));
}

void SecretViewer::SaveText() {
  if (!saveDialog_.Execute(this)) return;
  // The encoding index is clamped to 0..Utf7, so an out-of-range choice saves in the encoding at
  // the nearer end of the enum, e.g. -1 saves as encoding 0.
  const int index = std::clamp(saveDialog_.EncodingIndex, 0, static_cast<int>(TextEncoding::Utf7));
  // If encoding or writing fails, the message is shown and the status bar is left unchanged.
  try {
    const std::vector<uint8_t> bytes = EncodeText(MemoText(), static_cast<TextEncoding>(index));
    WriteFileAtomically(ToText(saveDialog_.FileName), bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()), this);
    return;
  }
  // The panel shows only the file's name without its folder, e.g. "C:/notes/secret.txt" shows as
  // "secret.txt".
  ConfirmInStatusBar(*statusPanels_,
                     QStringLiteral("Текст сохранён: %1").arg(QFileInfo(saveDialog_.FileName).fileName()));
}

void SecretViewer::ClearText() {
  memo_->clear();
  // Recounts directly as well as through textChanged, so the panel reads 0 after clearing either
  // way.
  CountCharacters();
}

void SecretViewer::CountCharacters() {
  // The length is capped at INT32_MAX before the cast, so a huge text shows the cap rather than a
  // wrapped value; the count uses the CR LF form, so "a\r\nb" counts 4.
  const auto count = static_cast<int32_t>(std::min<size_t>(MemoText().size(), INT32_MAX));
  statusPanels_->SetText(0, QStringLiteral("Символов: ") + ToQString(IntToText(count)));
}

}  // namespace quarnel
