// The core of the reveal command, shared by the extract-secret dialog and quarnel-cli.
#pragma once

#include <cstdint>
#include <vector>

#include "carrier/carrier.h"
#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"

namespace quarnel {

struct RevealResult {
  enum Kind { Refused, TextSecret, FileSecret };
  Kind kind = Refused;
  Text message;               // Refused: the message to show
  Text text;                  // TextSecret
  Text proposedName;          // FileSecret: the stored name, made safe to use as a file name
  std::vector<uint8_t> data;  // FileSecret: the file's bytes
};

// Reads every byte the picture can carry, deciphers with the password and parses the container.
// A key file that exists but does not load is reported as such, not as a wrong password.
RevealResult RevealSecret(bool secretImageLoaded, const Carrier& carrier, const Text& password, const Text& keyFilePath,
                          KeyFile& keys, Cryptor& cryptor);

// The part of a stored name after its last separator, with anything that could steer a path or fool the
// eye removed: control characters, bidirectional controls and leading dots dropped; a name left empty
// (".", "..") becomes "secret.bin".
Text SafeFileName(const Text& storedName);

// Writes a revealed file: complete in a temporary file first, then put in place; an existing file is
// replaced only when replaceExisting. Throws FileError with the reason.
void WriteRevealedFile(const Text& path, const std::vector<uint8_t>& data, bool replaceExisting = true);

}  // namespace quarnel
