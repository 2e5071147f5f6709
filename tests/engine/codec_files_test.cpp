// Loading picture files: extension dispatch, and what each reader makes of its format.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include "codec_test_support.h"
#include "picture/codec.h"

namespace quarnel {
namespace {

using namespace codec_test;

// One pixel's three channels in the order the Bitmap stores them, blue first. They are held as
// ints so expected values can be computed with arithmetic, and the defaulted == lets EXPECT_EQ
// compare them field by field.
struct Bgr {
  int blue, green, red;
  bool operator==(const Bgr&) const = default;
};

// Lets gtest print a Bgr in failure messages as channel values rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Bgr& c) {
  return out << "(b" << c.blue << " g" << c.green << " r" << c.red << ")";
}

// Assumes three bytes per pixel with no gap inside a row: pixel x starts at byte 3*x of
// ScanLine(y), so x=1 starts at byte 3.
Bgr PixelAt(const Bitmap& picture, int x, int y) {
  const uint8_t* p = picture.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

// The width and height are compared first, so memcmp only runs on pictures of the same size.
bool SamePixels(const Bitmap& a, const Bitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && std::memcmp(a.Bits(), b.Bits(), a.SizeBytes()) == 0;
}

// A false return is recorded as a failure naming the path, but the bitmap is still returned so the
// rest of the test keeps running.
Bitmap Load(const std::string& path) {
  Bitmap picture;
  EXPECT_TRUE(LoadPictureFile(picture, FromUtf8(path))) << path;
  return picture;
}

// Loads a file that must be refused and returns the message.
std::string Refusal(const std::string& path) {
  // Pre-filled with a known pixel so the catch block can check that a load which throws leaves the
  // destination exactly as it was.
  Bitmap picture = Filled(1, 1, 5, 6, 7);
  try {
    LoadPictureFile(picture, FromUtf8(path));
  } catch (const PictureError& e) {
    EXPECT_EQ(PixelAt(picture, 0, 0), (Bgr{5, 6, 7})) << "picture changed by a failed load";
    return e.what();
  }
  // Reaching here means LoadPictureFile returned, true or false, without throwing; both count as
  // failures. The empty string also makes the callers' find() checks fail.
  ADD_FAILURE() << "loaded: " << path;
  return {};
}

// The cases put the area limit between 10000x10000 = 100,000,000, which fits, and 10001x10000 =
// 100,010,000, which does not. 65535x1525 = 99,940,875 shows that a long thin picture fits if it
// stays under that area. A side of 65536, zero or negative is refused, and 3000000x2000000 has an
// area beyond 32 bits, which is why int64_t is used.
TEST(PictureSize, Limits) {
  struct Case {
    int64_t width, height;
    bool fits;
  } cases[] = {{1, 1, true},      {65535, 1525, true}, {10000, 10000, true},
               {65536, 1, false}, {1, 65536, false},   {10001, 10000, false},
               {0, 5, false},     {5, -1, false},      {3000000, 2000000, false}};
  for (const Case& c : cases) {
    // Labels every failing expectation with the size of the case.
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    if (c.fits) {
      EXPECT_NO_THROW(CheckPictureSize(c.width, c.height));
    } else {
      EXPECT_THROW(CheckPictureSize(c.width, c.height), PictureError);
    }
  }
}

TEST(PixelCopies, BufferAndBitmapRoundTrip) {
  // 5 x 3 pixels at 3 bytes each is 45 bytes. i*11 is truncated to a byte, so neighbouring bytes
  // always differ.
  std::vector<uint8_t> pixels(5 * 3 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 11);
  // Starts at 9x9 to show that BufferToBitmap resizes the picture to the dimensions it is given.
  Bitmap picture = Filled(9, 9, 1, 1, 1);
  BufferToBitmap(picture, pixels.data(), 5, 3);
  ASSERT_EQ(picture.Width(), 5);
  ASSERT_EQ(picture.Height(), 3);
  // Pixel (1, 2) starts at (2*5 + 1)*3 = 33 in the buffer, so the buffer rows are packed with no
  // padding.
  EXPECT_EQ(PixelAt(picture, 1, 2), (Bgr{pixels[33], pixels[34], pixels[35]}));
  std::vector<uint8_t> back(pixels.size(), 0);
  // Converting back must reproduce all 45 bytes exactly.
  BitmapToBuffer(picture, back.data());
  EXPECT_EQ(back, pixels);
}

TEST(LoadPictureFile, ChoosesReaderByExtension) {
  ScratchDir dir;
  // The same 32x32 JPEG is written under every name, so only the name can make the outcomes
  // differ.
  const std::vector<uint8_t> jpeg = ReadBytes(DataFile("jpegsuite/32x32x8_ycbcr.jpg"));
  struct Case {
    std::string name;
    bool loads;
  } cases[] = {{"photo.jpg", true},     {"photo.JPG", true}, {"photo.Jpeg", true}, {"a.b.JPEG", true},
               {"photo.jpe", false},    {"photo", false},    {"photo.", false},    {"C:\\my.pictures\\photo", false},
               {"photo.jpg.txt", false}};
  // Matching ignores case and looks only at the text after the last dot of the file name. a.b.JPEG
  // loads, photo.jpg.txt and .jpe do not, and a dot that appears only in a Windows-style directory
  // part does not count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir / c.name, jpeg);
    // Refused names must return false rather than throw, and leave both the 2-pixel width and the
    // pixel value alone.
    Bitmap picture = Filled(2, 1, 1, 2, 3);
    EXPECT_EQ(LoadPictureFile(picture, FromUtf8(dir / c.name)), c.loads);
    if (c.loads) {
      EXPECT_EQ(picture.Width(), 32);
      EXPECT_EQ(picture.Height(), 32);
    } else {
      EXPECT_EQ(picture.Width(), 2);
      EXPECT_EQ(PixelAt(picture, 1, 0), (Bgr{1, 2, 3}));
    }
  }

  // Not a file, or a link whose target is gone: false and untouched; a link to a file loads.
  std::filesystem::create_directory(dir / "folder.jpg");
  // The link targets photo.jpg, which the loop above created, so that loop must run first.
  std::filesystem::create_symlink(dir / "photo.jpg", dir / "link.jpg");
  std::filesystem::create_symlink(dir / "missing.jpg", dir / "dangling.jpg");
  // missing.png does not exist at all. All three names must return false without throwing and
  // without resizing the picture.
  for (const char* name : {"folder.jpg", "dangling.jpg", "missing.png"}) {
    Bitmap picture = Filled(2, 1, 1, 2, 3);
    EXPECT_FALSE(LoadPictureFile(picture, FromUtf8(dir / name))) << name;
    EXPECT_EQ(picture.Width(), 2) << name;
  }
  Bitmap linked;
  EXPECT_TRUE(LoadPictureFile(linked, FromUtf8(dir / "link.jpg")));
  EXPECT_EQ(linked.Width(), 32);

  // The extension decides, not the content: a JPEG named .png is refused by the PNG reader.
  WriteBytes(dir / "photo.png", jpeg);
  // The message must mention PNG, which shows the PNG reader handled the file even though it holds
  // JPEG data.
  EXPECT_NE(Refusal(dir / "photo.png").find("PNG"), std::string::npos);
}

// ---- PNG ---------------------------------------------------------------------------------------

std::vector<uint8_t> WritePng(int width, int height, uint32_t format, const void* pixels,
                              const void* colourMap = nullptr, int colours = 0) {
  // The libpng simplified API needs a zeroed png_image with its version set before writing.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colours);
  // The first call, with a null buffer, only reports the size needed. The second call fills a
  // vector of that size, and resize trims it to the bytes actually written. A row stride of 0
  // means packed rows.
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colourMap));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, colourMap));
  out.resize(size);
  return out;
}

