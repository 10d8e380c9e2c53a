// The best level's shortest path through a block, and the parse block by block.

#include "dcl/exact_parser.h"

namespace mirl::dcl::implode {

// The path through positions [0, count) of the block at the cursor (count ends it), with
// the stream's header, left in `e.tokens` from the last back to the first (as EmitTokens
// takes them). A reach is its price in the high 32 bits and the token that arrives in
// the low ones, so that the smaller of two is the cheaper (of equal ones, the smaller
// token: the choice needs no branch).
void ExactParser::ShortestPath(Encoder& e, size_t count) {
  constexpr uint64_t kUnreached = uint64_t{kUnreachedPrice} << 32;
  reach_price_.assign(count + 1, kUnreached);
  reach_short_.assign(count + 1, kUnreached);
  uint64_t* const price = reach_price_.data();
  uint64_t* const short_price = reach_short_.data();
  price[0] = 0;
  const unsigned bits = e.writer.dictionary_bits();
  const auto distance_bits = [bits](unsigned distance) {
    return uint64_t{kDistanceCodeBits[(distance - 1) >> bits] + bits} << 32;
  };
  const auto short_bits = [](unsigned distance) {
    return uint64_t{kDistanceCodeBits[(distance - 1) >> kShortMatchLowBits] + kShortMatchLowBits}
           << 32;
  };
  const auto relax = [](uint64_t& to, uint64_t value) { to = std::min(to, value); };
  for (size_t i = 0; i < count; ++i) {
    const uint64_t here = price[i] & ~uint64_t{0xFFFFFFFF};
    const uint64_t short_reach = std::min(price[i], short_price[i]);
    // From short_price only where it is cheaper, so that equal prices go on from price.
    const bool short_better = (short_reach >> 32) < (here >> 32);
    const uint64_t short_here =
        (short_reach & ~uint64_t{0xFFFFFFFF}) | (short_better ? kFromShort : 0);
    relax(price[i + 1], here + (uint64_t{e.literal_price[*e.At(e.cursor + i)]} << 32) + 1);
    Edges(
        i, static_cast<unsigned>(count - i), e.finder.max_distance(), distance_bits, short_bits,
        [&](unsigned length, uint64_t cost, uint32_t length_bits, unsigned distance) {
          relax(price[i + length],
                short_here + cost + (uint64_t{length_bits} << 32) + (length | distance << 10));
        },
        [&](unsigned from, unsigned last, uint64_t cost, unsigned distance) {
          const uint64_t value =
              here + cost + (uint64_t{kLengthPrice[from]} << 32) + (distance << 10);
          relax(price[i + last], value + last);
          for (unsigned l = std::max(from, last - 2); l < last; ++l)
            relax(short_price[i + l], value + l);
        });
  }
  ReadPath(e, count);
}

// Reads the path through positions [0, count) back from reach_price_ and reach_short_ into
// `e.tokens`, from the last token to the first.
void ExactParser::ReadPath(Encoder& e, size_t count) {
  e.tokens.clear();
  bool in_short = false;
  for (size_t j = count; j > 0;) {
    const auto token = static_cast<uint32_t>(in_short ? reach_short_[j] : reach_price_[j]);
    const unsigned length = token & 1023;
    e.tokens.push_back({length, (token >> 10) & 8191});
    in_short = (token & kFromShort) != 0;
    j -= length;
  }
}

// Exact parse of each block of kExactBlock positions before `limit` (the last block:
// what is left); matches may look up to `end`, but every block's path ends at its end.
void ExactParser::Parse(Encoder& e, uint64_t limit, uint64_t end) {
  while (e.cursor < limit) {
    const auto count = static_cast<size_t>(std::min<uint64_t>(kExactBlock, limit - e.cursor));
    stair_steps_.clear();
    stair_start_.resize(count + 1);
    for (size_t i = 0; i < count; ++i) {
      stair_start_[i] = static_cast<uint32_t>(stair_steps_.size());
      e.finder.FindSteps(e.cursor + i, end, stair_steps_);
    }
    stair_start_[count] = static_cast<uint32_t>(stair_steps_.size());
    bool path_found = false;
    if (!e.header_set) {
      const unsigned guess = GuessHeader(e, count);
      const unsigned header = ChooseHeader(e, count, guess);
      e.SetHeader(static_cast<LiteralMode>(HeaderLiterals(header)), HeaderDictionaryBits(header));
      path_found = header == guess;
    }
    if (!path_found) ShortestPath(e, count);
    e.EmitTokens();
  }
}

}  // namespace mirl::dcl::implode
