/*
 * Turns what the page hands over into the desktop host's own forms. A query string is split into
 * pairs, decoded, checked by the desktop's option code and returned as arguments, stopping at the
 * first bad pair. Key events go through a table of named keys first, then through text conversion.
 * A fetched program file goes to the issue reader. Nothing is kept between calls.
 */
#include "host/web/web_options.h"

#include <algorithm>
#include <cstring>

#include "codepage/cp852.h"
#include "data/tables_check.h"
#include "host/command_line.h"
#include "host/input_policy.h"
#include "host/issue_source.h"
#include "platform/vga.h"

namespace mirl::host::web {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On false, out holds whatever was decoded before the bad escape, so callers must not use it.
bool Decode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '+') {
      out += ' ';
    } else if (in[i] == '%') {
      // Both digits must lie inside the text: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65,
      // the letter A.
      if (i + 2 >= in.size()) return false;
      const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += in[i];
    }
  }
  return true;
}

struct NamedKey {
  std::string_view name;
  uint8_t scan;
  uint8_t character;
};
namespace scan = platform::scan;
namespace ascii = platform::ascii;
// A character of 0 marks an extended key, which Dos::ReadKeyNoEcho hands over as 0 and then the
// scan code. Names are compared exactly, case included.
constexpr NamedKey kNamedKeys[] = {
    {"Escape", scan::kEsc, ascii::kEsc},
    {"Enter", scan::kEnter, ascii::kEnter},
    {"Backspace", scan::kBackspace, ascii::kBackspace},
    {"Tab", scan::kTab, ascii::kTab},
    {"ArrowUp", scan::kUp, 0},
    {"ArrowDown", scan::kDown, 0},
    {"ArrowLeft", scan::kLeft, 0},
    {"ArrowRight", scan::kRight, 0},
    {"Home", scan::kHome, 0},
    {"End", scan::kEnd, 0},
    {"PageUp", scan::kPgUp, 0},
    {"PageDown", scan::kPgDn, 0},
    {"Insert", scan::kInsert, 0},
    {"Delete", scan::kDelete, 0},
    {"F1", scan::kF1, 0},
    {"F2", scan::kF2, 0},
    {"F3", scan::kF3, 0},
    {"F4", scan::kF4, 0},
    {"F5", scan::kF5, 0},
    {"F6", scan::kF6, 0},
    {"F7", scan::kF7, 0},
    {"F8", scan::kF8, 0},
    {"F9", scan::kF9, 0},
    {"F10", scan::kF10, 0},
};

// The values each of the page's options takes, as the page says them when one is wrong.
std::string AllowedValues(std::string_view name) {
  if (name == "adapter") {
    std::string names;
    for (int i = 0; i < platform::kAdapterFamilyCount; ++i) {
      // The last name is joined by "or", the others by commas, as in "a, b or c".
      if (i > 0) names += i + 1 == platform::kAdapterFamilyCount ? " or " : ", ";
      names += platform::AdapterFamilyName(static_cast<platform::AdapterFamily>(i));
    }
    return "one of the cards " + names;
  }
  if (name == "vesa") return "yes, no or readonly";
  if (name == "gus") return "none, or a hexadecimal port from 200 to 2F0 in steps of 10 (220)";
  if (name == "mouse" || name == "xms") return "yes or no";
  if (name == "xms-kb") return "a number of KB from 0 to 65535";
  return {};
}

constexpr char kPageOptions[] = "the page takes adapter, vesa, gus, mouse, xms and xms-kb";

}  // namespace

QueryArguments QueryToArguments(std::string_view query) {
  QueryArguments result;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    // Pairs are cut before decoding, so an encoded "%26" or "%3D" stays part of a name or value.
    // With no '&' left, substr takes the whole rest and the next line ends the loop.
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.empty()) continue;
    // Only the first '=' divides the pair; later ones belong to the value.
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!Decode(pair.substr(0, eq), name) ||
        (eq != std::string_view::npos && !Decode(pair.substr(eq + 1), value))) {
      result.error = "the option '" + std::string(pair) + "' is not well encoded";
      return result;
    }
    const std::string allowed = AllowedValues(name);
    if (allowed.empty()) {
      result.error = "unknown option " + name + " (" + kPageOptions + ")";
      return result;
    }
    if (eq == std::string_view::npos) {
      result.error =
          "the option " + name + " needs a value (" + name + "=...): it takes " + allowed;
      return result;
    }
    // The value checked as the desktop checks it, and named with what the option takes.
    HostOptions scratch;
    if (!ApplyHostOption(scratch, name, value).empty()) {
      result.error = name + "=" + value + " is not a value of " + name + ": it takes " + allowed;
      return result;
    }
    if (name == "mouse" || name == "xms") {
      // These two become a bare switch: "mouse=no" gives "--no-mouse", and "mouse=yes" adds no
      // argument.
      if (value == "no") result.args.push_back("--no-" + name);
    } else {
      result.args.push_back("--" + name);
      result.args.push_back(value);
    }
  }
  return result;
}

bool KeyStrokeForKey(std::string_view key, bool ctrl, bool alt, bool meta,
                     platform::KeyStroke& out) {
  for (const auto& k : kNamedKeys) {
    if (k.name == key) {
      if (ctrl || meta) return false;  // the browser's own shortcuts
      out = {k.scan, k.character};
      return true;
    }
  }
  // Text: one character. Ctrl with Alt is AltGr on some systems, which types letters.
  if (meta || (ctrl && !alt)) return false;
  size_t pos = 0;
  if (!codepage::DecodeUtf8(key, pos) || pos != key.size()) return false;
  const auto keys = TextToKeyStrokes(key);
  // A character must come out as exactly one keystroke; out is left untouched otherwise.
  if (keys.size() != 1) return false;
  out = keys.front();
  return true;
}

TablesResult TablesFromProgramFile(const std::vector<uint8_t>& file) {
  TablesResult result;
  IssueSource source = IssueFromBytes(file);
  // The source is local, so its tables are moved out and the result becomes their owner.
  result.tables = std::move(source.tables);
  result.error = std::move(source.error);
  result.notes = std::move(source.notes);
  return result;
}

}  // namespace mirl::host::web
