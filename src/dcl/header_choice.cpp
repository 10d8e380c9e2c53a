// The best level's choice of the stream's header: the six headers' shortest paths priced at
// once, and the guess of which one the bytes suggest.

#include <bit>

#include "dcl/exact_parser.h"

namespace mirl::dcl::implode {
namespace {

// The best level's choice of header prices the six at once, one lane each (two more lanes
// make the vector a whole number of registers).
constexpr unsigned kLanes = 8;
struct alignas(32) Lanes {
  int32_t v[kLanes];
};
inline Lanes Add(const Lanes& a, const Lanes& b) {
  Lanes sum;
  for (unsigned lane = 0; lane < kLanes; ++lane) sum.v[lane] = a.v[lane] + b.v[lane];
  return sum;
}
inline Lanes Add(const Lanes& a, int32_t b) {
  Lanes sum;
  for (unsigned lane = 0; lane < kLanes; ++lane) sum.v[lane] = a.v[lane] + b;
  return sum;
}
inline Lanes Min(const Lanes& a, const Lanes& b) {
  Lanes low;
  for (unsigned lane = 0; lane < kLanes; ++lane)
    low.v[lane] = a.v[lane] < b.v[lane] ? a.v[lane] : b.v[lane];
  return low;
}
inline void MinInto(Lanes& to, const Lanes& value) { to = Min(to, value); }

constexpr unsigned kRing = 1024;  // positions a match reaches ahead, rounded up to a power of 2

// Each header's price of every literal and of every distance of a match of 3 or more
// (`far` where the dictionary does not reach), lanes past the six repeating header 0.
struct HeaderLanes {
  Lanes far;
  std::array<Lanes, 256> literal;
  std::array<Lanes, kMaxDistance + 1> distance;
};
constexpr int32_t kFar = 1 << 29;  // far above any block's price, far from overflow
const HeaderLanes kHeaderLanes = [] {
  HeaderLanes costs{};
  for (unsigned lane = 0; lane < kLanes; ++lane) {
    const unsigned header = lane < kHeaders ? lane : 0;
    const unsigned bits = HeaderDictionaryBits(header);
    costs.far.v[lane] = kFar;
    for (unsigned c = 0; c < 256; ++c) {
      costs.literal[c].v[lane] =
          HeaderLiterals(header) == 0 ? 9 : static_cast<int32_t>(1 + kLiteralCodeBits[c]);
    }
    for (unsigned distance = 1; distance <= kMaxDistance; ++distance) {
      costs.distance[distance].v[lane] =
          distance <= (64u << bits)
              ? static_cast<int32_t>(kDistanceCodeBits[(distance - 1) >> bits] + bits)
              : kFar;
    }
  }
  return costs;
}();

}  // namespace

// The header whose shortest path through the block costs fewest bits: all six paths at
// once, one lane each, prices only, over a ring of the positions a match can reach. The
// pass is bound by its walk over the matches, not by the lanes' arithmetic, so it also
// keeps, for the `guess` header's lane, what ShortestPath keeps (the same values, so the
// same path): when the guess is chosen, its path is read back from them and the second
// walk is saved. Returns the header; `e.tokens` holds its path when it is the guess.
unsigned ExactParser::ChooseHeader(Encoder& e, size_t count, unsigned guess) {
  const HeaderLanes& costs = kHeaderLanes;
  std::vector<Lanes> price(kRing, costs.far), short_price(kRing, costs.far);
  price[0] = {};
  constexpr uint64_t kUnreached = uint64_t{kUnreachedPrice} << 32;
  reach_price_.assign(count + 1, kUnreached);
  reach_short_.assign(count + 1, kUnreached);
  uint64_t* const guess_price = reach_price_.data();
  uint64_t* const guess_short = reach_short_.data();
  const auto distance_bits = [](unsigned distance) -> const Lanes& {
    return kHeaderLanes.distance[distance];
  };
  const auto short_bits = [](unsigned distance) {
    return static_cast<int32_t>(kDistanceCodeBits[(distance - 1) >> kShortMatchLowBits] +
                                kShortMatchLowBits);
  };
  const auto relax = [](uint64_t& to, uint64_t value) { to = std::min(to, value); };
  const auto priced = [](int32_t bits) { return uint64_t{static_cast<uint32_t>(bits)} << 32; };
  for (size_t i = 0; i < count; ++i) {
    Lanes& here_slot = price[i & (kRing - 1)];
    Lanes& short_slot = short_price[i & (kRing - 1)];
    const Lanes here = here_slot;
    const Lanes short_here = Min(here, short_slot);
    // The guess's lane as ShortestPath has it: from the short price only where cheaper.
    const uint32_t from_short = short_slot.v[guess] < here.v[guess] ? kFromShort : 0;
    here_slot = costs.far;
    short_slot = costs.far;
    const Lanes literal = Add(here, costs.literal[*e.At(e.cursor + i)]);
    MinInto(price[(i + 1) & (kRing - 1)], literal);
    relax(guess_price[i + 1], priced(literal.v[guess]) + 1);
    Edges(
        i, static_cast<unsigned>(count - i), e.finder.max_distance(), distance_bits, short_bits,
        [&](unsigned length, const auto& cost, int32_t length_bits, unsigned distance) {
          const Lanes value = Add(Add(short_here, cost), length_bits);
          MinInto(price[(i + length) & (kRing - 1)], value);
          relax(guess_price[i + length],
                priced(value.v[guess]) + (length | distance << 10 | from_short));
        },
        [&](unsigned from, unsigned last, const Lanes& cost, unsigned distance) {
          const Lanes value = Add(Add(here, cost), kLengthPrice[from]);
          MinInto(price[(i + last) & (kRing - 1)], value);
          const uint64_t guess_value = priced(value.v[guess]) + (distance << 10);
          relax(guess_price[i + last], guess_value + last);
          for (unsigned l = std::max(from, last - 2); l < last; ++l) {
            MinInto(short_price[(i + l) & (kRing - 1)], value);
            relax(guess_short[i + l], guess_value + l);
          }
        });
  }
  const Lanes& total = price[count & (kRing - 1)];
  unsigned best = kHeaders;
  for (unsigned header = 0; header < kHeaders; ++header) {
    if ((e.candidates & (1u << header)) == 0) continue;
    if (best == kHeaders || total.v[header] < total.v[best]) best = header;
  }
  if (best == guess) ReadPath(e, count);
  return best;
}

// The header ChooseHeader keeps a path for: the one the block's bytes suggest. Coded
// literals where the bits they could save (against 8 bits a literal) come to more than
// 1.5 a byte (prose), otherwise binary ones; with 4 KB for binary literals, 2 KB for
// coded ones (on the sample issue this picks every item's literal mode, and the
// dictionary of the pictures and the module over 100 KB, of a third of the CELs and of
// half the articles). A wrong guess costs time only: the chosen header's path is then
// found by ShortestPath, so the stream is the same.
unsigned ExactParser::GuessHeader(const Encoder& e, size_t count) {
  uint64_t saving = 0;
  for (size_t i = 0; i < count; ++i) {
    const unsigned bits = kLiteralCodeBits[*e.At(e.cursor + i)];
    saving += bits < 8 ? 8 - bits : 0;
  }
  const unsigned literals = 2 * saving > 3 * count ? 1 : 0;
  const unsigned wanted = literals == 0 ? 0 : 1;
  for (const unsigned dictionary : {wanted, 2u, 1u, 0u}) {
    const unsigned header = literals * 3 + dictionary;
    if ((e.candidates & (1u << header)) != 0) return header;
  }
  return static_cast<unsigned>(std::countr_zero(e.candidates));
}

}  // namespace mirl::dcl::implode
