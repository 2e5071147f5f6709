/*
 * Turns drops of URLs onto a widget into one checked local path. AcceptFileDrops installs an event
 * filter that accepts any URL drag, ReadDrop and FileProblem reduce the drop to a path or an error
 * text, and the caller's function gets only a good path. AcceptPictureDrops puts an extension
 * check, using the picture and JPEG tests and their messages, in front of its loader. Bad drops,
 * and exceptions thrown by the taking function, end as message boxes over the widget's window.
 */
#include "ui/file_drops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <exception>
#include <utility>

#include "platform/qt/dialogs.h"

namespace quarnel {
namespace {

// Parented to the widget, so it is deleted with it. It handles only drag and drop events that
// carry URLs.
class FileDropFilter : public QObject {
 public:
  FileDropFilter(QWidget* widget, std::function<void(const QString&)> take)
      : QObject(widget), widget_(widget), take_(std::move(take)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Drags without URLs fall through to the base filter, so the widget still handles text
        // drops itself.
        if (!drag->mimeData()->hasUrls()) break;
        // Wrong drops are accepted too, so that the drop itself can say what is wrong with them.
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) break;
        drop->acceptProposedAction();
        Take(ReadDrop(*drop->mimeData()));
        return true;
      }
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // A bad drop is reported and take_ is never called. An exception thrown by take_ is caught here
  // and shown with its what() text, so it does not leave the event filter.
  void Take(const DroppedFile& file) {
    if (!file.error.isEmpty()) {
      ShowMessage(file.error, widget_->window());
      return;
    }
    try {
      take_(file.path);
    } catch (const std::exception& e) {
      ShowMessage(QString::fromUtf8(e.what()), widget_->window());
    }
  }

  QWidget* widget_;
  std::function<void(const QString&)> take_;
};

// The lower-cased suffix after the last dot: "Photo.JPG" gives "jpg", "a.tar.gz" gives "gz", and a
// name without a dot gives an empty string.
QString Extension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

}  // namespace

DroppedFile ReadDrop(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  // The checks run in order: more than one URL, then none or a non-local one, then the file
  // itself. Two dropped files are refused before either one is looked at.
  if (urls.size() > 1) return {{}, QStringLiteral("Перетащите только один файл.")};
  if (urls.isEmpty() || !urls.front().isLocalFile()) return {{}, QStringLiteral("Перетащите файл с этого компьютера.")};
  const QString path = urls.front().toLocalFile();
  const QString problem = FileProblem(path);
  if (!problem.isEmpty()) return {{}, problem};
  return {path, {}};
}

QString FileProblem(const QString& path) {
  const QFileInfo info(path);
  // The folder test comes first; a path that is neither a file nor a folder gets the not-found
  // text.
  if (info.isDir()) return QStringLiteral("Это папка, а не файл: ") + path;
  if (!info.exists()) return QStringLiteral("Файл не найден: ") + path;
  return {};
}

// Judged by extension alone; the file's contents are not opened here.
bool IsPictureFile(const QString& path) {
  const QString extension = Extension(path);
  for (const char* known : {"png", "jpg", "jpeg", "gif", "bmp"})
    if (extension == QLatin1String(known)) return true;
  return false;
}

bool IsJpegFile(const QString& path) {
  const QString extension = Extension(path);
  return extension == QLatin1String("jpg") || extension == QLatin1String("jpeg");
}

QString NotAPictureMessage(const QString& path) {
  return QStringLiteral("Это не изображение PNG, JPEG, GIF или BMP: ") + QFileInfo(path).fileName();
}

QString NotAJpegMessage(const QString& path) {
  return QStringLiteral("Секрет извлекается только из изображения JPEG: ") + QFileInfo(path).fileName();
}

void AcceptFileDrops(QWidget* widget, std::function<void(const QString&)> take) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(new FileDropFilter(widget, std::move(take)));
}

void AcceptPictureDrops(std::initializer_list<QWidget*> widgets, PictureKind kind,
                        const std::function<void(const QString&)>& load) {
  for (QWidget* widget : widgets) {
    // load is captured by copy, so each widget's filter keeps its own copy after the caller's
    // function is gone.
    AcceptFileDrops(widget, [widget, kind, load](const QString& path) {
      // A JPEG-only target gives the JPEG message for another picture type and the generic one for
      // anything else: "a.png" gets NotAJpegMessage, "a.txt" gets NotAPictureMessage.
      if (kind == PictureKind::JpegOnly && !IsJpegFile(path)) {
        ShowMessage(IsPictureFile(path) ? NotAJpegMessage(path) : NotAPictureMessage(path), widget->window());
      } else if (!IsPictureFile(path)) {
        ShowMessage(NotAPictureMessage(path), widget->window());
      } else {
        load(path);
      }
    });
  }
}

}  // namespace quarnel
