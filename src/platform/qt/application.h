// The application object: default error display, synchronised calls from worker threads, fonts, pictures.
#pragma once

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace quarnel {

// QApplication whose event handlers may throw: an exception that escapes one is shown in a message
// box with its text (std::exception::what, UTF-8) and the program goes on.
class QuarnelApplication : public QApplication {
 public:
  QuarnelApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Records the calling thread as the user-interface thread and lets Thread::Synchronize wake the event
// loop, which then runs the pending calls.
void InstallSynchronize();
// Makes Russian the default locale and loads Qt's own Russian texts for the standard dialogs; false when
// the texts are not installed.
bool LoadQtTranslations();
// Registers the bundled pictures (":/..." resources); call once before any window is built.
void InitResources();
// Tahoma at 11 pixels where installed, else an Arial-metric face, else the desktop's sans-serif.
QFont FormFont();
// An SVG resource drawn at size (pixels, before the screen's scale); a null pixmap when unreadable.
QPixmap RenderSvg(const QString& resource, QSize size);

}  // namespace quarnel
