// Implode then explode: every mode, dictionary size and level over a table of sizes and
// contents gives back the input byte for byte.

#include <gtest/gtest.h>

#include <string>
#include <thread>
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
  for (int level = 0; level <= kBestLevel; ++level) {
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
             testing::ContentName(std::get<1>(test_param.param)) +
             ModeName(std::get<2>(test_param.param)) + "Dict" +
             std::to_string(std::get<3>(test_param.param));
    });

class RoundTripMegabyte : public ::testing::TestWithParam<std::tuple<Content, LiteralMode>> {};

TEST_P(RoundTripMegabyte, DefaultLevel) {
  const auto [content, mode] = GetParam();
  ExpectRoundTrip(MakeContent(content, size_t{1} << 20), {mode, 4, 2});
}

INSTANTIATE_TEST_SUITE_P(Table, RoundTripMegabyte,
                         ::testing::Values(std::tuple{Content::kZeros, LiteralMode::kBinary},
                                           std::tuple{Content::kText, LiteralMode::kAscii},
                                           std::tuple{Content::kRandom, LiteralMode::kBinary},
                                           std::tuple{Content::kFarRepeats, LiteralMode::kBinary}),
                         [](const auto& test_param) {
                           return std::string(testing::ContentName(std::get<0>(test_param.param))) +
                                  ModeName(std::get<1>(test_param.param));
                         });

TEST(Imploder, PiecesOfAnySizeGiveTheSameStream) {
  const auto data = MakeContent(Content::kText, 70000);
  for (int level : {2, kBestLevel, kBestLevel + 1}) {
    // kBestLevel + 1: the best level with the header chosen.
    const ImplodeOptions options =
        level > kBestLevel ? kSmallestStream : ImplodeOptions{LiteralMode::kAscii, 2, level};
    const auto whole = Implode(data, options);
    for (size_t piece : {size_t{1}, size_t{7}, size_t{519}, size_t{4096}}) {
      SCOPED_TRACE("level " + std::to_string(level) + ", pieces of " + std::to_string(piece));
      std::vector<uint8_t> out;
      Imploder imploder(options, out);
      for (size_t at = 0; at < data.size(); at += piece) {
        imploder.Write({data.data() + at, std::min(piece, data.size() - at)});
      }
      imploder.Finish();
      EXPECT_EQ(out, whole);
    }
  }
}

// The best level parses a stream longer than 4 MiB in blocks of 4 MiB, each a shortest path
// of its own; the header is chosen on the first block and kept. Matches reach back across
// the block's end: random bytes (cheap to parse) up to 200,000 bytes before it, then a
// repeated random block of 3,000 bytes, with breaks, to 300,000 bytes past it.
TEST(Imploder, TheBestLevelAcrossItsBlocks) {
  constexpr size_t kBlock = size_t{4} << 20, kRandomPart = kBlock - 200000;
  auto data = MakeContent(Content::kRandom, kBlock + 300000, 0, 5);
  const auto repeats = MakeContent(Content::kFarRepeats, data.size() - kRandomPart, 3000, 6);
  std::copy(repeats.begin(), repeats.end(), data.begin() + kRandomPart);
  for (size_t at = kRandomPart; at < data.size(); at += 7919) data[at] ^= 0x5A;  // breaks
  const auto whole = Implode(data, kSmallestStream);
  EXPECT_EQ(RunExplode(whole).output, data);
  // The random part at 9 bits a byte, the repeats in far fewer.
  EXPECT_LT(whole.size(), kRandomPart * 9 / 8 + repeats.size() / 40);
  std::vector<uint8_t> out;
  Imploder imploder(kSmallestStream, out);
  for (size_t at = 0; at < data.size(); at += 65536) {
    imploder.Write({data.data() + at, std::min<size_t>(65536, data.size() - at)});
  }
  imploder.Finish();
  EXPECT_EQ(out, whole);
}

// The match tables are reused from one stream to the next on a thread; what a stream
// becomes must not depend on what was encoded before it, nor on another encoder working
// at the same time.
TEST(Imploder, AStreamDoesNotDependOnTheStreamsBeforeIt) {
  const auto text = MakeContent(Content::kText, 20000);
  const auto repeats = MakeContent(Content::kFarRepeats, 20000, 3000, 7);
  for (int level = 0; level <= kBestLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const ImplodeOptions options{LiteralMode::kBinary, 4, level};
    std::vector<uint8_t> fresh;
    std::thread([&] { fresh = Implode(text, options); }).join();

    // The same text encoded after other streams (whose positions filled the tables with
    // entries whose bytes equal the text's) and while another encoder is open.
    for (int i = 0; i < 3; ++i) (void)Implode(i == 1 ? repeats : text, options);
    std::vector<uint8_t> other_out;
    Imploder other(options, other_out);
    other.Write(repeats);
    EXPECT_EQ(Implode(text, options), fresh);
    other.Finish();
    EXPECT_EQ(RunExplode(other_out).output, repeats);
  }
}

