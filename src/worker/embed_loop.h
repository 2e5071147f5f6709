// The embed-and-verify loop: encode, decode, read back, repair, until every bit survives; only then
// is the output written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "carrier/jpeg_steg.h"
#include "platform/file_io.h"

namespace quarnel {

// Most iterations one embedding may take.
constexpr int32_t IterationLimit = 50;
// Unsuccessful iterations of the current run so far; written by the loop, read by progress reports.
extern std::atomic<int32_t> IterationCount;

struct EmbedHooks {
  // Read at the top of each iteration; true stops the run before the next encode.
  std::function<bool()> terminated;
  // After each unsuccessful iteration, before IterationCount is raised.
  std::function<void()> onIteration;
  // After the file has been written.
  std::function<void()> onSuccess;
};

enum class EmbedOutcome { Succeeded, LimitReached, Cancelled };

// Runs the loop on carrier and, on success, writes the verified JPEG bytes atomically to its FileName
// (an existing file is replaced unless write says otherwise). Throws FileError or PictureError when
// encoding, decoding or writing fails; nothing is written then.
EmbedOutcome RunEmbedLoop(JPEG_STEG& carrier, const EmbedHooks& hooks, const WriteOptions& write = {});

}  // namespace quarnel
