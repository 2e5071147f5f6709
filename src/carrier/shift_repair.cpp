// The Shift repair: an equal change of a block's area, chosen by predicting the decoded sum.
#include <algorithm>
#include <array>
#include <vector>

#include "carrier/carrier.h"
#include "carrier/luma_model.h"
#include "carrier/random.h"

namespace quarnel {

namespace {

// What the shift repair knows of one block's 8 × 8 area.
struct ShiftArea {
  int lo[64], hi[64];            // lowest and highest channel of each working pixel
  int offset[64][3];             // each channel of the last decode minus its decoded luma
  double err[64];                // channel sum against the source
  double coef[64];               // transform of the working pixels' luma, level shifted
  int level[64];                 // coef as the encoder quantises it
  double decoded[64];            // the inverse transform of the quantised levels, level shift included
  int baseUp = 0, baseDown = 0;  // samples of the last decode that may have rounded the other way
};

// A pattern that keeps every channel in 0..255, and its cost against the source relative to leaving
// the block as it is.
struct ShiftCandidate {
  double cost;
  Pattern pattern;
};

// Reads the area whose top-left pixel each pointer addresses, rows rowBytes apart.
void LoadShiftArea(ShiftArea& a, const uint8_t* working, const uint8_t* source, const uint8_t* reloaded,
                   size_t rowBytes, const std::array<int, 64>& quant) {
  const LumaTables& t = LumaTables::Get();
  auto at = [&](int p) { return static_cast<size_t>(p / 8) * rowBytes + static_cast<size_t>(p % 8) * 3; };
  double f[64];
  for (int p = 0; p < 64; ++p) {
    const uint8_t* w = working + at(p);
    const uint8_t* s = source + at(p);
    a.lo[p] = std::min({w[0], w[1], w[2]});
    a.hi[p] = std::max({w[0], w[1], w[2]});
    a.err[p] = static_cast<double>(w[0] + w[1] + w[2]) - (s[0] + s[1] + s[2]);
    const int y = (19595 * w[2] + 38470 * w[1] + 7471 * w[0] + 32768) >> 16;
    f[p] = y - 128;
  }
  t.Forward(f, a.coef);
  double dequant[64];
  for (int i = 0; i < 64; ++i) {
    a.level[i] = Quantise(a.coef[i], quant[i], i);
    dequant[i] = static_cast<double>(a.level[i]) * quant[i];
    a.decoded[i] = 128;
  }
  t.AddInverse(dequant, a.decoded);
  a.baseUp = a.baseDown = 0;
  for (int p = 0; p < 64; ++p) {
    const int y = DecodedLuma(a.decoded[p]);
    if (NearTie(a.decoded[p])) ++(y > a.decoded[p] ? a.baseUp : a.baseDown);
    const uint8_t* back = reloaded + at(p);
    for (int k = 0; k < 3; ++k) a.offset[p][k] = back[k] - y;
  }
}

// The patterns the area can take without a channel leaving 0..255, in the order of Patterns().
std::vector<ShiftCandidate> FittingShifts(const ShiftArea& a) {
  const LumaTables& t = LumaTables::Get();
  std::vector<ShiftCandidate> out;
  out.reserve(Patterns().size());
  for (const Pattern& c : Patterns()) {
    double cost = 0;
    bool fits = true;
    for (int p = 0; p < 64 && fits; ++p) {
      const int delta = c.Delta(t, p);
      fits = a.lo[p] + delta >= 0 && a.hi[p] + delta <= 255;
      cost += 3.0 * delta * delta + 2.0 * delta * a.err[p];
    }
    if (fits) out.push_back({cost, c});
  }
  return out;
}

// How safely the predicted sum after pattern c carries wanted, for every way the samples near a tie
// may round; 0 when it does not, when the quantiser swallows the change, or when a coefficient may
// round either way.
int PredictedMargin(const ShiftArea& a, const Pattern& c, const std::array<int, 64>& quant, int wanted) {
  const LumaTables& t = LumaTables::Get();
  double change[64];
  bool any = false, unsure = false;
  for (int i = 0; i < 64; ++i) {
    const double moved = a.coef[i] + c.d * t.mask[0][8][i] + c.s * t.mask[c.o][c.m][i];
    const int diff = Quantise(moved, quant[i], i) - a.level[i];
    change[i] = static_cast<double>(diff) * quant[i];
    any |= diff != 0;
    unsure |= !RationalTerm(i) && NearTie(moved / quant[i]);
  }
  if (!any || unsure) return 0;
  double predicted[64];
  std::copy(a.decoded, a.decoded + 64, predicted);
  t.AddInverse(change, predicted);
  int32_t sum = 0;
  int up = a.baseUp, down = a.baseDown;  // samples that may land one level higher or lower
  for (int p = 0; p < 64; ++p) {
    const int y = DecodedLuma(predicted[p]);
    if (NearTie(predicted[p])) ++(y < predicted[p] ? up : down);
    for (int k = 0; k < 3; ++k) sum += std::clamp(y + a.offset[p][k], 0, 255);
  }
  // Three channels move with each such sample.
  int margin = 3;
  for (int j = -down; j <= up && margin > 0; ++j) margin = std::min(margin, Margin(sum + 3 * j, wanted));
  return margin;
}

}  // namespace

void Carrier::ShiftBlock(int32_t b) {
  // An equal change of blue, green and red moves the luma only: the chroma, and the neighbours' chroma
  // that the decoder's upsampling mixes in, stay exactly as they were. So the decoded pixel is the new
  // decoded luma plus a per-pixel, per-channel offset that the last decode already shows. The luma
  // block is simulated through the encoder's quantiser, which makes the read-back sum predictable.
  const std::array<int, 64> quant = LumaQuantiser(Quality);
  const size_t rowBytes = static_cast<size_t>(Width) * 3;
  const size_t origin =
      static_cast<size_t>(16 * (b / Columns)) * rowBytes + static_cast<size_t>(16 * (b % Columns)) * 3;
  ShiftArea area;
  LoadShiftArea(area, &WorkingPixels[origin], &SourcePixels[origin], &ReloadedPixels[origin], rowBytes, quant);
  std::vector<ShiftCandidate> candidates = FittingShifts(area);

  if (shiftMisses_.size() != static_cast<size_t>(PayloadBits)) shiftMisses_.assign(static_cast<size_t>(PayloadBits), 0);
  const int misses = shiftMisses_[b];
  if (shiftMisses_[b] < 255) ++shiftMisses_[b];
  if (misses > 0) {
    // The last prediction for this block missed (a rounding the model does not see exactly, or a
    // decoded channel held at 0 or 255): choose among nearby candidates at random.
    const uint32_t spread = static_cast<uint32_t>(kMarginWeight * 2 * std::min(misses, 4));
    for (ShiftCandidate& cand : candidates) cand.cost += RandomBelow(spread);
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const ShiftCandidate& x, const ShiftCandidate& y) { return x.cost < y.cost; });

  const ShiftCandidate* best = nullptr;
  double bestTotal = 0;
  for (const ShiftCandidate& cand : candidates) {
    if (best && cand.cost >= bestTotal) break;  // nothing later can beat it
    const int margin = PredictedMargin(area, cand.pattern, quant, WantedBits[b]);
    if (margin == 0) continue;
    const double total = cand.cost + kMarginWeight * (3 - margin);
    if (!best || total < bestTotal) best = &cand, bestTotal = total;
  }
  if (!best) {
    // No equal-channel change of this area reaches the wanted bit: the single-pixel pass may still.
    NudgeBlock(b);
    return;
  }
  int8_t delta[64];
  for (int p = 0; p < 64; ++p) delta[p] = static_cast<int8_t>(best->pattern.Delta(LumaTables::Get(), p));
  ApplyEqualChange(b, delta);
}

}  // namespace quarnel
