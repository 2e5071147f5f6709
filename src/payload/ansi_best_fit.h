// The best-fit letters Windows uses when it turns text into windows-1251: characters the code page
// lacks but that have a near look-alike in it (é -> e, fullwidth Ａ -> A) before it falls back to '?'.
#pragma once

#include <optional>

namespace quarnel {

// The windows-1251 byte that Windows' best-fit conversion gives for cp, for the characters that
// are not themselves in the code page; nullopt when there is none (the conversion then gives '?').
std::optional<unsigned char> BestFit1251(char32_t cp);

}  // namespace quarnel
