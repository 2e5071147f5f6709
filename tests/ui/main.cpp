// Runs the window tests inside one application object, prepared as the program prepares it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryFile>

#include "platform/qt/application.h"
#include "ui/startup.h"

namespace {

// The offscreen screen of the size QUARNEL_TEST_SCREEN names ("1920x1080"), by default the smallest the
// windows must fit, 1366 × 768, instead of the platform's 800 × 600.
void ChooseOffscreenScreen(QTemporaryFile& config) {
  QByteArray size = qgetenv("QUARNEL_TEST_SCREEN");
  if (size.isEmpty()) size = "1366x768";
  const QList<QByteArray> sides = size.split('x');
  if (sides.size() != 2 || !config.open()) return;
  config.write("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " + sides[0] +
               ", \"height\": " + sides[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
  config.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The windows are never meant to appear on a screen during the tests.
  QTemporaryFile screenConfig;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") ChooseOffscreenScreen(screenConfig);
  quarnel::QuarnelApplication app(argc, argv);
  quarnel::PrepareApplication();
  return RUN_ALL_TESTS();
}
