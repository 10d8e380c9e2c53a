#pragma once
// The implode encoder's prices: since every code of the format is fixed, the exact cost in
// bits of every literal and match is known in advance, and the parsers compare choices by
// these tables. Also the numbering of the six headers the best level chooses from.

#include <algorithm>
#include <array>
#include <cstdint>

#include "dcl/codes.h"

namespace mirl::dcl::implode {

using namespace codes;

// Bits of a match length's code and extra bits, flag included.
inline constexpr auto kLengthPrice = [] {
  std::array<uint8_t, kEndLength + 1> table{};
  for (unsigned length = kMinMatch; length <= kEndLength; ++length) {
    const unsigned symbol = kLengthSymbol[length];
    table[length] = static_cast<uint8_t>(1 + kLengthCodeBits[symbol] + kLengthExtra[symbol]);
  }
  return table;
}();

// The last length of the bucket of lengths that share a length code (and so a cost).
inline constexpr auto kBucketEnd = [] {
  std::array<uint16_t, kMaxMatch + 1> table{};
  for (unsigned length = kMinMatch; length <= kMaxMatch; ++length) {
    const unsigned symbol = kLengthSymbol[length];
    table[length] = static_cast<uint16_t>(
        std::min(kMaxMatch, kLengthBase[symbol] + (1u << kLengthExtra[symbol]) - 1));
  }
  return table;
}();

// Bits of a match of `length` at `distance` with a dictionary of `dictionary_bits`.
inline unsigned MatchPrice(unsigned length, unsigned distance, unsigned dictionary_bits) {
  const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits;
  return kLengthPrice[length] + kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
}

// The six headers, in the order the best level prefers them when they cost the same: binary
// literals with 4, 2, 1 KB, then coded literals with 4, 2, 1 KB.
inline constexpr unsigned kHeaders = 6;
constexpr unsigned HeaderLiterals(unsigned header) { return header / 3; }
constexpr unsigned HeaderDictionaryBits(unsigned header) { return kMaxDictionaryBits - header % 3; }

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

}  // namespace mirl::dcl::implode
