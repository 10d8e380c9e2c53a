#pragma once
// The issue's identity: its name, number and date as the editor gives them in issue.txt
// (`name Mirl CD`, `number 1995/3`, `date 1995-03-15`), stored at the end of the tables
// record, and the issue's key derived from it.
//
// The key names the issue's own folders and stores (its drive C: on the desktop, its
// database in the browser, its folder in a run's site). It is made of lower-case ASCII
// letters, digits and '-', at most 64 characters, never empty, never starting or ending in
// '-': safe as a file name on every system and as a database or path name in a browser.
// It comes from the name and number alone, so a republished issue (a new build of the same
// name and number, whatever its content) keeps its key:
//
//   "Mirl CD", "1995/3"            -> mirl-cd-1995-3
//   "Számítógép Magazin", "12"     -> szamitogep-magazin-12
//
// Letters lose their accents and case, and every other ASCII character is a separator, so
// names that differ only in those share a key. When the readable part cannot stand for the
// name and number exactly (a character with no ASCII letter, a name or number too long),
// 32 hex digits follow it: the first 128 bits of the SHA-256 of the exact name, a 0 byte and
// the number, so that two issues of different names or numbers never share a key (no search
// finds such a pair); the readable part is then cut to 31 characters:
// "Журнал", "1" -> "1-" and 32 hex digits. A readable part whose last word is 32 hex digits
// gets the hash too, so that it never reads as another issue's hashed key. An issue without
// a name has the key "issue-" and 32 hex digits of the SHA-256 of a 0 byte and its
// table-of-contents text: it stays the same as long as that text does.
//
// Keys of earlier versions (EarlierIssueKey) had eight hex digits of a 64-bit FNV-1a hash
// where these have 32 (sixteen for the fallback), and could be 66 characters long; a key
// without a hash is the same in both. The desktop takes a drive C: folder made under the
// earlier key over as the issue's own (host/issue_drive.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/sha256.h"
#include "unicode/utf8.h"

namespace mirl::data {

inline constexpr size_t kIssueNameBytes = 80;    // UTF-8, at most 79 bytes, 0-padded
inline constexpr size_t kIssueNumberBytes = 32;  // UTF-8, at most 31 bytes, 0-padded
inline constexpr size_t kIssueDateBytes = 16;    // "YYYY-MM-DD" or empty, 0-padded

struct IssueIdentity {
  char name[kIssueNameBytes];      // "Mirl CD"
  char number[kIssueNumberBytes];  // "1995/3"
  char date[kIssueDateBytes];      // "1995-03-15"
};
static_assert(sizeof(IssueIdentity) == 128);

inline constexpr size_t kMaxIssueKeyChars = 64;

namespace identity_detail {

// The text of a 0-padded field: up to its first 0 (the whole field when it has none).
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  size_t length = 0;
  while (length < N && field[length] != 0) ++length;
  return {field, length};
}

inline uint64_t Fnv1a64(std::string_view bytes, uint64_t hash = 0xCBF29CE484222325ull) {
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

inline std::string Hex(uint64_t value, int digits) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    out[static_cast<size_t>(i)] = "0123456789abcdef"[value & 15];
  }
  return out;
}

// The ASCII letter of a Latin letter with diacritics (U+00C0 to U+017F), 0 for the few
// that are no letter (multiplication and division signs, thorn).
inline char BaseLetter(uint32_t code) {
  static constexpr char kLatin1[] =  // U+00C0 to U+00FF
      "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0saaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";
  static constexpr char kExtendedA[] =  // U+0100 to U+017F
      "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln"
      "nnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
  static_assert(sizeof kLatin1 == 64 + 1 && sizeof kExtendedA == 128 + 1);
  if (code >= 0xC0 && code < 0x100) return kLatin1[code - 0xC0];
  if (code >= 0x100 && code < 0x180) return kExtendedA[code - 0x100];
  return 0;
}

// The next code point of UTF-8 text at `at`, advancing it; a malformed or cut sequence
// gives 0xFFFD for its first byte.
inline uint32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto code = unicode::DecodeUtf8(text, at);
  return code ? *code : 0xFFFD;
}

// The readable part of a key: letters without accents and digits, lower case, runs of
// anything else as one '-', at most `max_chars`. `exact` is cleared when the text holds a
// character with no ASCII stand-in or is cut.
inline std::string Slug(std::string_view text, size_t max_chars, bool& exact) {
  std::string out;
  bool separator = false;
  for (size_t at = 0; at < text.size();) {
    const uint32_t code = NextCodePoint(text, at);
    char c = 0;
    if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) {
      c = static_cast<char>(code);
    } else if (code >= 'A' && code <= 'Z') {
      c = static_cast<char>(code - 'A' + 'a');
    } else if (code < 0x80) {
      separator = !out.empty();
      continue;
    } else if ((c = BaseLetter(code)) == 0) {
      exact = false;
      separator = !out.empty();
      continue;
    }
    if (out.size() + (separator ? 2 : 1) > max_chars) {
      exact = false;
      break;
    }
    if (separator) out += '-';
    separator = false;
    out += c;
  }
  return out;
}

}  // namespace identity_detail

