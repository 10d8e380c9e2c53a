// The implode encoder: a stream's options and its parse as the input comes (encoder.h
// describes the levels, match_finder.h the input and the tables).

#include "dcl/implode.h"

#include <bit>
#include <memory>
#include <stdexcept>

#include "dcl/encoder.h"
#include "dcl/exact_parser.h"

namespace mirl::dcl {
namespace implode {
namespace {

constexpr unsigned kLookahead = kMaxMatch + 1;  // bytes needed in front of a position
constexpr size_t kSlideAt = size_t{1} << 16;    // consumed bytes that trigger a slide
constexpr uint64_t kParseStep = 1u << 15;       // see Process

unsigned DictionaryBits(unsigned dictionary_kb) {
  switch (dictionary_kb) {
    case 1: return 4;
    case 2: return 5;
    case 4: return 6;
    default: throw std::invalid_argument("dictionary size must be 1, 2 or 4 KB");
  }
}

}  // namespace

// The optimal levels' figures were chosen on the sample issue's 78 items and the codec
// benchmark's inputs (bench/dcl_bench, bench/reader_bench). A longer chain buys most and a
// `good` cut-off keeps the dithered pictures fast. The `nice` length decides how much time
// the pictures' long repeats take, since every length up to a match's is an edge of the
// parse: on the sample issue, level 4 (32 candidates, `good` 64) gives 344,611 bytes with
// 258, 344,613 with the format's longest match, 518, at 12 % more time, and 345,421 with
// 128. The chains (over 6-byte prefixes, with the 3- and 4-byte side tables) miss some
// nearest matches even with no limit at all; the exact level's trees find them all (on the
// sample with binary literals and 4 KB: 338,076 bytes, against 344,611 at level 4).
LevelParams ParamsFor(int level) {
  switch (level) {
    case 0: return {4, 24, 24, 0};
    case 1: return {16, 64, 64, 8};
    case 2: return {24, 96, 96, 12};
    case 3: return {16, 32, 64, 0};
    default: return {32, 64, 258, 0};  // level 4; the exact level uses none of these
  }
}

Encoder::Encoder(const ImplodeOptions& opts, std::vector<uint8_t>& out)
    : options(opts),
      params(ParamsFor(opts.level)),
      optimal(opts.level >= 3),
      exact(opts.level >= kBestLevel),
      finder(optimal, params.good),
      writer(out),
      cursor(finder.origin()) {
  const unsigned bits = DictionaryBits(opts.dictionary_kb);
  if (opts.literals != LiteralMode::kBinary && opts.literals != LiteralMode::kAscii) {
    throw std::invalid_argument("literal mode must be binary or ASCII");
  }
  // The headers the best level chooses from (one header: no choice).
  for (unsigned header = 0; header < kHeaders; ++header) {
    const bool literals_fit = (options.choose_literals && exact) ||
                              HeaderLiterals(header) == static_cast<unsigned>(opts.literals);
    const bool dictionary_fits =
        (options.choose_dictionary && exact) || HeaderDictionaryBits(header) == bits;
    if (literals_fit && dictionary_fits) candidates |= 1u << header;
  }
  if (std::popcount(candidates) == 1) {
    SetHeader(opts.literals, bits);
  } else {
    // The trees reach as far as the largest dictionary among the candidates.
    finder.set_max_distance(64u << (options.choose_dictionary ? kMaxDictionaryBits : bits));
  }
}

void Encoder::SetHeader(LiteralMode literals, unsigned bits) {
  options.literals = literals;
  finder.set_max_distance(64u << bits);
  for (unsigned c = 0; c < 256; ++c) {
    literal_price[c] =
        literals == LiteralMode::kBinary ? 9 : static_cast<uint8_t>(1 + kLiteralCodeBits[c]);
  }
  writer.SetHeader(literals, bits);
  header_set = true;
}

bool Encoder::Worthwhile(const Match& m, const uint8_t* at) const {
  if (m.length < kMinMatch) return false;
  if (m.length >= 8) return true;
  unsigned literals = 0;
  for (unsigned i = 0; i < m.length; ++i) literals += literal_price[at[i]];
  return MatchPrice(m.length, m.distance) < literals;
}

void Encoder::EmitTokens() {
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
    if (it->length == 1) {
      EmitLiteral();
    } else {
      EmitMatch(*it);
    }
  }
}

}  // namespace implode

using namespace implode;

struct Imploder::State {
  State(const ImplodeOptions& options, std::vector<uint8_t>& out) : encoder(options, out) {}

  // Encodes what the buffered input allows; with `final`, everything.
  void Process(bool final) {
    // Without `final`, parsing stops at a multiple of kParseStep that leaves a full
    // lookahead behind it, so the stream does not depend on how the input was cut up.
    Encoder& e = encoder;
    const uint64_t origin = e.finder.origin();
    const uint64_t end = e.finder.end();
    uint64_t limit = end;
    if (!final) {
      if (end - origin < kLookahead) return;
      const uint64_t step = e.exact ? kExactBlock : kParseStep;
      limit = origin + (end - origin - kLookahead) / step * step;
      if (limit <= e.cursor) return;
    }
    if (e.exact) {
      exact.Parse(e, limit, end);
    } else if (e.optimal) {
      ParseOptimal(e, limit, end);
    } else {
      ParseLazy(e, limit, end, e.options.level >= 1);
    }
    // Keep the dictionary behind the cursor and drop the rest.
    if (e.cursor - e.finder.base() > kSlideAt) e.finder.DropBefore(e.cursor - kMaxDistance);
  }

  Encoder encoder;
  ExactParser exact;
  bool finished = false;
};

Imploder::Imploder(const ImplodeOptions& options, std::vector<uint8_t>& out)
    : state_(std::make_unique<State>(options, out)) {}

Imploder::~Imploder() = default;

void Imploder::Write(std::span<const uint8_t> data) {
  if (state_->finished) throw std::logic_error("Imploder::Write after Finish");
  state_->encoder.finder.Append(data);
  state_->Process(false);
}

void Imploder::Finish() {
  if (state_->finished) return;
  state_->Process(true);
  Encoder& e = state_->encoder;
  if (!e.header_set) {  // nothing was parsed: the first header the choice prefers
    const unsigned header = static_cast<unsigned>(std::countr_zero(e.candidates));
    e.SetHeader(static_cast<LiteralMode>(HeaderLiterals(header)), HeaderDictionaryBits(header));
  }
  e.writer.PutMatch(kEndLength, 0);
  e.writer.Flush();
  state_->finished = true;
}

std::vector<uint8_t> Implode(std::span<const uint8_t> data, const ImplodeOptions& options) {
  std::vector<uint8_t> out;
  out.reserve(data.size() / 2 + 16);
  Imploder imploder(options, out);
  imploder.Write(data);
  imploder.Finish();
  return out;
}

}  // namespace mirl::dcl
