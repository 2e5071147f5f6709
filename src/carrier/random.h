// The program's one pseudo-random generator: a 32-bit linear congruential generator, seeded once.
#pragma once

#include <cstdint>

namespace quarnel {

// Seeds the generator from the clock; the program calls it once at start.
void RandomizeFromClock();
// Sets the generator's state (tests use it to make a run repeatable).
void SetRandomSeed(uint32_t seed);
// A uniform integer from 0 to n - 1 (0 when n is 0): state × 134775813 + 1, then state × n / 2^32.
uint32_t RandomBelow(uint32_t n);

}  // namespace quarnel
