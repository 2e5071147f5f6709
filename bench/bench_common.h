// Pictures and a plain libjpeg round trip that the benchmarks compare the program against.
#pragma once

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/codec.h"
#include "platform/bitmap.h"

namespace quarnel::bench {

// QUARNEL_BENCH_DATA_DIR must be defined by the build as a string; this header does not compile
// without it.
inline std::string DataDir() { return QUARNEL_BENCH_DATA_DIR; }

// The top-left w × h of a picture from bench/data (run bench/fetch-photos.sh first), or an empty bitmap.
inline Bitmap LoadCropped(const std::string& name, int32_t w, int32_t h) {
  // Either failure (a false return or a thrown exception) hands back the still-empty `out`, which
  // callers detect with Empty().
  Bitmap full, out;
  try {
    if (!LoadPictureFile(full, FromUtf8(DataDir() + "/" + name))) return out;
  } catch (const std::exception&) {
    return out;
  }
  // A side of zero or less, or wider than the picture, keeps the whole side: asking 4000 of a
  // 3500-wide picture gives 3500.
  if (w <= 0 || w > full.Width()) w = full.Width();
  if (h <= 0 || h > full.Height()) h = full.Height();
  out.SetSize(w, h);
  // Only the first h rows are copied, and from each only out.RowBytes(), so the crop is the
  // top-left corner.
  for (int32_t y = 0; y < h; ++y) std::copy(full.ScanLine(y), full.ScanLine(y) + out.RowBytes(), out.ScanLine(y));
  return out;
}

// libjpeg used directly, with the same settings and no program code around it.
inline std::vector<unsigned char> PlainEncode(const Bitmap& pic, int quality) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows buf itself; size holds the final length only after
  // jpeg_finish_compress, and buf is copied out and freed below.
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(pic.Width());
  c.image_height = static_cast<JDIMENSION>(pic.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  // Set after jpeg_set_defaults, which would otherwise reset the DCT method.
  c.dct_method = JDCT_FLOAT;
  // TRUE limits the quantization tables to baseline values, 1 to 255.
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // libjpeg's row type is not const, but compression only reads the input rows.
    JSAMPROW row = const_cast<JSAMPROW>(pic.ScanLine(static_cast<int32_t>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<unsigned char> out(buf, buf + size);
  free(buf);
  return out;
}

// Without a custom error handler, libjpeg's standard one ends the process on a malformed stream,
// so callers pass streams they encoded.
inline void PlainDecode(const std::vector<unsigned char>& jpeg, std::vector<unsigned char>& pixels) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  // Decompression parameters must be set between jpeg_read_header, which fills their defaults, and
  // jpeg_start_decompress.
  d.dct_method = JDCT_FLOAT;
  d.do_fancy_upsampling = TRUE;
  d.do_block_smoothing = TRUE;
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  const size_t row = static_cast<size_t>(d.output_width) * 3;
  // Three bytes per pixel: a 4000 × 3000 picture needs 12 000-byte rows and 36 000 000 bytes, and
  // a reused vector keeps its capacity.
  pixels.resize(row * d.output_height);
  while (d.output_scanline < d.output_height) {
    JSAMPROW r = pixels.data() + row * d.output_scanline;
    jpeg_read_scanlines(&d, &r, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

// Elapsed seconds as a double, on the steady clock so changes to wall time do not skew the
// benchmarks.
inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace quarnel::bench
