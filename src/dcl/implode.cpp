// The implode encoder.
//
// Matches are found through hash chains (positions of the last 8 KB, enough for the 4 KB
// dictionary) plus a table of the latest position of every 2-byte pair for the short
// matches of length 2 (distance at most 256). Since every code of the format is fixed, the
// exact cost in bits of every literal and match is known in advance, so the parser can
// compare choices exactly:
//   level 0     greedy, short chains over 3-byte prefixes;
//   level 1, 2  lazy matching (a match is put off by one byte when the next one is longer),
//               longer chains at level 2;
//   level 3, 4  optimal parse: a shortest path over blocks of positions, where every match
//               length up to the longest found at a position is a candidate edge. The chains
//               run over 6-byte prefixes, and tables of the latest position of every 3-byte
//               and every 4-byte prefix give the nearest (so cheapest) matches of those
//               lengths: on dithered pictures, where thousands of positions share a few
//               bytes, the chains stay short. The nearest match of 2 bytes is an edge too,
//               also where longer matches exist.
//               A chain walk stops at a match of `good` bytes; a match of `nice` bytes is
//               taken whole, the positions it covers are not searched.
//   level 5+    exact: the fewest bits any stream with the header can take. Binary trees
//               (instead of chains) give the nearest match of every length at every
//               position, with no limit (FindSteps); the shortest path over them, in exact
//               bits, runs over the whole stream (blocks of 1 MB for longer ones) and
//               relaxes only the edges that a shortest path needs (ShortestPath says why
//               that loses nothing). With the header to be chosen, the six headers' paths
//               are priced at once over the same matches and the cheapest one is written
//               (ChooseHeader); that pass also keeps the path of the header the bytes
//               suggest (GuessHeader), so a right guess needs no second shortest path. A
//               stream longer than a block keeps the first block's choice.
// Input is kept in one buffer that holds the dictionary behind the cursor and the
// lookahead in front of it; it slides down when the consumed part grows large. Positions
// in the hash tables are absolute (32 bits); candidates are checked by distance and by
// their bytes, so a stale entry can only cost a missed match.
//
// The tables (about 800 KB) are not cleared for every stream: an encoder takes them from
// a per-thread pool and numbers its positions from past the last position the previous
// user of the tables reached, so every entry left behind lies before its first position,
// and the distance test rejects it exactly as it would reject an empty entry. A stream
// therefore does not depend on what the tables held; they are cleared only when the
// numbering would come near the 32-bit wrap.

#include "dcl/implode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "dcl/codes.h"

