#include "worker/embed_loop.h"

namespace quarnel {

std::atomic<int32_t> IterationCount{0};

EmbedOutcome RunEmbedLoop(JPEG_STEG& carrier, const EmbedHooks& hooks, const WriteOptions& write) {
  IterationCount = 0;
  // A payload beyond the whole blocks would read and repair outside the picture.
  if (static_cast<int64_t>(carrier.PayloadBits) > static_cast<int64_t>(carrier.Columns) * carrier.Rows) {
    throw PictureError("Размер контейнера не позволяет вместить столько данных!");
  }
  const auto terminated = [&] { return hooks.terminated && hooks.terminated(); };
  while (IterationCount < IterationLimit && !terminated()) {
    carrier.EncodeJpeg();
    carrier.DecodeJpeg();
    if (carrier.RepairPass()) {
      // Nothing changed since the encode, so these are the very bytes whose bits were verified.
      const MemoryStream& jpeg = carrier.JpegStream;
      WriteFileAtomically(carrier.FileName, jpeg.Data(), jpeg.Size(), write);
      if (hooks.onSuccess) hooks.onSuccess();
      return EmbedOutcome::Succeeded;
    }
    if (hooks.onIteration) hooks.onIteration();
    ++IterationCount;
  }
  return terminated() ? EmbedOutcome::Cancelled : EmbedOutcome::LimitReached;
}

}  // namespace quarnel
