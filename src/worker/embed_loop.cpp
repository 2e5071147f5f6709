#include "worker/embed_loop.h"

#include "payload/messages.h"

namespace quarnel {

EmbedResult RunEmbedLoop(Carrier& carrier, const EmbedHooks& hooks, const WriteOptions& write) {
  EmbedResult result;
  // A payload beyond the whole blocks would read and repair outside the picture.
  if (static_cast<int64_t>(carrier.PayloadBits) > static_cast<int64_t>(carrier.Columns) * carrier.Rows) {
    throw PictureError(ToUtf8(msg::TooLarge));
  }
  const auto terminated = [&] { return hooks.terminated && hooks.terminated(); };
  while (result.failedIterations < IterationLimit && !terminated()) {
    // The unchanged picture nearly always reads back wrong: its round trip encodes only the rows that
    // carry bits. Should it read back right, the whole picture is encoded and checked in its place.
    carrier.EncodeJpeg(result.failedIterations > 0);
    carrier.DecodeJpeg();
    bool right = carrier.RepairPass();
    if (right && !carrier.StreamIsWhole()) {
      carrier.EncodeJpeg();
      carrier.DecodeJpeg();
      right = carrier.RepairPass();
    }
    if (right) {
      // Nothing changed since the encode, so these are the very bytes whose bits were verified.
      const MemoryStream& jpeg = carrier.JpegStream;
      WriteFileAtomically(carrier.FileName, jpeg.Data(), jpeg.Size(), write);
      if (hooks.onSuccess) hooks.onSuccess();
      result.outcome = EmbedOutcome::Succeeded;
      return result;
    }
    ++result.failedIterations;
    if (hooks.onIteration) hooks.onIteration(result.failedIterations);
  }
  result.outcome = terminated() ? EmbedOutcome::Cancelled : EmbedOutcome::LimitReached;
  return result;
}

}  // namespace quarnel
