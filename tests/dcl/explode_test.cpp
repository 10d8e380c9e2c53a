// Explode: known streams, the header, and the source and sink protocol.

#include <gtest/gtest.h>

#include <string>

#include "dcl/dcl_test_support.h"
#include "dcl/explode.h"
#include "dcl/implode.h"

namespace mirl::dcl {
namespace {

using testing::Bytes;
using testing::RunExplode;
using testing::RunOptions;

// Builds a stream bit by bit in stream order (each byte filled from its lowest bit), so
// that codes can be written the way the format description writes them.
class StreamBuilder {
 public:
  // The header goes in as two whole bytes without a range check. Since used_ starts at 0, the
  // first bit written afterwards opens a third byte.
  StreamBuilder(int literal_mode, int dictionary_bits) {
    bytes_ = {static_cast<uint8_t>(literal_mode), static_cast<uint8_t>(dictionary_bits)};
  }
  // A code as the format's code tables write it: first character first.
  StreamBuilder& Code(const std::string& code) {
    // Each character other than '1' counts as a 0 bit, so a typing slip in a code goes unnoticed
    // here.
    for (char c : code) Bit(c == '1');
    return *this;
  }
  // A raw value, least significant bit first.
  StreamBuilder& Value(unsigned value, unsigned bits) {
    // The order is the reverse of how the number is written in binary: Value(1, 2) puts out 1 then
    // 0, and Value(254, 8) puts out one 0 and then seven 1s.
    for (unsigned i = 0; i < bits; ++i) Bit(((value >> i) & 1) != 0);
    return *this;
  }
  // A 0 flag and eight raw bits, nine bits in all. This fits literal mode 0 only; with coded
  // literals the caller writes the flag and the literal's code itself.
  StreamBuilder& Literal(uint8_t byte) { return Code("0").Value(byte, 8); }
  // Uses the same length code as the longest matches. Extra value 254 means length 264 + 254 =
  // 518, while 255 is the end mark instead of a length of 519, and no distance follows it.
  StreamBuilder& End() { return Code("1").Code("0000000").Value(255, 8); }
  // Returns a copy, so it may be called at the end of a chain on a temporary builder. Unused high
  // bits of the last byte are 0.
  std::vector<uint8_t> Build() const { return bytes_; }

 private:
  // A new byte is added only when a bit needs it. After eight bits used_ is back at 0, and a
  // stream that ends there gets no empty byte behind it.
  void Bit(bool one) {
    if (used_ == 0) bytes_.push_back(0);
    if (one) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << used_));
    used_ = (used_ + 1) % 8;
  }
  std::vector<uint8_t> bytes_;
  unsigned used_ = 0;
};

TEST(ExplodeKnownStreams, UncodedLiteralsWithShortDictionary) {
  // Behind the header the bits read as literal 'A', literal 'I', then a match of length 11 at
  // distance 2, then the end code. The match overlaps its own output, which makes 2 + 11 = 13
  // bytes. The codes take 47 bits, and the offset of 8 counts the last, partly used byte as
  // consumed.
  const auto run = RunExplode(Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}));
  EXPECT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "AIAIAIAIAIAIA");
  EXPECT_EQ(run.result.output_bytes, 13u);
  EXPECT_EQ(run.result.input_offset, 8u);
}

struct HandStream {
  const char* name;
  std::vector<uint8_t> stream;
  std::string expected;
};

class ExplodeHandStreams : public ::testing::TestWithParam<HandStream> {};

TEST_P(ExplodeHandStreams, DecodeToTheExpectedBytes) {
  const auto run = RunExplode(GetParam().stream);
  // Stops here on a bad status, since comparing the output would then say nothing useful.
  ASSERT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), GetParam().expected);
}

