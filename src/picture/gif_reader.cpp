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

// Reads the records before the first frame; returns the transparent colour its control block names.
int SkipToFirstFrame(GifFileType* gif) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) GifFailure(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) GifFailure("в файле нет ни одного кадра");
    if (record == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (record != EXTENSION_RECORD_TYPE) GifFailure("неизвестная запись");
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) GifFailure(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == 4) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) GifFailure(gif->Error);
    }
  }
}

// Where the frame lies on the logical screen, and the screen's size.
struct Placement {
  int64_t screenWidth, screenHeight, left, top;
};

Placement PlaceFrame(const GifFileType* gif) {
  const GifImageDesc& frame = gif->Image;
  Placement at{gif->SWidth, gif->SHeight, frame.Left, frame.Top};
  // A zero logical screen (seen in the wild) falls back to the frame's own extent.
  if (at.screenWidth <= 0 || at.screenHeight <= 0) at = {frame.Width, frame.Height, 0, 0};
  CheckPictureSize(at.screenWidth, at.screenHeight);
  if (frame.Width <= 0 || frame.Height <= 0) GifFailure("пустой кадр");
  // The frame is decoded in full even where it is clipped, so it is held to the same limits.
  CheckPictureSize(frame.Width, frame.Height);
  return at;
}

// Decodes the frame's rows onto picture, clipped to the screen; transparent pixels keep the background.
void PaintFrame(GifFileType* gif, const Placement& at, const Rgb colours[256], Bitmap& picture) {
  const GifImageDesc& frame = gif->Image;
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  const int64_t firstX = std::max<int64_t>(at.left, 0);
  const int64_t endX = std::min<int64_t>(at.left + frame.Width, at.screenWidth);
  for (int n = 0; n < frame.Height; ++n) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) GifFailure(gif->Error);
    const int64_t row = frame.Interlace ? InterlacedRow(n, frame.Height) : n;
    const int64_t y = at.top + row;
    if (row < 0 || y < 0 || y >= at.screenHeight || firstX >= endX) continue;
    uint8_t* out = picture.ScanLine(static_cast<int32_t>(y)) + 3 * firstX;
    for (int64_t x = firstX; x < endX; ++x, out += 3) {
      const Rgb& c = colours[line[static_cast<size_t>(x - at.left)]];
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
    }
  }
}

}  // namespace

void ReadGifPicture(const uint8_t* data, size_t size, Bitmap& picture) {
  GifSource source{data, size, 0};
  int error = 0;
  GifPtr gif(DGifOpen(&source, GifRead, &error));
  if (!gif) GifFailure(error);
  const int transparent = SkipToFirstFrame(gif.get());
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) GifFailure(gif->Error);
  const ColorMapObject* palette = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!palette) GifFailure("нет палитры");
  const Placement at = PlaceFrame(gif.get());

  const Rgb background = gif->SColorMap ? ColourAt(gif->SColorMap, gif->SBackGroundColor) : Rgb{};
  Bitmap decoded;
  decoded.SetSize(static_cast<int32_t>(at.screenWidth), static_cast<int32_t>(at.screenHeight));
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
  PaintFrame(gif.get(), at, colours, decoded);
  picture = std::move(decoded);
}

}  // namespace quarnel
