// The core of the hide command, shared by the add-secret dialog and quarnel-cli: the input checks in
// their fixed order, the container, the keying and the carrier's payload. The windows add dialogs only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "carrier/carrier.h"
#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace quarnel {

// Which page of the add-secret dialog is active; the values are the page indexes.
enum class SecretPage : int { File = 0, Text = 1 };

struct HideRequest {
  bool sourceImageLoaded = false;
  SecretPage page = SecretPage::Text;
  Text dataFilePath;  // the file to hide (page File); its name is stored with the bytes
  // The data file's bytes when the caller has read them already (standard input, a pipe or a device);
  // dataFilePath then only gives the stored name.
  std::optional<std::vector<uint8_t>> dataFileBytes;
  Text text;                             // the text to hide (page Text), lines separated by CR LF
  Text password;                         // empty: the no-password phrase
  int32_t quality = DefaultJpegQuality;  // MinJpegQuality..MaxJpegQuality
  int32_t carrierCapacity = 0;
  Text keyFilePath;  // the key file beside the program, or one the user named
};

// Exact size of the container the input gives; 0 for an empty text or a missing data file. A file too
// large for 32 bits counts as the largest 32-bit size, which no picture can carry.
uint32_t CalculateDataSize(SecretPage page, const Text& text, const Text& dataFilePath);

// The checks before the save dialog, in their order, then the password (see PrepareHide). Returns the
// message to show, or an empty text when the input may go on; dataSize receives the size measured now.
Text CheckHideRequest(const HideRequest& request, uint32_t& dataSize);

// The steps after the save dialog: output name with ".jpg" ensured, password checked, key file loaded,
// container built and enciphered, payload and quality handed to carrier. Returns the message to show, or
// an empty text when carrier is ready for the embedding. On a message no payload has been set.
// A password with characters windows-1251 cannot hold even by best fit is refused (msg::PasswordNotAnsi):
// they would all key as '?'.
Text PrepareHide(const HideRequest& request, uint32_t dataSize, const Text& outputName, KeyFile& keys, Cryptor& cryptor,
                 Carrier& carrier);

}  // namespace quarnel
