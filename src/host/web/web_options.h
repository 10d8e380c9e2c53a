#pragma once
// The browser edition's pieces that need no browser, so that the native tests check them:
// host options from the page's query string, the keys of the page's key events, and the
// issue's data tables found in the program file the page fetched.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/issue_tables.h"
#include "platform/keyboard.h"

namespace mirl::host::web {

// The query string ("?adapter=trident&gus=none&mouse=no&xms-kb=100", with or without the
// '?') as the desktop command line's arguments ("--adapter", "trident", "--gus", "none",
// "--no-mouse", "--xms-kb", "100"), which ParseCommandLine then checks as on the desktop.
// The page takes the options of the virtual PC: adapter, vesa, gus, mouse and xms (yes or
// no), xms-kb. Values are percent-decoded ('+' is a blank) and checked as the desktop checks
// them. `error` names the option as the address has it and the values it takes (the page
// shows it on its cover before the start).
struct QueryArguments {
  std::vector<std::string> args;
  std::string error;
};
QueryArguments QueryToArguments(std::string_view query);

// A key event's `key` value (the DOM's name of the key, or the text it types) with its
// modifiers, as the PC keystroke the desktop host gives for it: named keys by their scan
// code, typed characters (Hungarian letters whatever the layout) as their code page 852
// byte. False for keys that do not reach the program (modifiers alone, F11, F12, browser
// shortcuts with Ctrl or Meta).
bool KeyStrokeForKey(std::string_view key, bool ctrl, bool alt, bool meta,
                     platform::KeyStroke& out);

// The issue's tables in the file the page holds: a program file of ours (its tables record
// found by its signature and checked) or the DOS program file of the disc (its tables found
// by structure). `error` says what is wrong; `notes` what the reading made do with.
struct TablesResult {
  std::unique_ptr<data::IssueTables> tables;
  std::string error;
  std::vector<std::string> notes;
};
TablesResult TablesFromProgramFile(const std::vector<uint8_t>& file);

}  // namespace mirl::host::web
