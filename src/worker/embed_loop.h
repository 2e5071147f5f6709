// The embed-and-verify loop: encode, decode, read back, repair, until every bit survives; only then
// is the output written.
#pragma once

#include <cstdint>
#include <functional>

#include "carrier/carrier.h"
#include "platform/file_io.h"
#include "settings/settings.h"

namespace quarnel {

struct EmbedHooks {
  // Read at the top of each iteration; true stops the run before the next encode.
  std::function<bool()> terminated;
  // After each unsuccessful iteration, with its number (1 for the first).
  std::function<void(int32_t failed)> onIteration;
  // After the file has been written.
  std::function<void()> onSuccess;
};

enum class EmbedOutcome { Succeeded, LimitReached, Cancelled };

struct EmbedResult {
  EmbedOutcome outcome = EmbedOutcome::Cancelled;
  int32_t failedIterations = 0;  // iterations whose read-back had a wrong bit
  // Round trips made: the failed ones and, on success, the verifying one.
  int32_t RoundTrips() const { return failedIterations + (outcome == EmbedOutcome::Succeeded ? 1 : 0); }
};

// Runs the loop on carrier and, on success, writes the verified JPEG bytes atomically to its FileName
// (an existing file is replaced unless write says otherwise). Throws FileError or PictureError when
// encoding, decoding or writing fails; nothing is written then.
EmbedResult RunEmbedLoop(Carrier& carrier, const EmbedHooks& hooks, const WriteOptions& write = {});

}  // namespace quarnel
