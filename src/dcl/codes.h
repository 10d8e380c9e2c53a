#pragma once
// The fixed codes of the implode format, shared by explode and implode and built at
// compile time.
//
// Every code is a prefix code given by its code lengths: codes are assigned canonically
// (shorter codes first, codes of equal length in symbol order, counting up from 0) and then
// every bit is inverted. A code is sent first bit first, and the bit stream fills each byte
// from its least significant bit, so the n bits of a code sit in the low n bits of the bit
// buffer in reversed order; `Code::bits` holds them that way, ready to be written or
// looked up.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mirl::dcl::codes {

inline constexpr unsigned kHeaderBytes = 2;
inline constexpr unsigned kMinDictionaryBits = 4;  // 1 KB
inline constexpr unsigned kMaxDictionaryBits = 6;  // 4 KB
inline constexpr unsigned kMinMatch = 2;
inline constexpr unsigned kMaxMatch = 518;
inline constexpr unsigned kEndLength = 519;  // the end-of-stream code
inline constexpr unsigned kMaxDistance = 4096;
inline constexpr unsigned kShortMatchLowBits = 2;  // raw distance bits of a length-2 match
inline constexpr unsigned kShortMatchMaxDistance = 256;

// Length symbols: base length, extra bits (added to the base, sent after the code) and
// code length. Symbol 15 with extra value 255 is the end code.
inline constexpr uint16_t kLengthBase[16] = {3,  2,  4,  5,  6,  7,  8,   9,
                                             10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr uint8_t kLengthCodeBits[16] = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

// Distance symbols: the high 6 bits of (distance - 1).
inline constexpr uint8_t kDistanceCodeBits[64] = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6,  //
    6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
};

// Literal symbols of the coded (ASCII) literal mode, one per byte value.
inline constexpr uint8_t kLiteralCodeBits[256] = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  // 00h
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  // 10h
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   // 20h
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  // 30h
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   // 40h
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   // 50h
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   // 60h
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12,  // 70h
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 80h
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 90h
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // A0h
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // B0h
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // C0h
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12,  // D0h
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  // E0h
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // F0h
};

inline constexpr unsigned kMaxLengthCodeBits = 7;
inline constexpr unsigned kMaxDistanceCodeBits = 8;
inline constexpr unsigned kMaxLiteralCodeBits = 13;

struct Code {
  uint16_t bits = 0;  // in stream order: first bit in bit 0
  uint8_t length = 0;
};

constexpr unsigned ReverseBits(unsigned value, unsigned count) {
  unsigned result = 0;
  for (unsigned i = 0; i < count; ++i) result |= ((value >> i) & 1u) << (count - 1 - i);
  return result;
}

template <size_t N>
constexpr std::array<Code, N> MakeCodes(const uint8_t (&lengths)[N]) {
  std::array<Code, N> codes{};
  unsigned next = 0;
  for (unsigned length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < N; ++symbol) {
      if (lengths[symbol] != length) continue;
      const unsigned inverted = ~next & ((1u << length) - 1);
      codes[symbol] = {static_cast<uint16_t>(ReverseBits(inverted, length)),
                       static_cast<uint8_t>(length)};
      ++next;
    }
    next <<= 1;
  }
  return codes;
}

// True when the lengths describe a complete prefix code (every bit pattern decodes), so
// the decoder needs no "invalid code" case.
template <size_t N>
constexpr bool IsCompleteCode(const uint8_t (&lengths)[N]) {
  uint64_t kraft = 0;  // in units of 2^-16
  for (size_t i = 0; i < N; ++i) kraft += uint64_t{1} << (16 - lengths[i]);
  return kraft == (uint64_t{1} << 16);
}
static_assert(IsCompleteCode(kLengthCodeBits));
static_assert(IsCompleteCode(kDistanceCodeBits));
static_assert(IsCompleteCode(kLiteralCodeBits));

inline constexpr auto kLengthCodes = MakeCodes(kLengthCodeBits);
inline constexpr auto kDistanceCodes = MakeCodes(kDistanceCodeBits);
inline constexpr auto kLiteralCodes = MakeCodes(kLiteralCodeBits);

// The length symbol of every match length 2..519.
inline constexpr auto kLengthSymbol = [] {
  std::array<uint8_t, kEndLength + 1> table{};
  for (unsigned symbol = 0; symbol < 16; ++symbol) {
    const unsigned first = kLengthBase[symbol];
    const unsigned last = first + (1u << kLengthExtra[symbol]) - 1;
    for (unsigned length = first; length <= last && length <= kEndLength; ++length) {
      table[length] = static_cast<uint8_t>(symbol);
    }
  }
  return table;
}();

// Decoding tables, indexed by the next `N` bits of the stream (first bit in bit 0).
// Each entry holds the symbol and its code length.
struct DecodeEntry {
  uint8_t symbol;
  uint8_t length;
};

