// JPEG encode and decode through libjpeg (API 62) with the program's fixed settings.
//
// Each session function declares every object with a destructor before setjmp: libjpeg reports
// errors by longjmp from error_exit back into that function, which must skip no destructor.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "picture/codec.h"
#include "picture/error_text.h"

namespace quarnel {
namespace {

// Progressive files with more scans than this are refused: each scan costs a pass over the
// whole coefficient buffer, so a small hostile file could otherwise keep the decoder busy.
// Large pictures get fewer scans (never under 16): passes × pixels stays bounded.
constexpr int64_t MaxJpegScans = 1000;
constexpr int64_t MinJpegScans = 16;
constexpr int64_t MaxJpegScanPixels = 16 * MaxPicturePixels;
constexpr size_t FirstOutputChunk = 64 * 1024;

// Error manager with the text of the last error kept per session (sessions run on any thread).
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool incomplete = false;  // the data ended before the picture did
};

[[noreturn]] void FailWith(j_common_ptr cinfo, const char* text) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::snprintf(err->message, sizeof err->message, "%s", text);
  std::longjmp(err->jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (corrupt data that libjpeg can step over) are not printed anywhere.
void SilentOutput(j_common_ptr) {}

// Notes the one warning a caller is told about: the file ended early and the rest of the picture is
// the decoder's grey filler.
void NoteWarning(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) err->incomplete = true;
  if (level < 0) ++cinfo->err->num_warnings;
}

void InitErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = SilentOutput;
  err.pub.emit_message = NoteWarning;
  err.message[0] = '\0';
  err.incomplete = false;
}

// Destination manager writing into a MemoryStream's vector, doubling it when full.
struct StreamDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* buffer;
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  bool ok = true;
  try {
    dest->buffer->resize(std::max(dest->buffer->capacity(), FirstOutputChunk));
  } catch (...) {
    ok = false;
  }
  if (!ok) FailWith(reinterpret_cast<j_common_ptr>(cinfo), "out of memory");
  dest->pub.next_output_byte = dest->buffer->data();
  dest->pub.free_in_buffer = dest->buffer->size();
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  // libjpeg calls this only when the whole buffer is full.
  const size_t used = dest->buffer->size();
  bool ok = true;
  try {
    dest->buffer->resize(used * 2);
  } catch (...) {
    ok = false;
  }
  if (!ok) FailWith(reinterpret_cast<j_common_ptr>(cinfo), "out of memory");
  dest->pub.next_output_byte = dest->buffer->data() + used;
  dest->pub.free_in_buffer = dest->buffer->size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  dest->buffer->resize(dest->buffer->size() - dest->pub.free_in_buffer);
}

void LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  const int64_t pixels = std::max<int64_t>(1, int64_t{d->image_width} * d->image_height);
  const int64_t limit = std::min(MaxJpegScans, std::max(MinJpegScans, MaxJpegScanPixels / pixels));
  if (d->input_scan_number > limit) FailWith(cinfo, "too many progressive scans");
}

std::string ReadFailure(const char* libraryText) { return "Не удалось прочитать JPEG: " + JpegErrorText(libraryText); }

std::string WriteFailure(const char* libraryText) { return "Не удалось записать JPEG: " + JpegErrorText(libraryText); }