// A match is flag 1, a length code with any extra bits, a distance code for the high part and raw
// low bits; the distance is high * 2^lowbits + low + 1. In LengthTwo, code 11 is high part 0 and
// the low value is 1, so the distance is 2 and "AB" is copied. In LengthsThreeAndFour, length 3 at
// distance 2 turns "xy" into "xyxyx", and length 4 at distance 1 adds four more 'x'.
INSTANTIATE_TEST_SUITE_P(
    Codes, ExplodeHandStreams,
    ::testing::Values(HandStream{"EmptyStream", StreamBuilder(0, 6).End().Build(), ""},
                      // Length 2 takes 2 raw low distance bits whatever the dictionary size.
                      HandStream{"LengthTwo",
                                 StreamBuilder(0, 6)
                                     .Literal('A')
                                     .Literal('B')
                                     .Code("1")
                                     .Code("101")
                                     .Code("11")
                                     .Value(1, 2)
                                     .End()
                                     .Build(),
                                 "ABAB"},
                      // Length 3 (code 11) and 4 (code 100), distance with 4 raw low bits.
                      HandStream{"LengthsThreeAndFour",
                                 StreamBuilder(0, 4)
                                     .Literal('x')
                                     .Literal('y')
                                     .Code("1")
                                     .Code("11")
                                     .Code("11")
                                     .Value(1, 4)
                                     .Code("1")
                                     .Code("100")
                                     .Code("11")
                                     .Value(0, 4)
                                     .End()
                                     .Build(),
                                 "xyxyxxxxx"},
                      // The longest match, 264 + 254 = 518, at distance 1.
                      HandStream{"LongestMatch",
                                 StreamBuilder(0, 5)
                                     .Literal('z')
                                     .Code("1")
                                     .Code("0000000")
                                     .Value(254, 8)
                                     .Code("11")
                                     .Value(0, 5)
                                     .End()
                                     .Build(),
                                 std::string(519, 'z')},
                      // Distance high bits 1 (code 1011) and 6 low bits 0: distance 64 + 0 + 1.
                      HandStream{
                          "DistanceHighPart",
                          [] {
                            // 65 literals are the least that distance 65 can reach back over, so
                            // the match starts at the very first byte.
                            StreamBuilder b(0, 6);
                            for (int i = 0; i < 65; ++i)
                              b.Literal(static_cast<uint8_t>('0' + i % 40));
                            // Build hands back a copy, so the stream outlives the local builder.
                            return b.Code("1").Code("11").Code("1011").Value(0, 6).End().Build();
                          }(),
                          [] {
                            std::string s;
                            for (int i = 0; i < 65; ++i) s += static_cast<char>('0' + i % 40);
                            // The three copied bytes are the first three of the output, "012".
                            return s + s.substr(0, 3);
                          }()},
                      // Coded literals: the space is the only 4-bit code (1111); 'e' is 11011.
                      HandStream{"CodedLiterals",
                                 StreamBuilder(1, 6)
                                     .Code("0")
                                     .Code("1111")
                                     .Code("0")
                                     .Code("11011")
                                     .Code("0")
                                     .Code("1111")
                                     .End()
                                     .Build(),
                                 " e "}),
    [](const auto& test_param) { return std::string(test_param.param.name); });

struct HeaderCase {
  std::vector<uint8_t> stream;
  ExplodeStatus status;
};

class ExplodeHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ExplodeHeader, IsCheckedBeforeAnyOutput) {
  const auto run = RunExplode(GetParam().stream);
  EXPECT_EQ(run.result.status, GetParam().status);
  // Holds for the valid header with nothing behind it as well: a run that ends early must not even
  // make the empty final call to the sink.
  EXPECT_TRUE(run.chunks.empty());
}

// The refused values include the nearest neighbours of the valid ranges: 2 above literal modes 0
// and 1, and 3 and 7 around dictionary bits 4 to 6. A missing or half header is a premature end,
// not a bad header.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplodeHeader,
    ::testing::Values(HeaderCase{{}, ExplodeStatus::kPrematureEnd},
                      HeaderCase{Bytes({0x00}), ExplodeStatus::kPrematureEnd},
                      HeaderCase{Bytes({0x02, 0x06, 0x80, 0x7F}), ExplodeStatus::kBadHeader},
                      HeaderCase{Bytes({0xFF, 0x06, 0x80, 0x7F}), ExplodeStatus::kBadHeader},
                      HeaderCase{Bytes({0x00, 0x03, 0x80, 0x7F}), ExplodeStatus::kBadHeader},
                      HeaderCase{Bytes({0x01, 0x07, 0x80, 0x7F}), ExplodeStatus::kBadHeader},
                      HeaderCase{Bytes({0x00, 0x00, 0x80, 0x7F}), ExplodeStatus::kBadHeader},
                      HeaderCase{Bytes({0x00, 0x06}), ExplodeStatus::kPrematureEnd}));

