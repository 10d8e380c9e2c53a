#pragma once
// Shared fixtures of the codec tests: a recording source and sink around Explode, and
// deterministic test contents.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "dcl/explode.h"
#include "dcl/implode.h"

namespace mirl::dcl::testing {

// Everything one Explode call did.
struct ExplodeRun {
  ExplodeResult result;
  std::vector<uint8_t> output;     // all bytes the sink received
  std::vector<unsigned> requests;  // the count asked of the source, per call
  std::vector<unsigned> chunks;    // the length of each sink call
  size_t input_taken = 0;          // bytes the source handed out
};

struct RunOptions {
  size_t source_piece = std::numeric_limits<size_t>::max();  // most bytes per source call
  int fail_source_on_call = -1;                              // this source call (from 0) returns -1
  int fail_sink_on_call = -1;                                // this sink call (from 0) returns 1
};

inline ExplodeRun RunExplode(std::span<const uint8_t> input, const RunOptions& options = {}) {
  struct Context {
    std::span<const uint8_t> input;
    const RunOptions* options;
    ExplodeRun* run;
  };
  ExplodeRun run;
  Context context{input, &options, &run};
  auto source = [](void* c, uint8_t* buffer, unsigned requested) -> int {
    auto& ctx = *static_cast<Context*>(c);
    const auto call = static_cast<int>(ctx.run->requests.size());
    ctx.run->requests.push_back(requested);
    if (call == ctx.options->fail_source_on_call) return -1;
    size_t give = ctx.input.size() - ctx.run->input_taken;
    if (give > requested) give = requested;
    if (give > ctx.options->source_piece) give = ctx.options->source_piece;
    for (size_t i = 0; i < give; ++i) buffer[i] = ctx.input[ctx.run->input_taken + i];
    ctx.run->input_taken += give;
    return static_cast<int>(give);
  };
  auto sink = [](void* c, const uint8_t* data, unsigned length) -> int {
    auto& ctx = *static_cast<Context*>(c);
    const auto call = static_cast<int>(ctx.run->chunks.size());
    ctx.run->chunks.push_back(length);
    if (call == ctx.options->fail_sink_on_call) return 1;
    ctx.run->output.insert(ctx.run->output.end(), data, data + length);
    return 0;
  };
  static ExplodeWorkArea work;
  run.result = Explode(source, &context, sink, &context, work);
  return run;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Deterministic pseudo-random numbers (xorshift).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }

 private:
  uint64_t state_;
};

enum class Content { kZeros, kText, kRandom, kFarRepeats };

inline const char* ContentName(Content content) {
  switch (content) {
    case Content::kZeros: return "Zeros";
    case Content::kText: return "Text";
    case Content::kRandom: return "Random";
    case Content::kFarRepeats: return "FarRepeats";
  }
  return "?";
}

// kFarRepeats: a random block of `period` bytes repeated, so that the only matches lie at
// distance `period` and run to the maximum length.
inline std::vector<uint8_t> MakeContent(Content content, size_t size, size_t period = 4096,
                                        uint64_t seed = 1) {
  std::vector<uint8_t> data(size);
  Random random(seed);
  switch (content) {
    case Content::kZeros: break;
    case Content::kText: {
      static const char* const kWords[] = {"a",     "az",         "egy",     "magyar", "újság",
                                           "lemez", "olvasó",     "képek",   "zene",   "és",
                                           "cikk",  "számítógép", "program", "hogy",   "nem"};
      std::string text;
      while (text.size() < size) {
        text += kWords[random.Below(15)];
        text += random.Below(12) == 0 ? "\r\n" : " ";
      }
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size), data.begin());
      break;
    }
    case Content::kRandom:
      for (auto& byte : data) byte = static_cast<uint8_t>(random.Next() >> 24);
      break;
    case Content::kFarRepeats:
      for (size_t i = 0; i < size; ++i) {
        data[i] = i < period ? static_cast<uint8_t>(random.Next() >> 24) : data[i - period];
      }
      break;
  }
  return data;
}

}  // namespace mirl::dcl::testing
