// The repair strategies side by side: whole embeddings on photographs and graphics of many kinds and
// sizes, at several qualities and payload sizes. Prints one markdown row per case and a summary per
// strategy and quality, with the residue test of every full-capacity picture beside a plain JPEG's.
//
//   bench_repair [--quick] [--quality=N]... [--strategy=nudge|shift|exact]... [--payload=full] [--picture=NAME]...
//
// Without --strategy it runs shift and exact (nudge mostly ends at the iteration limit and is slow).
// --quick keeps three small pictures and the qualities 80, 90 and 100.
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
#include "carrier/carrier.h"
#include "carrier/random.h"
#include "platform/file_io.h"
#include "worker/embed_loop.h"

namespace quarnel::bench {
namespace {

// Passed straight to LoadCropped, so a side larger than the picture also keeps the whole side.
struct PictureCase {
  std::string file;
  int32_t width, height;  // crop; 0 keeps the whole picture
};

// Flat illustrations and graphics: large areas of one colour, whose residues are their own.
bool IsGraphic(const std::string& file) {
  // An exact name match; used only to split the per-payload residue table into photographs and
  // graphics.
  for (const char* g :
       {"flat-chart.png", "screenshot.png", "softwaves-grub.png", "Sway_Wallpaper_Blue_2048x1536_Portrait.png",
        "Fossa_by_Jasper_Roks.jpg", "firstgeneration.jpg"})
    if (file == g) return true;
  return false;
}

// bench/fetch-photos.sh prepares these (sources and licences in bench/data/SOURCES): 1 to 20 megapixels,
// JPEG and PNG sources, odd sides, portraits, dark and clipped-bright scenes, flat graphics, a screenshot.
const PictureCase kPictures[] = {
    {"GreenMeadow.jpg", 0, 0},
    {"flat-chart.png", 0, 0},
    {"screenshot.png", 0, 0},
    {"Storm.jpg", 1920, 1080},
    {"Storm-dark.png", 0, 0},
    {"Dune-bright.png", 0, 0},
    {"LadyBird.jpg", 2555, 1597},
    {"RainDrops.jpg", 0, 0},
    {"Aqua.jpg", 0, 0},
    {"YellowFlower.jpg", 0, 0},
    {"TwoWings.jpg", 0, 0},
    {"Wood.jpg", 0, 0},
    {"Wood-portrait.png", 0, 0},
    {"softwaves-grub.png", 0, 0},
    {"Sway_Wallpaper_Blue_2048x1536_Portrait.png", 0, 0},
    {"Fossa_by_Jasper_Roks.jpg", 0, 0},
    {"string.jpg", 0, 0},
    {"the-mouse.jpg", 0, 0},
    {"firstgeneration.jpg", 0, 0},
    {"2004default.jpg", 0, 0},
    {"goldfish.png", 0, 0},
    {"calla.png", 3699, 2399},
    {"Elephants_5640x3172.jpg", 4000, 3000},
    {"Infinite-Sea_by_Aury88.jpg", 0, 0},
    {"Painting-Colors_by__herobrine7gamer.jpg", 4001, 3001},
    {"Kleiber_by_Lukas_Baubkus.jpg", 5999, 3333},
};
// The default qualities when neither --quality nor --quick is given.
const int kQualities[] = {80, 85, 90, 95, 100};
// Hundred is 100 bytes capped at the capacity, Quarter is the capacity divided by 4 with
// truncation, Full is the whole capacity.
enum class PayloadSize { Hundred, Quarter, Full };
const char* PayloadName(PayloadSize p) {
  return p == PayloadSize::Hundred ? "100 B" : p == PayloadSize::Quarter ? "1/4 cap" : "full cap";
}

// Empty vectors are filled with defaults in Main; empty pictures means every picture, or the first
// three with --quick.
struct Options {
  std::vector<std::string> pictures;
  std::vector<int> qualities;
  std::vector<RepairStrategy> strategies;
  std::vector<PayloadSize> payloads;
};

// Two-sample chi-square of the residues (sum modulo 10) of the top-left 8 × 8 quadrant of every whole
// block against the pooled other three quadrants: what anyone can compute from a picture.
struct ResidueTest {
  // NaN until a successful run fills it, so a failed case prints nan.
  double chi2 = NAN;
  bool passes = false;  // not rejected at p = 0.01
  // The same test within each half of the residues (0-4 and 5-9) separately, summed: the share of
  // each half is the payload's (a bit is the half), so only the spread inside the halves is the
  // repair's to match.
  double withinChi2 = NAN;
  bool withinPasses = false;
};

// Walks whole 16 × 16 tiles, each split into four 8 × 8 quadrants, q / 2 choosing the lower row
// and q % 2 the right column; partial tiles at the right and bottom are skipped, so a 4000 × 3000
// picture gives 250 × 187 tiles, 46 750 top-left samples against 140 250 others.
ResidueTest TestResidues(const unsigned char* bgr, int32_t width, int32_t height) {
  double top[10] = {0}, others[10] = {0};
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  for (int32_t r = 0; r < height / 16; ++r)
    for (int32_t c = 0; c < width / 16; ++c)
      for (int q = 0; q < 4; ++q) {
        // For q = 3, r = 1, c = 2 this starts at pixel row 24, pixel column 40, byte 120 of that
        // row.
        const unsigned char* p =
            bgr + static_cast<size_t>(16 * r + 8 * (q / 2)) * rowBytes + static_cast<size_t>(16 * c + 8 * (q % 2)) * 3;
        int s = 0;
        // 24 bytes are the 8 pixels of a quadrant row, all three channels summed together.
        for (int y = 0; y < 8; ++y, p += rowBytes)
          for (int x = 0; x < 24; ++x) s += p[x];
        (q == 0 ? top : others)[s % 10] += 1;
      }
  // Two-sample chi-square over bins first..last-1; dof receives the degrees of freedom.
  auto chiSquare = [&](int first, int last, int& dof) {
    // The sqrt(n2 / n1) and sqrt(n1 / n2) weights let samples of unequal size be compared, here
    // others being three times top.
    double n1 = 0, n2 = 0, chi2 = 0;
    for (int i = first; i < last; ++i) n1 += top[i], n2 += others[i];
    dof = 0;
    // An empty sample yields zero with no degrees of freedom, which the callers below count as a
    // pass.
    if (n1 == 0 || n2 == 0) return 0.0;
    for (int i = first; i < last; ++i) {
      // A bin empty in both samples adds nothing and does not count toward the degrees of freedom.
      if (top[i] + others[i] == 0) continue;
      ++dof;
      const double d = std::sqrt(n2 / n1) * top[i] - std::sqrt(n1 / n2) * others[i];
      chi2 += d * d / (top[i] + others[i]);
    }
    // Degrees of freedom are the used bins minus one: all ten bins used give 9, with a critical
    // value of 21.666.
    dof = std::max(dof - 1, 0);
    return chi2;
  };
  // Chi-square quantiles at 0.99 for 0 to 9 degrees of freedom.
  const double critical[] = {0, 6.635, 9.210, 11.345, 13.277, 15.086, 16.812, 18.475, 20.090, 21.666};
  ResidueTest t;
  int dof = 0, dofLow = 0, dofHigh = 0;
  t.chi2 = chiSquare(0, 10, dof);
  // With no degrees of freedom there is nothing to reject, so the test passes.
  t.passes = dof == 0 || t.chi2 < critical[dof];
  // Each half has at most 4 degrees of freedom, so their sum of at most 8 stays inside the table.
  t.withinChi2 = chiSquare(0, 5, dofLow) + chiSquare(5, 10, dofHigh);
  t.withinPasses = dofLow + dofHigh == 0 || t.withinChi2 < critical[dofLow + dofHigh];
  return t;
}

// One per picture, quality, payload size and strategy, kept for the summary tables.
struct Result {
  std::string picture;
  int quality;
  PayloadSize payload;
  int32_t bytes;
  RepairStrategy strategy;
  bool success;
  int iterations;
  double seconds;
  double psnrSource, psnrPlain;       // NaN when the run failed
  int64_t predicted, predictedRight;  // blocks with an exact prediction, and those read back as predicted
  ResidueTest residues, plainResidues;
};

// Mean squared error over n bytes: a mean of 1 gives 10·log10(65025), about 48.13 dB; identical
// inputs give 99 instead of infinity.
double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
  double se = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    se += d * d;
  }
  if (se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(n) / se);
}