namespace mirl::dcl {
namespace {

using namespace codes;

constexpr unsigned kHashBits = 15;
constexpr unsigned kChainSize = 2 * kMaxDistance;  // positions kept in the chains
constexpr unsigned kChainMask = kChainSize - 1;
constexpr unsigned kLookahead = kMaxMatch + 1;  // bytes needed in front of a position
constexpr size_t kSlideAt = size_t{1} << 16;    // consumed bytes that trigger a slide
constexpr unsigned kOptimalBlock = 1u << 14;
constexpr uint64_t kParseStep = 1u << 15;  // see Process
constexpr unsigned kChainPrefix = 6;       // optimal levels: bytes hashed into the chains

// Bits of a match length's code and extra bits, flag included.
constexpr auto kLengthPrice = [] {
  std::array<uint8_t, kEndLength + 1> table{};
  for (unsigned length = kMinMatch; length <= kEndLength; ++length) {
    const unsigned symbol = kLengthSymbol[length];
    table[length] = static_cast<uint8_t>(1 + kLengthCodeBits[symbol] + kLengthExtra[symbol]);
  }
  return table;
}();

// The last length of the bucket of lengths that share a length code (and so a cost).
constexpr auto kBucketEnd = [] {
  std::array<uint16_t, kMaxMatch + 1> table{};
  for (unsigned length = kMinMatch; length <= kMaxMatch; ++length) {
    const unsigned symbol = kLengthSymbol[length];
    table[length] = static_cast<uint16_t>(
        std::min(kMaxMatch, kLengthBase[symbol] + (1u << kLengthExtra[symbol]) - 1));
  }
  return table;
}();

// The six headers, in the order the best level prefers them when they cost the same: binary
// literals with 4, 2, 1 KB, then coded literals with 4, 2, 1 KB.
constexpr unsigned kHeaders = 6;
constexpr unsigned HeaderLiterals(unsigned header) { return header / 3; }
constexpr unsigned HeaderDictionaryBits(unsigned header) { return kMaxDictionaryBits - header % 3; }

// The best level's block: positions parsed as one shortest path (a stream up to this long
// is parsed whole).
constexpr size_t kExactBlock = size_t{1} << 20;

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

struct Step {  // see FindSteps
  uint16_t length;
  uint16_t distance;
};

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

struct OptimalStep {
  uint32_t price;   // bits from the block's start
  uint16_t length;  // of the token that arrives here; 1: literal
  uint16_t distance;
};

struct LevelParams {
  unsigned chain;      // chain candidates examined per position
  unsigned good;       // a chain walk stops at a match this long
  unsigned nice;       // a match this long is taken at once (optimal: not expanded)
  unsigned lazy_good;  // lazy matching: past a pending match this long, search a quarter chain
};

// The optimal levels' figures were chosen on the sample issue's 78 items and the codec
// benchmark's inputs (bench/dcl_bench, bench/reader_bench). A longer chain buys most and a
// `good` cut-off keeps the dithered pictures fast. The `nice` length decides how much time
// the pictures' long repeats take, since every length up to a match's is an edge of the
// parse: on the sample issue, level 4 (32 candidates, `good` 64) gives 344,611 bytes with
// 258, 344,613 with the format's longest match, 518, at 12 % more time, and 345,421 with
// 128. The chains (over 6-byte prefixes, with the 3- and 4-byte side tables) miss some
// nearest matches even with no limit at all; the exact level's trees find them all (on the
// sample with binary literals and 4 KB: 338,076 bytes, against 344,611 at level 4).
LevelParams ParamsFor(int level) {
  switch (level) {
    case 0: return {4, 24, 24, 0};
    case 1: return {16, 64, 64, 8};
    case 2: return {24, 96, 96, 12};
    case 3: return {16, 32, 64, 0};
    default: return {32, 64, 258, 0};  // level 4; the exact level uses none of these
  }
}

constexpr unsigned kHashSize = 1u << kHashBits;

// The match-finding tables; see the file comment for how they are reused.
struct MatchTables {
  std::array<uint32_t, kHashSize> head{};    // prefix hash -> latest position + 1 (0: none)
  std::array<uint32_t, kChainSize> chain{};  // position & kChainMask -> previous one + 1
  std::array<uint32_t, 1u << 16> pair_head{};
  std::array<uint32_t, kHashSize> head3{};  // optimal levels: 3-byte prefix -> latest + 1
  std::array<uint32_t, kHashSize> head4{};  // optimal levels: 4-byte prefix -> latest + 1
  // The best level's binary trees: position & kChainMask -> its two subtrees (latest + 1).
  std::array<uint32_t, 2 * kChainSize> tree{};
  uint64_t next_origin = 1;  // where the next user numbers its positions from
};

// Clearing the tables when the numbering passes this keeps every position of a stream
// shorter than 2 GB from meeting an entry of an earlier stream modulo 2^32.
constexpr uint64_t kRenumberAt = uint64_t{1} << 31;

class TablePool {
 public:
  std::unique_ptr<MatchTables> Take() {
    if (free_.empty()) return std::make_unique<MatchTables>();
    auto tables = std::move(free_.back());
    free_.pop_back();
    if (tables->next_origin >= kRenumberAt) {
      tables->head.fill(0);
      tables->chain.fill(0);
      tables->pair_head.fill(0);
      tables->head3.fill(0);
      tables->head4.fill(0);
      tables->tree.fill(0);
      tables->next_origin = 1;
    }
    return tables;
  }
  void Give(std::unique_ptr<MatchTables> tables, uint64_t end) {
    // Past every position the stream entered, with a gap wider than the chains reach.
    tables->next_origin = end + 2 * kChainSize;
    if (free_.size() < kKept) free_.push_back(std::move(tables));
  }

