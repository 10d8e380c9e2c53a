// The implode encoder.
//
// Matches are found through hash chains over 3-byte prefixes (positions of the last 8 KB,
// enough for the 4 KB dictionary) plus a table of the latest position of every 2-byte pair
// for the short matches of length 2 (distance at most 256). Since every code of the format
// is fixed, the exact cost in bits of every literal and match is known in advance, so the
// parser can compare choices exactly:
//   level 0     greedy, short chains;
//   level 1, 2  lazy matching (a match is put off by one byte when the next one is longer),
//               longer chains at level 2;
//   level 3+    optimal parse: a shortest path over blocks of positions, where every match
//               length up to the longest found at a position is a candidate edge.
// Input is kept in one buffer that holds the dictionary behind the cursor and the
// lookahead in front of it; it slides down when the consumed part grows large. Positions
// in the hash tables are absolute (32 bits); candidates are checked by distance and by
// their bytes, so a stale entry can only cost a missed match.

#include "dcl/implode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "dcl/codes.h"

namespace mirl::dcl {
namespace {

using namespace codes;

constexpr unsigned kHashBits = 15;
constexpr unsigned kChainSize = 2 * kMaxDistance;   // positions kept in the chains
constexpr unsigned kChainMask = kChainSize - 1;
constexpr unsigned kLookahead = kMaxMatch + 1;      // bytes needed in front of a position
constexpr size_t kSlideAt = size_t{1} << 16;        // consumed bytes that trigger a slide
constexpr unsigned kOptimalBlock = 1u << 14;
constexpr uint64_t kParseStep = 1u << 15;          // see Process

// Bits of a match length's code and extra bits, flag included.
constexpr auto kLengthPrice = [] {
  std::array<uint8_t, kEndLength + 1> table{};
  for (unsigned length = kMinMatch; length <= kEndLength; ++length) {
    const unsigned symbol = kLengthSymbol[length];
    table[length] = static_cast<uint8_t>(1 + kLengthCodeBits[symbol] + kLengthExtra[symbol]);
  }
  return table;
}();

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

struct OptimalStep {
  uint32_t price;      // bits from the block's start
  uint16_t length;     // of the token that arrives here; 1: literal
  uint16_t distance;
};

struct LevelParams {
  unsigned chain;   // chain candidates examined per position
  unsigned nice;    // a match this long is taken at once
  unsigned good;    // lazy matching: past a pending match this long, search a quarter chain
};

LevelParams ParamsFor(int level) {
  switch (level) {
    case 0: return {4, 24, 0};
    case 1: return {16, 64, 8};
    case 2: return {24, 96, 12};
    case 3: return {64, 128, 0};
    case 4: return {256, 258, 0};
    default: return {1024, kMaxMatch, 0};
  }
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Length of the common prefix of a and b, at most `limit`. Reads no byte at or past
// a + limit or b + limit.
inline unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
  unsigned length = 0;
  while (length + 8 <= limit) {
    const uint64_t diff = Load64(a + length) ^ Load64(b + length);
    if (diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        return length + static_cast<unsigned>(std::countr_zero(diff)) / 8;
      } else {
        return length + static_cast<unsigned>(std::countl_zero(diff)) / 8;
      }
    }
    length += 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

}  // namespace

struct Imploder::State {
  State(const ImplodeOptions& opts, std::vector<uint8_t>& output)
      : options(opts), out(output), params(ParamsFor(opts.level)) {
    switch (opts.dictionary_kb) {
      case 1: dictionary_bits = 4; break;
      case 2: dictionary_bits = 5; break;
      case 4: dictionary_bits = 6; break;
      default: throw std::invalid_argument("dictionary size must be 1, 2 or 4 KB");
    }
    if (opts.literals != LiteralMode::kBinary && opts.literals != LiteralMode::kAscii) {
      throw std::invalid_argument("literal mode must be binary or ASCII");
    }
    max_distance = 64u << dictionary_bits;
    head.assign(size_t{1} << kHashBits, 0);
    chain.assign(kChainSize, 0);
    pair_head.assign(size_t{1} << 16, 0);
    for (unsigned c = 0; c < 256; ++c) {
      literal_price[c] = opts.literals == LiteralMode::kBinary
                             ? 9
                             : static_cast<uint8_t>(1 + kLiteralCodeBits[c]);
    }
    out.push_back(static_cast<uint8_t>(opts.literals));
    out.push_back(static_cast<uint8_t>(dictionary_bits));
  }

