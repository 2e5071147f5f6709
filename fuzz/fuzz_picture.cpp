// Every picture reader on arbitrary bytes; the first byte picks the format.
#include <cstddef>
#include <cstdint>

#include "fuzz_limits.h"
#include "picture/codec.h"
#include "picture/picture_readers.h"
#include "platform/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t format = data[0] % 4;
  ++data;
  --size;
  quarnel::Bitmap picture;
  try {
    switch (format) {
      case 0:
        quarnel::ReadPngPicture(data, size, picture);
        break;
      case 1: {
        if (quarnel::fuzzing::ClaimedPixels(data, size) > quarnel::fuzzing::FuzzMaxPixels) return 0;
        quarnel::JpegDecoder decoder;
        decoder.Decode(data, size, picture);
        break;
      }
      case 2:
        if (quarnel::fuzzing::ClaimedGifPixels(data, size) > quarnel::fuzzing::FuzzMaxPixels) return 0;
        quarnel::ReadGifPicture(data, size, picture);
        break;
      default:
        quarnel::ReadBmpPicture(data, size, picture);
        break;
    }
  } catch (const quarnel::PictureError&) {
    return 0;
  }
  // A picture that was accepted must be whole: touch its first and last byte.
  if (!picture.Empty()) {
    volatile uint8_t sink = picture.Bits()[0];
    sink = picture.Bits()[picture.SizeBytes() - 1];
    (void)sink;
  }
  return 0;
}
