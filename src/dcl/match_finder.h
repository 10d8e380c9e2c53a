#pragma once
// The implode encoder's input and its matches.
//
// Input is kept in one buffer that holds the dictionary behind the parse and the lookahead
// in front of it; it slides down when the consumed part grows large. Positions in the hash
// tables are absolute (32 bits); candidates are checked by distance and by their bytes, so a
// stale entry can only cost a missed match.
//
// Matches are found through hash chains (positions of the last 8 KB, enough for the 4 KB
// dictionary) plus a table of the latest position of every 2-byte pair for the short
// matches of length 2 (distance at most 256):
//   levels 0-2  chains over 3-byte prefixes (Search);
//   levels 3, 4 chains over 6-byte prefixes, and tables of the latest position of every
//               3-byte and every 4-byte prefix that give the nearest (so cheapest) matches of
//               those lengths: on dithered pictures, where thousands of positions share a
//               few bytes, the chains stay short. The nearest match of 2 bytes is found too,
//               also where longer matches exist. A chain walk stops at a match of `good`
//               bytes;
//   level 5+    binary trees instead of chains give the nearest match of every length at
//               every position, with no limit (FindSteps).
//
// The tables (about 800 KB) are not cleared for every stream: a finder takes them from a
// per-thread pool and numbers its positions from past the last position the previous user
// of the tables reached, so every entry left behind lies before its first position, and
// the distance test rejects it exactly as it would reject an empty entry. A stream
// therefore does not depend on what the tables held; they are cleared only when the
// numbering would come near the 32-bit wrap.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "dcl/codes.h"
#include "dcl/implode_prices.h"

namespace mirl::dcl::implode {

using namespace codes;

inline constexpr unsigned kHashBits = 15;
inline constexpr unsigned kHashSize = 1u << kHashBits;
inline constexpr unsigned kChainSize = 2 * kMaxDistance;  // positions kept in the chains
inline constexpr unsigned kChainMask = kChainSize - 1;
inline constexpr unsigned kChainPrefix = 6;  // optimal levels: bytes hashed into the chains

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

// The nearest matches of one position, as FindSteps gives them: lengths from just past the
// previous step's up to `length` are nearest at `distance`.
struct Step {
  uint16_t length;
  uint16_t distance;
};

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

class MatchFinder {
 public:
  // `optimal`: the tables of levels 3 and 4 (and of the best level); `good`: a chain walk
  // stops at a match this long.
  MatchFinder(bool optimal, unsigned good);
  ~MatchFinder();  // gives the tables back to the pool
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  // --- the input ----------------------------------------------------------------------

  void Append(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  const uint8_t* At(uint64_t position) const { return data_.data() + (position - base_); }
  uint64_t origin() const { return origin_; }  // the absolute position of the first byte
  uint64_t base() const { return base_; }      // the first position still held
  uint64_t end() const { return base_ + data_.size(); }
  // Drops the input before `keep_from`.
  void DropBefore(uint64_t keep_from) {
    data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(keep_from - base_));
    base_ = keep_from;
  }

  // How far back a match may reach: the dictionary, or the largest of those to choose from.
  unsigned max_distance() const { return max_distance_; }
  void set_max_distance(unsigned distance) { max_distance_ = distance; }

  // --- levels 0-4: chains ----------------------------------------------------------------

  // Calls `found(length, distance)` for each chain candidate longer than all before it,
  // nearest first; returns the longest. Inserts `position` afterwards.
  template <typename Found>
  Match Search(uint64_t position, unsigned max_length, unsigned chain_budget, Found&& found);