  // --- bit output -------------------------------------------------------------------

  void PutBits(uint32_t bits, unsigned count) {   // count <= 32
    bit_buffer |= uint64_t{bits} << bit_count;
    bit_count += count;
    if (bit_count >= 32) {
      const auto word = static_cast<uint32_t>(bit_buffer);
      const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16),
                                static_cast<uint8_t>(word >> 24)};
      out.insert(out.end(), bytes, bytes + 4);
      bit_buffer >>= 32;
      bit_count -= 32;
    }
  }

  void FlushBits() {
    while (bit_count > 0) {
      out.push_back(static_cast<uint8_t>(bit_buffer));
      bit_buffer >>= 8;
      bit_count = bit_count > 8 ? bit_count - 8 : 0;
    }
  }

  void PutLiteral(uint8_t byte) {
    if (options.literals == LiteralMode::kBinary) {
      PutBits(uint32_t{byte} << 1, 9);
    } else {
      const Code code = kLiteralCodes[byte];
      PutBits(uint32_t{code.bits} << 1, 1u + code.length);
    }
  }

  // Writes a match (or, with length 519, the end code, which has no distance).
  void PutMatch(unsigned length, unsigned distance) {
    const unsigned symbol = kLengthSymbol[length];
    const Code length_code = kLengthCodes[symbol];
    uint32_t bits = 1u | (uint32_t{length_code.bits} << 1);
    unsigned count = 1u + length_code.length;
    bits |= (length - kLengthBase[symbol]) << count;
    count += kLengthExtra[symbol];
    if (length != kEndLength) {
      const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits;
      const unsigned value = distance - 1;
      const Code distance_code = kDistanceCodes[value >> low_bits];
      bits |= uint32_t{distance_code.bits} << count;
      count += distance_code.length;
      bits |= (value & ((1u << low_bits) - 1)) << count;
      count += low_bits;
    }
    PutBits(bits, count);   // at most 30 bits
  }

  unsigned MatchPrice(unsigned length, unsigned distance) const {
    const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits;
    return kLengthPrice[length] + kDistanceCodeBits[(distance - 1) >> low_bits] + low_bits;
  }

  // A short match must cost fewer bits than the literals it replaces (in the coded literal
  // mode a few frequent letters are cheaper as literals than as a far match).
  bool Worthwhile(const Match& m, const uint8_t* at) const {
    if (m.length < kMinMatch) return false;
    if (m.length >= 8) return true;
    unsigned literals = 0;
    for (unsigned i = 0; i < m.length; ++i) literals += literal_price[at[i]];
    return MatchPrice(m.length, m.distance) < literals;
  }

  // --- match finding ----------------------------------------------------------------

  const uint8_t* At(uint64_t position) const { return data.data() + (position - base); }

