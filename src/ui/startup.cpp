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
#include "ui/about.h"
#include "ui/unit1.h"
#include "ui/add_secret_dialog.h"
#include "ui/unit3.h"
#include "ui/progress_dialog.h"
#include "ui/unit5.h"

namespace quarnel {

void PrepareApplication() {
  // The repair pass's generator and the C library's (key file positions) are seeded once, here.
  RandomizeFromClock();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  InitResources();
  InstallSynchronize();
  LoadQtTranslations();
  ApplyStyle(LavenderClassicoStyleName);
  QGuiApplication::setApplicationDisplayName(ToQString(ApplicationTitle));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quarnel.svg")));
}

void CreateWindows() {
  // Form1 first: it creates the program-wide objects and the other windows take its icons.
  Form1 = new TForm1;
  TheAddSecretDialog = new AddSecretDialog(Form1);
  Form3 = new TForm3(Form1);
  TheProgressDialog = new ProgressDialog(Form1);
  Form5 = new TForm5(Form1);
  AboutBox = new TAboutBox(Form1);
  Form1->show();
}

void DestroyWindows() {
  delete Form1;  // takes the other windows with it
  Form1 = nullptr;
  TheAddSecretDialog = nullptr;
  Form3 = nullptr;
  TheProgressDialog = nullptr;
  Form5 = nullptr;
  AboutBox = nullptr;
}

void ScheduleScreenshots(const QString& folder) {
  QTimer::singleShot(300, Form1, [folder] {
    QDir().mkpath(folder);
    // Form2 and Form4 are pictured at work by the window tests (ScreenshotsWhenAsked): showing Form4
    // here would start an embedding run on an empty carrier.
    const std::pair<QWidget*, const char*> windows[] = {
        {Form1, "form1"}, {Form3, "form3"}, {Form5, "form5"}, {AboutBox, "about"},
    };
    for (const auto& [window, name] : windows) {
      window->show();
      window->raise();
      QCoreApplication::processEvents();
      window->grab().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
      if (window != Form1) window->hide();
    }
    QCoreApplication::quit();
  });
}

int RunProgram(int argc, char** argv) {
  std::unique_ptr<QuarnelApplication> app;
  try {
    app = std::make_unique<QuarnelApplication>(argc, argv);
    PrepareApplication();
    CreateWindows();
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
