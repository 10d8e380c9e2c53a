#pragma once
// The implode encoder's output: the header, then literals and matches as their codes, bit
// by bit from the least significant bit of each byte, appended to the output a 32-bit word
// at a time.

#include <cstdint>
#include <vector>

#include "dcl/codes.h"
#include "dcl/implode.h"

namespace mirl::dcl::implode {

using namespace codes;

class StreamWriter {
 public:
  explicit StreamWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Fixes the stream's header and writes it.
  void SetHeader(LiteralMode literals, unsigned dictionary_bits) {
    literals_ = literals;
    dictionary_bits_ = dictionary_bits;
    out_.push_back(static_cast<uint8_t>(literals));
    out_.push_back(static_cast<uint8_t>(dictionary_bits));
  }
  unsigned dictionary_bits() const { return dictionary_bits_; }

  void PutLiteral(uint8_t byte) {
    if (literals_ == LiteralMode::kBinary) {
      PutBits(uint32_t{byte} << 1, 9);
    } else {
      const Code code = kLiteralCodes[byte];
      PutBits(uint32_t{code.bits} << 1, 1u + code.length);
    }
  }

  // Writes a match (or, with length 519, the end code, which has no distance).
  void PutMatch(unsigned length, unsigned distance) {
    const unsigned symbol = kLengthSymbol[length];
    const Code length_code = kLengthCodes[symbol];
    uint32_t bits = 1u | (uint32_t{length_code.bits} << 1);
    unsigned count = 1u + length_code.length;
    bits |= (length - kLengthBase[symbol]) << count;
    count += kLengthExtra[symbol];
    if (length != kEndLength) {
      const unsigned low_bits = length == 2 ? kShortMatchLowBits : dictionary_bits_;
      const unsigned value = distance - 1;
      const Code distance_code = kDistanceCodes[value >> low_bits];
      bits |= uint32_t{distance_code.bits} << count;
      count += distance_code.length;
      bits |= (value & ((1u << low_bits) - 1)) << count;
      count += low_bits;
    }
    PutBits(bits, count);  // at most 30 bits
  }

  // Pads the last byte with 0 bits and writes what is left.
  void Flush() {
    while (bit_count_ > 0) {
      out_.push_back(static_cast<uint8_t>(bit_buffer_));
      bit_buffer_ >>= 8;
      bit_count_ = bit_count_ > 8 ? bit_count_ - 8 : 0;
    }
  }

 private:
  void PutBits(uint32_t bits, unsigned count) {  // count <= 32
    bit_buffer_ |= uint64_t{bits} << bit_count_;
    bit_count_ += count;
    if (bit_count_ >= 32) {
      const auto word = static_cast<uint32_t>(bit_buffer_);
      const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
      out_.insert(out_.end(), bytes, bytes + 4);
      bit_buffer_ >>= 32;
      bit_count_ -= 32;
    }
  }

  std::vector<uint8_t>& out_;
  LiteralMode literals_ = LiteralMode::kBinary;
  unsigned dictionary_bits_ = kMaxDictionaryBits;
  uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;
};

}  // namespace mirl::dcl::implode
