/*
 * Sets up the Qt side of the program: an application object that turns exceptions escaping event
 * handlers into message boxes, a wakeup that makes the event loop run pending synchronised calls,
 * the Russian locale with Qt's Russian texts, bundled resources, the form font and SVG drawing.
 */
#include "platform/qt/application.h"

#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>
#include <exception>

#include "platform/qt/dialogs.h"
#include "platform/thread.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this global function that
// InitResources calls.
static void InitQuarnelResources() { Q_INIT_RESOURCE(quarnel); }

namespace quarnel {

QuarnelApplication::QuarnelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuarnelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowMessage(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowMessage(QString());
  }
  // After a caught exception the event is reported as not handled.
  return false;
}

void InstallSynchronize() {
  SetMainThread();
  // The wakeup may be called from any thread; the queued connection posts the call to the
  // application object's event loop, where CheckSynchronize runs it.
  SetSynchronizeWakeup([] {
    if (auto* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [] { CheckSynchronize(); }, Qt::QueuedConnection);
  });
}

bool LoadQtTranslations() {
  // Dates, numbers and units in Russian too, whatever locale the system runs in.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Installed at most once: later calls only set the locale again and return true, while a failed
  // load leaves it null so the next call tries again.
  static QTranslator* translator = nullptr;
  if (translator) return true;
  auto* candidate = new QTranslator(QCoreApplication::instance());
  if (!candidate->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete candidate;
    return false;
  }
  QCoreApplication::installTranslator(candidate);
  translator = candidate;
  return true;
}

void InitResources() { InitQuarnelResources(); }

QFont FormFont() {
  // Tahoma first; the usual desktop faces run wider, so Arial-metric faces come before the desktop's own.
  const QStringList families = QFontDatabase::families();
  for (const char* name : {"Tahoma", "Liberation Sans", "Arial", "Nimbus Sans"}) {
    if (families.contains(QString::fromLatin1(name))) {
      QFont font(QString::fromLatin1(name));
      font.setPixelSize(11);
      return font;
    }
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(11);
  return font;
}

QPixmap RenderSvg(const QString& resource, QSize size) {
  QSvgRenderer renderer(resource);
  if (!renderer.isValid() || size.isEmpty()) return {};
  QPixmap pixmap(size);
  // A new QPixmap's content is undefined, so it is cleared to transparent before the SVG is drawn
  // over it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  return pixmap;
}

}  // namespace quarnel
