// The file readers behind LoadPictureFile; each decodes a whole file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

namespace quarnel {

// Each fills picture (24 bits) from size bytes of a file of its format; throws PictureError on
// anything it cannot read. picture is only written once the whole file has been decoded.
void ReadPngPicture(const uint8_t* data, size_t size, Bitmap& picture);
void ReadGifPicture(const uint8_t* data, size_t size, Bitmap& picture);
void ReadBmpPicture(const uint8_t* data, size_t size, Bitmap& picture);

}  // namespace quarnel
