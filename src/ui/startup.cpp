#include "ui/startup.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>

#include "carrier/random.h"
#include "platform/qt/application.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/style.h"
#include "settings/settings.h"
#include "ui/about_box.h"
#include "ui/add_secret_dialog.h"
#include "ui/extract_secret_dialog.h"
#include "ui/main_window.h"
#include "ui/open_file.h"
#include "ui/program_arguments.h"
#include "ui/progress_dialog.h"
#include "ui/secret_viewer.h"

namespace quarnel {

void PrepareApplication() {
  // The repair pass's generator and the C library's (key file positions) are seeded once, here.
  RandomizeFromClock();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  InitResources();
  InstallSynchronize();
  LoadQtTranslations();
  ApplyStyle(LavenderClassicoStyleName);
  // The name, not the display name: a display name set by the program is appended to every caption.
  QCoreApplication::setApplicationName(ToQString(ApplicationTitle));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quarnel.svg")));
}

void CreateWindows() {
  // The main window first: it creates the program-wide objects, and it owns the others.
  TheMainWindow = new MainWindow;
  TheAddSecretDialog = new AddSecretDialog(TheMainWindow);
  TheExtractSecretDialog = new ExtractSecretDialog(TheMainWindow);
  TheProgressDialog = new ProgressDialog(TheMainWindow);
  TheSecretViewer = new SecretViewer(TheMainWindow);
  TheAboutBox = new AboutBox(TheMainWindow);
  TheMainWindow->show();
}

void DestroyWindows() {
  delete TheMainWindow;  // takes the other windows with it
  TheMainWindow = nullptr;
  TheAddSecretDialog = nullptr;
  TheExtractSecretDialog = nullptr;
  TheProgressDialog = nullptr;
  TheSecretViewer = nullptr;
  TheAboutBox = nullptr;
}

void ScheduleScreenshots(const QString& folder) {
  QTimer::singleShot(300, TheMainWindow, [folder] {
    QDir().mkpath(folder);
    // The add-secret and progress dialogs are pictured at work by the window tests: showing the progress
    // dialog here would start an embedding run on an empty carrier.
    const std::pair<QWidget*, const char*> windows[] = {
        {TheMainWindow, "form1"},
        {TheExtractSecretDialog, "form3"},
        {TheSecretViewer, "form5"},
        {TheAboutBox, "about"},
    };
    for (const auto& [window, name] : windows) {
      window->show();
      window->raise();
      QCoreApplication::processEvents();
      window->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
      if (window != TheMainWindow) window->hide();
    }
    QCoreApplication::quit();
  });
}

int RunProgram(int argc, char** argv) {
  std::unique_ptr<QuarnelApplication> app;
  try {
    app = std::make_unique<QuarnelApplication>(argc, argv);
    // Read after Qt has taken its own options (-platform and the like) out of the command line.
    const ProgramArguments arguments = ParseProgramArguments(QCoreApplication::arguments().mid(1));
    if (arguments.action != ProgramArguments::Action::Run) return AnswerOnConsole(arguments);
    PrepareApplication();
    CreateWindows();
    if (!arguments.file.isEmpty()) OpenFileLater(arguments.file);
    const QString screenshots = qEnvironmentVariable("QUARNEL_SCREENSHOT_DIR");
    if (!screenshots.isEmpty()) ScheduleScreenshots(screenshots);
    QCoreApplication::exec();
  } catch (const std::exception& e) {
    if (app) ShowMessage(QString::fromUtf8(e.what()));
  } catch (...) {
    if (app) ShowMessage(QString());
  }
  if (app) DestroyWindows();
  return 0;
}

}  // namespace quarnel
