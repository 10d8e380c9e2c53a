#pragma once
// Families whose bank sequences write a register that another family's card also decodes
// as its bank register: there the other family's sequence does move the window, as on real
// cards. The card tests and the reader's bank tests both skip exactly these pairs.

#include <set>
#include <vector>

#include "platform/vga.h"

namespace mirl::test {

inline bool SharesBankRegister(platform::AdapterFamily card, platform::AdapterFamily sequence) {
  using F = platform::AdapterFamily;
  static const std::vector<std::set<F>> kShared = {
      {F::kEt4000, F::kSpeedstar24, F::kStb, F::kEt3000},  // port 3CDh
      {F::kParadise, F::kCirrus},                          // GC 09h
      {F::kRealtek, F::kAvance, F::kChipsOld},             // port 3D7h
      {F::kPrimus, F::kChipsOld},                          // port 3D6h
      {F::kMx68010, F::kMx86010},                          // SC C5h
      {F::kVideo7, F::kAheadA, F::kEverex},                // Misc bit 5
  };
  for (const auto& group : kShared)
    if (group.count(card) && group.count(sequence)) return true;
  return false;
}

}  // namespace mirl::test
