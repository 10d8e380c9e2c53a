// The best level's streams against an exhaustive reference: the fewest bits any stream of
// the format can take for a short input, found by dynamic programming over its positions
// with every match at every distance and of every length, and a literal at every position.
// The reference prices tokens from the format's description on its own (only the table
// of the 256 literal code lengths comes from the codec); the stream's size in bits is read
// from the stream itself: its end code ends in a 1 bit and only 0 bits pad the last byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "dcl/codes.h"
#include "dcl/dcl_test_support.h"
#include "dcl/implode.h"

namespace mirl::dcl {
namespace {

using testing::Content;
using testing::MakeContent;
using testing::Random;
using testing::RunExplode;

struct Header {
  LiteralMode literals;
  unsigned dictionary_kb;
};
constexpr Header kHeaders[] = {
    {LiteralMode::kBinary, 1}, {LiteralMode::kBinary, 2}, {LiteralMode::kBinary, 4},
    {LiteralMode::kAscii, 1},  {LiteralMode::kAscii, 2},  {LiteralMode::kAscii, 4},
};

std::string HeaderName(const Header& header) {
  return std::string(header.literals == LiteralMode::kAscii ? "coded" : "binary") + " literals, " +
         std::to_string(header.dictionary_kb) + " KB";
}

// Bits of a match's length: its flag, the code and the extra bits.
unsigned LengthBits(unsigned length) {
  struct Range {
    unsigned first, last, code, extra;
  };
  static constexpr Range kRanges[] = {
      {2, 2, 3, 0},   {3, 3, 2, 0},    {4, 4, 3, 0},     {5, 5, 3, 0},
      {6, 6, 4, 0},   {7, 7, 4, 0},    {8, 8, 4, 0},     {9, 9, 5, 0},
      {10, 11, 5, 1}, {12, 15, 5, 2},  {16, 23, 5, 3},   {24, 39, 6, 4},
      {40, 71, 6, 5}, {72, 135, 6, 6}, {136, 263, 7, 7}, {264, 518, 7, 8},
  };
  for (const Range& range : kRanges) {
    if (length >= range.first && length <= range.last) return 1 + range.code + range.extra;
  }
  ADD_FAILURE() << "no length code for " << length;
  return 0;
}

// Bits of a distance: the code of its high 6 bits (of distance - 1) and the low bits, 2 for
// a match of 2 bytes and the dictionary's 4, 5 or 6 otherwise.
unsigned DistanceBits(unsigned distance, unsigned low_bits) {
  const unsigned high = (distance - 1) >> low_bits;
  const unsigned code = high == 0    ? 2
                        : high <= 2  ? 4
                        : high <= 6  ? 5
                        : high <= 21 ? 6
                        : high <= 47 ? 7
                                     : 8;
  return code + low_bits;
}

// The fewest bits of the tokens (no header, no end code) over every parse.
uint64_t ReferenceBits(const std::vector<uint8_t>& data, const Header& header) {
  const unsigned dictionary_bits = header.dictionary_kb == 1   ? 4
                                   : header.dictionary_kb == 2 ? 5
                                                               : 6;
  const size_t window = size_t{1024} * header.dictionary_kb;
  static const auto kLengthBits = [] {
    std::vector<unsigned> bits(519);
    for (unsigned length = 2; length <= 518; ++length) bits[length] = LengthBits(length);
    return bits;
  }();
  const size_t n = data.size();
  std::vector<uint64_t> best(n + 1, std::numeric_limits<uint64_t>::max());
  best[0] = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t literal =
        header.literals == LiteralMode::kBinary ? 9 : 1 + codes::kLiteralCodeBits[data[i]];
    best[i + 1] = std::min(best[i + 1], best[i] + literal);
    const size_t longest = std::min<size_t>(518, n - i);
    for (size_t distance = 1; distance <= std::min(i, window); ++distance) {
      for (size_t length = 1;
           length <= longest && data[i + length - 1] == data[i + length - 1 - distance]; ++length) {
        if (length < 2 || (length == 2 && distance > 256)) continue;
        const unsigned cost = kLengthBits[length] + DistanceBits(static_cast<unsigned>(distance),
                                                                 length == 2 ? 2 : dictionary_bits);
        best[i + length] = std::min(best[i + length], best[i] + cost);
      }
    }
  }
  return best[n];
}

uint64_t StreamBits(const std::vector<uint8_t>& stream) {
  EXPECT_GE(stream.size(), 4u);
  EXPECT_NE(stream.back(), 0);
  return 8 * (stream.size() - 1) + static_cast<unsigned>(std::bit_width(stream.back()));
}

constexpr uint64_t kHeaderBits = 16, kEndBits = 16;

// A 48x32 picture in three colours, dithered at random between the neighbours of a
// diagonal gradient (as the packer's pictures are).
std::vector<uint8_t> Dithered() {
  std::vector<uint8_t> pixels;
  Random random(7);
  for (unsigned y = 0; y < 32; ++y) {
    for (unsigned x = 0; x < 48; ++x) {
      const unsigned level = (x + y) * 2 * 100 / 78;  // 0 to 200
      const unsigned low = level / 100;
      pixels.push_back(
          static_cast<uint8_t>(0x40 + low + (random.Below(100) < level % 100 ? 1 : 0)));
    }
  }
  return pixels;
}

// Runs of random bytes and random lengths, as a PCX's pixels have them.
std::vector<uint8_t> Runs() {
  std::vector<uint8_t> data;
  Random random(11);
  while (data.size() < 1500) {
    const auto byte = static_cast<uint8_t>(random.Below(6) * 37);
    data.insert(data.end(), 1 + random.Below(random.Below(4) == 0 ? 300 : 12), byte);
  }
  data.resize(1500);
  return data;
}

// Random bytes with one long repeat beyond 1 KB and one within 2 KB.
std::vector<uint8_t> RandomWithRepeats() {
  auto data = MakeContent(Content::kRandom, 2600, 4096, 5);
  std::copy(data.begin() + 100, data.begin() + 700, data.begin() + 1300);
  std::copy(data.begin() + 400, data.begin() + 430, data.begin() + 2300);
  return data;
}

// Two letters at random: a case where the only shortest paths have a match end one or two
// bytes before the end of its length code's range and a match of 2 or 3 follow it.
std::vector<uint8_t> TwoLetters() {
  const std::string hex =
      "65656561616565656161616565656561656565616561656561656561616161656161616161656565616161"
      "656165616561616565656161616561656165616565616565656565656161656561656565616561656565";
  std::vector<uint8_t> data;
  for (size_t i = 0; i < hex.size(); i += 2) {
    data.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return data;
}

struct Case {
  const char* name;
  std::vector<uint8_t> data;
  std::vector<uint64_t> reference;  // ReferenceBits for each of kHeaders
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    std::vector<Case> made = {
        {"text", MakeContent(Content::kText, 1500)},
        {"dithered picture", Dithered()},
        {"runs", Runs()},
        {"random", MakeContent(Content::kRandom, 700, 4096, 3)},
        {"random with far repeats", RandomWithRepeats()},
        {"a 40-byte block repeated", MakeContent(Content::kFarRepeats, 1300, 40, 9)},
        {"two letters", TwoLetters()},
    };
    for (Case& c : made) {
      for (const Header& header : kHeaders) c.reference.push_back(ReferenceBits(c.data, header));
    }
    return made;
  }();
  return cases;
}

TEST(BestLevel, EveryHeaderTakesTheFewestBitsThereAre) {
  for (const Case& c : Cases()) {
    for (size_t h = 0; h < std::size(kHeaders); ++h) {
      const Header& header = kHeaders[h];
      SCOPED_TRACE(std::string(c.name) + ", " + HeaderName(header));
      const auto stream = Implode(c.data, {header.literals, header.dictionary_kb, kBestLevel});
      EXPECT_EQ(StreamBits(stream), kHeaderBits + c.reference[h] + kEndBits);
      EXPECT_EQ(RunExplode(stream).output, c.data);
    }
  }
}

TEST(BestLevel, TheChosenHeaderIsTheOneOfFewestBits) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const uint64_t fewest = *std::min_element(c.reference.begin(), c.reference.end());
    const auto stream = Implode(c.data, kSmallestStream);
    EXPECT_EQ(StreamBits(stream), kHeaderBits + fewest + kEndBits);
    const Header chosen{static_cast<LiteralMode>(stream[0]), 1u << (stream[1] - 4)};
    const auto h = std::find_if(std::begin(kHeaders), std::end(kHeaders), [&](const Header& x) {
      return x.literals == chosen.literals && x.dictionary_kb == chosen.dictionary_kb;
    });
    ASSERT_NE(h, std::end(kHeaders));
    EXPECT_EQ(c.reference[static_cast<size_t>(h - std::begin(kHeaders))], fewest)
        << HeaderName(chosen);
    EXPECT_EQ(RunExplode(stream).output, c.data);
  }
}

