// The program's settings: every value that the program keeps fixed lives here, once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarnel {

// Pass phrase that unmasks the key file (8-bit text, at most 999 bytes).
extern const std::string KeyFilePassPhrase;
// Taken whole as the password when the password box is empty (8-bit text).
extern const std::string NoPasswordPhrase;
// Text with which the password boxes of both dialogs start.
extern const std::u16string DefaultPasswordText;
// iconv name of the 8-bit code page that stands for the system's ANSI code page.
extern const char* const AnsiCodePage;
// File name of the key file beside the executable.
extern const std::u16string KeyFileName;
// Folder of the user's personal key file under the configuration home (~/.config).
extern const std::u16string PersonalFolderName;
// Name of the help page beside the executable.
extern const std::u16string HelpFileName;
// Application title: caption of the main window and of every message box.
extern const std::u16string ApplicationTitle;

// JPEG quality of a picture with a secret: the range the user may choose and the value offered first.
inline constexpr int MinJpegQuality = 80;
inline constexpr int MaxJpegQuality = 100;
inline constexpr int DefaultJpegQuality = 90;
// Most embed-and-verify iterations one hiding may take.
inline constexpr int32_t IterationLimit = 50;

// Fixed link addresses of the main window's menu and the About box.
struct LinkAddresses {
  const char* onlineHelp;
  const char* errorReport;
  const char* review;
  const char* supportMail;
  const char* contactForm;
  const char* messengerChat;
  const char* productPage;
};
extern const LinkAddresses Links;

}  // namespace quarnel