inline std::string_view IssueName(const IssueIdentity& id) {
  return identity_detail::FieldText(id.name);
}
inline std::string_view IssueNumber(const IssueIdentity& id) {
  return identity_detail::FieldText(id.number);
}
inline std::string_view IssueDate(const IssueIdentity& id) {
  return identity_detail::FieldText(id.date);
}

namespace identity_detail {

// The readable part of a name and number's key; `exact` tells whether it stands for them.
inline std::string ReadablePart(std::string_view name, std::string_view number, bool& exact) {
  exact = true;
  std::string key = Slug(name, 40, exact);
  const std::string number_part = Slug(number, 16, exact);
  if (!number_part.empty()) key += (key.empty() ? "" : "-") + number_part;
  if (key.empty()) exact = false;
  return key;
}

// The name's bytes, a 0 that neither holds, the number's: what a key's hash is taken of.
inline std::string HashedIdentity(std::string_view name, std::string_view number) {
  std::string text(name);
  text += '\0';
  text += number;
  return text;
}

inline constexpr size_t kKeyHashDigits = 32;  // 128 bits of SHA-256

// Whether the key ends in what a hash gives: a last part of 32 hex digits. A readable part
// of that form cannot stand for its issue: it would read as another issue's hashed key.
inline bool EndsLikeAHash(const std::string& key) {
  if (key.size() < kKeyHashDigits) return false;
  const size_t start = key.size() - kKeyHashDigits;
  if (start > 0 && key[start - 1] != '-') return false;
  for (size_t i = start; i < key.size(); ++i) {
    if (!((key[i] >= '0' && key[i] <= '9') || (key[i] >= 'a' && key[i] <= 'f'))) return false;
  }
  return true;
}

}  // namespace identity_detail

// How the hosts name the issue (the window's title, the browser page's): its name and
// number, "Mirl CD Magazin 1995/3"; "" for an issue without a name.
inline std::string IssueTitle(const IssueIdentity& id) {
  std::string title(IssueName(id));
  const std::string_view number = IssueNumber(id);
  if (!title.empty() && !number.empty()) title.append(1, ' ').append(number);
  return title;
}

// The key of an issue with this name and number (see the top of this file); "" when the
// name is empty (the issue then has the fallback key, FallbackIssueKey).
inline std::string IssueKeyOf(std::string_view name, std::string_view number) {
  using namespace identity_detail;
  if (name.empty()) return {};
  bool exact = true;
  std::string key = ReadablePart(name, number, exact);
  if (exact && !EndsLikeAHash(key)) return key;
  // The readable part, cut to leave room for the '-' and the hash; never ending in '-'.
  key.resize(std::min(key.size(), kMaxIssueKeyChars - 1 - kKeyHashDigits));
  while (!key.empty() && key.back() == '-') key.pop_back();
  const std::string hash = Sha256Hex(HashedIdentity(name, number)).substr(0, kKeyHashDigits);
  return key.empty() ? hash : key + "-" + hash;
}

// The key of an issue without a name: "issue-" and a hash of its table-of-contents text.
inline std::string FallbackIssueKey(const uint8_t* toc_text, size_t bytes) {
  using namespace identity_detail;
  // After a 0 byte, which no name (and so no name's hashed text) starts with: the two
  // kinds of hash never meet.
  std::string text(1, '\0');
  text.append(reinterpret_cast<const char*>(toc_text), bytes);
  return "issue-" + Sha256Hex(text).substr(0, kKeyHashDigits);
}

// The issue's key: from its name and number, or the fallback of its table of contents.
inline std::string IssueKey(const IssueIdentity& id, const uint8_t* toc_text, size_t toc_bytes) {
  std::string key = IssueKeyOf(IssueName(id), IssueNumber(id));
  return key.empty() ? FallbackIssueKey(toc_text, toc_bytes) : key;
}

// The key earlier versions gave the same issue (FNV-1a hashes: eight hex digits after the
// readable part, sixteen after "issue-"), which named its drive C: folder then. The same as
// IssueKey for an issue whose readable part stands for it.
inline std::string EarlierIssueKey(const IssueIdentity& id, const uint8_t* toc_text,
                                   size_t toc_bytes) {
  using namespace identity_detail;
  const std::string_view name = IssueName(id), number = IssueNumber(id);
  if (name.empty()) {
    return "issue-" +
           Hex(Fnv1a64(std::string_view(reinterpret_cast<const char*>(toc_text), toc_bytes)), 16);
  }
  bool exact = true;
  std::string key = ReadablePart(name, number, exact);
  if (exact) return key;
  const uint64_t hash = Fnv1a64(number, Fnv1a64(std::string_view("\0", 1), Fnv1a64(name)));
  return key + (key.empty() ? "" : "-") + Hex(hash >> 32, 8);
}

}  // namespace mirl::data
