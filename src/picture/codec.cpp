// Pixel copies, loading picture files by extension, and JPEG in files and memory streams.

#include "picture/codec.h"

#include <cstring>
#include <string>

#include "picture/picture_readers.h"
#include "platform/file_io.h"

namespace quarnel {
namespace {

// A picture file larger than this is not read into memory at all.
constexpr size_t MaxPictureFileBytes = size_t{1} << 30;

}  // namespace

// Each side is checked before the product is formed, so width * height never exceeds 65535², which
// cannot overflow int64. A 20000 × 20000 picture passes the side check but is refused: 400,000,000
// pixels is over the 100,000,000 limit.
void CheckPictureSize(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw PictureError("Недопустимый размер изображения: " + std::to_string(width) + "x" + std::to_string(height));
  if (width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels)
    throw PictureError("Изображение слишком велико: " + std::to_string(width) + "x" + std::to_string(height));
}

// SetSize comes first because RowBytes depends on the new width. Source row y is read from offset
// rowBytes * y, with rows back to back.
void BufferToBitmap(Bitmap& picture, const uint8_t* pixels, int32_t width, int32_t height) {
  picture.SetSize(width, height);
  const size_t rowBytes = picture.RowBytes();
  for (int32_t y = 0; y < picture.Height(); ++y)
    std::memcpy(picture.ScanLine(y), pixels + rowBytes * static_cast<size_t>(y), rowBytes);
}

// pixels must hold Height × RowBytes bytes; each row is written right after the previous one.
void BitmapToBuffer(const Bitmap& picture, uint8_t* pixels) {
  const size_t rowBytes = picture.RowBytes();
  for (int32_t y = 0; y < picture.Height(); ++y)
    std::memcpy(pixels + rowBytes * static_cast<size_t>(y), picture.ScanLine(y), rowBytes);
}

bool LoadPictureFile(Bitmap& picture, const Text& fileName, PictureLoadNotes* notes) {
  if (!FileExists(fileName)) return false;
  const Text extension = LowerCase(PathExtension(fileName));
  void (*reader)(const uint8_t*, size_t, Bitmap&) = nullptr;
  bool jpeg = false;
  // The extension is checked before the file is read, so an unknown type costs no read. JPEG gets
  // no reader pointer because it needs a decoder object and the DNL handling.
  if (extension == u".png") {
    reader = ReadPngPicture;
  } else if (extension == u".jpg" || extension == u".jpeg") {
    jpeg = true;
  } else if (extension == u".gif") {
    reader = ReadGifPicture;
  } else if (extension == u".bmp") {
    reader = ReadBmpPicture;
  } else {
    return false;
  }

  // This throws FileError when the file is unreadable or over 1 GiB, so an existing file can raise
  // instead of returning false.
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName, MaxPictureFileBytes);
  // Decoding into a local Bitmap and moving it only on success leaves picture as it was when a
  // reader throws.
  Bitmap loaded;
  if (jpeg) {
    JpegDecoder decoder;
    // The result is empty unless the frame declares height 0 and a DNL follows, in which case the
    // original bytes are decoded.
    const std::vector<uint8_t> dnl = WithDnlHeight(bytes.data(), bytes.size());
    const std::vector<uint8_t>& source = dnl.empty() ? bytes : dnl;
    decoder.Decode(source.data(), source.size(), loaded);
    // Only JPEG sets the note; for other formats incomplete keeps whatever the caller put there.
    if (notes) notes->incomplete = decoder.LastWasIncomplete();
  } else {
    reader(bytes.data(), bytes.size(), loaded);
  }
  picture = std::move(loaded);
  return true;
}

// The whole JPEG is built in memory first, so a failed encode never touches the file.
void SavePictureFile(const Bitmap& picture, const Text& fileName, int quality) {
  MemoryStream stream;
  SavePictureStream(picture, stream, quality);
  WriteFileAtomically(fileName, stream.Data(), stream.Size());
}

void SavePictureStream(const Bitmap& picture, MemoryStream& stream, int quality) {
  JpegEncoder encoder;
  encoder.Encode(picture, stream, quality);
}

void SavePictureStream(const Bitmap& picture, MemoryStream& stream, int quality, JpegEncoder& encoder) {
  encoder.Encode(picture, stream, quality);
}

bool LoadPictureStream(Bitmap& picture, MemoryStream& stream) {
  JpegDecoder decoder;
  return LoadPictureStream(picture, stream, decoder);
}

bool LoadPictureStream(Bitmap& picture, MemoryStream& stream, JpegDecoder& decoder) {
  // Unlike LoadPictureFile, a non-empty stream is decoded straight into picture, so a throwing
  // decode changes it.
  if (stream.Size() == 0) return false;
  decoder.Decode(stream.Data(), stream.Size(), picture);
  return true;
}

}  // namespace quarnel
