/*
 * Decodes a compressed stream held in memory: the explode routine pulls input and pushes output
 * through two callbacks sharing one state.
 */
#include "fuzz_support.h"

#include <memory>

#include "dcl/explode.h"

namespace mirl::fuzz {

namespace {

struct MemoryStream {
  std::span<const uint8_t> in;
  size_t taken = 0;
  std::vector<uint8_t>* out = nullptr;
};

int MemorySource(void* context, uint8_t* buffer, unsigned requested) {
  auto& s = *static_cast<MemoryStream*>(context);
  // Gives 0 once the input is used up, so a cut stream is never read past its end.
  const size_t n = std::min<size_t>(requested, s.in.size() - s.taken);
  std::memcpy(buffer, s.in.data() + s.taken, n);
  s.taken += n;
  return static_cast<int>(n);
}

int MemorySink(void* context, const uint8_t* data, unsigned length) {
  auto& s = *static_cast<MemoryStream*>(context);
  s.out->insert(s.out->end(), data, data + length);
  return 0;
}

}  // namespace

bool ExplodeBytes(std::span<const uint8_t> packed, std::vector<uint8_t>& out) {
  // One work area serves every call, so calls must not overlap.
  static auto work = std::make_unique<dcl::ExplodeWorkArea>();
  out.clear();
  MemoryStream s{packed, 0, &out};
  // On false, out may still hold chunks delivered before the failure.
  return dcl::Explode(&MemorySource, &s, &MemorySink, &s, *work).status == dcl::ExplodeStatus::kOk;
}

}  // namespace mirl::fuzz
