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
//   level 3+    optimal parse: a shortest path over blocks of positions, where every match
//               length up to the longest found at a position is a candidate edge. The chains
//               run over 6-byte prefixes, and tables of the latest position of every 3-byte
//               and every 4-byte prefix give the nearest (so cheapest) matches of those
//               lengths: on dithered pictures, where thousands of positions share a few
//               bytes, the chains stay short. The nearest match of 2 bytes is an edge too,
//               also where longer matches exist.
//               A chain walk stops at a match of `good` bytes; a match of `nice` bytes is
//               taken whole, the positions it covers are not searched.
// Input is kept in one buffer that holds the dictionary behind the cursor and the
// lookahead in front of it; it slides down when the consumed part grows large. Positions
// in the hash tables are absolute (32 bits); candidates are checked by distance and by
// their bytes, so a stale entry can only cost a missed match.
//
// The tables (about 670 KB) are not cleared for every stream: an encoder takes them from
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
// 128; at level 5 (128 candidates) 128 gives 342,777 bytes and 518 gives 341,978 at 1.5
// times the time. For scale: a search of every candidate with no cut-off at all gives
// 338,711 bytes in about 12 times level 5's time, and since every code of the format is
// fixed, the parse is then the smallest there is for this dictionary and literal mode.
LevelParams ParamsFor(int level) {
  switch (level) {
    case 0: return {4, 24, 24, 0};
    case 1: return {16, 64, 64, 8};
    case 2: return {24, 96, 96, 12};
    case 3: return {16, 32, 64, 0};
    case 4: return {32, 64, 258, 0};
    default: return {128, 64, 128, 0};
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
  uint64_t next_origin = 1;                 // where the next user numbers its positions from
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
        origin(tables->next_origin) {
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
    base = cursor = inserted = origin;
    for (unsigned c = 0; c < 256; ++c) {
      literal_price[c] =
          opts.literals == LiteralMode::kBinary ? 9 : static_cast<uint8_t>(1 + kLiteralCodeBits[c]);
    }
    out.push_back(static_cast<uint8_t>(opts.literals));
    out.push_back(static_cast<uint8_t>(dictionary_bits));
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
      if (end - origin < kLookahead) return;
      limit = origin + (end - origin - kLookahead) / kParseStep * kParseStep;
      if (limit <= cursor) return;
    }
    if (optimal) {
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
