// Damaged and truncated streams: Explode always ends with a status, delivers only whole
// chunks unless it succeeded, and never calls the sink after it found the damage.

#include <gtest/gtest.h>

#include <string>

#include "dcl/dcl_test_support.h"
#include "dcl/explode.h"
#include "dcl/implode.h"

namespace mirl::dcl {
namespace {

using testing::Content;
using testing::MakeContent;
using testing::RunExplode;
using testing::RunOptions;

// Packs known contents with Implode, damages the packed bytes and runs the result through
// RunExplode, which records the calls to source and sink. One test flips bits in one byte at a
// time, the other cuts the stream at each length short of the whole. Both pass their runs to
// ExpectConsistent for the rules that hold with or without damage, then add what the particular
// damage must lead to.
struct DamageCase {
  const char* name;
  std::vector<uint8_t> data;
  ImplodeOptions options;
};

class ExplodeDamaged : public ::testing::TestWithParam<DamageCase> {
 protected:
  // What any run must satisfy, damaged or not.
  static void ExpectConsistent(const testing::ExplodeRun& run) {
    // The recording sink stores only chunks it accepted, so the reported count has to match the
    // stored bytes exactly.
    EXPECT_EQ(run.result.output_bytes, run.output.size());
    const bool ok = run.result.status == ExplodeStatus::kOk;
    if (!ok) {
      EXPECT_EQ(run.result.output_bytes % kSinkChunk, 0u);
      // RunExplode's source and sink never fail here, so a source or sink failure would be a wrong
      // status.
      EXPECT_TRUE(run.result.status == ExplodeStatus::kBadHeader ||
                  run.result.status == ExplodeStatus::kDamaged ||
                  run.result.status == ExplodeStatus::kPrematureEnd)
          << static_cast<int>(run.result.status);
    }
    // Every chunk before the last is full; a failed run delivers no partial chunk.
    for (size_t i = 0; i < run.chunks.size(); ++i) {
      // The last chunk is exempt only in a successful run, where it holds the remainder and may be
      // short or empty.
      if (i + 1 < run.chunks.size() || !ok) {
        EXPECT_EQ(run.chunks[i], kSinkChunk);
      }
    }
    for (unsigned request : run.requests) EXPECT_EQ(request, kSourceRequest);
  }
};

TEST_P(ExplodeDamaged, EverySingleByteChange) {
  const auto packed = Implode(GetParam().data, GetParam().options);
  for (size_t at = 0; at < packed.size(); ++at) {
    // Lowest bit, highest bit and all bits: the first and last bit read from a byte, then the
    // whole byte.
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      auto damaged = packed;
      damaged[at] ^= flip;
      const auto run = RunExplode(damaged);
      SCOPED_TRACE("byte " + std::to_string(at) + " xor " + std::to_string(flip));
      // Changed bytes can still form a decodable stream, so behind the header kOk is allowed too.
      ExpectConsistent(run);
      if (at < 2) {
        // A changed header is refused at once unless it is another valid header.
        const bool valid = damaged[0] <= 1 && damaged[1] >= 4 && damaged[1] <= 6;
        // Dictionary byte 4 xor 1 gives 5, still valid; 6 xor 1 gives 7, which must be refused.
        EXPECT_EQ(run.result.status == ExplodeStatus::kBadHeader, !valid);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_P(ExplodeDamaged, EveryTruncationEndsPrematurely) {
  const auto packed = Implode(GetParam().data, GetParam().options);
  for (size_t length = 0; length < packed.size(); ++length) {
    SCOPED_TRACE("first " + std::to_string(length) + " bytes");
    for (size_t piece : {size_t{2048}, size_t{3}}) {
      RunOptions options;
      options.source_piece = piece;
      const auto run = RunExplode({packed.data(), length}, options);
      ExpectConsistent(run);
      // The end code comes last, so no proper prefix can succeed, not even one that cuts the
      // header.
      EXPECT_EQ(run.result.status, ExplodeStatus::kPrematureEnd);
      EXPECT_LE(run.result.input_offset, length);
      // Compares only as far as the output goes: what was delivered must be a prefix of the data.
      EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), GetParam().data.begin()));
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// The options are literal mode, dictionary size in KB and level. The repeat period of 1000 stays
// within the 1 KB dictionary, so its matches can be found.
INSTANTIATE_TEST_SUITE_P(Streams, ExplodeDamaged,
                         ::testing::Values(DamageCase{"TextCodedLiterals",
                                                      MakeContent(Content::kText, 6000),
                                                      {LiteralMode::kAscii, 4, 2}},
                                           DamageCase{"RepeatsShortDictionary",
                                                      MakeContent(Content::kFarRepeats, 9000, 1000),
                                                      {LiteralMode::kBinary, 1, 0}},
                                           DamageCase{"RandomMidDictionary",
                                                      MakeContent(Content::kRandom, 700),
                                                      {LiteralMode::kBinary, 2, 3}},
                                           DamageCase{"ZerosCodedLiterals",
                                                      MakeContent(Content::kZeros, 20000),
                                                      {LiteralMode::kAscii, 1, 2}}),
                         [](const auto& test_param) { return std::string(test_param.param.name); });

}  // namespace
}  // namespace mirl::dcl
