// The two repair strategies side by side: whole embeddings on photographs of several sizes, at several
// qualities and payload sizes. Prints one markdown row per case and a summary per strategy and quality.
//
//   bench_repair [--quick] [--quality=N]... [--strategy=nudge|shift] [--picture=NAME]...
//
// --quick keeps the two smaller pictures and the qualities 80, 90 and 100.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_common.h"
#include "carrier/jpeg_steg.h"
#include "carrier/random.h"
#include "picture/file_io.h"
#include "worker/embed_loop.h"

namespace quarnel::bench {
namespace {

struct PictureCase {
  std::string file;
  int32_t width, height;  // crop; 0 keeps the whole picture
};

// About 1.3, 2, 5 and 12 megapixels.
const PictureCase kPictures[] = {
    {"GreenMeadow.jpg", 0, 0},
    {"Storm.jpg", 1920, 1080},
    {"Wood.jpg", 0, 0},
    {"Elephants_5640x3172.jpg", 4000, 3000},
};
const int kQualities[] = {80, 85, 90, 95, 100};
enum class PayloadSize { Hundred, Quarter, Full };
const char* PayloadName(PayloadSize p) {
  return p == PayloadSize::Hundred ? "100 B" : p == PayloadSize::Quarter ? "1/4 cap" : "full cap";
}

struct Options {
  std::vector<std::string> pictures;
  std::vector<int> qualities;
  std::vector<RepairStrategy> strategies{RepairStrategy::Nudge, RepairStrategy::Shift};
};

struct Result {
  std::string picture;
  int quality;
  PayloadSize payload;
  int32_t bytes;
  RepairStrategy strategy;
  bool success;
  int iterations;
  double seconds;
  double psnrSource, psnrPlain;  // NaN when the run failed
};

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    se += d * d;
  }
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

const char* StrategyName(RepairStrategy s) { return s == RepairStrategy::Nudge ? "Nudge" : "Shift"; }

Result RunCase(const std::string& name, const Bitmap& pic, const std::vector<unsigned char>& plainPixels,
               int quality, PayloadSize size, RepairStrategy strategy, const std::string& outPath) {
  Result r{name, quality, size, 0, strategy, false, 0, 0, NAN, NAN};
  JPEG_STEG carrier;
  carrier.LoadBitmap(pic);
  carrier.Strategy = strategy;
  carrier.Quality = quality;
  carrier.FileName = FromUtf8(outPath);
  r.bytes = size == PayloadSize::Hundred ? std::min<int32_t>(100, carrier.Capacity)
            : size == PayloadSize::Quarter ? carrier.Capacity / 4
                                           : carrier.Capacity;
  std::mt19937 gen(20240611u + static_cast<unsigned>(r.bytes));
  std::vector<uint8_t> payload(static_cast<size_t>(r.bytes));
  for (auto& b : payload) b = static_cast<uint8_t>(gen() & 0xFF);
  carrier.SetPayload(payload.data(), r.bytes);
  SetRandomSeed(777);
  std::filesystem::remove(outPath);

  const auto t0 = std::chrono::steady_clock::now();
  const EmbedOutcome outcome = RunEmbedLoop(carrier, EmbedHooks{});
  r.seconds = Seconds(t0);
  r.iterations = outcome == EmbedOutcome::Succeeded ? IterationCount + 1 : IterationCount.load();
  if (outcome != EmbedOutcome::Succeeded) return r;

  const std::vector<uint8_t> file = ReadWholeFile(FromUtf8(outPath), size_t{1} << 30);
  std::vector<unsigned char> written;
  PlainDecode(file, written);
  // The secret must come back out of the file as a reader sees it.
  Bitmap back;
  back.SetSize(pic.Width(), pic.Height());
  std::copy(written.begin(), written.end(), back.Bits());
  JPEG_STEG reader;
  reader.LoadBitmap(back);
  std::vector<uint8_t> read(payload.size());
  reader.ReadBytes(read.data(), r.bytes);
  r.success = read == payload;
  r.psnrSource = Psnr(written.data(), pic.Bits(), written.size());
  r.psnrPlain = Psnr(written.data(), plainPixels.data(), written.size());
  return r;
}

void PrintSummary(const std::vector<Result>& results, const Options& opt) {
  std::printf("\n## Summary per strategy and quality\n\n");
  std::printf("| strategy | quality | cases | success | median iterations | max iterations | median PSNR vs source (dB) "
              "| median PSNR vs plain JPEG (dB) | min PSNR vs plain JPEG (dB) | PSNR vs source minus Nudge's: median / worst (dB) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (RepairStrategy s : opt.strategies) {
    for (int q : opt.qualities) {
      std::vector<double> its, src, plain, diff;
      int cases = 0, ok = 0, maxIt = 0;
      for (const Result& r : results) {
        if (r.strategy != s || r.quality != q) continue;
        ++cases;
        ok += r.success;
        its.push_back(r.success ? r.iterations : IterationLimit + 1);
        maxIt = std::max(maxIt, r.iterations);
        if (!r.success) continue;
        src.push_back(r.psnrSource);
        plain.push_back(r.psnrPlain);
        if (s == RepairStrategy::Nudge) continue;
        for (const Result& n : results) {
          if (n.strategy == RepairStrategy::Nudge && n.success && n.quality == q && n.picture == r.picture &&
              n.payload == r.payload)
            diff.push_back(r.psnrSource - n.psnrSource);
        }
      }
      if (!cases) continue;
      char diffText[64] = "–";
      if (!diff.empty())
        std::snprintf(diffText, sizeof diffText, "%+.3f / %+.3f (%zu)", Median(diff),
                      *std::min_element(diff.begin(), diff.end()), diff.size());
      std::printf("| %s | %d | %d | %d/%d | %.0f | %d | %.2f | %.2f | %.2f | %s |\n", StrategyName(s), q, cases, ok,
                  cases, Median(its), maxIt, Median(src), Median(plain),
                  plain.empty() ? NAN : *std::min_element(plain.begin(), plain.end()), diffText);
    }
  }
  std::printf("\nMedian iterations count a failed case as %d.\n", IterationLimit + 1);
}

int Main(int argc, char** argv) {
  Options opt;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      quick = true;
    } else if (a.rfind("--quality=", 0) == 0) {
      opt.qualities.push_back(std::atoi(a.c_str() + 10));
    } else if (a.rfind("--picture=", 0) == 0) {
      opt.pictures.push_back(a.substr(10));
    } else if (a == "--strategy=nudge") {
      opt.strategies = {RepairStrategy::Nudge};
    } else if (a == "--strategy=shift") {
      opt.strategies = {RepairStrategy::Shift};
    } else {
      std::fprintf(stderr, "usage: %s [--quick] [--quality=N]... [--strategy=nudge|shift] [--picture=NAME]...\n",
                   argv[0]);
      return 2;
    }
  }
  if (opt.qualities.empty()) {
    if (quick) opt.qualities = {80, 90, 100};
    else opt.qualities.assign(std::begin(kQualities), std::end(kQualities));
  }
  std::vector<PictureCase> pictures;
  for (const PictureCase& p : kPictures) {
    const bool named = std::find(opt.pictures.begin(), opt.pictures.end(), p.file) != opt.pictures.end();
    if (opt.pictures.empty() ? (!quick || pictures.size() < 2) : named) pictures.push_back(p);
  }
  const std::string outPath =
      (std::filesystem::temp_directory_path() / ("bench_repair_" + std::to_string(::getpid()) + ".jpg")).string();

  std::vector<Result> results;
  std::printf("| picture | size | quality | payload | strategy | result | iterations | time (s) | PSNR vs source (dB) "
              "| PSNR vs plain JPEG (dB) |\n|---|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);
  for (const PictureCase& p : pictures) {
    const Bitmap pic = LoadCropped(p.file, p.width, p.height);
    if (pic.Empty()) {
      std::fprintf(stderr, "%s is missing: run bench/fetch-photos.sh\n", p.file.c_str());
      return 1;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", pic.Width(), pic.Height());
    for (int q : opt.qualities) {
      std::vector<unsigned char> plain;
      PlainDecode(PlainEncode(pic, q), plain);
      for (PayloadSize ps : {PayloadSize::Hundred, PayloadSize::Quarter, PayloadSize::Full}) {
        for (RepairStrategy s : opt.strategies) {
          const Result r = RunCase(p.file, pic, plain, q, ps, s, outPath);
          results.push_back(r);
          std::printf("| %s | %s | %d | %s (%d) | %s | %s | %d | %.2f | %.2f | %.2f |\n", p.file.c_str(), size, q,
                      PayloadName(ps), r.bytes, StrategyName(s), r.success ? "ok" : "FAILED", r.iterations, r.seconds,
                      r.psnrSource, r.psnrPlain);
          std::fflush(stdout);
        }
      }
    }
  }
  std::filesystem::remove(outPath);
  PrintSummary(results, opt);
  return 0;
}

}  // namespace
}  // namespace quarnel::bench

int main(int argc, char** argv) { return quarnel::bench::Main(argc, argv); }
