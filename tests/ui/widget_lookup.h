// Finds a window's widget, action or timer by its object name; a missing one fails the test at once.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace quarnel::uitest {

template <class T>
T* Child(const QObject* window, const char* name) {
  T* found = window->findChild<T*>(QString::fromLatin1(name));
  if (!found) throw std::runtime_error("no child named " + std::string(name) + " of the wanted type");
  return found;
}

}  // namespace quarnel::uitest
