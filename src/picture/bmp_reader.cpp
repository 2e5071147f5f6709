// Windows and OS/2 bitmap files: our own reader, every read bounded by the file's length.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "picture/codec.h"
#include "picture/picture_readers.h"

namespace quarnel {
namespace {

enum Compression : uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

[[noreturn]] void BmpFailure(const std::string& reason) { throw PictureError("Не удалось прочитать BMP: " + reason); }

// Little-endian reads that refuse to look past the end of the file.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint8_t U8(uint64_t offset) const {
    Need(offset, 1);
    return data_[offset];
  }
  uint16_t U16(uint64_t offset) const {
    Need(offset, 2);
    return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  uint32_t U32(uint64_t offset) const {
    Need(offset, 4);
    return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
        static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
  }
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }
  const uint8_t* At(uint64_t offset) const { return data_ + offset; }

 private:
  void Need(uint64_t offset, uint64_t count) const {
    if (!Has(offset, count)) BmpFailure("файл обрезан");
  }
  const uint8_t* data_;
  size_t size_;
};

struct Colour {
  uint8_t blue = 0, green = 0, red = 0;
};

// One colour channel of a 16- or 32-bit pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!mask) return;
    while (!((mask >> shift) & 1)) ++shift;
    max = mask >> shift;
  }
  uint8_t Get(uint32_t pixel) const {
    if (!max) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct Header {
  uint32_t headerSize = 0;  // of the information header, which tells its kind
  uint32_t pixelOffset = 0;
  int64_t width = 0;
  int64_t height = 0;  // positive; topDown tells the row order
  bool topDown = false;
  bool os2 = false;
  uint32_t planes = 1;
  uint32_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t sizeImage = 0;
  uint32_t coloursUsed = 0;
  unsigned paletteEntryBytes = 4;
  uint32_t masks[3] = {0, 0, 0};
  bool haveMasks = false;
  std::vector<Colour> palette;
  Channel red, green, blue;
};

void PaintIndexed(const Header& h, uint32_t index, uint8_t* out) {
  const Colour c = index < h.palette.size() ? h.palette[index] : Colour{};
  out[0] = c.blue;
  out[1] = c.green;
  out[2] = c.red;
}

// Uncompressed rows: palette indices of 1, 2, 4 or 8 bits, or 16-, 24- and 32-bit pixels.
void ReadUncompressed(const Bytes& file, uint64_t offset, const Header& h, Bitmap& out) {
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
  if (!file.Has(offset, stride * static_cast<uint64_t>(h.height))) BmpFailure("данные изображения обрезаны");
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* in = file.At(offset + stride * static_cast<uint64_t>(row));
    const int64_t y = h.topDown ? row : h.height - 1 - row;
    uint8_t* px = out.ScanLine(static_cast<int32_t>(y));
    for (int64_t x = 0; x < h.width; ++x, px += 3) {
      switch (h.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * h.bitCount;
          const unsigned byte = in[bit / 8];
          const unsigned index = (byte >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1);
          PaintIndexed(h, index, px);
          break;
        }
        case 16:
        case 32: {
          const uint8_t* p = in + x * (h.bitCount / 8);
          const uint32_t pixel = h.bitCount == 16 ? static_cast<uint32_t>(p[0] | p[1] << 8)
                                                  : static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
          px[0] = h.blue.Get(pixel);
          px[1] = h.green.Get(pixel);
          px[2] = h.red.Get(pixel);
          break;
        }
        case 24:
          std::memcpy(px, in + x * 3, 3);
          break;
      }
    }
  }
}