// With the header fixed in one part, the choice is made only in the other.
TEST(BestLevel, AFixedLiteralModeOrDictionaryIsKept) {
  const auto text = MakeContent(Content::kText, 3000);
  ImplodeOptions dictionary_only = kSmallestStream;
  dictionary_only.choose_literals = false;  // binary literals
  auto stream = Implode(text, dictionary_only);
  EXPECT_EQ(stream[0], 0);
  ImplodeOptions literals_only = kSmallestStream;
  literals_only.choose_dictionary = false;
  literals_only.dictionary_kb = 1;
  stream = Implode(text, literals_only);
  EXPECT_EQ(stream[0], 1);  // prose packs smaller with coded literals
  EXPECT_EQ(stream[1], 4);
  // Below the best level the given header stays.
  ImplodeOptions level4 = kSmallestStream;
  level4.level = 4;
  stream = Implode(text, level4);
  EXPECT_EQ(stream[0], 0);
  EXPECT_EQ(stream[1], 6);
}

// An empty input costs the same with every header: the choice keeps binary literals and the
// 4 KB dictionary.
TEST(BestLevel, AnEmptyInputGetsTheUsualHeader) {
  const auto stream = Implode({}, kSmallestStream);
  ASSERT_EQ(stream.size(), 4u);
  EXPECT_EQ(stream[0], 0);
  EXPECT_EQ(stream[1], 6);
  EXPECT_TRUE(RunExplode(stream).output.empty());
}

}  // namespace
}  // namespace mirl::dcl
