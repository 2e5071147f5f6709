// PNG files through libpng, flattened to 24 bits over black.

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <png.h>

#include "picture/codec.h"
#include "picture/error_text.h"
#include "picture/picture_readers.h"

namespace quarnel {
namespace {

// Read cursor over the in-memory file, reached by `PngRead` through the io pointer and by
// `PngErrorHandler` through the error pointer; `message` keeps libpng's last error text for the
// thrown `PictureError`.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t position;
  char message[256];
};

// Must not return to libpng: it stores the text, truncated to 255 chars, then longjmps back to the
// setjmp in `ReadPngPicture`.
void PngErrorHandler(png_structp png, png_const_charp text) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", text ? text : "unknown error");
  png_longjmp(png, 1);
}

void PngWarningHandler(png_structp, png_const_charp) {}

// `position` never passes `size`, so the subtraction cannot wrap; a short read becomes a libpng
// error instead of a read past the buffer.
void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->size - source->position) png_error(png, "unexpected end of file");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

struct PngHandlesDeleter {
  void operator()(PngHandles* h) const {
    // Passes null for `info` when `png_create_info_struct` failed, so only the read struct is
    // destroyed.
    png_destroy_read_struct(&h->png, h->info ? &h->info : nullptr, nullptr);
    delete h;
  }
};

using PngHandlesPtr = std::unique_ptr<PngHandles, PngHandlesDeleter>;

}  // namespace

void ReadPngPicture(const uint8_t* data, size_t size, Bitmap& picture) {
  PngSource source{data, size, 0, {}};
  PngHandlesPtr handles(new PngHandles);
  // Decoding goes into a local bitmap, so the caller's picture is untouched when anything throws.
  Bitmap decoded;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;

  // Checked before libpng is involved, so a non-PNG file gets its own message.
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, signature, 8) != 0)
    throw PictureError("Не удалось прочитать PNG: файл не является изображением PNG");

  handles->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngErrorHandler, PngWarningHandler);
  if (!handles->png) throw PictureError("Не удалось прочитать PNG: нет памяти");
  handles->info = png_create_info_struct(handles->png);
  if (!handles->info) throw PictureError("Не удалось прочитать PNG: нет памяти");
  png_structp png = handles->png;
  png_infop info = handles->info;

  // Every later `png_error`, from libpng or from `PngRead`, returns here with a nonzero value and
  // becomes a thrown `PictureError` carrying the stored text.
  if (setjmp(png_jmpbuf(png))) throw PictureError("Не удалось прочитать PNG: " + PngErrorText(source.message));

  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  CheckPictureSize(width, height);

  // Samples are used as stored: no gamma, no colour profile, no significant-bits rescaling.
  if (bitDepth == 16) png_set_strip_16(png);
  // After these transforms each pixel is 8-bit BGR or BGRA; e.g. 2-bit gray with tRNS expands to 8
  // bits, gains alpha, then becomes four channels.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Makes `png_read_image` run all Adam7 passes, so interlaced files fill the rows too.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int channels = png_get_channels(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // The copy loop below assumes exactly 3 or 4 bytes per pixel with no row padding.
  if ((channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8 ||
      rowBytes != static_cast<size_t>(width) * static_cast<size_t>(channels))
    png_error(png, "unexpected pixel layout");

  // One contiguous buffer; e.g. 100×50 BGRA gives rowBytes 400 and 20000 bytes.
  pixels.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + rowBytes * y;
  png_read_image(png, rows.data());

  decoded.SetSize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  for (png_uint_32 y = 0; y < height; ++y) {
    const uint8_t* in = rows[y];
    uint8_t* out = decoded.ScanLine(static_cast<int32_t>(y));
    if (channels == 3) {
      std::memcpy(out, in, static_cast<size_t>(width) * 3);
      continue;
    }
    // Composited over black: each channel scaled by its opacity.
    for (png_uint_32 x = 0; x < width; ++x, in += 4, out += 3) {
      // E.g. blue 200 at alpha 128 gives 200*128/255 = 100; alpha 255 keeps the value and alpha 0
      // gives black.
      const unsigned alpha = in[3];
      out[0] = static_cast<uint8_t>(in[0] * alpha / 255);
      out[1] = static_cast<uint8_t>(in[1] * alpha / 255);
      out[2] = static_cast<uint8_t>(in[2] * alpha / 255);
    }
  }
  picture = std::move(decoded);
}

}  // namespace quarnel
