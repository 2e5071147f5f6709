// The JPEG decoder and the carrier's decode of its memory stream on arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "carrier/carrier.h"
#include "fuzz_limits.h"
#include "picture/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (quarnel::fuzzing::ClaimedPixels(data, size) > quarnel::fuzzing::FuzzMaxPixels) return 0;

  // A fresh session per input: a reused one keeps the tables of the previous stream, so a finding
  // would depend on the inputs before it.
  quarnel::Bitmap picture;
  try {
    quarnel::JpegDecoder decoder;
    decoder.Decode(data, size, picture);
  } catch (const quarnel::PictureError&) {
  }

  // The carrier as the embed loop drives it: a picture of the decoded size whose stream is replaced by
  // the input, then decoded, read back and repaired. Small sizes only, to keep each run short.
  if (picture.Empty() || picture.Width() > 256 || picture.Height() > 256) return 0;
  quarnel::Carrier carrier;
  quarnel::Bitmap source;
  source.SetSize(picture.Width(), picture.Height());
  for (size_t i = 0; i < source.SizeBytes(); ++i) source.Bits()[i] = static_cast<uint8_t>(i * 7);
  carrier.LoadBitmap(source);
  const uint8_t payload[2] = {0x5A, 0xC3};
  carrier.SetPayload(payload, std::min<int32_t>(carrier.Capacity, 2));
  carrier.JpegStream.Buffer().assign(data, data + size);
  try {
    carrier.DecodeJpeg();
    carrier.RepairPass();
  } catch (const quarnel::PictureError&) {
  }
  return 0;
}