TEST(ExplodeDamage, DistanceBeforeTheFirstByteIsDamage) {
  // One literal, then a match at distance 2.
  const auto stream =
      StreamBuilder(0, 4).Literal('a').Code("1").Code("11").Code("11").Value(1, 4).End().Build();
  const auto run = RunExplode(stream);
  EXPECT_EQ(run.result.status, ExplodeStatus::kDamaged);
  EXPECT_TRUE(run.chunks.empty());  // the partial first chunk is not delivered
  // Counts delivered bytes, not decoded ones: the literal 'a' was decoded but never reached the
  // sink.
  EXPECT_EQ(run.result.output_bytes, 0u);
}

// The counterpart at the exact limit: low value 0 gives distance 1 with one byte of history.
// Length 3 then copies bytes the match itself has just produced, giving 1 + 3 = 4 times 'a'.
TEST(ExplodeDamage, DistanceToTheFirstByteIsFine) {
  const auto stream =
      StreamBuilder(0, 4).Literal('a').Code("1").Code("11").Code("11").Value(0, 4).End().Build();
  const auto run = RunExplode(stream);
  EXPECT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(std::string(run.output.begin(), run.output.end()), "aaaa");
}

// --- the chunk protocol ---------------------------------------------------------------

class ExplodeChunks : public ::testing::TestWithParam<size_t> {};