TEST(PngReader, AlphaIsCompositedOverBlack) {
  ScratchDir dir;
  // Four RGBA pixels: opaque red, fully transparent white, white at alpha 128, and (200,100,50) at
  // alpha 64. Over black each channel becomes value*alpha/255, truncated: 255*128/255 = 128 and
  // 200*64/255 = 50.
  const uint8_t rgba[] = {255, 0, 0, 255, 255, 255, 255, 0, 255, 255, 255, 128, 200, 100, 50, 64};
  WriteBytes(dir / "alpha.png", WritePng(2, 2, PNG_FORMAT_RGBA, rgba));
  const Bitmap picture = Load(dir / "alpha.png");
  ASSERT_EQ(picture.Width(), 2);
  EXPECT_EQ(PixelAt(picture, 0, 0), (Bgr{0, 0, 255}));
  EXPECT_EQ(PixelAt(picture, 1, 0), (Bgr{0, 0, 0}));
  EXPECT_EQ(PixelAt(picture, 0, 1), (Bgr{128, 128, 128}));
  EXPECT_EQ(PixelAt(picture, 1, 1), (Bgr{50 * 64 / 255, 100 * 64 / 255, 200 * 64 / 255}));

  // Palette with a tRNS chunk: index 1 fully transparent, index 2 half.
  const uint8_t map[] = {10, 20, 30, 255, 40, 50, 60, 0, 200, 100, 0, 102};
  const uint8_t indices[] = {0, 1, 2};
  WriteBytes(dir / "palette.png", WritePng(3, 1, PNG_FORMAT_RGBA_COLORMAP, indices, map, 3));
  const Bitmap palette = Load(dir / "palette.png");
  ASSERT_EQ(palette.Width(), 3);
  // Entry 0's red, green and blue (10, 20, 30) come out reversed in blue-first order.
  EXPECT_EQ(PixelAt(palette, 0, 0), (Bgr{30, 20, 10}));
  EXPECT_EQ(PixelAt(palette, 1, 0), (Bgr{0, 0, 0}));
  EXPECT_EQ(PixelAt(palette, 2, 0), (Bgr{0, 100 * 102 / 255, 200 * 102 / 255}));
}

