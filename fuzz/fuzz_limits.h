// Limits that keep the fuzz targets searching rather than waiting.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace quarnel::fuzzing {

// Largest picture a JPEG frame header may claim here. Pictures up to the codec's limit decode, but one
// of 100 M pixels takes seconds even when its data is missing, which is no finding and stalls the search.
inline constexpr uint64_t FuzzMaxPixels = 4'000'000;

namespace detail {
struct HeaderError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
inline void Quit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<HeaderError*>(cinfo->err)->jump, 1); }
inline void Quiet(j_common_ptr) {}
}  // namespace detail

// The size that libjpeg itself reads from the frame header (so a marker-like pattern elsewhere cannot
// mislead it), or 0 when it finds no header.
inline uint64_t ClaimedPixels(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo{};
  detail::HeaderError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = detail::Quit;
  err.pub.output_message = detail::Quiet;
  uint64_t pixels = 0;
  jpeg_create_decompress(&cinfo);
  if (setjmp(err.jump) == 0 && size > 0) {
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
      pixels = static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height;
  }
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

}  // namespace quarnel::fuzzing