TEST_P(ExplodeChunks, FullChunksThenTheRemainderEvenWhenEmpty) {
  const size_t size = GetParam();
  const auto data = testing::MakeContent(testing::Content::kText, size);
  const auto packed = Implode(data);
  // A source may return fewer bytes than asked; the result must not depend on where the pieces
  // split the codes.
  for (size_t piece : {size_t{2048}, size_t{1}, size_t{777}}) {
    SCOPED_TRACE("source gives at most " + std::to_string(piece) + " bytes");
    RunOptions options;
    options.source_piece = piece;
    const auto run = RunExplode(packed, options);
    ASSERT_EQ(run.result.status, ExplodeStatus::kOk);
    EXPECT_EQ(run.output, data);
    EXPECT_EQ(run.result.output_bytes, size);
    EXPECT_EQ(run.result.input_offset, packed.size());
    // The final call always comes on success, so a size of exactly two chunks means three calls,
    // the last with length 0, and size 0 means a single empty call.
    ASSERT_EQ(run.chunks.size(), size / kSinkChunk + 1);
    for (size_t i = 0; i + 1 < run.chunks.size(); ++i) EXPECT_EQ(run.chunks[i], kSinkChunk);
    EXPECT_EQ(run.chunks.back(), size % kSinkChunk);
    // The request stays the same even after a short answer; Explode does not ask for just the
    // missing rest.
    for (unsigned request : run.requests) EXPECT_EQ(request, kSourceRequest);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ExplodeChunks,
                         ::testing::Values(0, 1, 800, 4095, 4096, 4097, 8192, 12345, 40000));

TEST(ExplodeSource, NoInputIsTakenBehindTheEndCode) {
  // Streams lie back to back: the source runs on into the next one, which must stay
  // unread when the source gives one byte at a time.
  const auto data = testing::MakeContent(testing::Content::kText, 5000);
  auto packed = Implode(data);
  const size_t stream_size = packed.size();
  // Other options than the first stream, so the bytes that follow start with a different header.
  const auto next = Implode(data, {LiteralMode::kAscii, 2, 1});
  packed.insert(packed.end(), next.begin(), next.end());
  RunOptions options;
  // With larger pieces the source would hand out bytes of the next stream along with the end of
  // this one, and input_taken could not show where reading stopped.
  options.source_piece = 1;
  const auto run = RunExplode(packed, options);
  ASSERT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(run.output, data);
  // Measured by the source itself, so it checks the offset that Explode reports below
  // independently.
  EXPECT_EQ(run.input_taken, stream_size);
  EXPECT_EQ(run.result.input_offset, stream_size);
}

// Here the source fills whole requests, so bytes behind the end code may already have been taken.
// The reported offset must still point to the end of the stream, as a caller needs it to find what
// follows.
TEST(ExplodeSource, ExplodesWhateverFollowsTheStream) {
  const auto data = testing::MakeContent(testing::Content::kRandom, 3000);
  auto packed = Implode(data);
  const size_t stream_size = packed.size();
  packed.resize(packed.size() + 5000, 0xA5);
  const auto run = RunExplode(packed);
  ASSERT_EQ(run.result.status, ExplodeStatus::kOk);
  EXPECT_EQ(run.output, data);
  EXPECT_EQ(run.result.input_offset, stream_size);
}

TEST(ExplodeSource, FailureStopsWithWhatWasDelivered) {
  const auto data = testing::MakeContent(testing::Content::kRandom, 20000);
  const auto packed = Implode(data);
  RunOptions options;
  options.fail_source_on_call = 3;  // after 6 KB of a stream that holds ~20 KB
  const auto run = RunExplode(packed, options);
  EXPECT_EQ(run.result.status, ExplodeStatus::kSourceFailed);
  // Calls count from 0, so failing call 3 is the fourth. The source records a request before it
  // fails, so a further call after the failure would show up here.
  EXPECT_EQ(run.requests.size(), 4u);
  EXPECT_EQ(run.result.output_bytes, run.output.size());
  // Bytes decoded since the last full chunk are dropped, not delivered as a short chunk.
  EXPECT_EQ(run.output.size() % kSinkChunk, 0u);
  EXPECT_GT(run.output.size(), 0u);
  EXPECT_TRUE(std::equal(run.output.begin(), run.output.end(), data.begin()));
}

// Claims one byte more than the buffer was offered for, though it writes only one. Such a count
// must be treated like a source error and not used as a buffer length.
TEST(ExplodeSource, ReturningMoreThanAskedIsAFailure) {
  struct Liar {
    static int Source(void*, uint8_t* buffer, unsigned requested) {
      buffer[0] = 0;
      return static_cast<int>(requested) + 1;
    }
    static int Sink(void*, const uint8_t*, unsigned) { return 0; }
  };
  // Static storage keeps the work area off the test's stack.
  static ExplodeWorkArea work;
  const auto result = Explode(Liar::Source, nullptr, Liar::Sink, nullptr, work);
  EXPECT_EQ(result.status, ExplodeStatus::kSourceFailed);
}

TEST(ExplodeSink, FailureStopsTheDecoding) {
  const auto data = testing::MakeContent(testing::Content::kZeros, 50000);
  const auto packed = Implode(data);
  RunOptions options;
  options.fail_sink_on_call = 1;
  const auto run = RunExplode(packed, options);
  EXPECT_EQ(run.result.status, ExplodeStatus::kSinkFailed);
  // The refused call is recorded as well: one accepted chunk, one refused, and no call after that.
  EXPECT_EQ(run.chunks.size(), 2u);
  // Only the accepted first chunk counts as output.
  EXPECT_EQ(run.result.output_bytes, kSinkChunk);
}

// The data fits into one chunk, so the sink is first called after the end code has been read. Its
// refusal must still replace the success status, and the refused bytes are not counted.
TEST(ExplodeSink, FailureOnTheLastChunkIsReported) {
  const auto data = testing::MakeContent(testing::Content::kText, 100);
  const auto packed = Implode(data);
  RunOptions options;
  options.fail_sink_on_call = 0;
  const auto run = RunExplode(packed, options);
  EXPECT_EQ(run.result.status, ExplodeStatus::kSinkFailed);
  EXPECT_EQ(run.chunks.size(), 1u);
  EXPECT_EQ(run.result.output_bytes, 0u);
}

TEST(ExplodeStatusText, TellsTheStatusesApart) {
  // The list is kept by hand; a new status is compared only once it is added here.
  const ExplodeStatus all[] = {ExplodeStatus::kOk,           ExplodeStatus::kBadHeader,
                               ExplodeStatus::kDamaged,      ExplodeStatus::kPrematureEnd,
                               ExplodeStatus::kSourceFailed, ExplodeStatus::kSinkFailed};
  for (auto a : all) {
    for (auto b : all) {
      if (a != b) {
        // Compares the characters, not the pointers, so two statuses with equal wording fail.
        EXPECT_STRNE(ExplodeStatusText(a), ExplodeStatusText(b));
      }
    }
  }
}

}  // namespace
}  // namespace mirl::dcl