TEST(PngReader, SixteenBitGreyUsesStoredValuesWithoutGamma) {
  // The simplified writer marks linear 16-bit data with gAMA 1.0; the samples must come out as
  // stored (high byte), not gamma-corrected.
  ScratchDir dir;
  const uint16_t grey[] = {0x0000, 0x1234, 0x8000, 0xFFFF};
  WriteBytes(dir / "grey16.png", WritePng(4, 1, PNG_FORMAT_LINEAR_Y, grey));
  const Bitmap picture = Load(dir / "grey16.png");
  ASSERT_EQ(picture.Width(), 4);
  // Each expected value is just the high byte of the stored sample, e.g. 0x1234 gives 0x12. A
  // gamma-corrected read would move the middle values such as 0x8000.
  const int expected[] = {0x00, 0x12, 0x80, 0xFF};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(picture, x, 0), (Bgr{expected[x], expected[x], expected[x]})) << x;
}

TEST(PngReader, InterlacedMatchesStraight) {
  for (const char* pair : {"basn0g01", "basn3p08", "basn6a16", "s01n3p01"}) {
    std::string straight = pair, interlaced = pair;
    // The paired file names differ only at index 3, where 'n' is replaced by 'i', e.g. basn0g01
    // becomes basi0g01.
    interlaced[3] = 'i';
    const Bitmap a = Load(DataFile("pngsuite/" + straight + ".png"));
    const Bitmap b = Load(DataFile("pngsuite/" + interlaced + ".png"));
    EXPECT_TRUE(SamePixels(a, b)) << pair;
  }
  const Bitmap grey16 = Load(DataFile("pngsuite/basn0g16.png"));
  EXPECT_EQ(grey16.Width(), 32);
  // In every pixel of this grey picture, the blue byte must equal the red byte.
  for (size_t i = 0; i < grey16.SizeBytes(); i += 3) ASSERT_EQ(grey16.Bits()[i], grey16.Bits()[i + 2]);
}