// Takes a copy to sort; an even count averages the middle two, so {1, 2, 3, 4} gives 2.5, and an
// empty vector gives NaN.
double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Any strategy other than nudge and shift is printed as exact.
const char* StrategyName(RepairStrategy s) {
  return s == RepairStrategy::Nudge ? "nudge" : s == RepairStrategy::Shift ? "shift" : "exact";
}

Result RunCase(const std::string& name, const Bitmap& pic, const std::vector<unsigned char>& plainPixels, int quality,
               PayloadSize size, RepairStrategy strategy, const std::string& outPath) {
  Result r{name, quality, size, 0, strategy, false, 0, 0, NAN, NAN, 0, 0, {}, {}};
  Carrier carrier;
  carrier.LoadBitmap(pic);
  carrier.Strategy = strategy;
  carrier.Quality = quality;
  carrier.FileName = FromUtf8(outPath);
  // With a capacity of 9 999: 100, 2 499 or 9 999 bytes.
  r.bytes = size == PayloadSize::Hundred ? std::min<int32_t>(100, carrier.Capacity)
      : size == PayloadSize::Quarter     ? carrier.Capacity / 4
                                         : carrier.Capacity;
  // Seeded from the byte count, so every strategy embeds the same payload for a given picture and
  // size and reruns repeat it.
  std::mt19937 gen(20240611u + static_cast<unsigned>(r.bytes));
  std::vector<uint8_t> payload(static_cast<size_t>(r.bytes));
  for (auto& b : payload) b = static_cast<uint8_t>(gen() & 0xFF);
  carrier.SetPayload(payload.data(), r.bytes);
  // Reseeded before every case so that each starts from the same state.
  SetRandomSeed(777);
  // All cases share one output path, so the previous case's file is removed before this run writes
  // it.
  std::filesystem::remove(outPath);

  const auto t0 = std::chrono::steady_clock::now();
  // Only the embed loop is timed; the checks below are not.
  const EmbedResult run = RunEmbedLoop(carrier, EmbedHooks{});
  const EmbedOutcome outcome = run.outcome;
  r.seconds = Seconds(t0);
  r.iterations = run.RoundTrips();
  r.predicted = carrier.PredictedBlocks;
  r.predictedRight = carrier.PredictedRight;
  // A failure keeps its iterations, time and predictions, but success stays false and PSNR NaN.
  if (outcome != EmbedOutcome::Succeeded) return r;

  // Read back through plain libjpeg, as any reader of the file would see it; the limit is 1 GiB.
  const std::vector<uint8_t> file = ReadWholeFile(FromUtf8(outPath), size_t{1} << 30);
  std::vector<unsigned char> written;
  PlainDecode(file, written);
  // The secret must come back out of the file as a reader sees it.
  Bitmap back;
  back.SetSize(pic.Width(), pic.Height());
  // The decoded bytes go straight into the bitmap, which relies on its rows being width × 3 bytes
  // with no gap, as PlainDecode writes them.
  std::copy(written.begin(), written.end(), back.Bits());
  Carrier reader;
  reader.LoadBitmap(back);
  std::vector<uint8_t> read(payload.size());
  reader.ReadBytes(read.data(), r.bytes);
  // Success needs the payload read back byte for byte from the written file; the loop's own
  // outcome is not enough.
  r.success = read == payload;
  r.psnrSource = Psnr(written.data(), pic.Bits(), written.size());
  r.psnrPlain = Psnr(written.data(), plainPixels.data(), written.size());
  r.residues = TestResidues(written.data(), pic.Width(), pic.Height());
  // The plain JPEG's residues are recomputed per case, though they depend only on picture and
  // quality.
  r.plainResidues = TestResidues(plainPixels.data(), pic.Width(), pic.Height());
  return r;
}

