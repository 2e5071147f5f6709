// JPEG encoder and decoder: fixed output layout, exact quantisation, determinism, session reuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <jpeglib.h>

#include "codec_test_support.h"
#include "picture/codec.h"

namespace quarnel {
namespace {

using namespace codec_test;

// Encodes with the default encoder into a new MemoryStream and returns every byte written.
std::vector<uint8_t> Encode(const Bitmap& picture, int quality) {
  MemoryStream stream;
  SavePictureStream(picture, stream, quality);
  return stream.Buffer();
}

// Decodes with plain libjpeg (floating-point IDCT, otherwise its defaults) into the requested colour
// space, for checks independent of our decoder.
std::vector<uint8_t> PlainDecode(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE space, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The standard libjpeg error manager ends the process on an error, so this helper is only given
  // valid files.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  // The output colour space and IDCT method must be set after jpeg_read_header and before
  // jpeg_start_decompress.
  cinfo.out_color_space = space;
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_decompress(&cinfo);
  *width = static_cast<int>(cinfo.output_width);
  *height = static_cast<int>(cinfo.output_height);
  // One row holds width times components bytes, e.g. 32 RGB pixels give 96. Rows are read one at a
  // time straight into place.
  const size_t stride = cinfo.output_width * cinfo.output_components;
  std::vector<uint8_t> out(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// libjpeg used directly with only the settings the program promises: its defaults, the floating-point
// forward DCT and the IJG quality scaling, fed blue-green-red rows.
std::vector<uint8_t> PlainEncode(const Bitmap& picture, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo.image_height = static_cast<JDIMENSION>(picture.Height());
  cinfo.input_components = 3;
  // JCS_EXT_BGR, a libjpeg-turbo extension, lets bitmap rows be passed without reordering the
  // channels.
  cinfo.in_color_space = JCS_EXT_BGR;
  // jpeg_set_defaults picks its defaults from in_color_space, so it must come after that is set.
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_FLOAT;
  // TRUE forces baseline tables, which caps every quantisation entry at 255.
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.ScanLine(static_cast<int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_mem_dest allocated the buffer with malloc, so the bytes are copied out and the buffer
  // freed.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(JpegEncoding, BytesAreThoseOfPlainLibjpegWithTheSameSettings) {
  Bitmap picture;
  picture.SetSize(67, 45);  // not a multiple of the 16 x 16 MCU, so edge padding counts too
  // A linear congruential generator; taking the upper bits gives bytes that vary.
  uint32_t state = 7;
  for (size_t i = 0; i < picture.SizeBytes(); ++i) {
    state = state * 1103515245u + 12345u;
    picture.Bits()[i] = static_cast<uint8_t>(state >> 23);
  }
  // One encoder is reused for every quality, so nothing left from an earlier encode may change
  // later output.
  JpegEncoder reused;
  for (const int quality : {1, 50, 80, 90, 100}) {
    MemoryStream stream;
    reused.Encode(picture, stream, quality);
    EXPECT_EQ(stream.Buffer(), PlainEncode(picture, quality)) << "quality " << quality;
  }
}

TEST(JpegEncoding, WritesBaselineJfif420AndNothingElse) {
  const Bitmap picture = Gradient(40, 24);
  const std::vector<uint8_t> jpeg = Encode(picture, 90);
  ASSERT_GE(jpeg.size(), 4u);
  // The file must end with the EOI marker 0xFF 0xD9.
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

  const std::vector<JpegSegment> segments = JpegHeaderSegments(jpeg);
  ASSERT_GE(segments.size(), 5u);
  int app0 = 0, sof0 = 0, dqt = 0, dht = 0;
  for (const JpegSegment& s : segments) {
    SCOPED_TRACE(testing::Message() << "marker 0xFF" << std::hex << int(s.marker));
    switch (s.marker) {
      case 0xD8:
      case 0xDA:
        break;
      case 0xE0: {
        ++app0;
        const std::vector<uint8_t> expected = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
        EXPECT_EQ(s.payload, expected);  // version 1.01, unit 0, density 1 x 1, no thumbnail
        break;
      }
      case 0xC0: {
        ++sof0;
        // Height (24) comes before width (40). Each component is an id, a sampling byte and a
        // table number: Y uses table 0, Cb and Cr use table 1.
        const std::vector<uint8_t> expected = {8, 0, 24, 0, 40, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(s.payload, expected);  // 8 bits, 24 x 40, Y 2x2, Cb and Cr 1x1
        break;
      }
      case 0xDB:
        ++dqt;
        break;
      case 0xC4:
        ++dht;
        break;
      default:
        ADD_FAILURE() << "unexpected segment";
    }
  }
  // The APP0 segment must come directly after SOI.
  EXPECT_EQ(segments[1].marker, 0xE0);
  EXPECT_EQ(app0, 1);
  EXPECT_EQ(sof0, 1);
  EXPECT_EQ(dqt, 2);
  EXPECT_EQ(dht, 4);  // the standard DC and AC tables for luminance and chrominance
  EXPECT_EQ(segments.back().marker, 0xDA);
}

// Annex K example tables in natural (row by row) order.
const int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                            14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                            18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                            49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                              99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                              99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// DQT payloads store entries in zigzag order; entry k gives the row-by-row index where that value
// belongs.
const int kZigzagToNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

TEST(JpegEncoding, QuantisationFollowsIjgScalingOfAnnexKTables) {
  const Bitmap picture = Gradient(16, 16);
  for (int quality : {1, 10, 49, 50, 75, 80, 90, 99, 100}) {
    SCOPED_TRACE(quality);
    // IJG scaling. Quality 10 gives a scale of 500, so luminance 16 becomes (16*500+50)/100 = 80.
    // Quality 100 gives 0, which is clamped to 1, and quality 1 gives 5000, which is clamped to
    // 255.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<std::vector<int>> tables;
    for (const JpegSegment& s : JpegHeaderSegments(Encode(picture, quality))) {
      if (s.marker != 0xDB) continue;
      ASSERT_EQ(s.payload.size(), 65u);
      // The high nibble of the first byte is the precision, where 0 means 8-bit; the rest is the
      // 64 entries.
      EXPECT_EQ(s.payload[0] >> 4, 0) << "8-bit table";
      std::vector<int> natural(64);
      for (int k = 0; k < 64; ++k) natural[kZigzagToNatural[k]] = s.payload[1 + k];
      tables.push_back(natural);
    }
    ASSERT_EQ(tables.size(), 2u);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(tables[0][i], std::clamp((kLuminance[i] * scale + 50) / 100, 1, 255)) << i;
      EXPECT_EQ(tables[1][i], std::clamp((kChrominance[i] * scale + 50) / 100, 1, 255)) << i;
      if (quality == 100) {
        EXPECT_EQ(tables[0][i], 1);
        EXPECT_EQ(tables[1][i], 1);
      }
    }
  }
}

TEST(JpegEncoding, SamePixelsGiveSameBytesInFileAndStream) {
  const Bitmap picture = Gradient(123, 77);
  const std::vector<uint8_t> first = Encode(picture, 85);
  // Encoding twice, reusing an encoder and stream, and saving to a file must all produce the same
  // bytes. Quality 84 must produce different bytes.
  EXPECT_EQ(Encode(picture, 85), first);

  JpegEncoder encoder;
  MemoryStream stream;
  for (int round = 0; round < 2; ++round) {
    SavePictureStream(picture, stream, 85, encoder);
    EXPECT_EQ(stream.Buffer(), first) << round;
  }

  ScratchDir dir;
  SavePictureFile(picture, FromUtf8(dir / "out.jpg"), 85);
  EXPECT_EQ(ReadBytes(dir / "out.jpg"), first);
  EXPECT_NE(Encode(picture, 84), first);
}

TEST(JpegEncoding, SecondSaveLeavesOnlySecondPicture) {
  MemoryStream stream;
  SavePictureStream(Gradient(300, 200), stream, 95);
  const size_t firstSize = stream.Size();
  SavePictureStream(Filled(16, 16, 1, 2, 3), stream, 80);
  // A second save must replace the first rather than write over its start: the size shrinks and
  // the bytes equal a fresh encode.
  EXPECT_LT(stream.Size(), firstSize);
  EXPECT_EQ(stream.Buffer(), Encode(Filled(16, 16, 1, 2, 3), 80));
  EXPECT_EQ(stream.Position(), stream.Size());

  Bitmap loaded;
  // Position is left at the end, yet loading still succeeds, so loading does not rely on the
  // stream position.
  ASSERT_TRUE(LoadPictureStream(loaded, stream));
  EXPECT_EQ(loaded.Width(), 16);
  EXPECT_EQ(loaded.Height(), 16);
}

TEST(JpegEncoding, RedStaysRed) {
  // Blue, green, red bytes: the file must hold true colours, not swapped ones.
  const std::vector<uint8_t> jpeg = Encode(Filled(32, 32, 10, 60, 240), 95);
  int width = 0, height = 0;
  const std::vector<uint8_t> rgb = PlainDecode(jpeg, JCS_RGB, &width, &height);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  EXPECT_NEAR(rgb[0], 240, 3);
  EXPECT_NEAR(rgb[1], 60, 3);
  EXPECT_NEAR(rgb[2], 10, 3);
}

TEST(JpegRoundTrip, KeepsSizeAndStaysClose) {
  struct Case {
    int32_t width, height;
    int quality;
  } cases[] = {{1, 1, 90}, {15, 17, 90}, {33, 16, 90}, {640, 480, 90}, {64, 48, 100}, {64, 48, 80}};
  JpegEncoder encoder;
  JpegDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
    const Bitmap picture = Gradient(c.width, c.height);
    MemoryStream stream;
    SavePictureStream(picture, stream, c.quality, encoder);
    Bitmap loaded;
    ASSERT_TRUE(LoadPictureStream(loaded, stream, decoder));
    ASSERT_EQ(loaded.Width(), c.width);
    ASSERT_EQ(loaded.Height(), c.height);
    double error = 0;
    for (size_t i = 0; i < picture.SizeBytes(); ++i) error += std::abs(picture.Bits()[i] - loaded.Bits()[i]);
    // The mean absolute error per byte must stay under 6, including for 1x1 pictures and sizes
    // that are not multiples of 16.
    EXPECT_LT(error / picture.SizeBytes(), 6.0);

    // The convenience overloads decode to the very same pixels.
    Bitmap again;
    ASSERT_TRUE(LoadPictureStream(again, stream));
    EXPECT_EQ(std::memcmp(again.Bits(), loaded.Bits(), loaded.SizeBytes()), 0);
  }
}

TEST(JpegDecoding, EmptyStreamLeavesPictureAlone) {
  Bitmap picture = Filled(3, 2, 7, 8, 9);
  MemoryStream stream;
  // An empty stream must give false with either overload and leave the 3x2 picture and its bytes
  // alone.
  EXPECT_FALSE(LoadPictureStream(picture, stream));
  JpegDecoder decoder;
  EXPECT_FALSE(LoadPictureStream(picture, stream, decoder));
  ASSERT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Bits()[5], 9);
}

TEST(JpegDecoding, GreyAndCmykBecomeBgr) {
  Bitmap grey;
  ASSERT_TRUE(LoadPictureFile(grey, FromUtf8(DataFile("jpegsuite/32x32x8_grayscale.jpg"))));
  ASSERT_EQ(grey.Width(), 32);
  // varied rules out a picture that decoded to one flat grey.
  bool varied = false;
  for (size_t i = 0; i < grey.SizeBytes(); i += 3) {
    EXPECT_EQ(grey.Bits()[i], grey.Bits()[i + 1]);
    EXPECT_EQ(grey.Bits()[i], grey.Bits()[i + 2]);
    varied = varied || grey.Bits()[i] != grey.Bits()[0];
  }
  EXPECT_TRUE(varied);

  // Red = C*K/255, green = M*K/255, blue = Y*K/255 of the values libjpeg delivers.
  const std::string cmykFile = DataFile("jpegsuite/32x32x8_cmyk.jpg");
  int width = 0, height = 0;
  const std::vector<uint8_t> cmyk = PlainDecode(ReadBytes(cmykFile), JCS_CMYK, &width, &height);
  Bitmap colour;
  ASSERT_TRUE(LoadPictureFile(colour, FromUtf8(cmykFile)));
  ASSERT_EQ(colour.Width(), width);
  ASSERT_EQ(colour.Height(), height);
  // libjpeg gives 4 bytes per CMYK pixel and the Bitmap holds 3, with red at offset 2. For
  // example, C=200 and K=128 gives red 200*128/255 = 100.
  for (int i = 0; i < width * height; ++i) {
    const unsigned k = cmyk[4 * i + 3];
    ASSERT_EQ(colour.Bits()[3 * i + 2], cmyk[4 * i] * k / 255) << i;
    ASSERT_EQ(colour.Bits()[3 * i + 1], cmyk[4 * i + 1] * k / 255) << i;
    ASSERT_EQ(colour.Bits()[3 * i], cmyk[4 * i + 2] * k / 255) << i;
  }
}

TEST(JpegDecoding, BadInputThrowsAndSessionsStayUsable) {
  const std::vector<uint8_t> good = Encode(Gradient(48, 32), 90);
  std::vector<uint8_t> huge = good;
  // Declared size 20000 x 20000 (400 million pixels) in the SOF0 segment.
  for (size_t i = 0; i + 8 < huge.size(); ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0x4E;
      huge[i + 6] = huge[i + 8] = 0x20;
      break;
    }
  }
  const std::vector<uint8_t> notJpeg = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  // Only the first 20 bytes, which ends the file inside its header segments.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);

  JpegDecoder decoder;
  Bitmap picture = Filled(2, 2, 1, 1, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"not a JPEG", notJpeg, "Не удалось прочитать JPEG: "},
      {"cut inside the header", headerOnly, "Не удалось прочитать JPEG: "},
      {"huge", huge, "слишком велико"},
      {"lossless", ReadBytes(DataFile("jpegsuite/lossless_32x32x8_grayscale.jpg")), "Не удалось прочитать JPEG: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Each bad input must throw and leave the picture untouched. The same decoder then decodes a
      // good file, showing a failure does not break it.
      decoder.Decode(c.bytes.data(), c.bytes.size(), picture);
      ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(picture.Width(), 2);  // untouched

    decoder.Decode(good.data(), good.size(), picture);
    EXPECT_EQ(picture.Width(), 48);
    // Resets the picture so the next case can again check that a failure changes nothing.
    picture = Filled(2, 2, 1, 1, 1);
  }

  JpegEncoder encoder;
  MemoryStream stream;
  // An empty Bitmap must throw before any byte is written, and the same encoder must still produce
  // the normal output afterwards.
  EXPECT_THROW(encoder.Encode(Bitmap(), stream, 90), PictureError);
  EXPECT_EQ(stream.Size(), 0u);
  encoder.Encode(Gradient(48, 32), stream, 90);
  EXPECT_EQ(stream.Buffer(), good);
}

TEST(JpegDecoding, RefusesEndlessProgressiveScans) {
  // A valid progressive file whose last scan is repeated far beyond any real encoder's count.
  const std::vector<uint8_t> original = ReadBytes(DataFile("jpegsuite/progressive_32x32x8_ycbcr_2x2_1x1_1x1.jpg"));
  size_t lastSos = 0;
  for (size_t i = 0; i + 1 < original.size(); ++i)
    if (original[i] == 0xFF && original[i + 1] == 0xDA) lastSos = i;
  ASSERT_GT(lastSos, 0u);
  ASSERT_EQ(original[original.size() - 1], 0xD9);
  // The last scan runs from its SOS up to just before EOI; it is repeated 1200 times before a new
  // EOI.
  const std::vector<uint8_t> scan(original.begin() + lastSos, original.end() - 2);
  std::vector<uint8_t> bloated(original.begin(), original.end() - 2);
  for (int i = 0; i < 1200; ++i) bloated.insert(bloated.end(), scan.begin(), scan.end());
  bloated.push_back(0xFF);
  bloated.push_back(0xD9);

  JpegDecoder decoder;
  Bitmap picture;
  // The unmodified file decodes, so only the repeated scans can cause the refusal.
  decoder.Decode(original.data(), original.size(), picture);
  EXPECT_EQ(picture.Width(), 32);
  EXPECT_THROW(decoder.Decode(bloated.data(), bloated.size(), picture), PictureError);
}

TEST(JpegSessions, ParallelSessionsAgree) {
  const Bitmap picture = Gradient(200, 120);
  const std::vector<uint8_t> expected = Encode(picture, 90);
  std::vector<uint8_t> results[2];
  std::string errors[2];
  // Each thread has its own encoder, decoder and stream and writes only its own slot k of results
  // and errors. The outputs must equal the single-threaded encode and give the same error text.
  auto work = [&](int k) {
    JpegEncoder encoder;
    JpegDecoder decoder;
    MemoryStream stream;
    for (int i = 0; i < 20; ++i) {
      SavePictureStream(picture, stream, 90, encoder);
      Bitmap loaded;
      LoadPictureStream(loaded, stream, decoder);
      const uint8_t junk[4] = {1, 2, 3, 4};
      try {
        decoder.Decode(junk, sizeof junk, loaded);
      } catch (const PictureError& e) {
        errors[k] = e.what();
      }
    }
    results[k] = stream.Buffer();
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
  EXPECT_EQ(errors[0], errors[1]);
  EXPECT_NE(errors[0].find("JPEG"), std::string::npos);
}

}  // namespace
}  // namespace quarnel
