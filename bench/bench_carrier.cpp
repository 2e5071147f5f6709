// The carrier's JPEG round trip, a whole embedding and a reveal against plain libjpeg, and the carrier's
// memory per pixel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "bench_common.h"
#include "carrier/carrier.h"
#include "carrier/random.h"
#include "worker/embed_loop.h"

namespace quarnel::bench {
namespace {

constexpr int32_t kWidth = 4000, kHeight = 3000;  // 12 megapixels

const Bitmap& Picture() {
  static const Bitmap pic = [] {
    Bitmap b = LoadCropped("Elephants_5640x3172.jpg", kWidth, kHeight);
    if (b.Empty()) std::fprintf(stderr, "bench/data is missing: run bench/fetch-photos.sh\n");
    return b;
  }();
  return pic;
}

// Alternates the two so that both see the same machine state; reports each and their ratio. The
// argument is the payload in bytes, 0 for the whole capacity: the carrier decodes only the rows that
// carry bits, so only a full payload compares like with like.
void BM_RoundTripVersusPlain(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  Carrier carrier;
  carrier.LoadBitmap(pic);
  std::vector<uint8_t> payload(state.range(0) > 0 ? static_cast<size_t>(state.range(0)) : carrier.Capacity, 0x5A);
  carrier.SetPayload(payload.data(), static_cast<int32_t>(payload.size()));
  std::vector<unsigned char> pixels;
  // One of each first, untimed: the first touch of fresh memory belongs to a whole hide, not to a round
  // trip of the running loop.
  carrier.EncodeJpeg();
  carrier.DecodeJpeg();
  PlainDecode(PlainEncode(pic, 90), pixels);
  double carrierTime = 0, plainTime = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    carrier.EncodeJpeg();
    carrier.DecodeJpeg();
    carrierTime += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    PlainDecode(PlainEncode(pic, 90), pixels);
    plainTime += Seconds(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["carrier_ms"] = 1000 * carrierTime / n;
  state.counters["plain_ms"] = 1000 * plainTime / n;
  state.counters["ratio"] = carrierTime / plainTime;
}
BENCHMARK(BM_RoundTripVersusPlain)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A whole embedding of 1 000 bytes at quality 90: iterations, seconds, and the mean iteration against one
// plain encode and decode of the same picture.
void BM_WholeHide(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  std::vector<unsigned char> pixels;
  auto t0 = std::chrono::steady_clock::now();
  PlainDecode(PlainEncode(pic, 90), pixels);
  const double plain = Seconds(t0);
  std::vector<uint8_t> payload(1000);
  uint32_t seed = 1;
  for (auto& b : payload) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  double total = 0;
  int iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Carrier carrier;
    carrier.Strategy = static_cast<RepairStrategy>(state.range(0));
    carrier.LoadBitmap(pic);
    carrier.SetPayload(payload.data(), static_cast<int32_t>(payload.size()));
    carrier.FileName = u"/tmp/quarnel-bench-hide.jpg";
    SetRandomSeed(5);
    state.ResumeTiming();
    t0 = std::chrono::steady_clock::now();
    const EmbedResult run = RunEmbedLoop(carrier, {});
    const EmbedOutcome outcome = run.outcome;
    total += Seconds(t0);
    iterations += run.RoundTrips();
    if (outcome != EmbedOutcome::Succeeded) state.SkipWithError("did not succeed");
  }
  std::remove("/tmp/quarnel-bench-hide.jpg");
  const double n = static_cast<double>(state.iterations());
  state.counters["iterations"] = iterations / n;
  state.counters["seconds"] = total / n;
  state.counters["iteration_vs_plain"] = (total / iterations) / plain;
}
BENCHMARK(BM_WholeHide)
    ->Arg(static_cast<int>(RepairStrategy::Exact))
    ->Arg(static_cast<int>(RepairStrategy::Shift))
    ->Arg(static_cast<int>(RepairStrategy::Nudge))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Reading a secret back: decode the file, load the carrier, read every byte it can carry.
void BM_RevealVersusPlainDecode(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  const std::vector<unsigned char> jpeg = PlainEncode(pic, 90);
  MemoryStream stream;
  stream.Write(jpeg.data(), jpeg.size());
  double reveal = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    Bitmap decoded;
    LoadPictureStream(decoded, stream);
    Carrier carrier;
    carrier.LoadBitmap(decoded);
    std::vector<uint8_t> bytes(static_cast<size_t>(carrier.Capacity));
    carrier.ReadBytes(bytes.data(), carrier.Capacity);
    benchmark::DoNotOptimize(bytes.data());
    reveal += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    std::vector<unsigned char> pixels;  // a one-shot decode gets fresh memory, as the reveal does
    PlainDecode(jpeg, pixels);
    benchmark::DoNotOptimize(pixels.data());
    plain += Seconds(t0);
  }
  state.counters["reveal_ms"] = 1000 * reveal / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = 1000 * plain / static_cast<double>(state.iterations());
  state.counters["ratio"] = reveal / plain;
}
BENCHMARK(BM_RevealVersusPlainDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory of the process in bytes: the carrier's arrays come from the kernel, not the heap.
size_t Resident() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Memory the carrier holds after a load, one round trip and a repair pass that marks pixels, beyond its
// JPEG stream, per pixel; with a full payload, so that the decode covers the whole picture.
void BM_CarrierMemoryPerPixel(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  double perPixel = 0;
  for (auto _ : state) {
    const size_t before = Resident();
    size_t peak = 0;
    {
      Carrier carrier;
      carrier.LoadBitmap(pic);
      const std::vector<uint8_t> payload(static_cast<size_t>(carrier.Capacity), 0x5A);
      carrier.SetPayload(payload.data(), carrier.Capacity);
      carrier.EncodeJpeg();
      carrier.DecodeJpeg();
      std::fill(carrier.ModifiedMask.begin(), carrier.ModifiedMask.end(), 1);
      peak = Resident() - before - carrier.JpegStream.Buffer().capacity();
    }
    perPixel = static_cast<double>(peak) / (static_cast<double>(kWidth) * kHeight);
  }
  state.counters["bytes_per_pixel"] = perPixel;
}
BENCHMARK(BM_CarrierMemoryPerPixel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quarnel::bench

BENCHMARK_MAIN();