TEST(Imploder, OutputGrowsBeforeFinish) {
  std::vector<uint8_t> out;
  Imploder imploder({}, out);
  const auto data = MakeContent(Content::kRandom, 100000);
  imploder.Write(data);
  EXPECT_GT(out.size(), 90000u);  // random bytes cost 9 bits each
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
    for (int level : {0, 2, 4, kBestLevel}) {
      const size_t size = Implode(data, {LiteralMode::kBinary, 4, level}).size();
      EXPECT_LE(size, previous) << "level " << level;
      previous = size;
    }
  }
}

TEST(Imploder, LongRunsUseTheLongestMatches) {
  // 1 literal + 518-byte matches: about 1 + 7 + 8 + 2 + 6 = 24 bits per 518 bytes, at every
  // level (the optimal levels take a run past their `nice` length whole).
  for (int level = 0; level <= kBestLevel; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const auto data = MakeContent(Content::kZeros, 518 * 100 + 1);
    const auto packed = Implode(data, {LiteralMode::kBinary, 4, level});
    EXPECT_LE(packed.size(), 2u + 2u + 100u * 3u + 3u);
    EXPECT_EQ(RunExplode(packed).output, data);
  }
}

// Matches around the longest length and the end of the input, at every level: a repeat of
// 517, 518, 519 and 1,036 bytes at the dictionary's far end, with and without a byte
// behind it that breaks the match.
TEST(Imploder, MatchesOfTheLongestLengthAndAtTheEnd) {
  for (size_t repeat : {size_t{517}, size_t{518}, size_t{519}, size_t{1036}}) {
    for (bool tail : {false, true}) {
      auto data = MakeContent(Content::kRandom, 4096 - repeat, 4096, 3);
      const std::vector<uint8_t> block(
          data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(repeat, data.size())));
      data.insert(data.end(), block.begin(), block.end());
      if (tail) data.push_back(static_cast<uint8_t>(block[0] ^ 0x55));
      for (int level = 0; level <= kBestLevel; ++level) {
        SCOPED_TRACE("repeat " + std::to_string(repeat) + (tail ? " + tail" : "") + ", level " +
                     std::to_string(level));
        ExpectRoundTrip(data, {LiteralMode::kBinary, 4, level});
      }
    }
  }
}

// Inputs where lazy matching puts a match off: a short match at a position whose next
// position starts a longer one, the longer one ending at the very end of the input, and
// the same one byte shorter and longer; a pending match of length 2 and one of 3 that the
// input's end cuts short.
TEST(Imploder, LazyMatchingEdgeCases) {
  const std::string cases[] = {
      "abcQbcdefghRabcdefgh",
      "abcQbcdefghRabcdefg",
      "abcQbcdefghRabcdefghi",
      "xyQyzwvuRxyzwvu",
      "abQab",
      "abcQabc",
      "abcdQbcdeQabcdeQabcde",
      "aaaaaaaaabaaaaaaaaab",
      "abababababababababab",
      "abcQbcdefghRabcdefghX",
      "aQaQaQbQaQaQaQb",
      "ab",
  };
  for (const auto& text : cases) {
    const std::vector<uint8_t> data(text.begin(), text.end());
    for (LiteralMode mode : {LiteralMode::kBinary, LiteralMode::kAscii}) {
      for (int level = 0; level <= kBestLevel; ++level) {
        SCOPED_TRACE(text + ", " + ModeName(mode) + ", level " + std::to_string(level));
        ExpectRoundTrip(data, {mode, 1, level});
      }
    }
  }
}

TEST(Imploder, LevelsAboveTheBestAreTheBest) {
  const auto data = MakeContent(Content::kText, 20000);
  EXPECT_EQ(Implode(data, {LiteralMode::kAscii, 4, kBestLevel + 4}),
            Implode(data, {LiteralMode::kAscii, 4, kBestLevel}));
}

}  // namespace
}  // namespace mirl::dcl
