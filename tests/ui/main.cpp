// Runs the window tests inside one application object, prepared as the program prepares it.
#include <gtest/gtest.h>

#include "platform/qt/application.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The windows are never meant to appear on a screen during the tests.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  quarnel::QuarnelApplication app(argc, argv);
  quarnel::PrepareApplication();
  return RUN_ALL_TESTS();
}
