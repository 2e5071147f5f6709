// Message box and file dialogs as the windows use them: fill the fields, call Execute, read FileName.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

class QDialog;
class QFileDialog;
class QWidget;

namespace quarnel {

// Plain message box: the text, one OK button, the application name as caption, centred on parent (else
// on the active window). Returns when closed.
void ShowMessage(const QString& text, QWidget* parent = nullptr);

// Shows a window modally and returns its result code (QDialog::exec, or the test hook).
int ShowModal(QDialog& dialog);

// Picture formats the program reads, as a Qt name filter list (first entry: all of them).
QString PictureFormatsFilter();
// "Description (*.a;*.b)|*.a;*.b|..." pairs as Qt name filters "Description (*.a *.b);;...".
QString FilterFromPairs(const QString& pairs);

// A file dialog built on QFileDialog (not the desktop's native one, so that fields can be added). It never
// opens the files it lists, shows sizes and dates in Russian, and starts in the folder last used, at
// first in the user's pictures folder.
class FileDialog {
 public:
  enum class Mode { Open, Save };

  virtual ~FileDialog() = default;

  QString FileName;              // in: proposed name or path; out: the chosen path
  QString Filter;                // Qt name filters separated by ";;"; empty: any file
  QString Title;                 // empty: the platform's title for the mode
  QString InitialDir;            // empty: the folder of FileName, else the last one used, else Pictures
  bool OverwritePrompt = false;  // save mode: ask before replacing an existing file

  Mode GetMode() const { return mode_; }
  // Shows the dialog modally; true and FileName set when the user confirmed.
  bool Execute(QWidget* parent = nullptr);

 protected:
  explicit FileDialog(Mode mode, QString filter = {}) : Filter(std::move(filter)), mode_(mode) {}
  // Adds fields to the dialog before it is shown, and reads them when it was confirmed.
  virtual void Customize(QFileDialog&) {}
  virtual void Collect(QFileDialog&) {}

 private:
  Mode mode_;
};

// Any existing file.
class OpenDialog : public FileDialog {
 public:
  OpenDialog() : FileDialog(Mode::Open) {}
};

// An existing picture; filter in Qt form (FilterFromPairs converts the pair form).
class OpenPictureDialog : public FileDialog {
 public:
  explicit OpenPictureDialog(QString filter = PictureFormatsFilter()) : FileDialog(Mode::Open, std::move(filter)) {}
};

// A picture file to write.
class SavePictureDialog : public FileDialog {
 public:
  explicit SavePictureDialog(QString filter = PictureFormatsFilter()) : FileDialog(Mode::Save, std::move(filter)) {
    OverwritePrompt = true;
  }
};

// Any file to write; FileName proposes a name.
class SaveDialog : public FileDialog {
 public:
  SaveDialog() : FileDialog(Mode::Save) { OverwritePrompt = true; }
};

// A text file to write, with a list of encodings below the file name.
class SaveTextFileDialog : public FileDialog {
 public:
  SaveTextFileDialog() : FileDialog(Mode::Save) {}

  // "ANSI", "ASCII", "Unicode", "Big Endian Unicode", "UTF-8", "UTF-7".
  static const QStringList& Encodings();
  int EncodingIndex = 0;  // in: selected at opening; out: the user's choice

 protected:
  void Customize(QFileDialog& dialog) override;
  void Collect(QFileDialog& dialog) override;
};

}  // namespace quarnel
