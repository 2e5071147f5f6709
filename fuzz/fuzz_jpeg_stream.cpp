// The JPEG decoder and the carrier's decode of its memory stream on arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "carrier/jpeg_steg.h"
#include "picture/codec.h"

namespace {

// Largest picture a frame header may claim here. Pictures up to the codec's limit decode, but one of
// 100 M pixels takes seconds even when its data is missing, which is no finding and stalls the search.
constexpr uint64_t FuzzMaxPixels = 4'000'000;

// The size in the first frame header (SOFn), or 0 when there is none.
uint64_t ClaimedPixels(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF) continue;
    const uint8_t m = data[i + 1];
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      const uint64_t height = static_cast<uint64_t>(data[i + 5]) << 8 | data[i + 6];
      const uint64_t width = static_cast<uint64_t>(data[i + 7]) << 8 | data[i + 8];
      return width * height;
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ClaimedPixels(data, size) > FuzzMaxPixels) return 0;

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
  quarnel::JPEG_STEG carrier;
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
