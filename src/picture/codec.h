// Picture files and in-memory JPEG: loading by extension, and the one JPEG encoder and decoder
// setting that every encode and decode of the program uses.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <stdexcept>

#include "platform/text.h"
#include "platform/bitmap.h"
#include "platform/memory_stream.h"

namespace quarnel {

// A reader or writer failed; what() is a Russian message for the user (UTF-8).
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Largest side and pixel count that a picture may declare; checked before anything is allocated.
constexpr int64_t MaxPictureSide = 65535;
constexpr int64_t MaxPicturePixels = 100'000'000;
// Throws PictureError unless width × height is within the limits above.
void CheckPictureSize(int64_t width, int64_t height);

// The picture becomes width × height pixels holding the buffer (rows top to bottom, BGR, no padding).
void BufferToBitmap(Bitmap& picture, const uint8_t* pixels, int32_t width, int32_t height);
// Copies the picture into pixels, which holds Width × Height × 3 bytes.
void BitmapToBuffer(const Bitmap& picture, uint8_t* pixels);

// What a load found that the caller may want to tell the user.
struct PictureLoadNotes {
  bool incomplete = false;  // a JPEG ended early; the missing part of the picture is grey
};

// Loads a .png, .jpg/.jpeg, .gif or .bmp file (extension in any case) as 24 bits; false, picture
// untouched, when the file is missing or the extension unknown. A file the reader cannot read throws.
// A baseline JPEG that gives its height in a DNL marker is loaded too.
bool LoadPictureFile(Bitmap& picture, const Text& fileName, PictureLoadNotes* notes = nullptr);

// Reusable libjpeg compress session: the program's encoder settings, kept alive across encodes.
class JpegEncoder {
 public:
  JpegEncoder();
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;
  // Empties stream and writes the picture into it as a baseline 4:2:0 JFIF JPEG at quality (1..100).
  void Encode(const Bitmap& picture, MemoryStream& stream, int quality);
  // Same for width × height pixels laid out as a Bitmap's (rows top to bottom, BGR, no padding).
  void EncodePixels(const uint8_t* pixels, int32_t width, int32_t height, MemoryStream& stream, int quality);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// Reusable libjpeg decompress session with the program's decoder settings.
class JpegDecoder {
 public:
  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;
  // Decodes size bytes of JPEG into picture as 24 bits; throws PictureError on a bad stream, after
  // which picture holds no meaningful pixels (decode into a temporary to keep the old ones).
  void Decode(const uint8_t* data, size_t size, Bitmap& picture);
  // Decodes a colour JPEG of exactly width × height into out (width × height × 3 bytes) as Y, Cb, Cr
  // per pixel after upsampling, before colour conversion: YccToBgr (picture/ycc.h) of it is what
  // Decode delivers. Throws PictureError for any other stream. With rows below height only the first
  // rows are decoded (the rest of out is left alone): they come out exactly as in a whole decode.
  void DecodeYcc(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* out,
                 int32_t rows = INT32_MAX);
  // True when the last Decode ran out of data before the picture's end; the missing part is grey.
  bool LastWasIncomplete() const;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// Runs 8 × 8 blocks of luma samples through the luma path of the program's JPEG settings: the
// encoder's transform and quantiser at a quality, then the decoder's inverse transform. A luma block
// of a colour picture comes back from a real round trip exactly as a block does from this one.
class LumaBlockRoundTrip {
 public:
  LumaBlockRoundTrip();
  ~LumaBlockRoundTrip();
  LumaBlockRoundTrip(const LumaBlockRoundTrip&) = delete;
  LumaBlockRoundTrip& operator=(const LumaBlockRoundTrip&) = delete;
  // blocks holds count blocks of 64 samples (rows first); out receives the decoded samples likewise.
  void Run(const uint8_t* blocks, size_t count, int quality, uint8_t* out);

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// A copy of a baseline JPEG whose frame gives height 0 and whose first scan is followed by a DNL marker,
// with the DNL's height put into the frame (libjpeg skips the DNL itself); empty for any other data.
std::vector<uint8_t> WithDnlHeight(const uint8_t* data, size_t size);

// Writes the picture as a JPEG file at quality, replacing the file whole; throws PictureError when
// it cannot be encoded and FileError (platform/file_io.h) when the file cannot be written.
void SavePictureFile(const Bitmap& picture, const Text& fileName, int quality);
// Empties the stream and writes the picture into it as JPEG at quality.
void SavePictureStream(const Bitmap& picture, MemoryStream& stream, int quality);
// Same, with a caller's encoder session.
void SavePictureStream(const Bitmap& picture, MemoryStream& stream, int quality, JpegEncoder& encoder);
// Decodes the JPEG in the stream into picture; false, picture untouched, when the stream is empty.
bool LoadPictureStream(Bitmap& picture, MemoryStream& stream);
// Same, with a caller's decoder session.
bool LoadPictureStream(Bitmap& picture, MemoryStream& stream, JpegDecoder& decoder);

}  // namespace quarnel
