// The secret viewer: shows a revealed text, counts its characters, copies, saves or clears it.
#pragma once

#include <QDialog>
#include <QString>

#include "platform/qt/dialogs.h"
#include "platform/text.h"

class QPlainTextEdit;

namespace quarnel {

class StatusPanels;

class SecretViewer : public QDialog {
  Q_OBJECT

 public:
  explicit SecretViewer(QWidget* parent = nullptr);

  // The memo's whole text, lines separated by CR LF, as it is counted and saved.
  Text MemoText() const;
  // Replaces the memo's text (lines separated by CR LF); the counter follows.
  void SetMemoText(const Text& text);
  // Text of status panel index (0..1).
  QString PanelText(int index) const;
  SaveTextFileDialog& SaveDialog() { return saveDialog_; }

  // Selects the whole text and copies it to the clipboard.
  void CopyText();
  // Saves the text in the encoding chosen in the save dialog, under exactly the chosen name; the status
  // bar confirms it.
  void SaveText();
  // Empties the memo and recounts.
  void ClearText();
  // "Символов: n", each line break counting as the two characters CR LF.
  void CountCharacters();

 private:
  QWidget* BuildButtonRow();

  QPlainTextEdit* memo_ = nullptr;
  StatusPanels* statusPanels_ = nullptr;
  SaveTextFileDialog saveDialog_;
};

extern SecretViewer* TheSecretViewer;

}  // namespace quarnel
