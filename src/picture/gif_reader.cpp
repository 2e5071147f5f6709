// GIF files through giflib: the first frame painted on the logical screen.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "picture/codec.h"
#include "picture/error_text.h"
#include "picture/picture_readers.h"

namespace quarnel {
namespace {

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t position;
};

int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (count <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(count), source->size - source->position);
  // An empty file has no buffer at all, and memcpy must not see its null pointer even for 0 bytes.
  if (n == 0) return 0;
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void GifFailure(int error) {
  const char* text = GifErrorString(error);
  throw PictureError("Не удалось прочитать GIF: " + GifErrorText(error, text ? text : ""));
}

[[noreturn]] void GifFailure(const char* text) { throw PictureError(std::string("Не удалось прочитать GIF: ") + text); }

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
};

Rgb ColourAt(const ColorMapObject* map, int index) {
  if (!map || !map->Colors || index < 0 || index >= map->ColorCount) return {};
  const GifColorType& c = map->Colors[index];
  return {c.Red, c.Green, c.Blue};
}

// Row of the frame that the n-th delivered line fills when the frame is interlaced.
int InterlacedRow(int n, int height) {
  static const int start[4] = {0, 4, 2, 1};
  static const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rowsInPass = start[pass] < height ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
    if (n < rowsInPass) return start[pass] + n * step[pass];
    n -= rowsInPass;
  }
  return -1;
}

}  // namespace

void ReadGifPicture(const uint8_t* data, size_t size, Bitmap& picture) {
  GifSource source{data, size, 0};
  int error = 0;
  GifPtr gif(DGifOpen(&source, GifRead, &error));
  if (!gif) GifFailure(error);

  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) GifFailure(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) GifFailure("в файле нет ни одного кадра");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) GifFailure(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) GifFailure(gif->Error);
      }
      continue;
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
    GifFailure("неизвестная запись");
  }

  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFailure(gif->Error);
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* palette = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!palette) GifFailure("нет палитры");

  // A zero logical screen (seen in the wild) falls back to the frame's own extent.
  int64_t screenWidth = gif->SWidth;
  int64_t screenHeight = gif->SHeight;
  int64_t left = frame.Left;
  int64_t top = frame.Top;
  if (screenWidth <= 0 || screenHeight <= 0) {
    screenWidth = frame.Width;
    screenHeight = frame.Height;
    left = top = 0;
  }
  CheckPictureSize(screenWidth, screenHeight);
  if (frame.Width <= 0 || frame.Height <= 0) GifFailure("пустой кадр");
  // The frame is decoded in full even where it is clipped, so it is held to the same limits.
  CheckPictureSize(frame.Width, frame.Height);

  const Rgb background = gif->SColorMap ? ColourAt(gif->SColorMap, gif->SBackGroundColor) : Rgb{};
  Bitmap decoded;
  decoded.SetSize(static_cast<int32_t>(screenWidth), static_cast<int32_t>(screenHeight));
  for (int32_t y = 0; y < decoded.Height(); ++y) {
    uint8_t* out = decoded.ScanLine(y);
    for (int32_t x = 0; x < decoded.Width(); ++x, out += 3) {
      out[0] = background.blue;
      out[1] = background.green;
      out[2] = background.red;
    }
  }

  Rgb colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = i == transparent ? background : ColourAt(palette, i);

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  const int64_t firstX = std::max<int64_t>(left, 0);
  const int64_t endX = std::min<int64_t>(left + frame.Width, screenWidth);
  for (int n = 0; n < frame.Height; ++n) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) GifFailure(gif->Error);
    const int64_t row = frame.Interlace ? InterlacedRow(n, frame.Height) : n;
    const int64_t y = top + row;
    if (row < 0 || y < 0 || y >= screenHeight || firstX >= endX) continue;
    uint8_t* out = decoded.ScanLine(static_cast<int32_t>(y)) + 3 * firstX;
    for (int64_t x = firstX; x < endX; ++x, out += 3) {
      const Rgb& c = colours[line[static_cast<size_t>(x - left)]];
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
    }
  }
  picture = std::move(decoded);
}

}  // namespace quarnel
