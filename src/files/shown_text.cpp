#include "files/shown_text.h"

#include <algorithm>
#include <cstdint>

namespace mirl::files {

namespace {

void Hex(std::string& out, const char* lead, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += lead;
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

// The length of the UTF-8 sequence at `text[at]`, 0 when it is not a valid one.
size_t SequenceLength(std::string_view text, size_t at, uint32_t& code) {
  const auto lead = static_cast<uint8_t>(text[at]);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      Hex(out, "\\x", byte, 2);
      ++at;
      continue;
    }
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    uint32_t code = 0;
    const size_t length = SequenceLength(text, at, code);
    if (length == 0) {
      Hex(out, "\\x", byte, 2);
      ++at;
    } else if (code < 0xA0) {
      Hex(out, "\\u", code, 4);
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string ShownLines(std::string_view text) {
  std::string out;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    out += ShownText(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

namespace {

// Where the pending text can be cut without splitting a UTF-8 sequence: before a lead byte
// among the last three bytes whose sequence is not complete.
size_t WholeCharactersEnd(const std::string& text) {
  const size_t size = text.size();
  for (size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<uint8_t>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

}  // namespace

ShownStreamBuffer::~ShownStreamBuffer() {
  Emit(pending_.size());
  target_->pubsync();
}

void ShownStreamBuffer::Emit(size_t end) {
  std::string out;
  for (size_t start = 0; start < end;) {
    const size_t stop = std::min(pending_.find_first_of("\n\t", start), end);
    out += ShownText(std::string_view(pending_).substr(start, stop - start));
    if (stop < end) out += pending_[stop];
    start = stop + 1;
  }
  pending_.erase(0, end);
  target_->sputn(out.data(), static_cast<std::streamsize>(out.size()));
}

ShownStreamBuffer::int_type ShownStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize ShownStreamBuffer::xsputn(const char* text, std::streamsize count) {
  pending_.append(text, static_cast<size_t>(count));
  // Whole lines go out at once; a very long line without an end in pieces of whole
  // characters.
  const size_t line_end = pending_.rfind('\n');
  if (line_end != std::string::npos) {
    Emit(line_end + 1);
  } else if (pending_.size() >= 65536) {
    Emit(WholeCharactersEnd(pending_));
  }
  return count;
}

int ShownStreamBuffer::sync() {
  Emit(WholeCharactersEnd(pending_));
  return target_->pubsync();
}

}  // namespace mirl::files
