// Limits that keep the fuzz targets searching rather than waiting.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>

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

namespace detail {
struct GifBytes {
  const uint8_t* data;
  size_t size;
  size_t at;
};
inline int ReadGif(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<GifBytes*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), in->size - in->at);
  std::memcpy(out, in->data + in->at, take);
  in->at += take;
  return static_cast<int>(take);
}
}  // namespace detail

// The larger of the logical screen and the first frame that giflib reads from a GIF, or 0.
inline uint64_t ClaimedGifPixels(const uint8_t* data, size_t size) {
  detail::GifBytes in{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, detail::ReadGif, &error);
  if (!gif) return 0;
  uint64_t pixels = static_cast<uint64_t>(gif->SWidth > 0 ? gif->SWidth : 0) *
      static_cast<uint64_t>(gif->SHeight > 0 ? gif->SHeight : 0);
  GifRecordType type;
  while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_OK && gif->Image.Width > 0 && gif->Image.Height > 0)
        pixels = std::max(pixels, static_cast<uint64_t>(gif->Image.Width) * static_cast<uint64_t>(gif->Image.Height));
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
      while (ext && DGifGetExtensionNext(gif, &ext) == GIF_OK) {
      }
    }
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

}  // namespace quarnel::fuzzing
