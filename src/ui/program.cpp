/*
 * Holds the program-wide objects. The file-local Owned keeps each one alive in a unique_ptr until
 * static destruction, and the exported raw pointers give the rest of the program access to them.
 */
#include "ui/program.h"

#include <QCoreApplication>
#include <QDir>
#include <memory>

#include "platform/qt/qt_text.h"

namespace quarnel {
namespace {

struct Owned {
  std::unique_ptr<KeyFile> keyFile;
  std::unique_ptr<Cryptor> cryptor;
  std::unique_ptr<Carrier> hideCarrier;
  std::unique_ptr<Carrier> revealCarrier;
};
Owned owned;

}  // namespace

Text ProgramDir;
KeyFile* MainKeyFile = nullptr;
Cryptor* MainCryptor = nullptr;
Carrier* HideCarrier = nullptr;
Carrier* RevealCarrier = nullptr;

void CreateProgramObjects() {
  // applicationDirPath has no trailing separator except for the root folder itself.
  QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
  // The root "/" is longer than nothing but only one character, so it keeps its slash; any longer
  // path loses a trailing one, e.g. "/opt/q/" becomes "/opt/q".
  if (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
  ProgramDir = ToText(dir);
  // On a second call, reassigning each unique_ptr frees the previous object, and the matching raw
  // pointer is then set to the new one.
  owned.keyFile = std::make_unique<KeyFile>();
  MainKeyFile = owned.keyFile.get();
  owned.cryptor = std::make_unique<Cryptor>();
  MainCryptor = owned.cryptor.get();
  owned.hideCarrier = std::make_unique<Carrier>();
  HideCarrier = owned.hideCarrier.get();
  owned.revealCarrier = std::make_unique<Carrier>();
  RevealCarrier = owned.revealCarrier.get();
}

}  // namespace quarnel