  static uint32_t Hash3(const uint8_t* p) {
    const uint32_t v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Enters every position before `limit` into the tables (those with 3 bytes behind them).
  void InsertUpTo(uint64_t limit) {
    const uint64_t end = base + data.size();
    limit = std::min(limit, end >= 3 ? end - 2 : 0);
    for (; inserted < limit; ++inserted) {
      const uint8_t* p = At(inserted);
      const auto tag = static_cast<uint32_t>(inserted) + 1;
      uint32_t& slot = head[Hash3(p)];
      chain[inserted & kChainMask] = slot;
      slot = tag;
      pair_head[uint32_t{p[0]} | (uint32_t{p[1]} << 8)] = tag;
    }
  }

  // Distance of a table entry from `position`, or 0 when it cannot be used.
  unsigned DistanceOf(uint32_t tag, uint64_t position) const {
    if (tag == 0) return 0;
    const uint32_t distance = static_cast<uint32_t>(position) - (tag - 1);
    if (distance == 0 || distance > max_distance || distance > position) return 0;
    return distance;
  }

  // Calls `found(length, distance)` for each chain candidate longer than all before it,
  // nearest first; returns the longest. Inserts `position` afterwards.
  template <typename Found>
  Match Search(uint64_t position, unsigned max_length, unsigned chain_budget, Found&& found) {
    InsertUpTo(position);
    Match best;
    const uint8_t* current = At(position);
    if (max_length >= 3) {
      unsigned best_length = 2;
      unsigned last_distance = 0;
      uint32_t tag = head[Hash3(current)];
      for (unsigned budget = chain_budget; budget > 0; --budget) {
        const unsigned distance = DistanceOf(tag, position);
        if (distance == 0 || distance <= last_distance) break;
        last_distance = distance;
        const uint8_t* candidate = current - distance;
        if (candidate[best_length] == current[best_length]) {
          const unsigned length = CommonLength(candidate, current, max_length);
          if (length > best_length) {
            best_length = length;
            best = {length, distance};
            found(length, distance);
            if (length >= params.nice || length == max_length) break;
          }
        }
        tag = chain[(tag - 1) & kChainMask];
      }
    }
    if (best.length < 3 && max_length >= 2) {
      const unsigned distance = DistanceOf(pair_head[uint32_t{current[0]} | (uint32_t{current[1]} << 8)], position);
      if (distance != 0 && distance <= kShortMatchMaxDistance &&
          std::memcmp(current - distance, current, 2) == 0) {
        best = {2, distance};
        found(2u, distance);
      }
    }
    InsertUpTo(position + 1);
    return best;
  }

  Match Find(uint64_t position, uint64_t end, unsigned chain_budget) {
    const auto max_length = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, end - position));
    return Search(position, max_length, chain_budget, [](unsigned, unsigned) {});
  }

  // --- parsers ----------------------------------------------------------------------

  void EmitMatch(const Match& m) {
    PutMatch(m.length, m.distance);
    cursor += m.length;
  }

  void EmitLiteral() {
    PutLiteral(*At(cursor));
    ++cursor;
  }

  // Greedy or lazy parse of the positions before `limit`; matches may run up to `end`.
  void ParseLazy(uint64_t limit, uint64_t end, bool lazy) {
    Match pending;   // a match found at cursor, put off to look at cursor + 1
    while (cursor < limit) {
      if (pending.length == 0) {
        const Match m = Find(cursor, end, params.chain);
        if (!Worthwhile(m, At(cursor))) {
          EmitLiteral();
        } else if (!lazy || m.length >= params.nice) {
          EmitMatch(m);
        } else {
          pending = m;
        }
        continue;
      }
      const unsigned budget = pending.length >= params.good ? params.chain / 4 : params.chain;
      const Match next = Find(cursor + 1, end, budget);
      if (next.length > pending.length && Worthwhile(next, At(cursor + 1))) {
        EmitLiteral();
        pending = next;
        if (next.length >= params.nice) {
          EmitMatch(pending);
          pending = {};
        }
      } else {
        EmitMatch(pending);
        pending = {};
      }
    }
    if (pending.length != 0) EmitMatch(pending);
  }

  // Shortest path, in bits, through each block of positions before `limit`.
  void ParseOptimal(uint64_t limit, uint64_t end) {
    constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
    while (cursor < limit) {
      const auto count = static_cast<unsigned>(std::min<uint64_t>(kOptimalBlock, limit - cursor));
      steps.assign(count + kMaxMatch + 1, OptimalStep{kUnreached, 0, 0});
      steps[0].price = 0;
      unsigned i = 0;
      while (i < count) {
        const uint64_t position = cursor + i;
        const uint8_t* at = At(position);
        const uint32_t here = steps[i].price;
        if (here + literal_price[*at] < steps[i + 1].price) {
          steps[i + 1] = {here + literal_price[*at], 1, 0};
        }
        const auto max_length = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, end - position));
        unsigned covered = 2;   // lengths up to this are done by nearer candidates
        const Match longest = Search(position, max_length, params.chain, [&](unsigned length, unsigned distance) {
          unsigned from = length == 2 ? 2 : std::max(covered + 1, 3u);
          for (unsigned l = from; l <= length; ++l) {
            const uint32_t price = here + MatchPrice(l, distance);
            if (price < steps[i + l].price) {
              steps[i + l] = {price, static_cast<uint16_t>(l), static_cast<uint16_t>(distance)};
            }
          }
          covered = std::max(covered, length);
        });
        // A long match is taken as it is: the positions it covers are not expanded.
        i += longest.length >= params.nice ? longest.length : 1;
      }
      tokens.clear();
      for (unsigned j = i; j > 0; j -= steps[j].length) {
        tokens.push_back({steps[j].length, steps[j].distance});
      }
      for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        if (it->length == 1) {
          EmitLiteral();
        } else {
          EmitMatch(*it);
        }
      }
    }
  }

  // Encodes what the buffered input allows; with `final`, everything.
  void Process(bool final) {
    // Without `final`, parsing stops at a multiple of kParseStep that leaves a full
    // lookahead behind it, so the stream does not depend on how the input was cut up.
    const uint64_t end = base + data.size();
    uint64_t limit = end;
    if (!final) {
      if (end < kLookahead) return;
      limit = (end - kLookahead) / kParseStep * kParseStep;
      if (limit <= cursor) return;
    }
    if (options.level >= 3) {
      ParseOptimal(limit, end);
    } else {
      ParseLazy(limit, end, options.level >= 1);
    }
    // Keep the dictionary behind the cursor and drop the rest.
    if (cursor - base > kSlideAt) {
      const uint64_t keep_from = cursor - kMaxDistance;
      data.erase(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep_from - base));
      base = keep_from;
    }
  }

  ImplodeOptions options;
  std::vector<uint8_t>& out;
  LevelParams params;
  unsigned dictionary_bits = 6;
  unsigned max_distance = kMaxDistance;
  std::array<uint8_t, 256> literal_price{};

  std::vector<uint8_t> data;   // input from absolute position `base` on
  uint64_t base = 0;
  uint64_t cursor = 0;         // next position to encode
  uint64_t inserted = 0;       // positions before this are in the tables
  std::vector<uint32_t> head;  // hash -> latest position + 1 (0: none)
  std::vector<uint32_t> chain; // position & kChainMask -> previous position + 1 of its hash
  std::vector<uint32_t> pair_head;

  std::vector<OptimalStep> steps;   // optimal parse: best way to reach each position
  std::vector<Match> tokens;

  uint64_t bit_buffer = 0;
  unsigned bit_count = 0;
  bool finished = false;
};

Imploder::Imploder(const ImplodeOptions& options, std::vector<uint8_t>& out)
    : state_(new State(options, out)) {}

Imploder::~Imploder() { delete state_; }

void Imploder::Write(std::span<const uint8_t> data) {
  if (state_->finished) throw std::logic_error("Imploder::Write after Finish");
  state_->data.insert(state_->data.end(), data.begin(), data.end());
  state_->Process(false);
}

void Imploder::Finish() {
  if (state_->finished) return;
  state_->Process(true);
  state_->PutMatch(kEndLength, 0);
  state_->FlushBits();
  state_->finished = true;
}

std::vector<uint8_t> Implode(std::span<const uint8_t> data, const ImplodeOptions& options) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  Imploder imploder(options, out);
  imploder.Write(data);
  imploder.Finish();
  return out;
}

}  // namespace mirl::dcl
