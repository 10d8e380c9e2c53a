/*
 * Turns the text of a headless script into a list of commands that the host plays later. A script
 * arrives from a file, a stream or a string, and all three ways end in ParseScriptText, which cuts
 * it into lines and looks up each line's first word in kCommands. The parser found there checks
 * the arguments and fills one ScriptCommand, or returns a message. The first message ends the
 * parsing and leaves an error with no commands, so a bad script is never run in part.
 */
#include "host/headless/script.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "files/shown_text.h"

namespace mirl::host {

namespace {

using Kind = ScriptCommand::Kind;

// The whole text must be a decimal number that fits an int: "12" passes, while "12x", "+5", an
// empty text and an overflowing value are refused. A minus sign is accepted, so callers check the
// range themselves.
bool ParseInt(const std::string& text, int& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The values are a bit mask, bit 0 left and bit 1 right, so "both" is 1 + 2 = 3. An unknown name
// leaves `out` as it was.
bool ButtonsForName(const std::string& name, uint8_t& out) {
  if (name == "left") out = 1;
  else if (name == "right") out = 2;
  else if (name == "both") out = 3;
  else return false;
  return true;
}

// The carriage return is in the set because lines are split at the line feed alone, so a script
// with CR LF ends keeps a CR on each line.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

// Tries the named keys, then the function keys, then a single character. Names must match in case.
// "F" alone is too short for a function key and becomes the letter, while "F13" fits none of the
// three and gives false.
bool KeyStrokeForName(const std::string& name, platform::KeyStroke& out) {
  namespace sc = platform::scan;
  namespace ascii = platform::ascii;
  struct Named {
    const char* name;
    uint8_t scan;
    uint8_t character;
  };
  static constexpr Named kNames[] = {
      {"Esc", sc::kEsc, ascii::kEsc},
      {"Enter", sc::kEnter, ascii::kEnter},
      {"Up", sc::kUp, 0},
      {"Down", sc::kDown, 0},
      {"Left", sc::kLeft, 0},
      {"Right", sc::kRight, 0},
      {"Home", sc::kHome, 0},
      {"End", sc::kEnd, 0},
      {"PgUp", sc::kPgUp, 0},
      {"PgDn", sc::kPgDn, 0},
      {"Space", sc::kSpace, 0x20},
      {"Tab", sc::kTab, ascii::kTab},
      {"Backspace", sc::kBackspace, ascii::kBackspace},
  };
  for (const auto& n : kNames) {
    if (name == n.name) {
      out = {n.scan, n.character};
      return true;
    }
  }
  // F1..F10 are scan codes 3Bh..44h; F11 and F12 85h and 86h.
  if (name.size() >= 2 && name[0] == 'F') {
    int n = 0;
    if (ParseInt(name.substr(1), n) && n >= 1 && n <= 12) {
      // Two runs of scan codes, since F11 does not follow F10: "F3" gives kF1 + 2 and "F12" gives
      // kF11 + 1.
      out = {static_cast<uint8_t>(n <= 10 ? sc::kF1 + n - 1 : sc::kF11 + n - 11), 0};
      return true;
    }
  }
  // A blank is excluded here and has to be written as "Space". Bytes above 7Eh are refused whether
  // char is signed or not.
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
    out = platform::KeyStrokeForCharacter(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

namespace {

// Reads at most kMaxScriptBytes + 1 bytes: one more than that says the script is too large.
bool ReadBounded(std::istream& in, std::string& text) {
  constexpr size_t kChunk = 64 * 1024;
  while (in && text.size() <= kMaxScriptBytes) {
    const size_t at = text.size();
    text.resize(at + kChunk);
    in.read(text.data() + at, static_cast<std::streamsize>(kChunk));
    // The string was grown by a full chunk before the read. Cutting it back to the count really
    // read keeps padding zeros out of the script after a short last read.
    text.resize(at + static_cast<size_t>(in.gcount()));
  }
  return text.size() <= kMaxScriptBytes;
}

ParsedScript Refused(const std::string& error) {
  ParsedScript script;
  script.error = error;
  return script;
}

ParsedScript TooLarge() {
  return Refused("the script is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB");
}

}  // namespace

ParsedScript ParseScript(std::istream& in) {
  std::string text;
  if (!ReadBounded(in, text)) return TooLarge();
  return ParseScriptText(text);
}

ParsedScript LoadScript(const std::string& path) {
  if (path == "-") return ParseScript(std::cin);
  std::error_code ec;
  // With an error code passed, status does not throw. A missing path is neither folder nor FIFO,
  // so it goes on to the open below and gets its message there.
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status))
    return Refused(path + ": is a folder, not a script file");
  // Opening a FIFO would wait for a writer that may never come.
  if (std::filesystem::is_fifo(status) || std::filesystem::is_socket(status)) {
    return Refused(path + ": is a FIFO or socket, not a script file (use --script - for a pipe)");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return Refused("cannot read the script " + path);
  ParsedScript script = ParseScript(file);
  if (!script.error.empty()) script.error = path + ": " + script.error;
  return script;
}

namespace {

// One line's words after its command; `text` is the line after the command (for `type`).
struct ScriptLine {
  // References into the parsing loop's own variables, valid only during the parser call; a parser
  // copies what it wants to keep.
  const std::string& command;
  const std::vector<std::string>& args;
  std::string_view text;
};

// Each command reads its line into `c` (and `text`, the text it keeps: a file name or the
// text to type) and gives "" or what is wrong with the line.
using CommandParser = std::string (*)(const ScriptLine& line, ScriptCommand& c, std::string& text);

std::string ParseFrames(const ScriptLine& l, ScriptCommand& c, std::string&) {
  int n = 0;
  if (l.args.size() != 1 || !ParseInt(l.args[0], n) || n < 0) {
    return "frames takes one number of frames, 0 or more";
  }
  c.kind = Kind::kFrames;
  c.frames = static_cast<uint32_t>(n);
  return {};
}

std::string ParseKey(const ScriptLine& l, ScriptCommand& c, std::string&) {
  c.kind = Kind::kKey;
  if (l.args.size() != 1 || !KeyStrokeForName(l.args[0], c.key)) {
    return "key takes one key name (Esc Enter Up Down Left Right Home End PgUp PgDn Space Tab "
           "Backspace F1..F12) or one printable character";
  }
  return {};
}

std::string ParseType(const ScriptLine& l, ScriptCommand& c, std::string& text) {
  text = Trim(std::string(l.text));
  // The host indexes the first character of a `type` text without checking its length, so an empty
  // text must not get through.
  if (text.empty()) return "type needs text";
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
      return "type takes printable ASCII text";
    }
  }
  c.kind = Kind::kType;
  return {};
}

std::string ParseMoveOrClick(const ScriptLine& l, ScriptCommand& c, std::string&) {
  const bool click = l.command == "click";
  int x = 0, y = 0;
  if (l.args.size() < 2 || l.args.size() > (click ? 3u : 2u) || !ParseInt(l.args[0], x) ||
      !ParseInt(l.args[1], y)) {
    return l.command + " takes X Y" + (click ? " [left|right|both]" : "");
  }
  // Checked before the values are narrowed to int16_t, which would otherwise wrap large numbers.
  // The limits also keep the host's doubled coordinates within 1278 and 958.
  if (x < 0 || x > 639 || y < 0 || y > 479) return "the position must lie on the 640x480 screen";
  c.kind = click ? Kind::kClick : Kind::kMove;
  c.x = static_cast<int16_t>(x);
  c.y = static_cast<int16_t>(y);
  if (click) {
    // A click without a third argument uses the left button.
    uint8_t buttons = 1;
    if (l.args.size() == 3 && !ButtonsForName(l.args[2], buttons)) {
      return "click takes left, right or both";
    }
    c.buttons = buttons;
  }
  return {};
}

std::string ParsePress(const ScriptLine& l, ScriptCommand& c, std::string&) {
  c.kind = Kind::kButtons;
  if (l.args.size() != 1 || !ButtonsForName(l.args[0], c.buttons)) {
    return "press takes left, right or both";
  }
  return {};
}

std::string ParseShot(const ScriptLine& l, ScriptCommand& c, std::string& text) {
  if (l.args.size() != 1) return "shot takes one file name";
  c.kind = Kind::kShot;
  // The arguments were split at blanks, so a file name cannot contain one.
  text = l.args[0];
  return {};
}

// release, quit and hold: the command alone.
std::string ParseBare(const ScriptLine& l, ScriptCommand& c, std::string&) {
  if (!l.args.empty()) return l.command + " takes nothing";
  c.kind = l.command == "release" ? Kind::kButtons
           : l.command == "quit"  ? Kind::kQuit
                                  : Kind::kHold;
  // This makes `release` a kButtons command with an empty mask, the counterpart of `press`.
  c.buttons = 0;
  return {};
}

struct CommandEntry {
  std::string_view name;
  CommandParser parse;
  bool keeps_text;  // its text goes into the script's texts (type, shot)
};
constexpr CommandEntry kCommands[] = {
    {"frames", ParseFrames, false},     {"key", ParseKey, false},
    {"type", ParseType, true},          {"move", ParseMoveOrClick, false},
    {"click", ParseMoveOrClick, false}, {"press", ParsePress, false},
    {"release", ParseBare, false},      {"shot", ParseShot, true},
    {"quit", ParseBare, false},         {"hold", ParseBare, false},
};

}  // namespace

ParsedScript ParseScriptText(std::string_view script) {
  if (script.size() > kMaxScriptBytes) return TooLarge();
  ParsedScript result;
  int line_number = 0;
  size_t at = 0;
  while (at < script.size()) {
    // A last line without a line feed makes find return npos, which min turns into the end of the
    // script.
    const size_t end = std::min(script.find('\n', at), script.size());
    std::string line(script.substr(at, end - at));
    at = end + 1;
    ++line_number;
    if (const auto hash = line.find('#'); hash != std::string::npos) {
      // '#' starts a comment, except as the argument of `key` and inside `type` text.
      const std::string head = Trim(line.substr(0, hash));
      // "shot a.png # first" is cut to "shot a.png ", but "key #" stays whole because the text
      // before the mark is just "key".
      if (head != "key" && head.rfind("type", 0) != 0) line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) continue;
    const std::string command = line.substr(0, line.find_first_of(" \t"));
    std::vector<std::string> args;
    // `type` takes its text from the line itself, so runs of blanks between its words survive.
    if (command != "type") {
      std::istringstream words(line.substr(command.size()));
      for (std::string w; words >> w;) args.push_back(w);
    }
    const auto entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandEntry& e) { return e.name == command; });
    // Set in advance and overwritten once a command is found. An unknown name therefore returns
    // below, before `entry` is used again.
    std::string problem = "unknown command '" + files::ShownText(command) + "'";
    ScriptCommand c;
    std::string text;
    if (entry != std::end(kCommands)) {
      problem =
          entry->parse({command, args, std::string_view(line).substr(command.size())}, c, text);
    }
    if (!problem.empty()) {
      result.error = "script line " + std::to_string(line_number) + ": " + problem;
      result.commands.clear();
      return result;
    }
    c.line = line_number;
    if (entry->keeps_text) {
      // An offset stays valid when `texts` reallocates as it grows. After "type ab", a following
      // "shot p.png" gets text_at 2 and text_length 5.
      c.text_at = static_cast<uint32_t>(result.texts.size());
      c.text_length = static_cast<uint32_t>(text.size());
      result.texts += text;
    }
    result.commands.push_back(c);
  }
  return result;
}

}  // namespace mirl::host