// RLE8 and RLE4: pixels that the data never reaches stay black. Data that would paint outside
// the picture marks a broken file and is refused rather than clipped.
void ReadRle(const Bytes& file, uint64_t offset, const Header& h, Bitmap& out) {
  const bool four = h.compression == kRle4;
  uint64_t end = file.Size();
  if (h.sizeImage != 0 && file.Has(offset, h.sizeImage)) end = offset + h.sizeImage;
  uint64_t pos = offset;
  int64_t x = 0;
  int64_t row = 0;  // counted from the bottom
  auto put = [&](unsigned index) {
    if (x >= h.width || row >= h.height) BmpFailure("данные RLE выходят за край изображения");
    PaintIndexed(h, index, out.ScanLine(static_cast<int32_t>(h.height - 1 - row)) + 3 * x);
    ++x;
  };
  while (pos + 2 <= end) {
    const unsigned count = file.U8(pos);
    const unsigned value = file.U8(pos + 1);
    pos += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta: right and up
      if (pos + 2 > end) break;
      x += file.U8(pos);
      row += file.U8(pos + 1);
      pos += 2;
    } else {  // literal run, padded to a 16-bit boundary
      const uint64_t bytes = four ? (value + 1) / 2 : value;
      if (pos + bytes > end) BmpFailure("данные RLE обрезаны");
      for (unsigned i = 0; i < value; ++i) {
        const unsigned byte = file.U8(pos + (four ? i / 2 : i));
        put(four ? (i % 2 == 0 ? byte >> 4 : byte & 15) : byte);
      }
      pos += (bytes + 1) / 2 * 2;
    }
  }
}

// The file header and the information header of any of the known lengths.
Header ReadHeader(const Bytes& file) {
  Header h;
  h.pixelOffset = file.U32(10);
  h.headerSize = file.U32(14);
  const uint32_t headerSize = h.headerSize;
  if (headerSize == 12) {  // OS/2 1.x core header
    h.width = file.U16(18);
    h.height = file.U16(20);
    h.planes = file.U16(22);
    h.bitCount = file.U16(24);
    h.paletteEntryBytes = 3;
    return h;
  }
  if (headerSize != 16 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    BmpFailure("неизвестный заголовок длиной " + std::to_string(headerSize) + " байт");
  if (!file.Has(14, headerSize)) BmpFailure("файл обрезан");
  h.os2 = headerSize == 16 || headerSize == 64;
  h.width = file.I32(18);
  const int32_t height = file.I32(22);
  h.planes = file.U16(26);
  h.bitCount = file.U16(28);
  if (headerSize > 16) {
    h.compression = file.U32(30);
    h.sizeImage = file.U32(34);
    h.coloursUsed = file.U32(46);
  }
  h.topDown = height < 0;
  h.height = h.topDown ? -static_cast<int64_t>(height) : height;
  if (headerSize >= 52) {
    for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(54 + 4 * i);
    h.haveMasks = true;
  }
  return h;
}

// Refuses what this reader does not draw; takes the masks that follow a 40-byte header.
void CheckFormat(const Bytes& file, Header& h) {
  if (h.planes != 1) BmpFailure("число плоскостей не равно 1");
  if (h.width <= 0 || h.height <= 0)
    BmpFailure("недопустимый размер " + std::to_string(h.width) + "x" + std::to_string(h.height));
  if (!h.os2 && (h.compression == kJpeg || h.compression == kPng))
    BmpFailure("BMP со встроенным JPEG или PNG не поддерживается");
  const uint32_t bits = h.bitCount;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    BmpFailure("неподдерживаемая глубина цвета " + std::to_string(bits) + " бит");

  // OS/2 2.x uses 3 and 4 for Huffman and 24-bit RLE, neither of which is read here.
  if (h.os2 && (h.compression == 3 || h.compression == 4)) BmpFailure("неподдерживаемое сжатие OS/2");
  switch (h.compression) {
    case kRgb:
      break;
    case kRle8:
    case kRle4:
      if (bits != (h.compression == kRle8 ? 8u : 4u)) BmpFailure("сжатие RLE не соответствует глубине цвета");
      if (h.topDown) BmpFailure("сжатие RLE при записи строк сверху вниз");
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (bits != 16 && bits != 32) BmpFailure("битовые маски при глубине " + std::to_string(bits) + " бит");
      if (!h.haveMasks) {
        if (h.headerSize != 40) BmpFailure("нет битовых масок");
        for (int i = 0; i < 3; ++i) h.masks[i] = file.U32(14 + 40 + 4 * i);
      }
      break;
    case kJpeg:
    case kPng:
      BmpFailure("BMP со встроенным JPEG или PNG не поддерживается");
    default:
      BmpFailure("неизвестный способ сжатия " + std::to_string(h.compression));
  }
}

// The channels of 16- and 32-bit pixels: the file's masks, or the fixed layouts.
void SetChannels(Header& h) {
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    h.red = Channel(h.masks[0]);
    h.green = Channel(h.masks[1]);
    h.blue = Channel(h.masks[2]);
  } else if (h.bitCount == 16) {
    h.red = Channel(0x7C00);
    h.green = Channel(0x03E0);
    h.blue = Channel(0x001F);
  } else if (h.bitCount == 32) {
    h.red = Channel(0x00FF0000);
    h.green = Channel(0x0000FF00);
    h.blue = Channel(0x000000FF);
  }
}

