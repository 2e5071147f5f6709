// Every window fits the smallest screens the program is meant for, with room for a title bar, at the
// scales desktops use. The scale must be set before the application object exists, so each screen and
// scale runs in a test process of its own.
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include "ui/about_box.h"
#include "ui/extract_secret_dialog.h"
#include "ui/main_window.h"
#include "ui/secret_viewer.h"
#include "ui_fixture.h"

namespace quarnel {
namespace {

constexpr int TitleBarHeight = 30;

using ScreenFitInProcess = WindowsTest;

TEST_F(ScreenFitInProcess, EveryWindowFitsWithItsTitleBarAndShowsEveryButton) {
  if (!qEnvironmentVariableIsSet("QUARNEL_FIT_CHILD")) GTEST_SKIP() << "started by ScreenFit with a screen and scale";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  for (QWidget* window :
       std::initializer_list<QWidget*>{TheMainWindow, TheExtractSecretDialog, TheSecretViewer, TheAboutBox}) {
    window->show();
    QCoreApplication::processEvents();
    const std::string where = window->objectName().toStdString() + " at scale " + scale.toStdString() + " on " +
        std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    EXPECT_LE(window->height() + TitleBarHeight, screen.height()) << where;
    EXPECT_LE(window->width(), screen.width()) << where;
    EXPECT_GE(window->height(), window->minimumSizeHint().height()) << where << ": squeezed below its least size";
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (!button->isVisibleTo(window)) continue;
      const QRect place(button->mapTo(window, QPoint(0, 0)), button->size());
      EXPECT_TRUE(window->rect().contains(place)) << where << ": " << button->text().toStdString() << " cut off";
    }
    window->hide();
  }
}

TEST(ScreenFit, WindowsFitSmallScreensAtEveryScale) {
  if (qEnvironmentVariableIsSet("QUARNEL_FIT_CHILD")) GTEST_SKIP() << "this is the started process";
  const struct {
    const char* screen;
    const char* scale;
    int logicalHeight;
  } cases[] = {{"1366x768", "1", 768}, {"1920x1080", "1.5", 720}, {"1920x1080", "2", 540}};
  for (const auto& c : cases) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUARNEL_FIT_CHILD", "1");
    environment.insert("QUARNEL_TEST_SCREEN", c.screen);
    environment.insert("QT_SCALE_FACTOR", c.scale);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ScreenFitInProcess.*:ScreenSize.*", "--gtest_brief=0"});
    ASSERT_TRUE(child.waitForFinished(120000)) << c.screen << " at " << c.scale;
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << c.screen << " at " << c.scale << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 2 tests")) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("logical height %1").arg(c.logicalHeight))) << output.toStdString();
  }
}

// Reports the screen the started process sees, so that the scale is known to have taken effect.
TEST(ScreenSize, Report) {
  if (!qEnvironmentVariableIsSet("QUARNEL_FIT_CHILD")) GTEST_SKIP();
  std::printf("logical height %d\n", QGuiApplication::primaryScreen()->geometry().height());
}

}  // namespace
}  // namespace quarnel
