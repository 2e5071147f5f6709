#include "platform/qt/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTreeView>
#include <iterator>

#include "platform/qt/platform_hooks.h"

namespace quarnel {

void ShowMessage(const QString& text, QWidget* parent) {
  if (Hooks().showMessage) {
    Hooks().showMessage(text);
    return;
  }
  // Centred on the window that raised it; without one, on the window the user is working in.
  if (!parent) parent = QApplication::activeModalWidget();
  if (!parent) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, parent);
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

namespace {

// Names a file's type and icon from its name alone. Qt's own provider guesses from the content, and
// opening a special file such as /proc/kmsg to guess blocks the program for good.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot() || info.isDir()) return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
    const QIcon themed = QIcon::fromTheme(MimeOf(info).iconName());
    return themed.isNull() ? QFileIconProvider::icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    if (!info.isFile()) return QFileIconProvider::type(info);  // folders and drives: no file is opened
    const QMimeType mime = MimeOf(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QMimeType MimeOf(const QFileInfo& info) const { return mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension); }
  QMimeDatabase mimes_;
};

// "812 байт", "175,8 КБ", "3,4 ГБ": binary multiples under the names Russian desktops give them.
QString RussianDataSize(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 байт").arg(bytes);
  static const QString units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                                  QStringLiteral("ТБ")};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  for (; value >= 1024 && unit + 1 < std::size(units); ++unit) value /= 1024;
  return QLocale(QLocale::Russian).toString(value, 'f', 1) + QLatin1Char(' ') + units[unit];
}

// Sizes and dates in Russian whatever the system's locale: the file model formats them with the
// system locale, which QLocale::setDefault does not reach, and Qt's Russian data names units in English.
class RussianSizesAndDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (index.column() == 3) return russian.toString(files->lastModified(source), QLocale::ShortFormat);
    if (files->isDir(source)) return QString();
    return RussianDataSize(files->size(source));
  }
};

QString& LastFolder() {
  static QString folder;
  return folder;
}

// The folder a dialog opens in: the one asked for, else the proposed file's, else the folder of the last
// file chosen, else the user's pictures (or home) folder.
QString StartFolder(const QString& initialDir, const QString& fileName) {
  if (!initialDir.isEmpty()) return initialDir;
  const QFileInfo proposed(fileName);
  if (fileName.contains(QLatin1Char('/')) && proposed.dir().exists()) return proposed.absolutePath();
  if (!LastFolder().isEmpty() && QDir(LastFolder()).exists()) return LastFolder();
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return QDir(pictures).exists() ? pictures : QDir::homePath();
}

// The list's size, type and date columns as wide as their texts, the name taking the rest.
void WidenColumns(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace

bool FileDialog::Execute(QWidget* parent) {
  if (Hooks().executeFileDialog) return Hooks().executeFileDialog(*this);

  static NameOnlyIconProvider icons;
  // The start folder goes to the constructor: the dialog lists the folder it is built with at once.
  QFileDialog dialog(parent, Title, StartFolder(InitialDir, FileName));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setIconProvider(&icons);
  dialog.setProxyModel(new RussianSizesAndDates(&dialog));
  dialog.setAcceptMode(mode_ == Mode::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(mode_ == Mode::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !OverwritePrompt);
  if (!Filter.isEmpty()) dialog.setNameFilter(Filter);
  if (!FileName.isEmpty()) dialog.selectFile(QFileInfo(FileName).fileName());
  WidenColumns(dialog);
  Customize(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  LastFolder() = QFileInfo(FileName).absolutePath();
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
  if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("EncodingCombo")))
    EncodingIndex = combo->currentIndex();
}

}  // namespace quarnel