 private:
  static constexpr size_t kKept = 4;
  std::vector<std::unique_ptr<MatchTables>> free_;
};

TablePool& Pool() {
  thread_local TablePool pool;
  return pool;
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
      : options(opts),
        out(output),
        params(ParamsFor(opts.level)),
        tables(Pool().Take()),
        head(tables->head.data()),
        chain(tables->chain.data()),
        pair_head(tables->pair_head.data()),
        head3(tables->head3.data()),
        head4(tables->head4.data()),
        optimal(opts.level >= 3),
        exact(opts.level >= kBestLevel),
        origin(tables->next_origin) {
    unsigned bits = 0;
    switch (opts.dictionary_kb) {
      case 1: bits = 4; break;
      case 2: bits = 5; break;
      case 4: bits = 6; break;
      default: throw std::invalid_argument("dictionary size must be 1, 2 or 4 KB");
    }
    if (opts.literals != LiteralMode::kBinary && opts.literals != LiteralMode::kAscii) {
      throw std::invalid_argument("literal mode must be binary or ASCII");
    }
    base = cursor = inserted = origin;
    // The headers the best level chooses from (one header: no choice).
    for (unsigned header = 0; header < kHeaders; ++header) {
      const bool literals_fit = (options.choose_literals && exact) ||
                                HeaderLiterals(header) == static_cast<unsigned>(opts.literals);
      const bool dictionary_fits =
          (options.choose_dictionary && exact) || HeaderDictionaryBits(header) == bits;
      if (literals_fit && dictionary_fits) candidates |= 1u << header;
    }
    if (std::popcount(candidates) == 1) {
      SetHeader(static_cast<LiteralMode>(opts.literals), bits);
    } else {
      // The trees reach as far as the largest dictionary among the candidates.
      max_distance = 64u << (options.choose_dictionary ? kMaxDictionaryBits : bits);
    }
  }

  // Fixes the stream's header and writes it.
  void SetHeader(LiteralMode literals, unsigned bits) {
    options.literals = literals;
    dictionary_bits = bits;
    max_distance = 64u << dictionary_bits;
    for (unsigned c = 0; c < 256; ++c) {
      literal_price[c] =
          literals == LiteralMode::kBinary ? 9 : static_cast<uint8_t>(1 + kLiteralCodeBits[c]);
    }
    out.push_back(static_cast<uint8_t>(literals));
    out.push_back(static_cast<uint8_t>(dictionary_bits));
    header_set = true;
  }

  ~State() { Pool().Give(std::move(tables), base + data.size()); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // --- bit output -------------------------------------------------------------------

  void PutBits(uint32_t bits, unsigned count) {  // count <= 32
    bit_buffer |= uint64_t{bits} << bit_count;
    bit_count += count;
    if (bit_count >= 32) {
      const auto word = static_cast<uint32_t>(bit_buffer);
      const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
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
    PutBits(bits, count);  // at most 30 bits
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

  static uint32_t Hash4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // The optimal levels' chains: a hash of the first kChainPrefix bytes.
  static uint32_t HashChain(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    v <<= 64 - 8 * kChainPrefix;
    return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15u) >> (64 - kHashBits));
  }

  // Enters every position before `limit` into the tables (those with 3 bytes behind them).
  // The optimal levels chain positions with 8 bytes behind them (the chain hash reads a
  // word) and keep the latest of every 3-byte and 4-byte prefix on the side.
  void InsertUpTo(uint64_t limit) {
    const uint64_t end = base + data.size();
    limit = std::min(limit, end - origin >= 3 ? end - 2 : origin);
    if (!optimal) {
      for (; inserted < limit; ++inserted) {
        const uint8_t* p = At(inserted);
        const auto tag = static_cast<uint32_t>(inserted) + 1;
        uint32_t& slot = head[Hash3(p)];
        chain[inserted & kChainMask] = slot;
        slot = tag;
        pair_head[uint32_t{p[0]} | (uint32_t{p[1]} << 8)] = tag;
      }
      return;
    }
    for (; inserted < limit; ++inserted) {
      const uint8_t* p = At(inserted);
      const auto tag = static_cast<uint32_t>(inserted) + 1;
      if (inserted + 8 <= end) {
        uint32_t& slot = head[HashChain(p)];
        chain[inserted & kChainMask] = slot;
        slot = tag;
      }
      if (inserted + 4 <= end) head4[Hash4(p)] = tag;
      head3[Hash3(p)] = tag;
      pair_head[uint32_t{p[0]} | (uint32_t{p[1]} << 8)] = tag;
    }
  }

  // Distance of a table entry from `position`, or 0 when it cannot be used.
  unsigned DistanceOf(uint32_t tag, uint64_t position) const {
    if (tag == 0) return 0;
    const uint32_t distance = static_cast<uint32_t>(position) - (tag - 1);
    if (distance == 0 || distance > max_distance || distance > position - origin) return 0;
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
      uint32_t tag = 0;
      if (optimal) {
        // The nearest match of 3 and of 4 bytes, then the chain of longer prefixes, whose
        // entries all lie beyond the nearest 4-byte match.
        const unsigned distance = DistanceOf(head3[Hash3(current)], position);
        if (distance != 0 && std::memcmp(current - distance, current, 3) == 0) {
          const unsigned length = CommonLength(current - distance, current, max_length);
          best_length = length;
          best = {length, distance};
          found(length, distance);
        }
        if (best_length < max_length && max_length >= 4) {
          const unsigned distance4 = DistanceOf(head4[Hash4(current)], position);
          if (distance4 != 0 && distance4 != best.distance &&
              std::memcmp(current - distance4, current, 4) == 0) {
            const unsigned length = CommonLength(current - distance4, current, max_length);
            if (length > best_length) {
              best_length = length;
              best = {length, distance4};
              found(length, distance4);
            }
          }
        }
        if (best_length < params.good && best_length < max_length && max_length >= 8) {
          tag = head[HashChain(current)];
        }
      } else {
        tag = head[Hash3(current)];
      }
      // Within the reach, every chain entry names an earlier position than the one before
      // it (its ring slot is rewritten only 8 KB later), so the distances grow along the
      // chain and the walk ends at the first one out of reach. An empty (0) or stale entry
      // lies before the first position and so out of reach too.
      const uint32_t reach =
          static_cast<uint32_t>(std::min<uint64_t>(max_distance, position - origin));
      const auto here = static_cast<uint32_t>(position) + 1;
      for (unsigned budget = tag != 0 ? chain_budget : 0; budget > 0; --budget) {
        const uint32_t distance = here - tag;
        if (distance - 1 >= reach) break;
        const uint8_t* candidate = current - distance;
        if (candidate[best_length] == current[best_length]) {
          const unsigned length = CommonLength(candidate, current, max_length);
          if (length > best_length) {
            best_length = length;
            best = {length, distance};
            found(length, distance);
            if (length >= params.good || length == max_length) break;
          }
        }
        tag = chain[(tag - 1) & kChainMask];
      }
    }
    if ((best.length < 3 || optimal) && max_length >= 2) {
      const unsigned distance =
          DistanceOf(pair_head[uint32_t{current[0]} | (uint32_t{current[1]} << 8)], position);
      if (distance != 0 && distance <= kShortMatchMaxDistance &&
          std::memcmp(current - distance, current, 2) == 0) {
        if (best.length < 3) best = {2, distance};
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

  // Emits a block's parse, which `tokens` holds from its last token back to its first.
  void EmitTokens() {
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
      if (it->length == 1) {
        EmitLiteral();
      } else {
        EmitMatch(*it);
      }
    }
  }

  // Greedy or lazy parse of the positions before `limit`; matches may run up to `end`.
  void ParseLazy(uint64_t limit, uint64_t end, bool lazy) {
    Match pending;  // a match found at cursor, put off to look at cursor + 1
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
      const unsigned budget = pending.length >= params.lazy_good ? params.chain / 4 : params.chain;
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
        const auto max_length =
            static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, end - position));
        unsigned covered = 2;  // lengths up to this are done by nearer candidates
        const Match longest =
            Search(position, max_length, params.chain, [&](unsigned length, unsigned distance) {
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
      EmitTokens();
    }
  }

  // --- the best level: an exact shortest path ------------------------------------------

  // The nearest match of every length at `position`, as steps of rising length and
  // distance: lengths from just past the previous step's up to `length` are nearest at
  // `distance`. Every position must come here once, in order: it enters the trees.
  //
  // The trees hold the positions within reach, one tree per hash of the first 3 bytes,
  // each a binary search tree in the order of the bytes that follow the positions and a
  // heap by position (the latest at the root), as a new position becomes the root: the
  // tree is split around it on the way down. For any length, the positions that match at
  // least that long form a range of the order around the new position, and the latest of
  // them is the range's topmost node, which the way down passes; the ones met before it are
  // later, so shorter. The walk down therefore meets the nearest match of every length >= 3
  // in order, without limits. A position that matches as far as the input allows is
  // replaced by the new one (equal for every later position and nearer). The nearest match
  // of 2 bytes is the latest position of its byte pair.
  void FindSteps(uint64_t position, uint64_t end) {
    const uint64_t left = end - position;
    if (left < 2) return;
    const uint8_t* current = At(position);
    const auto here = static_cast<uint32_t>(position) + 1;
    const uint32_t reach =
        static_cast<uint32_t>(std::min<uint64_t>(max_distance, position - origin));
    uint32_t& pair = pair_head[uint32_t{current[0]} | (uint32_t{current[1]} << 8)];
    const uint32_t pair_distance = here - pair;  // out of reach for an empty or stale entry
    pair = here;
    const bool pair_found = pair_distance - 1 < reach;
    if (left < 3) {
      if (pair_found) stair_steps.push_back({2, static_cast<uint16_t>(pair_distance)});
      return;
    }
    const auto limit = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, left));
    uint32_t* const node = &tables->tree[2 * (position & kChainMask)];
    uint32_t* smaller = node;     // where the next node before `current` in the order goes
    uint32_t* larger = node + 1;  // and after it
    uint32_t& root = head[Hash3(current)];
    uint32_t tag = root;
    root = here;
    unsigned smaller_length = 0, larger_length = 0;  // common bytes with each side's bound
    unsigned best = 2;
    bool first = true;
    for (;;) {
      const uint32_t distance = here - tag;
      if (distance - 1 >= reach) {
        *smaller = *larger = 0;
        break;
      }
      uint32_t* const children = &tables->tree[2 * ((tag - 1) & kChainMask)];
      const uint8_t* candidate = current - distance;
      unsigned length = std::min(smaller_length, larger_length);
      if (candidate[length] == current[length]) {
        length = CommonLength(candidate + length + 1, current + length + 1, limit - length - 1) +
                 length + 1;
        if (length > best) {
          if (first) {
            if (pair_found && pair_distance < distance) {
              stair_steps.push_back({2, static_cast<uint16_t>(pair_distance)});
            }
            first = false;
          }
          best = length;
          stair_steps.push_back({static_cast<uint16_t>(length), static_cast<uint16_t>(distance)});
          if (length == limit) {
            *smaller = children[0];
            *larger = children[1];
            break;
          }
        }
      }
      if (candidate[length] < current[length]) {
        *smaller = tag;
        smaller = children + 1;
        tag = *smaller;
        smaller_length = length;
      } else {
        *larger = tag;
        larger = children;
        tag = *larger;
        larger_length = length;
      }
    }
    if (first && pair_found) stair_steps.push_back({2, static_cast<uint16_t>(pair_distance)});
  }

