// The headless script language.

#include "host/headless/script.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mirl::host {
namespace {

using Kind = ScriptCommand::Kind;

// Wraps the text in a stream for ParseScript. Line numbers in the result count from the first line
// of `text`, starting at 1.
ParsedScript Parse(const std::string& text) {
  std::istringstream in(text);
  return ParseScript(in);
}

TEST(Script, CommandsCommentsAndExpansion) {
  const auto s = Parse(
      "# a comment\n"
      "frames 3   # trailing comment\n"
      "\n"
      "key Esc\n"
      "key #\n"
      "key F11\n"
      "type ab\n"
      "click 10 20 right\n"
      "shot out.png\n"
      "quit\n");
  // Comparing the message instead of testing a flag prints the parser's complaint on failure. Both
  // ASSERTs stop the test before the indexing below could run past the commands.
  ASSERT_EQ(s.error, "");
  const auto& c = s.commands;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].kind, Kind::kFrames);
  EXPECT_EQ(c[0].frames, 3u);
  EXPECT_EQ(c[0].line, 2);
  EXPECT_EQ(c[1].key.scan, 0x01);
  EXPECT_EQ(c[1].key.character, 0x1B);
  // In "key #" the sign is the key itself, while after "frames 3" it starts a comment.
  EXPECT_EQ(c[2].key.character, '#');
  EXPECT_EQ(c[3].key.scan, 0x85);
  EXPECT_EQ(c[3].key.character, 0);
  // type: its text, typed by the host a character a frame.
  EXPECT_EQ(c[4].kind, Kind::kType);
  // The command does not carry its text. ParsedScript does, so Text needs the script that the
  // command came from.
  EXPECT_EQ(s.Text(c[4]), "ab");
  // click: one command; the host moves, presses, waits 2 frames, releases, waits 2 frames.
  EXPECT_EQ(c[5].kind, Kind::kClick);
  EXPECT_EQ(c[5].x, 10);
  EXPECT_EQ(c[5].y, 20);
  // `buttons` is a mask: right is button 1, so 1 << 1 = 2.
  EXPECT_EQ(c[5].buttons, 2);
  EXPECT_EQ(c[6].kind, Kind::kShot);
  EXPECT_EQ(s.Text(c[6]), "out.png");
  EXPECT_EQ(c[7].kind, Kind::kQuit);
  EXPECT_EQ(c[7].line, 10);
}

// A script costs about its own size: a type line holds its text once, and commands are
// small. A script over the stated size is refused with a message, not read into memory.
TEST(Script, CommandsAreCompactAndTheSizeIsCapped) {
  EXPECT_LE(sizeof(ScriptCommand), 24u);
  const std::string text(1 << 20, 'x');
  const auto typed = Parse("type " + text + "\n");
  ASSERT_EQ(typed.error, "");
  ASSERT_EQ(typed.commands.size(), 1u);
  EXPECT_EQ(typed.Text(typed.commands[0]), text);
  // The factor 3 leaves room for the spare capacity of a string that grows by doubling, yet still
  // catches several copies of the 1 MiB text.
  EXPECT_LT(typed.texts.capacity(), 3 * text.size());

  // Newlines alone are valid and give no commands, so only the size can cause this error. The cap
  // is inclusive: one byte more fails, exactly kMaxScriptBytes passes.
  const auto too_large = Parse(std::string(kMaxScriptBytes + 1, '\n'));
  EXPECT_EQ(too_large.error, "the script is larger than 16 MB");
  EXPECT_TRUE(too_large.commands.empty());
  const auto at_the_cap = Parse(std::string(kMaxScriptBytes, '\n'));
  EXPECT_EQ(at_the_cap.error, "");
}

TEST(Script, HoldIsACommandOfItsOwn) {
  const auto s = Parse("frames 2\nhold\nshot after.png\n");
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[1].kind, Kind::kHold);
  EXPECT_EQ(s.commands[1].line, 2);
}

// An error discards the whole script: "frames 1" before a bad second line leaves no command
// behind.
TEST(Script, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"frames 1\njump 3\n", "script line 2: unknown command 'jump'"},
      {"frames x\n", "script line 1: frames takes"},
      {"frames -2\n", "script line 1: frames takes"},
      {"key NoSuchKey\n", "script line 1: key takes"},
      {"move 640 0\n", "script line 1: the position"},
      {"click 1 2 middle\n", "script line 1: click takes left"},
      {"press\n", "script line 1: press takes"},
      {"shot\n", "script line 1: shot takes"},
      {"\n\nrelease now\n", "script line 3: release takes nothing"},
      {"frames 1\nhold 5\n", "script line 2: hold takes nothing"},
      // A crafted script's control bytes are shown escaped, never sent to the terminal.
      {"fr\x1B[31mames 2\n", "script line 1: unknown command 'fr\\x1B[31mames'"},
  };
  for (const auto& c : cases) {
    const auto s = Parse(c.text);
    // rfind at position 0 is a prefix test, so the table may stop before the end of a message.
    EXPECT_EQ(s.error.rfind(c.error, 0), 0u) << s.error;
    EXPECT_TRUE(s.commands.empty());
  }
}

TEST(Script, KeyNames) {
  struct Case {
    const char* name;
    uint8_t scan;
    uint8_t character;
  };
  // Keys without a character give 0 there and are told apart by scan code alone. Letters keep
  // their case: "M" gives 'M'.
  const Case cases[] = {
      {"Enter", 0x1C, 0x0D}, {"Up", 0x48, 0},   {"Down", 0x50, 0}, {"Left", 0x4B, 0},
      {"Right", 0x4D, 0},    {"Home", 0x47, 0}, {"End", 0x4F, 0},  {"PgUp", 0x49, 0},
      {"PgDn", 0x51, 0},     {"F1", 0x3B, 0},   {"F10", 0x44, 0},  {"F12", 0x86, 0},
      {"Space", 0x39, ' '},  {"i", 0x17, 'i'},  {"M", 0x32, 'M'},  {"1", 0x02, '1'},
  };
  for (const auto& c : cases) {
    platform::KeyStroke k;
    ASSERT_TRUE(KeyStrokeForName(c.name, k)) << c.name;
    EXPECT_EQ(k.scan, c.scan) << c.name;
    EXPECT_EQ(k.character, c.character) << c.name;
  }
  platform::KeyStroke k;
  EXPECT_FALSE(KeyStrokeForName("F13", k));
  EXPECT_FALSE(KeyStrokeForName("", k));
}

}  // namespace
}  // namespace mirl::host
