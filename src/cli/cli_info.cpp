// quarnel-cli info: the size and capacity texts that the dialogs show, for each picture.
#include <cstdio>
#include <string>
#include <vector>

#include "carrier/carrier.h"
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "payload/capacity_text.h"
#include "picture/codec.h"

namespace quarnel::cli {

namespace {

// Help text for the command: printed to stdout on --help, or to stderr when no picture is named.
const char* const kInfoHelp =
    "Использование: quarnel-cli info [--json] ИЗОБРАЖЕНИЕ...\n"
    "\n"
    "Для каждого изображения (PNG, JPEG, GIF или BMP) выводит размер, число пикселей\n"
    "и размер контейнера в байтах — сколько данных можно спрятать в изображении.\n"
    "\n"
    "  --json    вывести то же в формате JSON\n"
    "\n";

// One row of output for a picture that loaded; a picture that fails to load gets no row.
struct Info {
  std::string path;
  int32_t width = 0, height = 0, capacity = 0;
};

}  // namespace

int RunInfo(const Args& args) {
  bool json = false;
  std::vector<std::string> files;
  // Options and file names may come in any order; a lone "-" has size 1, so it is kept as a file
  // name rather than rejected as an option.
  for (const std::string& a : args) {
    // Help returns at once, even after other arguments, and no picture is loaded.
    if (a == "--help" || a == "-h") {
      std::fputs(kInfoHelp, stdout);
      std::fputs(kExitCodeHelp, stdout);
      return ExitOk;
    }
    if (a == "--json") {
      json = true;
    } else if (a.size() > 1 && a[0] == '-') {
      PrintError("Неизвестный параметр: " + a);
      return ExitUsage;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(kInfoHelp, stderr);
    return ExitUsage;
  }
  // A picture that fails to load is skipped: the others still print, and the run ends with that
  // failure's code.
  int status = ExitOk;
  std::vector<Info> infos;
  for (const std::string& file : files) {
    Bitmap picture;
    if (const int code = LoadPicture(file, picture); code != ExitOk) {
      // An input/output error outranks a refused picture in the one code left for the run.
      if (status != ExitIo) status = code;
      continue;
    }
    infos.push_back({ToUtf8(ArgPath(file)), picture.Width(), picture.Height(),
                     Carrier::CapacityOf(picture.Width(), picture.Height())});
  }
  if (json) {
    std::string out = "[";
    for (size_t i = 0; i < infos.size(); ++i) {
      const Info& f = infos[i];
      // The first object gets no separator and later ones start with ",\n ", so the array prints
      // one object per line. Pixels are computed in 64 bits because the product of two int32
      // values can overflow; for example, 50000 by 50000 gives 2500000000.
      out += (i ? ",\n " : "") + std::string("{\"file\": ") + JsonString(f.path) +
          ", \"width\": " + std::to_string(f.width) + ", \"height\": " + std::to_string(f.height) +
          ", \"pixels\": " + std::to_string(static_cast<int64_t>(f.width) * f.height) +
          ", \"capacity\": " + std::to_string(f.capacity) + "}";
    }
    out += "]\n";
    std::fputs(out.c_str(), stdout);
  } else {
    for (const Info& f : infos) {
      // The file-name header is printed whenever several files were named, even if only one of
      // them loaded.
      if (files.size() > 1) std::printf("%s\n", f.path.c_str());
      const CapacityTexts texts = DescribeCapacity(f.width, f.height, f.capacity);
      std::printf("%s\n%s\n%s\n", ToUtf8(texts.size).c_str(), ToUtf8(texts.pixels).c_str(),
                  ToUtf8(texts.capacity).c_str());
    }
  }
  // ExitOk only if every named picture loaded.
  return status;
}

}  // namespace quarnel::cli