  Match Find(uint64_t position, uint64_t end, unsigned chain_budget) {
    const auto max_length = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, end - position));
    return Search(position, max_length, chain_budget, [](unsigned, unsigned) {});
  }

  // --- the best level: trees --------------------------------------------------------------

  // Appends to `steps` the nearest match of every length at `position`, as steps of rising
  // length and distance. Every position must come here once, in order: it enters the trees.
  void FindSteps(uint64_t position, uint64_t end, std::vector<Step>& steps);

 private:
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
    const uint64_t end = this->end();
    limit = std::min(limit, end - origin_ >= 3 ? end - 2 : origin_);
    if (!optimal_) {
      for (; inserted_ < limit; ++inserted_) {
        const uint8_t* p = At(inserted_);
        const auto tag = static_cast<uint32_t>(inserted_) + 1;
        uint32_t& slot = head_[Hash3(p)];
        chain_[inserted_ & kChainMask] = slot;
        slot = tag;
        pair_head_[uint32_t{p[0]} | (uint32_t{p[1]} << 8)] = tag;
      }
      return;
    }
    for (; inserted_ < limit; ++inserted_) {
      const uint8_t* p = At(inserted_);
      const auto tag = static_cast<uint32_t>(inserted_) + 1;
      if (inserted_ + 8 <= end) {
        uint32_t& slot = head_[HashChain(p)];
        chain_[inserted_ & kChainMask] = slot;
        slot = tag;
      }
      if (inserted_ + 4 <= end) head4_[Hash4(p)] = tag;
      head3_[Hash3(p)] = tag;
      pair_head_[uint32_t{p[0]} | (uint32_t{p[1]} << 8)] = tag;
    }
  }

  // Distance of a table entry from `position`, or 0 when it cannot be used.
  unsigned DistanceOf(uint32_t tag, uint64_t position) const {
    if (tag == 0) return 0;
    const uint32_t distance = static_cast<uint32_t>(position) - (tag - 1);
    if (distance == 0 || distance > max_distance_ || distance > position - origin_) return 0;
    return distance;
  }

  std::unique_ptr<MatchTables> tables_;
  uint32_t* const head_;   // prefix hash -> latest position + 1 (0: none)
  uint32_t* const chain_;  // position & kChainMask -> previous position + 1 of its hash
  uint32_t* const pair_head_;
  uint32_t* const head3_;
  uint32_t* const head4_;
  const bool optimal_;
  const unsigned good_;
  const uint64_t origin_;
  unsigned max_distance_ = kMaxDistance;
  std::vector<uint8_t> data_;  // input from absolute position `base_` on
  uint64_t base_;
  uint64_t inserted_;  // positions before this are in the tables
};

template <typename Found>
Match MatchFinder::Search(uint64_t position, unsigned max_length, unsigned chain_budget,
                          Found&& found) {
  InsertUpTo(position);
  Match best;
  const uint8_t* current = At(position);
  if (max_length >= 3) {
    unsigned best_length = 2;
    uint32_t tag = 0;
    if (optimal_) {
      // The nearest match of 3 and of 4 bytes, then the chain of longer prefixes, whose
      // entries all lie beyond the nearest 4-byte match.
      const unsigned distance = DistanceOf(head3_[Hash3(current)], position);
      if (distance != 0 && std::memcmp(current - distance, current, 3) == 0) {
        const unsigned length = CommonLength(current - distance, current, max_length);
        best_length = length;
        best = {length, distance};
        found(length, distance);
      }
      if (best_length < max_length && max_length >= 4) {
        const unsigned distance4 = DistanceOf(head4_[Hash4(current)], position);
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
      if (best_length < good_ && best_length < max_length && max_length >= 8) {
        tag = head_[HashChain(current)];
      }
    } else {
      tag = head_[Hash3(current)];
    }
    // Within the reach, every chain entry names an earlier position than the one before
    // it (its ring slot is rewritten only 8 KB later), so the distances grow along the
    // chain and the walk ends at the first one out of reach. An empty (0) or stale entry
    // lies before the first position and so out of reach too.
    const uint32_t reach =
        static_cast<uint32_t>(std::min<uint64_t>(max_distance_, position - origin_));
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
          if (length >= good_ || length == max_length) break;
        }
      }
      tag = chain_[(tag - 1) & kChainMask];
    }
  }
  if ((best.length < 3 || optimal_) && max_length >= 2) {
    const unsigned distance =
        DistanceOf(pair_head_[uint32_t{current[0]} | (uint32_t{current[1]} << 8)], position);
    if (distance != 0 && distance <= kShortMatchMaxDistance &&
        std::memcmp(current - distance, current, 2) == 0) {
      if (best.length < 3) best = {2, distance};
      found(2u, distance);
    }
  }
  InsertUpTo(position + 1);
  return best;
}

}  // namespace mirl::dcl::implode
