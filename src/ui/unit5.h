// The secret viewer: shows a revealed text, counts its characters, copies, saves or clears it.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "picture/text.h"
#include "platform/qt/dialogs.h"

class QAction;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace quarnel {

// The program's texts separate lines with CR LF, the memo with '\n'. These two are the only crossing:
// CR LF, a lone CR and a lone LF each become one '\n' ...
QString MemoTextFromCrLf(const Text& text);
// ... and each line break of the memo ('\n' or a paragraph separator) becomes CR LF.
Text CrLfTextFromMemo(const QString& memoText);

class TForm5 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm5(QWidget* parent = nullptr);

  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  std::array<QLabel*, 2> StatusPanels{};  // panels 0 and 1 of StatusBar1
  SaveTextFileDialog SaveTextFileDialog1;
  QAction* ShowStat = nullptr;

  // The memo's whole text, lines separated by CR LF, as it is counted and saved.
  Text MemoText() const;
  // Replaces the memo's text (lines separated by CR LF); the counter follows.
  void SetMemoText(const Text& text);
  // Text of status panel index (0..1).
  QString PanelText(int index) const;

  // Selects the whole text and copies it to the clipboard.
  void BitBtn1Click(QObject* sender);
  // Saves the text in the encoding chosen in the save dialog, under exactly the chosen name.
  void BitBtn2Click(QObject* sender);
  // Empties the memo and recounts.
  void BitBtn3Click(QObject* sender);
  // Closes the window, ending its modal showing.
  void BitBtn4Click(QObject* sender);
  // "Символов: n", each line break counting as the two characters CR LF.
  void ShowStatExecute(QObject* sender);
};

extern TForm5* Form5;

}  // namespace quarnel
