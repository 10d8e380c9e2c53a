// Levels 0 to 2: greedy and lazy parsing over the chains.

#include "dcl/encoder.h"

namespace mirl::dcl::implode {

void ParseLazy(Encoder& e, uint64_t limit, uint64_t end, bool lazy) {
  const LevelParams& params = e.params;
  Match pending;  // a match found at the cursor, put off to look at the next position
  while (e.cursor < limit) {
    if (pending.length == 0) {
      const Match m = e.finder.Find(e.cursor, end, params.chain);
      if (!e.Worthwhile(m, e.At(e.cursor))) {
        e.EmitLiteral();
      } else if (!lazy || m.length >= params.nice) {
        e.EmitMatch(m);
      } else {
        pending = m;
      }
      continue;
    }
    const unsigned budget = pending.length >= params.lazy_good ? params.chain / 4 : params.chain;
    const Match next = e.finder.Find(e.cursor + 1, end, budget);
    if (next.length > pending.length && e.Worthwhile(next, e.At(e.cursor + 1))) {
      e.EmitLiteral();
      pending = next;
      if (next.length >= params.nice) {
        e.EmitMatch(pending);
        pending = {};
      }
    } else {
      e.EmitMatch(pending);
      pending = {};
    }
  }
  if (pending.length != 0) e.EmitMatch(pending);
}

}  // namespace mirl::dcl::implode