// The program's decoder settings, shared by the picture decode and the carrier's YCbCr decode so that
// the two cannot drift apart: full size, floating-point inverse DCT, fancy upsampling, block smoothing.
void ApplyDecoderSettings(jpeg_decompress_struct& cinfo) {
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.do_fancy_upsampling = TRUE;
  cinfo.do_block_smoothing = TRUE;
  cinfo.quantize_colors = FALSE;
  cinfo.buffered_image = FALSE;
  cinfo.raw_data_out = FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct JpegEncoder::Session {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  StreamDestination dest;
  bool created = false;
};

JpegEncoder::JpegEncoder() : session_(std::make_unique<Session>()) {
  Session& s = *session_;
  std::memset(&s.cinfo, 0, sizeof s.cinfo);
  InitErrorManager(s.err);
  s.cinfo.err = &s.err.pub;
  if (setjmp(s.err.jump)) throw PictureError(WriteFailure(s.err.message));
  jpeg_create_compress(&s.cinfo);
  s.created = true;
  s.dest.pub.init_destination = InitDestination;
  s.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  s.dest.pub.term_destination = TermDestination;
  s.dest.buffer = nullptr;
  s.cinfo.dest = &s.dest.pub;
}

JpegEncoder::~JpegEncoder() {
  if (session_ && session_->created) jpeg_destroy_compress(&session_->cinfo);
}

void JpegEncoder::Encode(const Bitmap& picture, MemoryStream& stream, int quality) {
  EncodePixels(picture.Bits(), picture.Width(), picture.Height(), stream, quality);
}

void JpegEncoder::EncodePixels(const uint8_t* pixels, int32_t width, int32_t height, MemoryStream& stream,
                               int quality) {
  Session& s = *session_;
  jpeg_compress_struct& cinfo = s.cinfo;
  stream.Clear();
  s.dest.buffer = &stream.Buffer();
  s.err.message[0] = '\0';

  if (setjmp(s.err.jump)) {
    jpeg_abort_compress(&cinfo);
    stream.Clear();
    throw PictureError(WriteFailure(s.err.message));
  }

  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  // The bitmap's bytes are blue, green, red; libjpeg reads them in that order itself.
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&cinfo, quality, TRUE);
  // What jpeg_set_defaults already gives, pinned so that no library default can move the output.
  jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = 1;
  cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = 1;
  cinfo.comp_info[2].v_samp_factor = 1;
  cinfo.optimize_coding = FALSE;
  cinfo.arith_code = FALSE;
  cinfo.restart_interval = 0;
  cinfo.restart_in_rows = 0;
  cinfo.smoothing_factor = 0;
  cinfo.write_JFIF_header = TRUE;
  cinfo.JFIF_major_version = 1;
  cinfo.JFIF_minor_version = 1;
  cinfo.density_unit = 0;
  cinfo.X_density = 1;
  cinfo.Y_density = 1;
  cinfo.write_Adobe_marker = FALSE;

  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + rowBytes * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  stream.SetPosition(stream.Size());
}

// ---------------------------------------------------------------------------------------------

struct JpegDecoder::Session {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  bool created = false;
};

JpegDecoder::JpegDecoder() : session_(std::make_unique<Session>()) {
  Session& s = *session_;
  std::memset(&s.cinfo, 0, sizeof s.cinfo);
  InitErrorManager(s.err);
  s.cinfo.err = &s.err.pub;
  if (setjmp(s.err.jump)) throw PictureError(ReadFailure(s.err.message));
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  std::memset(&s.progress, 0, sizeof s.progress);
  s.progress.progress_monitor = LimitScans;
  s.cinfo.progress = &s.progress;
}

JpegDecoder::~JpegDecoder() {
  if (session_ && session_->created) jpeg_destroy_decompress(&session_->cinfo);
}

void JpegDecoder::Decode(const uint8_t* data, size_t size, Bitmap& picture) {
  Session& s = *session_;
  jpeg_decompress_struct& cinfo = s.cinfo;
  // Decoded straight into the caller's picture, whose storage is reused when the size is unchanged:
  // the embed loop decodes a same-sized picture every iteration.
  Bitmap& decoded = picture;
  std::vector<uint8_t> row;
  s.err.message[0] = '\0';
  s.err.incomplete = false;

  if (setjmp(s.err.jump)) {
    jpeg_abort_decompress(&cinfo);
    throw PictureError(ReadFailure(s.err.message));
  }

  try {
    if (size == 0) FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "empty input");
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    CheckPictureSize(cinfo.image_width, cinfo.image_height);

    enum class Convert { None, Grey, Cmyk } convert = Convert::None;
    switch (cinfo.jpeg_color_space) {
      case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        convert = Convert::Grey;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        convert = Convert::Cmyk;
        break;
      default:
        cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    ApplyDecoderSettings(cinfo);

    jpeg_start_decompress(&cinfo);
    const int32_t width = static_cast<int32_t>(cinfo.output_width);
    const int32_t height = static_cast<int32_t>(cinfo.output_height);
    decoded.SetSize(width, height);
    if (convert != Convert::None) row.resize(static_cast<size_t>(width) * static_cast<size_t>(cinfo.output_components));

    while (cinfo.output_scanline < cinfo.output_height) {
      const int32_t y = static_cast<int32_t>(cinfo.output_scanline);
      uint8_t* out = decoded.ScanLine(y);
      JSAMPROW target = convert == Convert::None ? out : row.data();
      if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
        FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "scan line not delivered");
      if (convert == Convert::Grey) {
        for (int32_t x = 0; x < width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[x];
      } else if (convert == Convert::Cmyk) {
        for (int32_t x = 0; x < width; ++x) {
          const unsigned c = row[4 * x], m = row[4 * x + 1], yel = row[4 * x + 2], k = row[4 * x + 3];
          out[3 * x] = static_cast<uint8_t>(yel * k / 255);
          out[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
          out[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
        }
      }
    }
    jpeg_finish_decompress(&cinfo);
  } catch (...) {
    jpeg_abort_decompress(&cinfo);
    throw;
  }
}

// ---------------------------------------------------------------------------------------------

void JpegDecoder::DecodeYcc(const uint8_t* data, size_t size, int32_t width, int32_t height, uint8_t* out,
                            int32_t rows) {
  Session& s = *session_;
  jpeg_decompress_struct& cinfo = s.cinfo;
  s.err.message[0] = '\0';

  if (setjmp(s.err.jump)) {
    jpeg_abort_decompress(&cinfo);
    throw PictureError(ReadFailure(s.err.message));
  }
  if (size == 0) FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "empty input");
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space != JCS_YCbCr || cinfo.num_components != 3 ||
      cinfo.image_width != static_cast<JDIMENSION>(width) || cinfo.image_height != static_cast<JDIMENSION>(height))
    FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "not the expected colour picture");
  // The settings of Decode, with the colour conversion left out.
  cinfo.out_color_space = JCS_YCbCr;
  ApplyDecoderSettings(cinfo);
  jpeg_start_decompress(&cinfo);
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  const JDIMENSION wanted = std::min<JDIMENSION>(cinfo.output_height, static_cast<JDIMENSION>(std::max(rows, 0)));
  while (cinfo.output_scanline < wanted) {
    JSAMPROW lines[16];
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION n = std::min<JDIMENSION>(16, wanted - first);
    for (JDIMENSION i = 0; i < n; ++i) lines[i] = out + rowBytes * (first + i);
    if (jpeg_read_scanlines(&cinfo, lines, n) == 0)
      FailWith(reinterpret_cast<j_common_ptr>(&cinfo), "scan line not delivered");
  }
  // The library reads ahead whatever a delivered row needs (the chroma row below, for upsampling), so
  // stopping early changes none of the rows delivered.
  if (wanted < cinfo.output_height) {
    jpeg_abort_decompress(&cinfo);
  } else {
    jpeg_finish_decompress(&cinfo);
  }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Blocks side by side in one strip row of the greyscale picture that carries them.