// The palette follows the header (and, for a 40-byte header with bit fields, the masks).
void ReadPalette(const Bytes& file, Header& h) {
  uint64_t paletteOffset = 14 + static_cast<uint64_t>(h.headerSize);
  if (h.headerSize == 40 && h.compression == kBitFields) paletteOffset += 12;
  if (h.headerSize == 40 && h.compression == kAlphaBitFields) paletteOffset += 16;
  const uint64_t maxEntries = uint64_t{1} << h.bitCount;
  uint64_t entries = h.coloursUsed == 0 ? maxEntries : h.coloursUsed;
  // A palette that claims more than the file holds is a broken file, not a long palette.
  if (!file.Has(paletteOffset, entries * h.paletteEntryBytes)) {
    if (h.headerSize != 12 || h.coloursUsed != 0) BmpFailure("палитра не помещается в файле");
    const uint64_t left = file.Size() - std::min<uint64_t>(file.Size(), paletteOffset);
    entries = std::min<uint64_t>(entries, left / h.paletteEntryBytes);
  }
  entries = std::min(entries, maxEntries);
  h.palette.resize(entries);
  for (uint64_t i = 0; i < entries; ++i) {
    const uint8_t* p = file.At(paletteOffset + i * h.paletteEntryBytes);
    h.palette[i] = {p[0], p[1], p[2]};
  }
}

// The pixels, once the size is known to be allowed and uncompressed rows are known to be all there.
void ReadPixels(const Bytes& file, const Header& h, Bitmap& picture) {
  CheckPictureSize(h.width, h.height);
  if (h.pixelOffset >= file.Size()) BmpFailure("нет данных изображения");
  const bool rle = h.compression == kRle8 || h.compression == kRle4;
  const uint64_t stride = (static_cast<uint64_t>(h.width) * h.bitCount + 31) / 32 * 4;
  if (!rle && !file.Has(h.pixelOffset, stride * static_cast<uint64_t>(h.height)))
    BmpFailure("данные изображения обрезаны");

  Bitmap decoded;
  decoded.SetSize(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height));
  if (rle) {
    std::memset(decoded.Bits(), 0, decoded.SizeBytes());
    ReadRle(file, h.pixelOffset, h, decoded);
  } else {
    ReadUncompressed(file, h.pixelOffset, h, decoded);
  }
  picture = std::move(decoded);
}

}  // namespace

void ReadBmpPicture(const uint8_t* data, size_t size, Bitmap& picture) {
  const Bytes file(data, size);
  if (size < 18 || data[0] != 'B' || data[1] != 'M') BmpFailure("файл не является изображением BMP");
  Header h = ReadHeader(file);
  CheckFormat(file, h);
  SetChannels(h);
  if (h.bitCount <= 8) ReadPalette(file, h);
  ReadPixels(file, h, picture);
}

}  // namespace quarnel
