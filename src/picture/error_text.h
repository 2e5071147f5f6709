// Russian sentences for what the picture libraries report: the program's own words, the library's text
// after them in parentheses for whoever needs the detail.
#pragma once

#include <string>

namespace quarnel {

// For a libjpeg message as the library formats it: "файл не является изображением JPEG (Not a JPEG file: ...)".
std::string JpegErrorText(const std::string& libraryText);
// For a libpng message.
std::string PngErrorText(const std::string& libraryText);
// For a giflib error code (D_GIF_ERR_...), with the library's text for it.
std::string GifErrorText(int code, const std::string& libraryText);

}  // namespace quarnel
