// Levels 3 and 4: a shortest path, in bits, through blocks of positions, over the matches
// the chains find: every match length up to the longest found at a position is an edge.

#include <algorithm>
#include <limits>

#include "dcl/encoder.h"

namespace mirl::dcl::implode {
namespace {

constexpr unsigned kOptimalBlock = 1u << 14;

struct OptimalStep {
  uint32_t price;   // bits from the block's start
  uint16_t length;  // of the token that arrives here; 1: literal
  uint16_t distance;
};

}  // namespace

void ParseOptimal(Encoder& e, uint64_t limit, uint64_t end) {
  const LevelParams& params = e.params;
  std::vector<OptimalStep> steps;  // the best way to reach each position of the block
  constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
  while (e.cursor < limit) {
    const auto count = static_cast<unsigned>(std::min<uint64_t>(kOptimalBlock, limit - e.cursor));
    steps.assign(count + kMaxMatch + 1, OptimalStep{kUnreached, 0, 0});
    steps[0].price = 0;
    unsigned i = 0;
    while (i < count) {
      const uint64_t position = e.cursor + i;
      const uint8_t* at = e.At(position);
      const uint32_t here = steps[i].price;
      if (here + e.literal_price[*at] < steps[i + 1].price) {
        steps[i + 1] = {here + e.literal_price[*at], 1, 0};
      }
      const auto max_length = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, end - position));
      unsigned covered = 2;  // lengths up to this are done by nearer candidates
      const Match longest = e.finder.Search(
          position, max_length, params.chain, [&](unsigned length, unsigned distance) {
            unsigned from = length == 2 ? 2 : std::max(covered + 1, 3u);
            for (unsigned l = from; l <= length; ++l) {
              const uint32_t price = here + e.MatchPrice(l, distance);
              if (price < steps[i + l].price) {
                steps[i + l] = {price, static_cast<uint16_t>(l), static_cast<uint16_t>(distance)};
              }
            }
            covered = std::max(covered, length);
          });
      // A long match is taken as it is: the positions it covers are not expanded.
      i += longest.length >= params.nice ? longest.length : 1;
    }
    e.tokens.clear();
    for (unsigned j = i; j > 0; j -= steps[j].length) {
      e.tokens.push_back({steps[j].length, steps[j].distance});
    }
    e.EmitTokens();
  }
}

}  // namespace mirl::dcl::implode
