/*
 * Builds key files in the layout KeyFile::Load reads: a little-endian ring count, one length per
 * ring, the ring bytes, then a 32-bit byte sum, optionally masked by a pass phrase.
 * GenerateKeyFile checks the options against the loader's limits, draws distinct prime lengths
 * from PrimesBetween with an unbiased partial Fisher-Yates shuffle driven by UniformBelow, and
 * fills the rings through FillSecureRandom. The checksum is appended before the mask is added.
 * KeyGenRingLimit reuses the same sieve to tell callers how many rings a length range allows.
 */
#include "payload/keygen.h"

#include <algorithm>

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "payload/key_file.h"

namespace quarnel {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Low byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint32_t> PrimesBetween(uint32_t low, uint32_t high) {
  // Sieve of Eratosthenes over [0, high], one bool per number, so memory grows with high even when
  // low is close to it. Example: low 250, high 260 yields 251 and 257.
  std::vector<bool> composite(static_cast<size_t>(high) + 1, false);
  std::vector<uint32_t> primes;
  for (uint64_t n = 2; n <= high; ++n) {
    if (composite[n]) continue;
    if (n >= low) primes.push_back(static_cast<uint32_t>(n));
    // Starting at n*n suffices because smaller multiples were marked by smaller primes; uint64_t
    // keeps n*n and the loop counters from overflowing when high is near UINT32_MAX.
    for (uint64_t m = n * n; m <= high; m += n) composite[m] = true;
  }
  return primes;
}

// Uniform in [0, bound), bound > 0, without modulo bias.
uint32_t UniformBelow(uint32_t bound) {
  // limit is a multiple of bound; draws at or above it are redrawn so every residue is equally
  // likely. Example: bound 10 gives limit 4294967290, and the six values from there to UINT32_MAX
  // are redrawn.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
  for (;;) {
    uint32_t value;
    FillSecureRandom(reinterpret_cast<uint8_t*>(&value), sizeof value);
    if (value < limit) return value % bound;
  }
}

}  // namespace

void FillSecureRandom(uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    // getrandom may deliver fewer bytes than asked, so the loop resumes at done until size bytes
    // are filled.
    const ssize_t n = ::getrandom(buffer + done, size - done, 0);
    if (n < 0) {
      // EINTR only means a signal interrupted the call, so it is retried; any other error throws.
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Источник случайных чисел недоступен: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
}

uint32_t KeyGenRingLimit(const KeyGenOptions& options) {
  // An inverted range yields 0 rings here, where GenerateKeyFile throws instead.
  if (options.minLength > options.maxLength) return 0;
  const size_t primes = PrimesBetween(options.minLength, options.maxLength).size();
  return static_cast<uint32_t>(std::min<size_t>(primes, KeyGenMaxRings));
}

std::vector<uint8_t> GenerateKeyFile(const KeyGenOptions& options) {
  if (options.rings == 0 || options.rings > KeyGenMaxRings)
    throw std::invalid_argument("Число колец должно быть от 1 до " + std::to_string(KeyGenMaxRings));
  if (options.minLength > options.maxLength) throw std::invalid_argument("Наименьшая длина кольца больше наибольшей");
  if (options.passPhrase.size() > KeyFileMaxPassPhrase)
    throw std::invalid_argument("Парольная фраза длиннее " + std::to_string(KeyFileMaxPassPhrase) + " байт");
  // The worst case counts every ring at maxLength, plus 8 bytes for count and checksum and 4 per
  // length. Example: 16 rings of up to 1000 bytes give 8 + 64 + 16000 = 16072 bytes.
  const uint64_t worstSize = 8 + 4 * uint64_t{options.rings} + uint64_t{options.rings} * options.maxLength;
  if (worstSize > KeyFileMaxSize) throw std::invalid_argument("Файл ключей получился бы слишком большим");

  std::vector<uint32_t> primes = PrimesBetween(options.minLength, options.maxLength);
  if (primes.size() < options.rings)
    throw std::invalid_argument("Между " + std::to_string(options.minLength) + " и " +
                                std::to_string(options.maxLength) + " всего " + std::to_string(primes.size()) +
                                " простых чисел, а кольцам нужны разные простые длины: колец не больше " +
                                std::to_string(primes.size()));

  // Partial Fisher-Yates: the first `rings` entries become a uniform choice of distinct primes.
  for (uint32_t i = 0; i < options.rings; ++i) {
    // The bound primes.size() - i is never 0, because primes.size() >= rings was checked above.
    const uint32_t j = i + UniformBelow(static_cast<uint32_t>(primes.size() - i));
    std::swap(primes[i], primes[j]);
  }
  primes.resize(options.rings);

  std::vector<uint8_t> file;
  PutU32(file, options.rings);
  uint64_t dataLength = 0;
  for (uint32_t length : primes) {
    PutU32(file, length);
    dataLength += length;
  }
  const size_t header = file.size();
  file.resize(header + static_cast<size_t>(dataLength));
  FillSecureRandom(file.data() + header, static_cast<size_t>(dataLength));

  uint32_t sum = 0;
  // The sum covers header and ring bytes, wraps modulo 2^32, and is taken before masking, so it
  // matches only the unmasked bytes.
  for (uint8_t b : file) sum += b;
  PutU32(file, sum);

  if (!options.passPhrase.empty()) {
    const std::string& p = options.passPhrase;
    for (size_t k = 0; k < file.size(); ++k)
      file[k] = static_cast<uint8_t>(file[k] + static_cast<uint8_t>(p[k % p.size()]));
  }
  return file;
}

}  // namespace quarnel
