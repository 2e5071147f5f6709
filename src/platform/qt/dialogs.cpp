#include "platform/qt/dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include "platform/qt/platform_hooks.h"

namespace quarnel {

void ShowMessage(const QString& text, QWidget* parent) {
  if (Hooks().showMessage) {
    Hooks().showMessage(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
  box.exec();
}

int ShowModal(QDialog& dialog) {
  if (Hooks().showModal) return Hooks().showModal(dialog);
  return dialog.exec();
}

QString PictureFormatsFilter() {
  return QStringLiteral(
      "Все изображения (*.png *.jpg *.jpeg *.gif *.bmp);;"
      "Portable Network Graphics (*.png);;"
      "JPEG Image File (*.jpg *.jpeg);;"
      "GIF Image (*.gif);;"
      "Bitmaps (*.bmp)");
}

QString FilterFromPairs(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // Qt reads the patterns from the last parentheses, separated by spaces.
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (open > 0) description = description.left(open).trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

bool FileDialog::Execute(QWidget* parent) {
  if (Hooks().executeFileDialog) return Hooks().executeFileDialog(*this);

  QFileDialog dialog(parent, Title);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode_ == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(mode_ == Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
  if (!Filter.isEmpty()) dialog.setNameFilter(Filter);
  const QFileInfo proposed(FileName);
  if (!InitialDir.isEmpty()) {
    dialog.setDirectory(InitialDir);
  } else if (!FileName.isEmpty() && proposed.dir().exists() && FileName.contains(QLatin1Char('/'))) {
    dialog.setDirectory(proposed.absolutePath());
  }
  if (!FileName.isEmpty()) dialog.selectFile(proposed.fileName());
  Customize(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  Collect(dialog);
  return true;
}

const QStringList& SaveTextFileDialog::Encodings() {
  static const QStringList list = {QStringLiteral("ANSI"),    QStringLiteral("ASCII"),
                                   QStringLiteral("Unicode"), QStringLiteral("Big Endian Unicode"),
                                   QStringLiteral("UTF-8"),   QStringLiteral("UTF-7")};
  return list;
}

void SaveTextFileDialog::Customize(QFileDialog& dialog) {
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QStringLiteral("EncodingCombo"));
  combo->addItems(Encodings());
  combo->setCurrentIndex(EncodingIndex >= 0 && EncodingIndex < Encodings().size() ? EncodingIndex : 0);
  auto* label = new QLabel(QStringLiteral("Кодировка:"), &dialog);
  label->setBuddy(combo);
  // The non-native dialog lays its fields out in a grid: the list goes into a new last row.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(combo, row, 1);
  }
}

void SaveTextFileDialog::Collect(QFileDialog& dialog) {
  if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("EncodingCombo"))) EncodingIndex = combo->currentIndex();
}

}  // namespace quarnel