constexpr size_t kStripBlocks = 64;

}  // namespace

struct LumaBlockRoundTrip::Session {
  jpeg_compress_struct enc;
  ErrorManager encErr;
  StreamDestination dest;
  jpeg_decompress_struct dec;
  ErrorManager decErr;
  std::vector<uint8_t> picture;  // the blocks laid out as a greyscale picture
  std::vector<uint8_t> stream;
  bool encCreated = false;
  bool decCreated = false;

  void Encode(int32_t width, int32_t height, int quality);
  void Decode(int32_t width, int32_t height);
};

LumaBlockRoundTrip::LumaBlockRoundTrip() : session_(std::make_unique<Session>()) {
  Session& s = *session_;
  std::memset(&s.enc, 0, sizeof s.enc);
  std::memset(&s.dec, 0, sizeof s.dec);
  InitErrorManager(s.encErr);
  InitErrorManager(s.decErr);
  s.enc.err = &s.encErr.pub;
  s.dec.err = &s.decErr.pub;
  if (setjmp(s.encErr.jump)) throw PictureError(WriteFailure(s.encErr.message));
  jpeg_create_compress(&s.enc);
  s.encCreated = true;
  s.dest.pub.init_destination = InitDestination;
  s.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  s.dest.pub.term_destination = TermDestination;
  s.dest.buffer = &s.stream;
  s.enc.dest = &s.dest.pub;
  if (setjmp(s.decErr.jump)) throw PictureError(ReadFailure(s.decErr.message));
  jpeg_create_decompress(&s.dec);
  s.decCreated = true;
}

LumaBlockRoundTrip::~LumaBlockRoundTrip() {
  if (!session_) return;
  if (session_->encCreated) jpeg_destroy_compress(&session_->enc);
  if (session_->decCreated) jpeg_destroy_decompress(&session_->dec);
}

void LumaBlockRoundTrip::Session::Encode(int32_t width, int32_t height, int quality) {
  stream.clear();
  encErr.message[0] = '\0';
  if (setjmp(encErr.jump)) {
    jpeg_abort_compress(&enc);
    throw PictureError(WriteFailure(encErr.message));
  }
  enc.image_width = static_cast<JDIMENSION>(width);
  enc.image_height = static_cast<JDIMENSION>(height);
  enc.input_components = 1;
  enc.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&enc);
  // The colour encoder's luma settings: the same transform and the same luminance table.
  enc.dct_method = JDCT_FLOAT;
  jpeg_set_quality(&enc, quality, TRUE);
  enc.optimize_coding = FALSE;
  enc.smoothing_factor = 0;
  jpeg_start_compress(&enc, TRUE);
  while (enc.next_scanline < enc.image_height) {
    JSAMPROW rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = picture.data() + static_cast<size_t>(width) * (enc.next_scanline + i);
    jpeg_write_scanlines(&enc, rows, 8);
  }
  jpeg_finish_compress(&enc);
}