TEST(PngReader, CorruptAndHugeFilesAreRefused) {
  // Each of these broken files must throw with a message that mentions PNG.
  for (const char* name : {"xc1n0g08", "xcsn0g01", "xdtn0g01", "xhdn0g08", "xlfn0g04", "xs1n0g01"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(Refusal(DataFile(std::string("pngsuite/") + name + ".png")).find("PNG"), std::string::npos);
  }

  // A well-formed header declaring 60000 x 60000 pixels, then an empty IDAT.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  // The header chunk type is followed by width and height, each the big-endian 60000 named above.
  // Then come bit depth 8, colour type 2 (truecolour), and zero compression, filter and interlace
  // bytes. The 13 just before the type is the data length.
  const uint8_t ihdr[] = {'I', 'H', 'D', 'R', 0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 2, 0, 0, 0};
  png.insert(png.end(), ihdr, ihdr + sizeof ihdr);
  // The chunk CRC covers the type and data, 17 bytes here, and is appended high byte first.
  const uLong crc = crc32(0, ihdr, sizeof ihdr);
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
  const uint8_t idat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};  // empty IDAT
  png.insert(png.end(), idat, idat + sizeof idat);
  ScratchDir dir;
  WriteBytes(dir / "huge.png", png);
  // 60000 x 60000 = 3.6 billion pixels is over the area limit, so the header alone must cause the
  // oversize message rather than a decoding error.
  const std::string huge = Refusal(dir / "huge.png");
  EXPECT_NE(huge.find("слишком велико"), std::string::npos) << huge;

  // Cut in the middle of the image data.
  std::vector<uint8_t> cut = ReadBytes(DataFile("pngsuite/basn3p08.png"));
  // Half the file keeps the signature and header but loses part of the image data. Any non-empty
  // error message is accepted.
  cut.resize(cut.size() / 2);
  WriteBytes(dir / "cut.png", cut);
  EXPECT_FALSE(Refusal(dir / "cut.png").empty());
}

// ---- GIF ---------------------------------------------------------------------------------------

struct GifFrame {
  int left, top, width, height;
  // Setting interlace only sets the flag in the image descriptor; rows must already be given in
  // interlaced transmission order.
  bool interlace;
  std::vector<uint8_t> rows;        // in the order they are written
  int transparent = -1;             // -1: no Graphics Control Extension
  std::vector<GifColorType> local;  // empty: no local colour map
};

// giflib output callback. UserData is the vector passed to EGifOpen. It appends every byte and
// reports the full count as written.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

std::vector<uint8_t> WriteGif(int width, int height, int background, const std::vector<GifColorType>& global,
                              const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  // &out becomes UserData, so the vector must stay alive until EGifCloseFile.
  GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
  EXPECT_NE(gif, nullptr);
  // Asks for GIF89 output, which the Graphics Control Extension needs.
  EGifSetGifVersion(gif, true);
  // No global colour map is written when the vector is empty. The colour resolution is 8.
  ColorMapObject* map = global.empty() ? nullptr : GifMakeMapObject(static_cast<int>(global.size()), global.data());
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 8, background, map), GIF_OK);
  GifFreeMapObject(map);
  for (const GifFrame& f : frames) {
    if (f.transparent >= 0) {
      // Only the transparent index is set; every other control field stays zero.
      GraphicsControlBlock control{};
      control.TransparentColor = f.transparent;
      GifByteType block[4];
      const size_t length = EGifGCBToExtension(&control, block);
      EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block), GIF_OK);
    }
    ColorMapObject* local =
        f.local.empty() ? nullptr : GifMakeMapObject(static_cast<int>(f.local.size()), f.local.data());
    EXPECT_EQ(EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, local), GIF_OK);
    GifFreeMapObject(local);
    // Row y of the frame starts at y*width in rows, and lines are written in the order they are
    // stored there.
    std::vector<GifPixelType> line(f.rows.begin(), f.rows.end());
    for (int y = 0; y < f.height; ++y) EXPECT_EQ(EGifPutLine(gif, line.data() + y * f.width, f.width), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
  return out;
}

// Index 0 is black, 1 red, 2 green and 3 blue. The Bgr constants hold the same colours in
// blue-first order.
const std::vector<GifColorType> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
const Bgr kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0}, kBlack{0, 0, 0};

