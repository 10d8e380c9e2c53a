// The explode routine. Work area layout:
//   window: 4,096 bytes of history, the 4,096-byte chunk being filled, room for the
//           longest match that runs past the chunk's end and for the wide copies' overrun;
//   input:  the 2,048 bytes of the latest source request.
// When the chunk is full it goes to the sink and the window slides down by one chunk, so
// the history is always the 4,096 bytes before the chunk and every match is one copy.
//
// Decoding has two paths. The fast one runs while at least 8 input bytes are buffered: it
// refills a 64-bit bit buffer a word at a time and decodes whole tokens with no further
// checks (a token needs at most 30 bits). The slow one decodes one token bit-exactly,
// asking the source for input only when a bit is really needed, so a stream that ends
// right after its end code never causes an extra source call that could fail.

#include "dcl/explode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "dcl/codes.h"

namespace mirl::dcl {

int ReadMemory(void* context, uint8_t* buffer, unsigned requested) {
  auto* source = static_cast<MemorySource*>(context);
  const size_t count = std::min<size_t>(requested, source->size - source->position);
  std::memcpy(buffer, source->data + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

const char* ExplodeStatusText(ExplodeStatus status) {
  switch (status) {
    case ExplodeStatus::kOk: return "ok";
    case ExplodeStatus::kBadHeader: return "bad header (literal mode or dictionary size)";
    case ExplodeStatus::kDamaged: return "damaged data (distance before the start of the output)";
    case ExplodeStatus::kPrematureEnd: return "input ended before the end code";
    case ExplodeStatus::kSourceFailed: return "reading the input failed";
    case ExplodeStatus::kSinkFailed: return "writing the output failed";
  }
  return "unknown status";
}

namespace {

using namespace codes;

constexpr unsigned kHistory = kMaxDistance;
constexpr unsigned kCopySlack = 32;  // wide copies may write this far past a match
constexpr unsigned kWindowBytes = kHistory + kSinkChunk + kMaxMatch + kCopySlack;
constexpr unsigned kInputBytes = kSourceRequest;
static_assert(kWindowBytes + kInputBytes <= kExplodeWorkBytes);

constexpr uint64_t Mask(unsigned bits) { return (uint64_t{1} << bits) - 1; }

inline uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// Copies a match of `length` bytes from `distance` bytes back. May write up to
// kCopySlack - 1 bytes beyond the match; those bytes are overwritten by later output.
inline void CopyMatch(uint8_t* out, unsigned distance, unsigned length) {
  const uint8_t* from = out - distance;
  if (distance >= 16) {
    // Most matches are short: one or two 16-byte copies without a loop.
    std::memcpy(out, from, 16);
    if (length <= 16) return;
    std::memcpy(out + 16, from + 16, 16);
    if (length <= 32) return;
    uint8_t* const end = out + length;
    out += 32;
    from += 32;
    do {
      std::memcpy(out, from, 16);
      out += 16;
      from += 16;
    } while (out < end);
  } else if (distance >= 8) {
    uint8_t* const end = out + length;
    do {
      std::memcpy(out, from, 8);
      out += 8;
      from += 8;
    } while (out < end);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    for (unsigned i = 0; i < length; ++i) out[i] = from[i];
  }
}

enum class Step { kMore, kEnd, kStop };

class Exploder {
 public:
  Exploder(ExplodeSource source, void* source_context, ExplodeSink sink, void* sink_context,
           ExplodeWorkArea& work)
      : source_(source),
        source_context_(source_context),
        sink_(sink),
        sink_context_(sink_context),
        window_(work.bytes),
        input_(work.bytes + kWindowBytes),
        in_(input_),
        in_end_(input_),
        out_(window_ + kHistory),
        valid_start_(window_ + kHistory),
        flush_at_(window_ + kHistory + kSinkChunk) {}

  ExplodeResult Run() {
    status_ = ReadHeader();
    if (status_ == ExplodeStatus::kOk) {
      status_ = literal_coded_ ? Decode<true>() : Decode<false>();
    }
    ExplodeResult result;
    result.status = status_;
    result.input_offset = read_total_ - static_cast<uint64_t>(in_end_ - in_) - count_ / 8;
    result.output_bytes = delivered_;
    return result;
  }

 private:
  ExplodeStatus ReadHeader() {
    if (!Need(8)) return status_;
    const unsigned mode = Take(8);
    if (!Need(8)) return status_;
    dictionary_bits_ = Take(8);
    if (mode > 1 || dictionary_bits_ < kMinDictionaryBits ||
        dictionary_bits_ > kMaxDictionaryBits) {
      return ExplodeStatus::kBadHeader;
    }
    literal_coded_ = mode == 1;
    return ExplodeStatus::kOk;
  }

  template <bool kCoded>
  ExplodeStatus Decode() {
    for (;;) {
      Step step = Step::kMore;
      if (out_ < flush_at_) {
        step = in_end_ - in_ >= 8 ? FastTokens<kCoded>() : SlowToken<kCoded>();
      }
      if (step == Step::kStop) return status_;
      if (step == Step::kEnd) {
        const auto rest = static_cast<unsigned>(out_ - (window_ + kHistory));
        if (sink_(sink_context_, window_ + kHistory, rest) != 0) {
          return ExplodeStatus::kSinkFailed;
        }
        delivered_ += rest;
        return ExplodeStatus::kOk;
      }
      if (out_ >= flush_at_ && !Flush()) return ExplodeStatus::kSinkFailed;
    }
  }

  bool Flush() {
    if (sink_(sink_context_, window_ + kHistory, kSinkChunk) != 0) return false;
    delivered_ += kSinkChunk;
    std::memmove(window_, window_ + kSinkChunk, static_cast<size_t>(out_ - window_) - kSinkChunk);
    out_ -= kSinkChunk;
    valid_start_ = window_;
    return true;
  }

  // Whole tokens from buffered input, until fewer than 8 input bytes are left, the chunk
  // is full, the end code comes or the data is found damaged.
  template <bool kCoded>
  Step FastTokens() {
    uint64_t bits = bits_;
    unsigned count = count_;
    const uint8_t* in = in_;
    uint8_t* out = out_;
    const uint8_t* const in_limit = in_end_ - 8;
    uint8_t* const out_limit = flush_at_;
    const uint8_t* const valid = valid_start_;
    const unsigned dictionary_bits = dictionary_bits_;
    Step step = Step::kMore;

    while (in <= in_limit && out < out_limit) {
      bits |= LoadLittle64(in) << count;
      in += (63 - count) >> 3;
      count |= 56;

      if ((bits & 1) == 0) {
        if constexpr (kCoded) {
          // Mostly two literals in one look-up. The second byte is written even when only
          // one is decoded; it lies in the window's slack and later output overwrites it.
          const LiteralPair pair = kLiteralPairs[bits & Mask(kLiteralPairBits)];
          if (pair.count != 0) {
            out[0] = pair.first;
            out[1] = pair.second;
            out += pair.count;
            bits >>= pair.bits;
            count -= pair.bits;
            continue;
          }
          const DecodeEntry literal = kLiteralDecode[(bits >> 1) & Mask(kMaxLiteralCodeBits)];
          *out++ = literal.symbol;
          bits >>= 1 + literal.length;
          count -= 1 + literal.length;
        } else {
          *out++ = static_cast<uint8_t>(bits >> 1);
          bits >>= 9;
          count -= 9;
        }
        continue;
      }

      unsigned length;
      unsigned distance_high;
      const MatchStep both = kMatchSteps[(bits >> 1) & Mask(kMatchStepBits)];
      if (both.bits != 0) {
        length = both.length;
        distance_high = both.distance_high;
        bits >>= 1 + both.bits;
        count -= 1u + both.bits;
      } else {
        const LengthStep short_length = kLengthSteps[(bits >> 1) & Mask(kLengthStepBits)];
        if (short_length.bits != 0) {
          length = short_length.length;
          bits >>= 1 + short_length.bits;
          count -= 1u + short_length.bits;
        } else {
          const LengthEntry len = kLengthDecode[(bits >> 1) & Mask(kMaxLengthCodeBits)];
          bits >>= 1 + len.code_bits;
          length = len.base + static_cast<unsigned>(bits & Mask(len.extra_bits));
          bits >>= len.extra_bits;
          count -= 1u + len.code_bits + len.extra_bits;
          if (length == kEndLength) {
            step = Step::kEnd;
            break;
          }
        }
        const DecodeEntry high = kDistanceDecode[bits & Mask(kMaxDistanceCodeBits)];
        distance_high = high.symbol;
        bits >>= high.length;
        count -= high.length;
      }
      const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits;
      const unsigned distance =
          ((distance_high << low_bits) | static_cast<unsigned>(bits & Mask(low_bits))) + 1;
      bits >>= low_bits;
      count -= low_bits;
      if (distance > static_cast<size_t>(out - valid)) {
        status_ = ExplodeStatus::kDamaged;
        step = Step::kStop;
        break;
      }
      CopyMatch(out, distance, length);
      out += length;
    }

    bits_ = bits;
    count_ = count;
    in_ = in;
    out_ = out;
    return step;
  }

  // One token, pulling input a byte at a time as the bits are needed.
  template <bool kCoded>
  Step SlowToken() {
    if (!Need(1)) return Step::kStop;
    if (Take(1) == 0) {
      if constexpr (kCoded) {
        DecodeEntry literal;
        if (!DecodeSlow(kLiteralDecode, literal)) return Step::kStop;
        *out_++ = literal.symbol;
      } else {
        if (!Need(8)) return Step::kStop;
        *out_++ = static_cast<uint8_t>(Take(8));
      }
      return Step::kMore;
    }
    LengthEntry len;
    if (!DecodeSlow(kLengthDecode, len)) return Step::kStop;
    if (!Need(len.extra_bits)) return Step::kStop;
    const unsigned length = len.base + Take(len.extra_bits);
    if (length == kEndLength) return Step::kEnd;
    DecodeEntry high;
    if (!DecodeSlow(kDistanceDecode, high)) return Step::kStop;
    const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits_;
    if (!Need(low_bits)) return Step::kStop;
    const unsigned distance = ((unsigned{high.symbol} << low_bits) | Take(low_bits)) + 1;
    if (distance > static_cast<size_t>(out_ - valid_start_)) {
      status_ = ExplodeStatus::kDamaged;
      return Step::kStop;
    }
    CopyMatch(out_, distance, length);
    out_ += length;
    return Step::kMore;
  }

  static unsigned CodeLength(const DecodeEntry& entry) { return entry.length; }
  static unsigned CodeLength(const LengthEntry& entry) { return entry.code_bits; }

  // Table lookup on the bits at hand; the entry is right as soon as its code is no longer
  // than the bits buffered (the bits above them do not matter for a prefix code).
  template <typename Entry, size_t N>
  bool DecodeSlow(const std::array<Entry, N>& table, Entry& entry) {
    static_assert((N & (N - 1)) == 0);
    for (;;) {
      entry = table[bits_ & (N - 1)];
      if (CodeLength(entry) <= count_) {
        Take(CodeLength(entry));
        return true;
      }
      if (!PullByte()) return false;
    }
  }

  bool Need(unsigned bits) {
    while (count_ < bits) {
      if (!PullByte()) return false;
    }
    return true;
  }

  unsigned Take(unsigned bits) {
    const auto value = static_cast<unsigned>(bits_ & Mask(bits));
    bits_ >>= bits;
    count_ -= bits;
    return value;
  }

  bool PullByte() {
    if (in_ == in_end_) {
      const int got = source_(source_context_, input_, kSourceRequest);
      if (got < 0 || got > static_cast<int>(kSourceRequest)) {
        status_ = ExplodeStatus::kSourceFailed;
        return false;
      }
      if (got == 0) {
        status_ = ExplodeStatus::kPrematureEnd;
        return false;
      }
      in_ = input_;
      in_end_ = input_ + got;
      read_total_ += static_cast<unsigned>(got);
    }
    // The fast refill may have left bits of this byte above count_; clear them first.
    bits_ &= Mask(count_);
    bits_ |= uint64_t{*in_++} << count_;
    count_ += 8;
    return true;
  }

  ExplodeSource source_;
  void* source_context_;
  ExplodeSink sink_;
  void* sink_context_;

  uint8_t* const window_;
  uint8_t* const input_;
  const uint8_t* in_;
  const uint8_t* in_end_;
  uint8_t* out_;
  uint8_t* valid_start_;     // earliest byte a match may copy from
  uint8_t* const flush_at_;  // end of the chunk being filled

  uint64_t bits_ = 0;
  unsigned count_ = 0;
  uint64_t read_total_ = 0;
  uint64_t delivered_ = 0;
  unsigned dictionary_bits_ = 0;
  bool literal_coded_ = false;
  ExplodeStatus status_ = ExplodeStatus::kOk;
};

}  // namespace

ExplodeResult Explode(ExplodeSource source, void* source_context, ExplodeSink sink,
                      void* sink_context, ExplodeWorkArea& work) {
  return Exploder(source, source_context, sink, sink_context, work).Run();
}

}  // namespace mirl::dcl
