/*
 * Checks a hide request and turns it into the carrier's enciphered payload. CheckHideRequest runs
 * first, in a fixed order of checks, and measures dataSize. PrepareHide then takes that dataSize,
 * reads the file or text again and builds the container. It refuses when the result no longer has
 * the measured size, so what was checked is what gets hidden.
 */
#include "payload/hide_command.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "payload/container.h"
#include "payload/messages.h"
#include "platform/file_io.h"
#include "settings/settings.h"

namespace quarnel {

uint32_t CalculateDataSize(SecretPage page, const Text& text, const Text& dataFilePath) {
  if (page == SecretPage::Text) return TextContainerSize(text);
  if (dataFilePath.empty() || !FileExists(dataFilePath)) return 0;
  // The whole path is passed because FileContainerSize reduces it to the file name itself.
  const uint64_t size = FileContainerSize(static_cast<uint64_t>(FileSizeOf(dataFilePath)), dataFilePath);
  return size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                     : static_cast<uint32_t>(size);
}

Text CheckHideRequest(const HideRequest& r, uint32_t& dataSize) {
  if (!r.sourceImageLoaded) return msg::NoSourcePicture;
  if (r.page == SecretPage::File) {
    if (r.dataFilePath.empty()) return msg::NoDataFile;
    // Bytes already in hand need no file on disk; only the path's name is used then.
    if (!r.dataFileBytes && !FileExists(r.dataFilePath)) return msg::DataFileMissing;
  } else if (r.text.empty()) {
    return msg::EmptyText;
  }
  if (!FileExists(r.keyFilePath)) return msg::KeyFileMissing;
  if (r.page == SecretPage::File && r.dataFileBytes) {
    // Bytes in hand are measured directly, not the file at dataFilePath.
    const uint64_t size = FileContainerSize(r.dataFileBytes->size(), r.dataFilePath);
    dataSize = static_cast<uint32_t>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
  } else {
    dataSize = CalculateDataSize(r.page, r.text, r.dataFilePath);
  }
  // A capacity of zero or below lets no container through, since every non-empty request gives at
  // least 11 bytes.
  const uint32_t capacity = r.carrierCapacity > 0 ? static_cast<uint32_t>(r.carrierCapacity) : 0;
  if (dataSize > capacity) return msg::TooLarge;
  // Last, so the other checks keep their order; the desktop program warns here, before its save dialog.
  if (!PasswordFitsAnsi(r.password)) return msg::PasswordNotAnsi;
  return Text();
}

namespace {

// The data file's bytes, expected long; the message when they cannot be had.
Text ReadDataFile(const HideRequest& r, uint64_t expected, std::vector<uint8_t>& bytes) {
  if (r.dataFileBytes) {
    // The caller's bytes are copied, so the request stays unchanged.
    bytes = *r.dataFileBytes;
    return Text();
  }
  try {
    // One byte more than expected is enough to tell that the file grew.
    bytes = ReadWholeFile(r.dataFilePath, static_cast<size_t>(expected) + 1);
  } catch (const FileError& e) {
    // The file counts as changed when the reader says so or when its size on disk now differs from
    // the expected size; any other failure counts as unreadable.
    const bool changed = e.Fault() == FileFault::Changed ||
        (FileExists(r.dataFilePath) && FileSizeOf(r.dataFilePath) != static_cast<int64_t>(expected));
    return changed ? msg::DataFileChanged : msg::DataFileUnreadable;
  }
  return Text();
}

}  // namespace

Text PrepareHide(const HideRequest& r, uint32_t dataSize, const Text& outputName, KeyFile& keys, Cryptor& cryptor,
                 Carrier& carrier) {
  // The output name is set even when a later step refuses.
  carrier.FileName = WithExtension(outputName, u".jpg");
  if (!PasswordFitsAnsi(r.password)) return msg::PasswordNotAnsi;
  if (const int32_t loaded = keys.Load(r.keyFilePath, KeyFilePassPhrase); loaded != KeyFileLoaded)
    return KeyFileLoadMessage(loaded, r.keyFilePath);

  std::vector<uint8_t> container;
  if (r.page == SecretPage::File) {
    const Text name = PathFileName(r.dataFilePath);
    // The stored name is text; bytes that are no UTF-8 would arrive as something else.
    if (HasUndecodedBytes(name)) return msg::DataFileNameNotUtf8;
    const uint64_t overhead = 2 * static_cast<uint64_t>(name.size()) + 6;
    // A dataSize smaller than this name's overhead cannot have come from this name, so the file is
    // taken as changed.
    if (dataSize < overhead) return msg::DataFileChanged;
    // The file's own byte count: a dataSize of 116 with a 5-unit name expects 100 bytes.
    const uint64_t expected = dataSize - overhead;
    std::vector<uint8_t> bytes;
    if (const Text message = ReadDataFile(r, expected, bytes); !message.empty()) return message;
    // The container must never carry bytes that are not the file's.
    if (bytes.size() != expected) return msg::DataFileChanged;
    container = BuildFileContainer(name, bytes.data(), bytes.size());
  } else {
    container = BuildTextContainer(r.text);
  }
  // For a text, this catches a text whose container size differs from the size measured at the
  // check.
  if (container.size() != dataSize) return msg::DataFileChanged;

  // Keyed only after Load succeeded, so the ring count that the positions rely on is set.
  KeyFromPassword(keys, cryptor, r.password);
  cryptor.Encrypt(container.data(), static_cast<int32_t>(container.size()));
  carrier.SetPayload(container.data(), static_cast<int32_t>(container.size()));
  carrier.Quality = r.quality;
  return Text();
}

}  // namespace quarnel