TEST(GifReader, FirstFrameOnBackgroundWithTransparency) {
  ScratchDir dir;
  // Screen 4 x 3 with background index 2 (green); the first frame covers 2 x 2 at (1, 1) and makes
  // index 0 transparent; the second frame, all red, must be ignored.
  const std::vector<GifFrame> frames = {{1, 1, 2, 2, false, {0, 1, 3, 1}, 0, {}},
                                        {0, 0, 4, 3, false, std::vector<uint8_t>(12, 1), -1, {}}};
  WriteBytes(dir / "frames.gif", WriteGif(4, 3, 2, kPalette, frames));
  const Bitmap picture = Load(dir / "frames.gif");
  ASSERT_EQ(picture.Width(), 4);
  ASSERT_EQ(picture.Height(), 3);
  // The frame's indices {0,1,3,1} land on (1,1), (2,1), (1,2) and (2,2). Index 0 is transparent
  // and shows the green background, giving green, red, blue and red.
  const Bgr expected[3][4] = {
      {kGreen, kGreen, kGreen, kGreen}, {kGreen, kGreen, kRed, kGreen}, {kGreen, kBlue, kRed, kGreen}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(picture, x, y), expected[y][x]) << x << "," << y;
}

TEST(GifReader, InterlacedClippedAndLocalPalette) {
  ScratchDir dir;
  // 1 x 10 interlaced: rows arrive as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9; row y gets colour index y % 4.
  std::vector<uint8_t> rows;
  // Values are pushed in transmission order, so the reader must place the second value on row 8,
  // the third on row 4, and so on.
  for (int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}) rows.push_back(static_cast<uint8_t>(y % 4));
  WriteBytes(dir / "interlaced.gif", WriteGif(1, 10, 0, kPalette, {{0, 0, 1, 10, true, rows, -1, {}}}));
  const Bitmap tall = Load(dir / "interlaced.gif");
  ASSERT_EQ(tall.Height(), 10);
  const Bgr byIndex[4] = {kBlack, kRed, kGreen, kBlue};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(PixelAt(tall, 0, y), byIndex[y % 4]) << y;

  // A 3 x 3 frame at (1, 1) on a 2 x 2 screen: only its top-left pixel is visible. Its local
  // palette (index 0 = blue) wins over the global one; no global map means a black background.
  WriteBytes(dir / "clipped.gif",
             WriteGif(2, 2, 0, {}, {{1, 1, 3, 3, false, std::vector<uint8_t>(9, 0), -1, {{0, 0, 255}, {1, 1, 1}}}}));
  const Bitmap small = Load(dir / "clipped.gif");
  ASSERT_EQ(small.Width(), 2);
  // There is no global map, so background index 0 is black. Only (1,1) lies inside both the 2 x 2
  // screen and the frame, and it takes blue from the local map.
  EXPECT_EQ(PixelAt(small, 0, 0), kBlack);
  EXPECT_EQ(PixelAt(small, 1, 0), kBlack);
  EXPECT_EQ(PixelAt(small, 0, 1), kBlack);
  EXPECT_EQ(PixelAt(small, 1, 1), kBlue);
}

TEST(GifReader, BrokenFilesAreRefused) {
  ScratchDir dir;
  const std::vector<uint8_t> good =
      WriteGif(8, 8, 0, kPalette, {{0, 0, 8, 8, false, std::vector<uint8_t>(64, 1), -1, {}}});
  // Dropping the last 8 bytes cuts the file inside the image data or its end, and this must be
  // refused with a GIF message.
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size()) - 8);
  WriteBytes(dir / "cut.gif", cut);
  EXPECT_NE(Refusal(dir / "cut.gif").find("GIF"), std::string::npos);

  // A screen with no image at all must also be refused.
  WriteBytes(dir / "empty.gif", WriteGif(8, 8, 0, kPalette, {}));
  EXPECT_NE(Refusal(dir / "empty.gif").find("GIF"), std::string::npos);

  // Each side is within 65535, but the declared 65535 x 65535 screen is about 4.29 billion pixels.
  // It gets the oversize message even though the only frame is 1x1.
  WriteBytes(dir / "huge.gif", WriteGif(65535, 65535, 0, kPalette, {{0, 0, 1, 1, false, {1}, -1, {}}}));
  EXPECT_NE(Refusal(dir / "huge.gif").find("слишком велико"), std::string::npos);

  // Five text bytes with no GIF signature.
  WriteBytes(dir / "text.gif", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_NE(Refusal(dir / "text.gif").find("GIF"), std::string::npos);
}

