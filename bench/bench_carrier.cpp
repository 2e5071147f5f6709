// One in-memory JPEG round trip of the carrier against plain libjpeg, and the carrier's memory per pixel.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench_common.h"
#include "carrier/jpeg_steg.h"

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

// Alternates the two so that both see the same machine state; reports each and their ratio.
void BM_RoundTripVersusPlain(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  JPEG_STEG carrier;
  carrier.LoadBitmap(pic);
  std::vector<uint8_t> payload(1000, 0x5A);
  carrier.SetPayload(payload.data(), static_cast<int32_t>(payload.size()));
  std::vector<unsigned char> pixels;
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
BENCHMARK(BM_RoundTripVersusPlain)->Unit(benchmark::kMillisecond)->Iterations(5);

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap the carrier holds after a load and one round trip, beyond its JPEG stream, per pixel.
void BM_CarrierMemoryPerPixel(benchmark::State& state) {
  const Bitmap& pic = Picture();
  if (pic.Empty()) return state.SkipWithError("no picture");
  double perPixel = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    size_t peak = 0;
    {
      JPEG_STEG carrier;
      carrier.LoadBitmap(pic);
      carrier.EncodeJpeg();
      carrier.DecodeJpeg();
      peak = HeapInUse() - before - carrier.JpegStream.Buffer().capacity();
    }
    perPixel = static_cast<double>(peak) / (static_cast<double>(kWidth) * kHeight);
  }
  state.counters["bytes_per_pixel"] = perPixel;
}
BENCHMARK(BM_CarrierMemoryPerPixel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace quarnel::bench

BENCHMARK_MAIN();
