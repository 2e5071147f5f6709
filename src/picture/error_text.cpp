/*
 * Turns what the JPEG, PNG and GIF libraries report into Russian sentences for the user, each
 * followed by the library's own text in parentheses when there is any. JPEG and PNG messages are
 * matched by substring against ordered phrase tables, and the first table entry found wins; an
 * unmatched text gets a format-specific "file is damaged" sentence. GIF errors are chosen by
 * numeric code instead. WithDetail shapes all three results the same way.
 */
#include "picture/error_text.h"

#include <string_view>

namespace quarnel {
namespace {

// A phrase of the library's text and what the user reads for it.
struct Phrase {
  // Matched with std::string::find, so it is case-sensitive and may sit anywhere in the library's
  // text.
  std::string_view part;
  const char* russian;
};

// An empty detail gives the bare sentence; a sentence "X" with detail "abc" gives "X (abc)".
std::string WithDetail(const char* russian, const std::string& detail) {
  return detail.empty() ? std::string(russian) : std::string(russian) + " (" + detail + ")";
}

// The first phrase found in text decides; fallback when none is.
template <size_t N>
std::string ByPhrase(const Phrase (&phrases)[N], const char* fallback, const std::string& text) {
  // Table order decides, not position in the text: a text holding two listed phrases gets the
  // earlier table entry.
  for (const Phrase& p : phrases)
    if (text.find(p.part) != std::string::npos) return WithDetail(p.russian, text);
  return WithDetail(fallback, text);
}

}  // namespace

std::string JpegErrorText(const std::string& libraryText) {
  // Both spellings of empty input are needed: the lower-case "empty input" and "too many
  // progressive scans" are the texts that the decoder's own checks pass in, not libjpeg's.
  static const Phrase phrases[] = {
      {"Not a JPEG file", "файл не является изображением JPEG"},
      {"contains no image", "в файле JPEG нет изображения"},
      {"Empty input file", "файл пуст"},
      {"empty input", "файл пуст"},
      {"Premature end", "файл JPEG обрывается раньше времени"},
      {"Insufficient memory", "не хватает памяти"},
      {"Maximum supported image dimension", "изображение слишком велико"},
      {"Image too big", "изображение слишком велико"},
      {"too many progressive scans", "в файле JPEG слишком много проходов"},
      {"Unsupported", "этот вид JPEG не поддерживается"},
  };
  return ByPhrase(phrases, "файл JPEG повреждён", libraryText);
}

std::string PngErrorText(const std::string& libraryText) {
  // The three out-of-memory spellings are separate entries because matching is case-sensitive.
  static const Phrase phrases[] = {
      {"unexpected end", "файл PNG обрывается раньше времени"},
      {"Not enough image data", "файл PNG обрывается раньше времени"},
      {"Insufficient memory", "не хватает памяти"},
      {"Out of Memory", "не хватает памяти"},
      {"out of memory", "не хватает памяти"},
      {"unexpected pixel layout", "этот вид PNG не поддерживается"},
  };
  return ByPhrase(phrases, "файл PNG повреждён", libraryText);
}

std::string GifErrorText(int code, const std::string& libraryText) {
  const char* russian = "файл GIF повреждён";
  // Codes not listed here, including 0, keep the generic damaged-file sentence; 102 and 113 share
  // the early-end sentence.
  switch (code) {
    case 101:
      russian = "файл не открывается";
      break;  // D_GIF_ERR_OPEN_FAILED
    case 103:
      russian = "файл не является изображением GIF";
      break;   // D_GIF_ERR_NOT_GIF_FILE
    case 102:  // D_GIF_ERR_READ_FAILED
    case 113:
      russian = "файл GIF обрывается раньше времени";
      break;  // D_GIF_ERR_EOF_TOO_SOON
    case 109:
      russian = "не хватает памяти";
      break;  // D_GIF_ERR_NOT_ENOUGH_MEM
    case 108:
      russian = "изображение слишком велико";
      break;  // D_GIF_ERR_DATA_TOO_BIG
    default:
      break;
  }
  return WithDetail(russian, libraryText);
}

}  // namespace quarnel