// ---- BMP ---------------------------------------------------------------------------------------

TEST(BmpReader, SuiteVariantsDecodeAlike) {
  // BMP Suite draws the same picture in every encoding; each group must decode identically.
  const std::vector<std::vector<std::string>> groups = {
      {"pal8", "pal8rle", "pal8topdown", "pal8os2", "pal8v5"},
      {"pal4", "pal4rle"},
      {"rgb24", "rgb32", "rgb32bf"},
      {"rgb16", "rgb16bfdef"},
  };
  // The first file of each group sets the 127x64 reference, and every other file in the group must
  // match it byte for byte.
  for (const auto& group : groups) {
    const Bitmap first = Load(DataFile("bmpsuite/g/" + group[0] + ".bmp"));
    EXPECT_EQ(first.Width(), 127);
    EXPECT_EQ(first.Height(), 64);
    for (size_t i = 1; i < group.size(); ++i)
      EXPECT_TRUE(SamePixels(first, Load(DataFile("bmpsuite/g/" + group[i] + ".bmp")))) << group[i];
  }
  // 16-bit colours are the 24-bit ones quantised to 5 or 6 bits and scaled back.
  const Bitmap rgb24 = Load(DataFile("bmpsuite/g/rgb24.bmp"));
  const Bitmap rgb565 = Load(DataFile("bmpsuite/g/rgb16-565.bmp"));
  ASSERT_EQ(rgb565.SizeBytes(), rgb24.SizeBytes());
  // The test allows each channel of the 5-6-5 file to differ from the 24-bit file by at most 4.
  for (size_t i = 0; i < rgb24.SizeBytes(); ++i) ASSERT_LE(std::abs(rgb24.Bits()[i] - rgb565.Bits()[i]), 4) << i;

  // An odd width and height check row padding: 126 one-byte pixels are padded to 128 bytes per
  // row.
  const Bitmap odd = Load(DataFile("bmpsuite/g/pal8w126.bmp"));
  EXPECT_EQ(odd.Width(), 126);
  EXPECT_EQ(odd.Height(), 63);
  EXPECT_EQ(Load(DataFile("bmpsuite/g/pal1.bmp")).Width(), 127);
}

