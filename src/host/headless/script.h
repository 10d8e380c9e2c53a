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

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace mirl::host {

struct ScriptCommand {
  enum class Kind : uint8_t { kFrames, kKey, kMove, kButtons, kShot, kQuit };
  Kind kind = Kind::kFrames;
  int line = 0;                 // line of the script it came from
  uint32_t frames = 0;          // kFrames
  platform::KeyStroke key{};    // kKey
  int x = 0, y = 0;             // kMove: screen pixels
  uint16_t buttons = 0;         // kButtons: bit 0 left, bit 1 right
  std::string file;             // kShot
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;   // `type` and `click` already expanded
  std::string error;                     // "script line N: ..." when the script is bad
};

ParsedScript ParseScript(std::istream& in);

// The keystroke for a key name of the script language, or false.
bool KeyStrokeForName(const std::string& name, platform::KeyStroke& out);

}  // namespace mirl::host
