#pragma once
// The headless input script: one command per line, '#' starts a comment.
//
//   frames N                 let N frames pass
//   key NAME                 one keystroke: Esc Enter Up Down Left Right Home End PgUp PgDn
//                            Space Tab Backspace F1..F12, or one printable character
//   type TEXT                one keystroke per character, one frame apart
//   move X Y                 pointer to screen pixel (X, Y); the driver reports (2X, 2Y)
//   press left|right|both    hold buttons
//   release                  let go of all buttons
//   click X Y [left|right|both]   move, press, 2 frames, release, 2 frames
//   shot FILE                PNG of what the screen shows now
//   quit                     the host's close request
//   hold                     wait here in real time until the run is ended (a signal, or
//                            `mirlpack preview --watch` restarting the reader, whose next
//                            run goes on after this line)

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace mirl::host {

// One command of a script, 24 bytes: a `type` command's text and a shot's file name are
// held once in the script's text store, and a `click` is one command that the host plays
// out, so a script costs a few times its own size in memory at most.
struct ScriptCommand {
  enum class Kind : uint8_t { kFrames, kKey, kType, kMove, kClick, kButtons, kShot, kQuit, kHold };
  Kind kind = Kind::kFrames;
  uint8_t buttons = 0;        // kButtons, kClick: bit 0 left, bit 1 right
  platform::KeyStroke key{};  // kKey
  int16_t x = 0, y = 0;       // kMove, kClick: screen pixels
  uint32_t frames = 0;        // kFrames
  uint32_t text_at = 0;       // kType: the characters; kShot: the file (in ParsedScript::texts)
  uint32_t text_length = 0;
  int line = 0;  // line of the script it came from
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::string texts;  // the commands' texts, one after another
  std::string error;  // "script line N: ..." when the script is bad
  std::string_view Text(const ScriptCommand& c) const {
    return std::string_view(texts).substr(c.text_at, c.text_length);
  }
};

// The largest script taken: far beyond any scenario, small enough to hold.
inline constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Parses a script of at most kMaxScriptBytes (a larger one is refused with a message).
ParsedScript ParseScript(std::istream& in);
ParsedScript ParseScriptText(std::string_view text);

// Reads and parses the script file `path` ("-": standard input). A folder, or anything
// larger than kMaxScriptBytes (/dev/zero), is refused with a message naming the file.
ParsedScript LoadScript(const std::string& path);

// The keystroke for a key name of the script language, or false.
bool KeyStrokeForName(const std::string& name, platform::KeyStroke& out);

}  // namespace mirl::host