struct Totals {
  // two and three count successes within 2 or 3 round trips; maxIt also takes failed cases.
  int cases = 0, ok = 0, two = 0, three = 0, maxIt = 0, full = 0, fullPass = 0, plainPass = 0;
  int withinPass = 0, plainWithinPass = 0;
  int64_t predicted = 0, right = 0;
  std::vector<double> seconds, src, plain, versusShift;
};

Totals Tally(const std::vector<Result>& results, RepairStrategy s, int quality) {
  Totals t;
  for (const Result& r : results) {
    // Quality 0 selects every quality, for the "all" row.
    if (r.strategy != s || (quality != 0 && r.quality != quality)) continue;
    ++t.cases;
    t.ok += r.success;
    t.two += r.success && r.iterations <= 2;
    t.three += r.success && r.iterations <= 3;
    t.maxIt = std::max(t.maxIt, r.iterations);
    t.predicted += r.predicted;
    t.right += r.predictedRight;
    t.seconds.push_back(r.seconds);
    // Failed cases count toward cases, time and prediction accuracy but not toward PSNR or
    // residues.
    if (!r.success) continue;
    t.src.push_back(r.psnrSource);
    t.plain.push_back(r.psnrPlain);
    // Residue passes are counted only at full capacity, where the payload covers the whole
    // picture.
    if (r.payload == PayloadSize::Full) {
      ++t.full;
      t.fullPass += r.residues.passes;
      t.plainPass += r.plainResidues.passes;
      t.withinPass += r.residues.withinPasses;
      t.plainWithinPass += r.plainResidues.withinPasses;
    }
    // Pairs each successful non-shift result with the successful shift result of the same picture,
    // quality and payload; a positive difference means closer to the source than shift. Shift
    // itself never gets pairs.
    for (const Result& n : results)
      if (n.strategy == RepairStrategy::Shift && s != RepairStrategy::Shift && n.success && n.quality == r.quality &&
          n.picture == r.picture && n.payload == r.payload)
        t.versusShift.push_back(r.psnrSource - n.psnrSource);
  }
  return t;
}