template <unsigned kIndexBits, size_t N>
constexpr std::array<DecodeEntry, (1u << kIndexBits)> MakeDecodeTable(
    const std::array<Code, N>& codes) {
  std::array<DecodeEntry, (1u << kIndexBits)> table{};
  for (size_t symbol = 0; symbol < N; ++symbol) {
    const Code code = codes[symbol];
    for (unsigned high = 0; high < (1u << (kIndexBits - code.length)); ++high) {
      table[code.bits | (high << code.length)] = {static_cast<uint8_t>(symbol), code.length};
    }
  }
  return table;
}

// Length decoding folds in the base and extra-bit count.
struct LengthEntry {
  uint16_t base;
  uint8_t extra_bits;
  uint8_t code_bits;
};

inline constexpr auto kLengthDecode = [] {
  std::array<LengthEntry, (1u << kMaxLengthCodeBits)> table{};
  const auto plain = MakeDecodeTable<kMaxLengthCodeBits>(kLengthCodes);
  for (size_t i = 0; i < table.size(); ++i) {
    const unsigned symbol = plain[i].symbol;
    table[i] = {kLengthBase[symbol], kLengthExtra[symbol], plain[i].length};
  }
  return table;
}();
inline constexpr auto kDistanceDecode = MakeDecodeTable<kMaxDistanceCodeBits>(kDistanceCodes);

// Match lengths in one step: indexed by the kLengthStepBits bits after a match's flag, the
// length when its code and extra bits lie wholly within them (lengths 2 to 23), or bits 0.
inline constexpr unsigned kLengthStepBits = 8;

struct LengthStep {
  uint16_t length;
  uint8_t bits;  // code and extra bits; 0: look the code up in kLengthDecode
};

inline constexpr auto kLengthSteps = [] {
  std::array<LengthStep, (1u << kLengthStepBits)> table{};
  for (unsigned index = 0; index < table.size(); ++index) {
    const LengthEntry entry = kLengthDecode[index & ((1u << kMaxLengthCodeBits) - 1)];
    const unsigned bits = entry.code_bits + entry.extra_bits;
    if (bits > kLengthStepBits) continue;
    const unsigned extra = (index >> entry.code_bits) & ((1u << entry.extra_bits) - 1);
    table[index] = {static_cast<uint16_t>(entry.base + extra), static_cast<uint8_t>(bits)};
  }
  return table;
}();
inline constexpr auto kLiteralDecode = MakeDecodeTable<kMaxLiteralCodeBits>(kLiteralCodes);

// A match's length and the high part of its distance in one step: indexed by the
// kMatchStepBits bits after the match's flag, the length and the distance symbol when the
// length code, its extra bits and the distance code lie wholly within them, or bits 0. The
// distance's low bits (2 for length 2, the dictionary's otherwise) follow.
inline constexpr unsigned kMatchStepBits = 12;

struct MatchStep {
  uint16_t length;
  uint8_t distance_high;
  uint8_t bits;  // length code, extra bits and distance code; 0: decode them one by one
};

inline constexpr auto kMatchSteps = [] {
  std::array<MatchStep, (1u << kMatchStepBits)> table{};
  for (unsigned index = 0; index < table.size(); ++index) {
    const LengthStep length = kLengthSteps[index & ((1u << kLengthStepBits) - 1)];
    if (length.bits == 0 || length.length == kEndLength) continue;
    const DecodeEntry high =
        kDistanceDecode[(index >> length.bits) & ((1u << kMaxDistanceCodeBits) - 1)];
    const unsigned bits = length.bits + high.length;
    if (bits > kMatchStepBits) continue;
    table[index] = {length.length, high.symbol, static_cast<uint8_t>(bits)};
  }
  return table;
}();

// Coded literals two at a time: indexed by the next kLiteralPairBits bits of the stream
// from a token's flag bit on, the one or two literal tokens (flag 0 and a literal code)
// that lie wholly within them. `count` 0: the first token is a match, or a literal whose
// code is too long for the index.
inline constexpr unsigned kLiteralPairBits = 12;

struct LiteralPair {
  uint8_t first;
  uint8_t second;
  uint8_t count;  // literals decoded: 0, 1 or 2
  uint8_t bits;   // stream bits they take, flags included
};

inline constexpr auto kLiteralPairs = [] {
  std::array<LiteralPair, (1u << kLiteralPairBits)> table{};
  constexpr unsigned kMask = (1u << kMaxLiteralCodeBits) - 1;
  for (unsigned index = 0; index < table.size(); ++index) {
    if ((index & 1) != 0) continue;
    const DecodeEntry one = kLiteralDecode[(index >> 1) & kMask];
    const unsigned first_bits = 1u + one.length;
    if (first_bits > kLiteralPairBits) continue;
    table[index] = {one.symbol, 0, 1, static_cast<uint8_t>(first_bits)};
    const unsigned rest = index >> first_bits;
    if ((rest & 1) != 0) continue;
    const DecodeEntry two = kLiteralDecode[(rest >> 1) & kMask];
    if (first_bits + 1u + two.length > kLiteralPairBits) continue;
    table[index] = {one.symbol, two.symbol, 2, static_cast<uint8_t>(first_bits + 1u + two.length)};
  }
  return table;
}();

}  // namespace mirl::dcl::codes
