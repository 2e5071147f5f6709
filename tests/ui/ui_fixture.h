// Builds the program's windows for each test, with every platform hook recording instead of showing.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "platform/qt/platform_hooks.h"
#include "ui/startup.h"

namespace quarnel {

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHooks();
    Hooks().showMessage = [this](const QString& text) { messages << text; };
    Hooks().openDocument = [this](const QString& address) { opened << address; };
    Hooks().showModal = [this](QDialog& dialog) {
      modal << dialog.objectName();
      return int(QDialog::Accepted);
    };
    CreateWindows();
  }
  void TearDown() override {
    DestroyWindows();
    ResetHooks();
  }

  // Runs the event loop with action queued first; returns false when the loop had to be stopped
  // by the guard instead of ending by itself.
  static bool LoopEndsAfter(const std::function<void()>& action) {
    bool guardFired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      guardFired = true;
      QCoreApplication::exit(99);
    });
    guard.start(5000);
    QTimer::singleShot(0, action);
    QCoreApplication::exec();
    return !guardFired;
  }

  // Processes events until done() or the time is up.
  static bool SpinUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  QStringList messages;
  QStringList opened;
  QStringList modal;
};

}  // namespace quarnel