void PrintTotals(const char* strategy, const char* quality, const Totals& t) {
  // A dash stands in when there were no predicted blocks or no shift pairs.
  char accuracy[32] = "–", versus[64] = "–";
  if (t.predicted > 0)
    std::snprintf(accuracy, sizeof accuracy, "%.3f %%", 100.0 * static_cast<double>(t.right) / t.predicted);
  if (!t.versusShift.empty())
    std::snprintf(versus, sizeof versus, "%+.2f / %+.2f", Median(t.versusShift),
                  *std::min_element(t.versusShift.begin(), t.versusShift.end()));
  std::printf("| %s | %s | %d/%d | %d | %d | %d | %.2f | %s | %.2f | %s | %.2f | %d/%d (%d/%d) | %d/%d (%d/%d) |\n",
              strategy, quality, t.ok, t.cases, t.two, t.three, t.maxIt, Median(t.seconds), accuracy, Median(t.src),
              versus, t.plain.empty() ? NAN : *std::min_element(t.plain.begin(), t.plain.end()), t.fullPass, t.full,
              t.plainPass, t.full, t.withinPass, t.full, t.plainWithinPass, t.full);
}

void PrintSummary(const std::vector<Result>& results, const Options& opt) {
  std::printf("\n## Summary per strategy and quality\n\n");
  std::printf(
      "| strategy | quality | success | 2 iterations | at most 3 | max iterations | median time (s) "
      "| prediction accuracy | median PSNR vs source (dB) | vs source minus shift's: median / worst (dB) "
      "| min PSNR vs plain JPEG (dB) | residue test passed, full capacity (plain JPEG) "
      "| within halves (plain JPEG) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  // A row per quality, then an "all" row per strategy; strategies and qualities without cases
  // print nothing.
  for (RepairStrategy s : opt.strategies) {
    for (int q : opt.qualities) {
      const Totals t = Tally(results, s, q);
      if (t.cases) PrintTotals(StrategyName(s), std::to_string(q).c_str(), t);
    }
    const Totals all = Tally(results, s, 0);
    if (all.cases) PrintTotals(StrategyName(s), "all", all);
  }
  std::printf("\nIterations count the final verifying round trip; a failed case counts %d.\n", IterationLimit);

  std::printf("\n## Residue test per payload, all qualities: passed, whole / within halves (plain JPEG)\n\n");
  std::printf("| strategy | pictures | 100 bytes | a quarter | full capacity |\n|---|---|---|---|---|\n");
  // Over every quality, successful runs only, split into photographs and graphics by IsGraphic.
  for (RepairStrategy s : opt.strategies)
    for (bool graphic : {false, true}) {
      std::printf("| %s | %s |", StrategyName(s), graphic ? "graphics" : "photographs");
      for (PayloadSize ps : {PayloadSize::Hundred, PayloadSize::Quarter, PayloadSize::Full}) {
        int n = 0, whole = 0, within = 0, plainWhole = 0, plainWithin = 0;
        for (const Result& r : results) {
          if (r.strategy != s || r.payload != ps || !r.success || IsGraphic(r.picture) != graphic) continue;
          ++n;
          whole += r.residues.passes, within += r.residues.withinPasses;
          plainWhole += r.plainResidues.passes, plainWithin += r.plainResidues.withinPasses;
        }
        std::printf(" %d / %d of %d (%d / %d) |", whole, within, n, plainWhole, plainWithin);
      }
      std::printf("\n");
    }
}

int Main(int argc, char** argv) {
  Options opt;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      quick = true;
    } else if (a.rfind("--quality=", 0) == 0) {
      // The number follows the 10-character prefix "--quality=".
      opt.qualities.push_back(std::atoi(a.c_str() + 10));
    } else if (a.rfind("--picture=", 0) == 0) {
      opt.pictures.push_back(a.substr(10));
    } else if (a == "--strategy=nudge") {
      opt.strategies.push_back(RepairStrategy::Nudge);
    } else if (a == "--strategy=shift") {
      opt.strategies.push_back(RepairStrategy::Shift);
    } else if (a == "--strategy=exact") {
      opt.strategies.push_back(RepairStrategy::Exact);
    } else if (a == "--payload=full") {
      opt.payloads.push_back(PayloadSize::Full);
    } else {
      // Any unrecognised argument prints the usage and ends with status 2 before anything runs.
      std::fprintf(stderr,
                   "usage: %s [--quick] [--quality=N]... [--strategy=nudge|shift|exact]... [--payload=full] "
                   "[--picture=NAME]...\n",
                   argv[0]);
      return 2;
    }
  }
  // Nudge runs only when asked for explicitly.
  if (opt.strategies.empty()) opt.strategies = {RepairStrategy::Shift, RepairStrategy::Exact};
  if (opt.payloads.empty()) opt.payloads = {PayloadSize::Hundred, PayloadSize::Quarter, PayloadSize::Full};
  if (opt.qualities.empty()) {
    if (quick) opt.qualities = {80, 90, 100};
    else opt.qualities.assign(std::begin(kQualities), std::end(kQualities));
  }
  std::vector<PictureCase> pictures;
  for (const PictureCase& p : kPictures) {
    const bool named = std::find(opt.pictures.begin(), opt.pictures.end(), p.file) != opt.pictures.end();
    // Named pictures run in the order of kPictures whatever order they are given in, a repeated
    // name runs once and an unknown name matches nothing; with no names, --quick keeps the first
    // three.
    if (opt.pictures.empty() ? (!quick || pictures.size() < 3) : named) pictures.push_back(p);
  }
  // The process id keeps concurrent runs from sharing an output file.
  const std::string outPath =
      (std::filesystem::temp_directory_path() / ("bench_repair_" + std::to_string(::getpid()) + ".jpg")).string();

  std::vector<Result> results;
  std::printf(
      "| picture | size | quality | payload | strategy | result | iterations | time (s) | predicted right "
      "| PSNR vs source (dB) | PSNR vs plain JPEG (dB) | residue chi2 (plain JPEG) | within halves (plain JPEG) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  // Flushed after the header and each row so that progress shows when output is piped.
  std::fflush(stdout);
  for (const PictureCase& p : pictures) {
    const Bitmap pic = LoadCropped(p.file, p.width, p.height);
    if (pic.Empty()) {
      std::fprintf(stderr, "%s is missing: run bench/fetch-photos.sh\n", p.file.c_str());
      // One missing picture ends the whole run with status 1 and no summary.
      return 1;
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", pic.Width(), pic.Height());
    for (int q : opt.qualities) {
      std::vector<unsigned char> plain;
      // The plain JPEG reference is made once per picture and quality and shared by every payload
      // and strategy.
      PlainDecode(PlainEncode(pic, q), plain);
      for (PayloadSize ps : opt.payloads) {
        for (RepairStrategy s : opt.strategies) {
          const Result r = RunCase(p.file, pic, plain, q, ps, s, outPath);
          results.push_back(r);
          char predicted[48] = "–";
          if (r.predicted > 0)
            std::snprintf(predicted, sizeof predicted, "%lld/%lld", static_cast<long long>(r.predictedRight),
                          static_cast<long long>(r.predicted));
          // A "!" after a chi-square marks a test rejected at p = 0.01.
          std::printf(
              "| %s | %s | %d | %s (%d) | %s | %s | %d | %.2f | %s | %.2f | %.2f | %.1f%s (%.1f%s) "
              "| %.1f%s (%.1f%s) |\n",
              p.file.c_str(), size, q, PayloadName(ps), r.bytes, StrategyName(s), r.success ? "ok" : "FAILED",
              r.iterations, r.seconds, predicted, r.psnrSource, r.psnrPlain, r.residues.chi2,
              r.residues.passes ? "" : "!", r.plainResidues.chi2, r.plainResidues.passes ? "" : "!",
              r.residues.withinChi2, r.residues.withinPasses ? "" : "!", r.plainResidues.withinChi2,
              r.plainResidues.withinPasses ? "" : "!");
          std::fflush(stdout);
        }
      }
    }
  }
  // Removed only after every case; the summary is built from the results kept in memory.
  std::filesystem::remove(outPath);
  PrintSummary(results, opt);
  return 0;
}

}  // namespace
}  // namespace quarnel::bench

int main(int argc, char** argv) { return quarnel::bench::Main(argc, argv); }