  // The shortest path through the positions of one block, in exact bits. Since every code
  // is fixed, a match of a given length costs least at its nearest distance, so the
  // nearest match of every length (FindSteps) gives every edge that can be on a shortest
  // path. Relaxing each of them would cost up to 517 updates a position; two facts of the
  // format cut that to a few without losing a bit:
  // - match lengths fall into buckets of one length code (10-11, 12-15, ..., 264-518), so
  //   the lengths of a bucket that match at one distance step (a range) cost the same;
  // - from a length of 3 on, a longer match never costs less.
  // Take, among the shortest paths, one with the fewest tokens and, among those, with its
  // matches ending as late as they can. Let one of its matches not be the last length of
  // its range. What follows cannot be a literal (the match one longer alone costs less),
  // a match of 2 or 3 that the range could take in whole (likewise), or a match of 4 or
  // more (the match one longer and the next one a byte shorter, at its distance, cost no
  // more and end later). So the match ends one or two bytes short of its range's end and
  // a match of 2 or 3 follows it. It is therefore enough to relax of each range its last
  // length into `reach_price`, from which every token goes on, and the two before it into
  // `reach_short`, from which only matches of 2 and 3 go on.
  static constexpr uint32_t kFromShort = 1u << 23;
  static constexpr uint32_t kUnreachedPrice = std::numeric_limits<uint32_t>::max() / 2;