// A BMP with a 40-byte header; extra goes between the header and the pixels (palette or masks).
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             const std::vector<uint8_t>& extra, const std::vector<uint8_t>& pixels,
                             uint32_t coloursUsed = 0) {
  std::vector<uint8_t> out;
  // Both helpers write little-endian, low byte first, as BMP requires.
  auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  // A 14-byte file header and the 40-byte info header come before the palette or masks in extra;
  // the pixels start after that.
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(extra.size());
  out.push_back('B'), out.push_back('M');
  // File size, reserved zero, then the pixel data offset.
  u32(offset + static_cast<uint32_t>(pixels.size())), u32(0), u32(offset);
  // A negative height means rows are stored top-down. The planes count is 1, followed by bits per
  // pixel and the compression code.
  u32(40), u32(static_cast<uint32_t>(width)), u32(static_cast<uint32_t>(height)), u16(1), u16(bits), u32(compression);
  u32(static_cast<uint32_t>(pixels.size())), u32(2835), u32(2835), u32(coloursUsed), u32(0);
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

TEST(BmpReader, CraftedLayouts) {
  ScratchDir dir;
  // 16-bit 5-6-5 bit fields, top-down, 2 x 1: pure red and a mid grey-green.
  const std::vector<uint8_t> masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  // Compression 3 is bit fields, and height -1 makes the file top-down.
  WriteBytes(dir / "565.bmp", MakeBmp(2, -1, 16, 3, masks, {0x00, 0xF8, 0xE0, 0x03}));
  const Bitmap bitfields = Load(dir / "565.bmp");
  ASSERT_EQ(bitfields.Width(), 2);
  EXPECT_EQ(PixelAt(bitfields, 0, 0), (Bgr{0, 0, 255}));
  EXPECT_EQ(PixelAt(bitfields, 1, 0), (Bgr{0, (31 * 255 + 31) / 63, 0}));

  // 32-bit: the fourth byte is dropped, not used as alpha. Bottom-up, 1 x 2.
  WriteBytes(dir / "32.bmp", MakeBmp(1, 2, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 255}));
  const Bitmap rgb32 = Load(dir / "32.bmp");
  EXPECT_EQ(PixelAt(rgb32, 0, 0), (Bgr{4, 5, 6}));
  EXPECT_EQ(PixelAt(rgb32, 0, 1), (Bgr{1, 2, 3}));

  // RLE8, 4 x 3, two-entry palette, rows stored bottom first: a run of three index 1 on the
  // bottom row; end of line; delta one to the right; a literal of indices 1, 7, 0 (7 has no
  // palette entry); end of picture. Pixels the data never reaches, and index 7, are black.
  const std::vector<uint8_t> palette = {10, 20, 30, 0, 40, 50, 60, 0};
  // Pairs decode as: run 3 of index 1, end of line (0,0), delta (0,2,1,0) moving one right,
  // literal 3 (0,3,1,7,0) plus one pad byte so it is even, then end of picture (0,1). That gives
  // row 2 = b,b,b,k and row 1 = k,b,k,a.
  const std::vector<uint8_t> rle = {3, 1, 0, 0, 0, 2, 1, 0, 0, 3, 1, 7, 0, 0, 0, 1};
  WriteBytes(dir / "rle8.bmp", MakeBmp(4, 3, 8, 1, palette, rle, 2));
  const Bitmap runs = Load(dir / "rle8.bmp");
  ASSERT_EQ(runs.Width(), 4);
  ASSERT_EQ(runs.Height(), 3);
  const Bgr a{10, 20, 30}, b{40, 50, 60}, k{0, 0, 0};
  const Bgr expected[3][4] = {{k, k, k, k}, {k, b, k, a}, {b, b, b, k}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(runs, x, y), expected[y][x]) << x << "," << y;

  // A run longer than the row, or a delta past the top, would paint outside: refused.
  WriteBytes(dir / "wide.bmp", MakeBmp(4, 3, 8, 1, palette, {5, 1, 0, 1}, 2));
  EXPECT_NE(Refusal(dir / "wide.bmp").find("BMP"), std::string::npos);
  // The delta (0,2,0,3) moves up 3 rows from the bottom of a 3-row picture before the run, which
  // must be refused.
  WriteBytes(dir / "high.bmp", MakeBmp(4, 3, 8, 1, palette, {0, 2, 0, 3, 1, 1, 0, 1}, 2));
  EXPECT_NE(Refusal(dir / "high.bmp").find("BMP"), std::string::npos);
  // Uncompressed rows shorter than declared.
  WriteBytes(dir / "short.bmp", MakeBmp(4, 3, 24, 0, {}, std::vector<uint8_t>(30, 9)));
  EXPECT_NE(Refusal(dir / "short.bmp").find("BMP"), std::string::npos);
}

TEST(BmpReader, BrokenFilesAreRefused) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"b/reallybig.bmp", "слишком велико"},
               {"b/shortfile.bmp", "BMP"},
               {"b/badrle4.bmp", "BMP"},
               {"b/rletopdown.bmp", "BMP"},
               {"b/badheadersize.bmp", "BMP"},
               {"b/badpalettesize.bmp", "BMP"},
               {"q/rgb24png.bmp", "BMP"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // reallybig.bmp must get the oversize message; every other case must throw with a message that
    // names BMP.
    EXPECT_NE(Refusal(DataFile(std::string("bmpsuite/") + c.file)).find(c.message), std::string::npos);
  }
}

}  // namespace
}  // namespace quarnel
