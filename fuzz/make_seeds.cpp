// Writes the seeds that only the program itself can make: generated key files, and text and file
// containers, plain and enciphered the way fuzz_container deciphers them.
// Usage: make_seeds CORPUS_DIR  (writes into the target folders under CORPUS_DIR)
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "payload/container.h"
#include "payload/cryptor.h"
#include "payload/key_file.h"
#include "payload/keygen.h"
#include "picture/codec.h"
#include "platform/text.h"

namespace {

void Write(const std::string& path, uint8_t prefix, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fputc(prefix, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

int AppendGif(GifFileType* gif, const GifByteType* bytes, int count) {
  static_cast<std::vector<uint8_t>*>(gif->UserData)
      ->insert(static_cast<std::vector<uint8_t>*>(gif->UserData)->end(), bytes, bytes + count);
  return count;
}

// A GIF whose one frame is frameW × frameH at (left, top) on a screenW × screenH screen.
std::vector<uint8_t> MakeGif(int screenW, int screenH, int left, int top, int frameW, int frameH, bool interlace,
                             int transparent) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, AppendGif, &error);
  if (!gif) std::exit(1);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenW, screenH, 2, 1, map);
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(gif, left, top, frameW, frameH, interlace, nullptr);
  std::vector<GifPixelType> line(static_cast<size_t>(frameW));
  for (int y = 0; y < frameH; ++y) {
    for (int x = 0; x < frameW; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
    EGifPutLine(gif, line.data(), frameW);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const std::string keys = root + "/fuzz_key_file/";
  const std::string containers = root + "/fuzz_container/";

  // Key files: prefix 0 keeps the bytes as they are; the loader tries no phrase and the program's.
  for (uint32_t rings : {1u, 2u, 5u}) {
    quarnel::KeyGenOptions options;
    options.rings = rings;
    options.minLength = 2;
    options.maxLength = 60;
    Write(keys + "generated_" + std::to_string(rings) + "_masked", 0, quarnel::GenerateKeyFile(options));
    options.passPhrase.clear();
    Write(keys + "generated_" + std::to_string(rings) + "_plain", 0, quarnel::GenerateKeyFile(options));
  }
  // Two rings of 3 and 2 bytes; prefix 1 has the harness reseal whatever the fuzzer changes.
  const std::vector<uint8_t> small = {2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 10, 20, 30, 40, 50, 0x9D, 0, 0, 0};
  Write(keys + "two_rings_plain", 0, small);
  Write(keys + "two_rings_resealed", 1, small);
  Write(keys + "two_rings_resealed_masked", 3, small);

  // Containers: prefix 0 (no password bytes, nothing cut off) parses them as they are and after a
  // Decrypt keyed with the empty password; the "_enciphered" ones are made to read right after it.
  quarnel::KeyFile keyFile = quarnel::fuzzing::LoadFixedKeys();
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> plain = {
      {"text_short", quarnel::BuildTextContainer(u"Привет, мир!\r\nLine two")},
      {"text_one", quarnel::BuildTextContainer(u"x")},
      {"file_small", quarnel::BuildFileContainer(u"notes.txt", reinterpret_cast<const uint8_t*>("hello\n"), 6)},
      {"file_empty", quarnel::BuildFileContainer(u"/home/user/empty.bin", nullptr, 0)},
      {"file_unicode_name", quarnel::BuildFileContainer(u"отчёт.pdf", reinterpret_cast<const uint8_t*>("%PDF"), 4)},
  };
  for (const auto& [name, bytes] : plain) {
    std::vector<uint8_t> padded = bytes;
    padded.resize(bytes.size() + 16, 0xA5);  // the picture carries more than the container
    Write(containers + name, 0, padded);
    quarnel::Cryptor cryptor;
    quarnel::KeyFromPassword(keyFile, cryptor, u"");
    cryptor.Encrypt(padded.data(), static_cast<int32_t>(padded.size()));
    Write(containers + name + "_enciphered", 0, padded);
  }

  // GIFs (the picture corpora hold none): plain, interlaced, transparent, and frames that stick out of
  // or lie outside their screen. Prefix 2 picks the GIF reader.
  const std::string pictures = root + "/fuzz_picture/";
  Write(pictures + "gif_plain", 2, MakeGif(8, 8, 0, 0, 8, 8, false, -1));
  Write(pictures + "gif_interlaced", 2, MakeGif(16, 9, 0, 0, 16, 9, true, -1));
  Write(pictures + "gif_transparent", 2, MakeGif(6, 6, 1, 1, 4, 4, false, 2));
  Write(pictures + "gif_frame_larger_than_screen", 2, MakeGif(4, 4, 2, 2, 10, 10, false, -1));
  Write(pictures + "gif_frame_outside_screen", 2, MakeGif(4, 4, 20, 20, 3, 3, true, -1));
  Write(pictures + "gif_zero_screen", 2, MakeGif(0, 0, 0, 0, 5, 3, false, -1));

  // JPEGs as the program itself writes them: 64 × 48, room for two payload bytes, at the shipped qualities.
  const std::string streams = root + "/fuzz_jpeg_stream/";
  for (int quality : {80, 90, 100}) {
    quarnel::Bitmap picture;
    picture.SetSize(64, 48);
    for (size_t i = 0; i < picture.SizeBytes(); ++i) picture.Bits()[i] = static_cast<uint8_t>((i * 13) ^ (i >> 5));
    quarnel::MemoryStream stream;
    quarnel::SavePictureStream(picture, stream, quality);
    FILE* f = std::fopen((streams + "own_q" + std::to_string(quality) + ".jpg").c_str(), "wb");
    if (!f) return 1;
    std::fwrite(stream.Data(), 1, stream.Size(), f);
    std::fclose(f);
  }
  return 0;
}
