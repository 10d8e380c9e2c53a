#pragma once
// One implode stream being made: its options, its input and matches, its output, and the
// three ways of parsing it, each in a file of its own:
//   level 0     greedy, short chains over 3-byte prefixes (parse_lazy.cpp);
//   level 1, 2  lazy matching (a match is put off by one byte when the next one is longer),
//               longer chains at level 2 (parse_lazy.cpp);
//   level 3, 4  optimal parse: a shortest path over blocks of positions, where every match
//               length up to the longest found at a position is a candidate edge; a match of
//               `nice` bytes is taken whole, the positions it covers are not searched
//               (parse_optimal.cpp);
//   level 5+    exact: the fewest bits any stream with the header can take (exact_parser.h),
//               with the header chosen for the stream when it is to be (header_choice.cpp).

#include <array>
#include <cstdint>
#include <vector>

#include "dcl/implode.h"
#include "dcl/implode_prices.h"
#include "dcl/match_finder.h"
#include "dcl/stream_writer.h"

namespace mirl::dcl::implode {

struct LevelParams {
  unsigned chain;      // chain candidates examined per position
  unsigned good;       // a chain walk stops at a match this long
  unsigned nice;       // a match this long is taken at once (optimal: not expanded)
  unsigned lazy_good;  // lazy matching: past a pending match this long, search a quarter chain
};
LevelParams ParamsFor(int level);

struct Encoder {
  // Throws std::invalid_argument for a dictionary size or literal mode the format has not.
  Encoder(const ImplodeOptions& options, std::vector<uint8_t>& out);

  // Fixes the stream's header and writes it.
  void SetHeader(LiteralMode literals, unsigned dictionary_bits);

  const uint8_t* At(uint64_t position) const { return finder.At(position); }
  unsigned MatchPrice(unsigned length, unsigned distance) const {
    return implode::MatchPrice(length, distance, writer.dictionary_bits());
  }
  // A short match must cost fewer bits than the literals it replaces (in the coded literal
  // mode a few frequent letters are cheaper as literals than as a far match).
  bool Worthwhile(const Match& m, const uint8_t* at) const;

  void EmitLiteral() {
    writer.PutLiteral(*At(cursor));
    ++cursor;
  }
  void EmitMatch(const Match& m) {
    writer.PutMatch(m.length, m.distance);
    cursor += m.length;
  }
  // Emits a block's parse, which `tokens` holds from its last token back to its first.
  void EmitTokens();

  ImplodeOptions options;
  const LevelParams params;
  const bool optimal;  // levels 3 and up
  const bool exact;    // the best level
  MatchFinder finder;
  StreamWriter writer;
  unsigned candidates = 0;  // headers the best level chooses from, bit per header
  bool header_set = false;
  std::array<uint8_t, 256> literal_price{};
  uint64_t cursor;            // next position to encode
  std::vector<Match> tokens;  // see EmitTokens
};

// Greedy or lazy parse of the positions before `limit`; matches may run up to `end`.
void ParseLazy(Encoder& e, uint64_t limit, uint64_t end, bool lazy);

// Shortest path, in bits, through each block of positions before `limit`.
void ParseOptimal(Encoder& e, uint64_t limit, uint64_t end);

}  // namespace mirl::dcl::implode