  // Calls the relaxations for the edges from block position `i` (see ShortestPath), with
  // lengths past `cap` left out so that the block's path ends at its end:
  //   short_edge(length, distance cost, length cost, distance)
  //       a match of 2 or 3, from either price;
  //   range_edge(from, last, distance cost, distance)
  //       the lengths from..last of one range at one distance, each costing
  //       kLengthPrice[from] besides the distance.
  // A distance cost is what distance_bits gives (short_bits for a match of 2).
  template <typename ShortEdge, typename RangeEdge, typename DistanceBits, typename ShortBits>
  void Edges(size_t i, unsigned cap, unsigned distance_limit, DistanceBits&& distance_bits,
             ShortBits&& short_bits, ShortEdge&& short_edge, RangeEdge&& range_edge) const {
    unsigned from = 2;
    const Step* const stair = stair_steps.data();
    for (uint32_t s = stair_start[i]; s < stair_start[i + 1] && from <= cap; ++s) {
      const unsigned distance = stair[s].distance;
      if (distance > distance_limit) break;
      const unsigned to = std::min<unsigned>(stair[s].length, cap);
      if (from == 2) {
        if (distance <= kShortMatchMaxDistance) {
          short_edge(2u, short_bits(distance), kLengthPrice[2], distance);
        }
        from = 3;
        if (to < 3) continue;
      }
      const auto cost = distance_bits(distance);
      if (from == 3) {
        short_edge(3u, cost, kLengthPrice[3], distance);
        from = 4;
      }
      while (from <= to) {
        const unsigned last = std::min<unsigned>(kBucketEnd[from], to);
        range_edge(from, last, cost, distance);
        from = last + 1;
      }
    }
  }

