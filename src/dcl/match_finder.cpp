// The match finder's table pool and the best level's trees.

#include "dcl/match_finder.h"

namespace mirl::dcl::implode {
namespace {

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

}  // namespace

MatchFinder::MatchFinder(bool optimal, unsigned good)
    : tables_(Pool().Take()),
      head_(tables_->head.data()),
      chain_(tables_->chain.data()),
      pair_head_(tables_->pair_head.data()),
      head3_(tables_->head3.data()),
      head4_(tables_->head4.data()),
      optimal_(optimal),
      good_(good),
      origin_(tables_->next_origin),
      base_(origin_),
      inserted_(origin_) {}

MatchFinder::~MatchFinder() { Pool().Give(std::move(tables_), end()); }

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
void MatchFinder::FindSteps(uint64_t position, uint64_t end, std::vector<Step>& steps) {
  const uint64_t left = end - position;
  if (left < 2) return;
  const uint8_t* current = At(position);
  const auto here = static_cast<uint32_t>(position) + 1;
  const uint32_t reach =
      static_cast<uint32_t>(std::min<uint64_t>(max_distance_, position - origin_));
  uint32_t& pair = pair_head_[uint32_t{current[0]} | (uint32_t{current[1]} << 8)];
  const uint32_t pair_distance = here - pair;  // out of reach for an empty or stale entry
  pair = here;
  const bool pair_found = pair_distance - 1 < reach;
  if (left < 3) {
    if (pair_found) steps.push_back({2, static_cast<uint16_t>(pair_distance)});
    return;
  }
  const auto limit = static_cast<unsigned>(std::min<uint64_t>(kMaxMatch, left));
  uint32_t* const node = &tables_->tree[2 * (position & kChainMask)];
  uint32_t* smaller = node;     // where the next node before `current` in the order goes
  uint32_t* larger = node + 1;  // and after it
  uint32_t& root = head_[Hash3(current)];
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
    uint32_t* const children = &tables_->tree[2 * ((tag - 1) & kChainMask)];
    const uint8_t* candidate = current - distance;
    unsigned length = std::min(smaller_length, larger_length);
    if (candidate[length] == current[length]) {
      length = CommonLength(candidate + length + 1, current + length + 1, limit - length - 1) +
               length + 1;
      if (length > best) {
        if (first) {
          if (pair_found && pair_distance < distance) {
            steps.push_back({2, static_cast<uint16_t>(pair_distance)});
          }
          first = false;
        }
        best = length;
        steps.push_back({static_cast<uint16_t>(length), static_cast<uint16_t>(distance)});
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
  if (first && pair_found) steps.push_back({2, static_cast<uint16_t>(pair_distance)});
}

}  // namespace mirl::dcl::implode
