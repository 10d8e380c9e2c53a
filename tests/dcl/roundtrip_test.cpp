// Implode then explode: every mode, dictionary size and level over a table of sizes and
// contents gives back the input byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "dcl/dcl_test_support.h"
#include "dcl/explode.h"
#include "dcl/implode.h"

namespace mirl::dcl {
namespace {

using testing::Content;
using testing::MakeContent;
using testing::RunExplode;

std::string ModeName(LiteralMode mode) { return mode == LiteralMode::kAscii ? "Ascii" : "Binary"; }

void ExpectRoundTrip(const std::vector<uint8_t>& data, const ImplodeOptions& options) {
  const auto packed = Implode(data, options);
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed[0], static_cast<uint8_t>(options.literals));
  EXPECT_EQ(packed[1], options.dictionary_kb == 1 ? 4 : options.dictionary_kb == 2 ? 5 : 6);
  const auto run = RunExplode(packed);
  ASSERT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(run.result.input_offset, packed.size());
  ASSERT_EQ(run.output.size(), data.size());
  EXPECT_TRUE(run.output == data);
}

using Combination = std::tuple<size_t, Content, LiteralMode, unsigned>;

class RoundTrip : public ::testing::TestWithParam<Combination> {};

TEST_P(RoundTrip, EveryLevelGivesTheInputBack) {
  const auto [size, content, mode, dictionary_kb] = GetParam();
  // Repeats at the dictionary's full distance.
  const auto data = MakeContent(content, size, size_t{1024} * dictionary_kb);
  for (int level : {0, 2, 3}) {
    SCOPED_TRACE("level " + std::to_string(level));
    ExpectRoundTrip(data, {mode, dictionary_kb, level});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundTrip,
    ::testing::Combine(::testing::Values(0, 1, 2, 4095, 4096, 4097, 65536),
                       ::testing::Values(Content::kZeros, Content::kText, Content::kRandom,
                                         Content::kFarRepeats),
                       ::testing::Values(LiteralMode::kBinary, LiteralMode::kAscii),
                       ::testing::Values(1u, 2u, 4u)),
    [](const auto& test_param) {
      return "Size" + std::to_string(std::get<0>(test_param.param)) +
             testing::ContentName(std::get<1>(test_param.param)) + ModeName(std::get<2>(test_param.param)) +
             "Dict" + std::to_string(std::get<3>(test_param.param));
    });

class RoundTripMegabyte : public ::testing::TestWithParam<std::tuple<Content, LiteralMode>> {};

TEST_P(RoundTripMegabyte, DefaultLevel) {
  const auto [content, mode] = GetParam();
  ExpectRoundTrip(MakeContent(content, size_t{1} << 20), {mode, 4, 2});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundTripMegabyte,
    ::testing::Values(std::tuple{Content::kZeros, LiteralMode::kBinary},
                      std::tuple{Content::kText, LiteralMode::kAscii},
                      std::tuple{Content::kRandom, LiteralMode::kBinary},
                      std::tuple{Content::kFarRepeats, LiteralMode::kBinary}),
    [](const auto& test_param) {
      return std::string(testing::ContentName(std::get<0>(test_param.param))) +
             ModeName(std::get<1>(test_param.param));
    });

TEST(Imploder, PiecesOfAnySizeGiveTheSameStream) {
  const auto data = MakeContent(Content::kText, 30000);
  const ImplodeOptions options{LiteralMode::kAscii, 2, 2};
  const auto whole = Implode(data, options);
  for (size_t piece : {size_t{1}, size_t{7}, size_t{519}, size_t{4096}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    std::vector<uint8_t> out;
    Imploder imploder(options, out);
    for (size_t at = 0; at < data.size(); at += piece) {
      imploder.Write({data.data() + at, std::min(piece, data.size() - at)});
    }
    imploder.Finish();
    EXPECT_EQ(out, whole);
  }
}

TEST(Imploder, OutputGrowsBeforeFinish) {
  std::vector<uint8_t> out;
  Imploder imploder({}, out);
  const auto data = MakeContent(Content::kRandom, 100000);
  imploder.Write(data);
  EXPECT_GT(out.size(), 90000u);   // random bytes cost 9 bits each
  imploder.Finish();
  EXPECT_EQ(RunExplode(out).output, data);
}

TEST(Imploder, RejectsAnUnknownDictionarySize) {
  std::vector<uint8_t> out;
  EXPECT_THROW(Imploder({LiteralMode::kBinary, 3, 2}, out), std::invalid_argument);
}

TEST(Imploder, HigherLevelsAreNotLarger) {
  for (Content content : {Content::kText, Content::kFarRepeats}) {
    SCOPED_TRACE(testing::ContentName(content));
    const auto data = MakeContent(content, 60000, 3000);
    size_t previous = SIZE_MAX;
    for (int level : {0, 2, 4}) {
      const size_t size = Implode(data, {LiteralMode::kBinary, 4, level}).size();
      EXPECT_LE(size, previous) << "level " << level;
      previous = size;
    }
  }
}

TEST(Imploder, LongRunsUseTheLongestMatches) {
  // 1 literal + 518-byte matches: about 1 + 7 + 8 + 2 + 6 = 24 bits per 518 bytes.
  const auto packed = Implode(MakeContent(Content::kZeros, 518 * 100 + 1));
  EXPECT_LE(packed.size(), 2u + 2u + 100u * 3u + 3u);
}

}  // namespace
}  // namespace mirl::dcl
