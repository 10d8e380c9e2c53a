#pragma once
// The best level: the fewest bits any stream with the header can take. The finder's trees
// give the nearest match of every length at every position (FindSteps); the shortest path
// over them, in exact bits, runs over the whole stream (blocks of kExactBlock, 4 MiB, for
// longer ones) and relaxes only the edges that a shortest path needs (ShortestPath says why that
// loses nothing). With the header to be chosen, the six headers' paths are priced at once
// over the same matches and the cheapest one is written (ChooseHeader, header_choice.cpp);
// that pass also keeps the path of the header the bytes suggest (GuessHeader), so a right
// guess needs no second shortest path. A stream longer than a block keeps the first block's
// choice.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "dcl/encoder.h"

namespace mirl::dcl::implode {

// The best level's block: positions parsed as one shortest path, so a stream up to this
// long takes the fewest bits there are; a longer one is parsed block by block, each path
// ending at its block's end, within a few bytes of the fewest. The path's arrays take about
// 32 bytes a position, so the block bounds the memory: a block of 4 MiB takes about 140 MB.
inline constexpr size_t kExactBlock = size_t{4} << 20;

class ExactParser {
 public:
  // Exact parse of each block of kExactBlock positions before `limit` (the last block:
  // what is left); matches may look up to `end`, but every block's path ends at its end.
  void Parse(Encoder& e, uint64_t limit, uint64_t end);

 private:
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
    const Step* const stair = stair_steps_.data();
    for (uint32_t s = stair_start_[i]; s < stair_start_[i + 1] && from <= cap; ++s) {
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

  // The path through positions [0, count) of the block at the cursor, with the stream's
  // header, into e.tokens.
  void ShortestPath(Encoder& e, size_t count);
  // Reads the path through positions [0, count) back from reach_price_ and reach_short_.
  void ReadPath(Encoder& e, size_t count);
  // The header of fewest bits for the block; e.tokens holds its path when it is `guess`.
  unsigned ChooseHeader(Encoder& e, size_t count, unsigned guess);
  // The header the block's bytes suggest.
  static unsigned GuessHeader(const Encoder& e, size_t count);

  std::vector<Step> stair_steps_;                    // the nearest matches of the block's positions
  std::vector<uint32_t> stair_start_;                // position in the block -> its first step
  std::vector<uint64_t> reach_price_, reach_short_;  // see ShortestPath
};

}  // namespace mirl::dcl::implode
