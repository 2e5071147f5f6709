#include "carrier/random.h"

#include <atomic>
#include <chrono>

namespace quarnel {

namespace {
// Atomic so that a repair pass on the worker thread and a seed on the interface thread never race;
// only one embedding draws at a time, so the sequence itself needs no lock.
std::atomic<uint32_t> g_state{0};
}  // namespace

void RandomizeFromClock() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count() ^
      std::chrono::system_clock::now().time_since_epoch().count();
  g_state.store(static_cast<uint32_t>(now) ^ static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32),
                std::memory_order_relaxed);
}

void SetRandomSeed(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

uint32_t RandomBelow(uint32_t n) {
  const uint32_t next = g_state.load(std::memory_order_relaxed) * 134775813u + 1u;
  g_state.store(next, std::memory_order_relaxed);
  return static_cast<uint32_t>((static_cast<uint64_t>(next) * n) >> 32);
}

}  // namespace quarnel