void LumaBlockRoundTrip::Session::Decode(int32_t width, int32_t height) {
  decErr.message[0] = '\0';
  if (setjmp(decErr.jump)) {
    jpeg_abort_decompress(&dec);
    throw PictureError(ReadFailure(decErr.message));
  }
  jpeg_mem_src(&dec, stream.data(), static_cast<unsigned long>(stream.size()));
  jpeg_read_header(&dec, TRUE);
  if (dec.image_width != static_cast<JDIMENSION>(width) || dec.image_height != static_cast<JDIMENSION>(height))
    FailWith(reinterpret_cast<j_common_ptr>(&dec), "round trip changed the size");
  dec.out_color_space = JCS_GRAYSCALE;
  dec.dct_method = JDCT_FLOAT;
  dec.do_block_smoothing = TRUE;
  jpeg_start_decompress(&dec);
  while (dec.output_scanline < dec.output_height) {
    JSAMPROW rows[8];
    const JDIMENSION first = dec.output_scanline;
    const JDIMENSION n = std::min<JDIMENSION>(8, dec.output_height - first);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = picture.data() + static_cast<size_t>(width) * (first + i);
    if (jpeg_read_scanlines(&dec, rows, n) == 0)
      FailWith(reinterpret_cast<j_common_ptr>(&dec), "scan line not delivered");
  }
  jpeg_finish_decompress(&dec);
}

void LumaBlockRoundTrip::Run(const uint8_t* blocks, size_t count, int quality, uint8_t* out) {
  if (count == 0) return;
  Session& s = *session_;
  const size_t across = std::min(count, kStripBlocks);
  const size_t down = (count + across - 1) / across;
  const int32_t width = static_cast<int32_t>(8 * across);
  const int32_t height = static_cast<int32_t>(8 * down);
  s.picture.assign(static_cast<size_t>(width) * height, 128);
  for (size_t b = 0; b < count; ++b) {
    uint8_t* corner = s.picture.data() + (b / across) * 8 * width + (b % across) * 8;
    for (int y = 0; y < 8; ++y) std::memcpy(corner + static_cast<size_t>(y) * width, blocks + 64 * b + 8 * y, 8);
  }
  s.Encode(width, height, quality);
  s.Decode(width, height);
  for (size_t b = 0; b < count; ++b) {
    const uint8_t* corner = s.picture.data() + (b / across) * 8 * width + (b % across) * 8;
    for (int y = 0; y < 8; ++y) std::memcpy(out + 64 * b + 8 * y, corner + static_cast<size_t>(y) * width, 8);
  }
}

bool JpegDecoder::LastWasIncomplete() const { return session_->err.incomplete; }

namespace {

size_t SegmentEnd(const uint8_t* data, size_t size, size_t at) {
  if (at + 4 > size) return size + 1;
  return at + 2 + (static_cast<size_t>(data[at + 2]) << 8 | data[at + 3]);
}

}  // namespace

std::vector<uint8_t> WithDnlHeight(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {};
  size_t at = 2;
  size_t heightAt = 0;
  // Marker segments up to the first scan: note where a baseline or extended frame keeps its height.
  for (;;) {
    if (at + 4 > size || data[at] != 0xFF) return {};
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const size_t end = SegmentEnd(data, size, at);
    if (end > size) return {};
    if ((marker == 0xC0 || marker == 0xC1) && end - at >= 9) heightAt = at + 5;
    if (marker == 0xC2 || (marker > 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
      return {};
    at = end;
    if (marker == 0xDA) break;
  }
  if (heightAt == 0 || data[heightAt] != 0 || data[heightAt + 1] != 0) return {};
  // The entropy-coded data of the first scan ends at the first marker that is no stuffed byte or restart.
  for (; at + 1 < size; ++at) {
    if (data[at] != 0xFF) continue;
    const uint8_t next = data[at + 1];
    if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) continue;
    if (next != 0xDC || at + 6 > size || data[at + 2] != 0 || data[at + 3] != 4) return {};
    std::vector<uint8_t> patched(data, data + size);
    patched[heightAt] = data[at + 4];
    patched[heightAt + 1] = data[at + 5];
    return patched;
  }
  return {};
}

}  // namespace quarnel
