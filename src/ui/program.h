// Program-wide objects, created once when the main window is built and kept until the process ends.
#pragma once

#include "carrier/carrier.h"
#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "platform/text.h"

namespace quarnel {

// Folder of the running executable, without a trailing separator.
extern Text ProgramDir;
extern KeyFile* MainKeyFile;
extern Cryptor* MainCryptor;
// Carrier of the add-secret dialog, the hide command and the embedding worker.
extern Carrier* HideCarrier;
// Carrier of the extract-secret dialog and the reveal command.
extern Carrier* RevealCarrier;

// Sets ProgramDir and creates MainKeyFile, MainCryptor, HideCarrier and RevealCarrier in that order;
// a second call replaces them with fresh objects.
void CreateProgramObjects();

}  // namespace quarnel
