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

}  // namespace mirl::files