  // The path through positions [0, count) of the block at the cursor (count ends it), with
  // the stream's header, left in `tokens` from the last back to the first (as EmitTokens
  // takes them). A reach is its price in the high 32 bits and the token that arrives in
  // the low ones, so that the smaller of two is the cheaper (of equal ones, the smaller
  // token: the choice needs no branch).
  void ShortestPath(size_t count) {
    constexpr uint64_t kUnreached = uint64_t{kUnreachedPrice} << 32;
    reach_price.assign(count + 1, kUnreached);
    reach_short.assign(count + 1, kUnreached);
    uint64_t* const price = reach_price.data();
    uint64_t* const short_price = reach_short.data();
    price[0] = 0;
    const unsigned bits = dictionary_bits;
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
      relax(price[i + 1], here + (uint64_t{literal_price[*At(cursor + i)]} << 32) + 1);
      Edges(
          i, static_cast<unsigned>(count - i), max_distance, distance_bits, short_bits,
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
    ReadPath(count);
  }

  // Reads the path through positions [0, count) back from reach_price and reach_short into
  // `tokens`, from the last token to the first.
  void ReadPath(size_t count) {
    tokens.clear();
    bool in_short = false;
    for (size_t j = count; j > 0;) {
      const auto token = static_cast<uint32_t>(in_short ? reach_short[j] : reach_price[j]);
      const unsigned length = token & 1023;
      tokens.push_back({length, (token >> 10) & 8191});
      in_short = (token & kFromShort) != 0;
      j -= length;
    }
  }

  // The header whose shortest path through the block costs fewest bits: all six paths at
  // once, one lane each, prices only, over a ring of the positions a match can reach. The
  // pass is bound by its walk over the matches, not by the lanes' arithmetic, so it also
  // keeps, for the `guess` header's lane, what ShortestPath keeps (the same values, so the
  // same path): when the guess is chosen, its path is read back from them and the second
  // walk is saved. Returns the header; `tokens` holds its path when it is the guess.
  unsigned ChooseHeader(size_t count, unsigned guess) {
    const HeaderLanes& costs = kHeaderLanes;
    std::vector<Lanes> price(kRing, costs.far), short_price(kRing, costs.far);
    price[0] = {};
    constexpr uint64_t kUnreached = uint64_t{kUnreachedPrice} << 32;
    reach_price.assign(count + 1, kUnreached);
    reach_short.assign(count + 1, kUnreached);
    uint64_t* const guess_price = reach_price.data();
    uint64_t* const guess_short = reach_short.data();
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
      const Lanes literal = Add(here, costs.literal[*At(cursor + i)]);
      MinInto(price[(i + 1) & (kRing - 1)], literal);
      relax(guess_price[i + 1], priced(literal.v[guess]) + 1);
      Edges(
          i, static_cast<unsigned>(count - i), max_distance, distance_bits, short_bits,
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
      if ((candidates & (1u << header)) == 0) continue;
      if (best == kHeaders || total.v[header] < total.v[best]) best = header;
    }
    if (best == guess) ReadPath(count);
    return best;
  }

  // The header ChooseHeader keeps a path for: the one the block's bytes suggest. Coded
  // literals where the bits they could save (against 8 bits a literal) come to more than
  // 1.5 a byte (prose), otherwise binary ones; with 4 KB for binary literals, 2 KB for
  // coded ones (on the sample issue this picks every item's literal mode, and the
  // dictionary of the pictures and the module over 100 KB, of a third of the CELs and of
  // half the articles). A wrong guess costs time only: the chosen header's path is then
  // found by ShortestPath, so the stream is the same.
  unsigned GuessHeader(size_t count) const {
    uint64_t saving = 0;
    for (size_t i = 0; i < count; ++i) {
      const unsigned bits = kLiteralCodeBits[*At(cursor + i)];
      saving += bits < 8 ? 8 - bits : 0;
    }
    const unsigned literals = 2 * saving > 3 * count ? 1 : 0;
    const unsigned wanted = literals == 0 ? 0 : 1;
    for (const unsigned dictionary : {wanted, 2u, 1u, 0u}) {
      const unsigned header = literals * 3 + dictionary;
      if ((candidates & (1u << header)) != 0) return header;
    }
    return static_cast<unsigned>(std::countr_zero(candidates));
  }

  // Exact parse of each block of kExactBlock positions before `limit` (the last block:
  // what is left); matches may look up to `end`, but every block's path ends at its end.
  void ParseExact(uint64_t limit, uint64_t end) {
    while (cursor < limit) {
      const auto count = static_cast<size_t>(std::min<uint64_t>(kExactBlock, limit - cursor));
      stair_steps.clear();
      stair_start.resize(count + 1);
      for (size_t i = 0; i < count; ++i) {
        stair_start[i] = static_cast<uint32_t>(stair_steps.size());
        FindSteps(cursor + i, end);
      }
      stair_start[count] = static_cast<uint32_t>(stair_steps.size());
      bool path_found = false;
      if (!header_set) {
        const unsigned guess = GuessHeader(count);
        const unsigned header = ChooseHeader(count, guess);
        SetHeader(static_cast<LiteralMode>(HeaderLiterals(header)), HeaderDictionaryBits(header));
        path_found = header == guess;
      }
      if (!path_found) ShortestPath(count);
      EmitTokens();
    }
  }

  // Encodes what the buffered input allows; with `final`, everything.
  void Process(bool final) {
    // Without `final`, parsing stops at a multiple of kParseStep that leaves a full
    // lookahead behind it, so the stream does not depend on how the input was cut up.
    const uint64_t end = base + data.size();
    uint64_t limit = end;
    if (!final) {
      if (end - origin < kLookahead) return;
      const uint64_t step = exact ? kExactBlock : kParseStep;
      limit = origin + (end - origin - kLookahead) / step * step;
      if (limit <= cursor) return;
    }
    if (exact) {
      ParseExact(limit, end);
    } else if (optimal) {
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
  std::unique_ptr<MatchTables> tables;
  uint32_t* const head;   // prefix hash -> latest position + 1 (0: none)
  uint32_t* const chain;  // position & kChainMask -> previous position + 1 of its hash
  uint32_t* const pair_head;
  uint32_t* const head3;
  uint32_t* const head4;
  const bool optimal;
  const bool exact;         // the best level
  unsigned candidates = 0;  // headers the best level chooses from, bit per header
  bool header_set = false;
  const uint64_t origin;  // the absolute position of the first input byte
  unsigned dictionary_bits = 6;
  unsigned max_distance = kMaxDistance;
  std::array<uint8_t, 256> literal_price{};

  std::vector<uint8_t> data;  // input from absolute position `base` on
  uint64_t base = 0;
  uint64_t cursor = 0;    // next position to encode
  uint64_t inserted = 0;  // positions before this are in the tables

  std::vector<OptimalStep> steps;  // optimal parse: best way to reach each position
  std::vector<Match> tokens;
  std::vector<Step> stair_steps;      // best level: the nearest matches of the block's positions
  std::vector<uint32_t> stair_start;  // position in the block -> its first step
  std::vector<uint64_t> reach_price, reach_short;  // see ShortestPath

  uint64_t bit_buffer = 0;
  unsigned bit_count = 0;
  bool finished = false;
};

Imploder::Imploder(const ImplodeOptions& options, std::vector<uint8_t>& out)
    : state_(std::make_unique<State>(options, out)) {}

Imploder::~Imploder() = default;

void Imploder::Write(std::span<const uint8_t> data) {
  if (state_->finished) throw std::logic_error("Imploder::Write after Finish");
  state_->data.insert(state_->data.end(), data.begin(), data.end());
  state_->Process(false);
}

void Imploder::Finish() {
  if (state_->finished) return;
  state_->Process(true);
  if (!state_->header_set) {  // nothing was parsed: the first header the choice prefers
    const unsigned header = static_cast<unsigned>(std::countr_zero(state_->candidates));
    state_->SetHeader(static_cast<LiteralMode>(HeaderLiterals(header)),
                      HeaderDictionaryBits(header));
  }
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
