/*
 * Turns untrusted text into text a terminal will not act on, and filters whole output streams the
 * same way. ShownText does the escaping; ShownLines and the stream buffer split their input around
 * the characters to keep and pass it the pieces between. The buffer collects writes in pending_,
 * and Emit escapes and forwards a prefix of it, cut so that no UTF-8 character is split between
 * two calls.
 */
#include "files/shown_text.h"

#include <algorithm>
#include <cstdint>

#include "unicode/utf8.h"

namespace mirl::files {

namespace {

void Hex(std::string& out, const char* lead, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += lead;
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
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
    const size_t start = at;
    // Nothing else here moves `at`, so the loop relies on the decoder advancing it, also on
    // failure.
    const auto code = unicode::DecodeUtf8(text, at);
    if (!code) {
      Hex(out, "\\x", byte, 2);
    } else if (*code < 0xA0) {
      Hex(out, "\\u", *code, 4);
    } else {
      out.append(text.substr(start, at - start));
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
    // With E2 82 at the end, the lead is found at back 2 but needs 3 bytes, so the cut falls
    // before it.
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    return length > back ? size - back : size;
  }
  // Three continuation bytes in a row can only end a complete four-byte character or be invalid,
  // so waiting gains nothing.
  return size;
}

}  // namespace

ShownStreamBuffer::~ShownStreamBuffer() {
  // No more bytes can come, so an unfinished sequence goes out too, escaped. The target must still
  // exist here.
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
  // No put area is set, so single characters arrive here; end-of-file carries none and just
  // reports success.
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
  // An unfinished character stays pending across a flush, so the next write can complete it.
  Emit(WholeCharactersEnd(pending_));
  return target_->pubsync();
}

}  // namespace mirl::files
