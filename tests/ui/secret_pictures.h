// Pictures that carry a secret, made with the engine as the hide command makes them, and scripted file
// dialogs for the extract-secret dialog and the viewer.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <vector>

#include "carrier/carrier.h"
#include "carrier/random.h"
#include "payload/container.h"
#include "payload/cryptor.h"
#include "payload/hide_command.h"
#include "payload/key_file.h"
#include "picture/codec.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/platform_hooks.h"
#include "platform/qt/qt_text.h"
#include "settings/settings.h"
#include "worker/embed_loop.h"

namespace quarnel::uitest {

inline QString PhotoPath(const char* name) {
  return QString::fromUtf8(QUARNEL_TEST_DATA_DIR) + QStringLiteral("/photos/") + QString::fromUtf8(name);
}

// The key file the build places beside the test executable.
inline Text ShippedKeyFile() { return ToText(QCoreApplication::applicationDirPath()) + u"/" + KeyFileName; }

inline std::vector<uint8_t> ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Hides request's text or file in ladybird.jpg through the hide command's core and the embed loop, and
// writes the picture to outPath (".jpg" is ensured by the command).
inline void HideInPhoto(HideRequest request, const QString& outPath) {
  SetRandomSeed(11);
  Carrier carrier;
  Bitmap photo;
  ASSERT_TRUE(LoadPictureFile(photo, ToText(PhotoPath("ladybird.jpg"))));
  carrier.LoadBitmap(photo);
  request.sourceImageLoaded = true;
  request.carrierCapacity = carrier.Capacity;
  request.keyFilePath = ShippedKeyFile();
  KeyFile keys;
  Cryptor cryptor;
  uint32_t size = 0;
  ASSERT_EQ(ToUtf8(CheckHideRequest(request, size)), "");
  ASSERT_EQ(ToUtf8(PrepareHide(request, size, ToText(outPath), keys, cryptor, carrier)), "");
  ASSERT_EQ(RunEmbedLoop(carrier, {}).outcome, EmbedOutcome::Succeeded);
}

// Hides a container made by hand (for stored names the hide command would never write).
inline void HideContainerInPhoto(std::vector<uint8_t> container, const Text& password, const QString& outPath) {
  SetRandomSeed(11);
  Carrier carrier;
  Bitmap photo;
  ASSERT_TRUE(LoadPictureFile(photo, ToText(PhotoPath("ladybird.jpg"))));
  carrier.LoadBitmap(photo);
  ASSERT_LE(container.size(), static_cast<size_t>(carrier.Capacity));
  KeyFile keys;
  Cryptor cryptor;
  ASSERT_EQ(keys.Load(ShippedKeyFile(), KeyFilePassPhrase), KeyFileLoaded);
  KeyFromPassword(keys, cryptor, password);
  cryptor.Encrypt(container.data(), static_cast<int32_t>(container.size()));
  carrier.SetPayload(container.data(), static_cast<int32_t>(container.size()));
  carrier.FileName = ToText(outPath);
  ASSERT_EQ(RunEmbedLoop(carrier, {}).outcome, EmbedOutcome::Succeeded);
}

// File dialogs answered from a script, one answer per Execute in order: a path confirms, nullopt cancels.
// Each dialog's proposed FileName, mode, filter and overwrite prompt are recorded as it opens.
struct ScriptedDialogs {
  struct Opened {
    FileDialog::Mode mode;
    QString proposed;
    QString filter;
    bool overwritePrompt;
  };
  std::deque<std::optional<QString>> answers;
  std::vector<Opened> opened;
  int encodingIndex = -1;  // >= 0: chosen in a save-text dialog; the index it opened with is recorded below
  std::vector<int> openedEncodingIndex;

  void Install() {
    Hooks().executeFileDialog = [this](FileDialog& dialog) {
      opened.push_back({dialog.GetMode(), dialog.FileName, dialog.Filter, dialog.OverwritePrompt});
      if (auto* text = dynamic_cast<SaveTextFileDialog*>(&dialog)) {
        openedEncodingIndex.push_back(text->EncodingIndex);
        if (encodingIndex >= 0) text->EncodingIndex = encodingIndex;
      }
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected file dialog";
        return false;
      }
      const std::optional<QString> answer = answers.front();
      answers.pop_front();
      if (!answer) return false;
      dialog.FileName = *answer;
      return true;
    };
  }
};

}  // namespace quarnel::uitest
