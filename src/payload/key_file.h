// The key file: byte rings of individual lengths, stored masked with a pass phrase and closed by a checksum.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quarnel {

// Result codes of KeyFile::Load.
enum KeyFileResult : int32_t {
  KeyFileLoaded = 0,          // rings in memory, positions pseudo-random
  KeyFileCannotOpen = -1,     // missing, unreadable or not a regular file
  KeyFileShortRead = -3,      // the read delivered fewer bytes than the file is long, or the file is over 64 MiB
  KeyFileBadChecksum = -4,    // damaged file or wrong pass phrase
  KeyFileMalformed = -5,      // checksum fits but the layout does not: shorter than 8 or 8 + 4R bytes,
                              // no ring at all, a ring of length 0, or a ring reaching past the data area
  KeyFileBadPassPhrase = -6,  // pass phrase longer than KeyFileMaxPassPhrase bytes; the file is not read
};

// The message for a Load that did not return KeyFileLoaded for the file at path.
Text KeyFileLoadMessage(int32_t result, const Text& path);

// Largest key file Load reads; anything longer is refused before reading (KeyFileShortRead).
inline constexpr uint64_t KeyFileMaxSize = 64ull * 1024 * 1024;
// Longest pass phrase Load accepts, in bytes.
inline constexpr size_t KeyFileMaxPassPhrase = 999;

// Rings of key bytes and one running position per ring; the positions are the cipher's state.
// Invariants after a successful Load: every ring is at least 1 byte long and lies inside RingData,
// and Positions has RingCount entries. Every failed Load leaves RingCount 0.
class KeyFile {
 public:
  uint32_t RingCount = 0;                                      // number of rings R; 0 when nothing is loaded
  uint32_t DataLength = 0;                                     // bytes in RingData
  std::vector<uint32_t> RingOffsets;                           // start of ring i in RingData
  std::vector<uint32_t> RingLengths;                           // length of ring i in bytes
  std::vector<uint32_t> Positions = std::vector<uint32_t>(1);  // current position in ring i
  std::vector<uint8_t> RingData;                               // the rings, one after another

  // Reads, unmasks (empty passPhrase: stored unmasked) and checks the file at path; returns a KeyFileResult.
  int32_t Load(const Text& path, const std::string& passPhrase);
  // Pseudo-random positions from the calendar time and rand(); the commands overwrite them before use.
  void RandomizePositions();
  // Replaces the positions with exactly RingCount values from values (nothing is read when RingCount is 0).
  void SetPositions(const uint32_t* values);
};

}  // namespace quarnel
