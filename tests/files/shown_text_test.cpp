// Text from files on its way to a terminal: control bytes escaped, letters kept, and through
// the stream buffer the line ends and tabs of the messages themselves kept as well.

#include "files/shown_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace mirl::files {
namespace {

TEST(ShownText, ControlBytesAreEscapedLettersStay) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"Mirl CD", "Mirl CD"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {"a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
      {std::string("n\0l", 3), "n\\x00l"},
      {"\xC2\x9B"
       "31m",
       "\\u009B31m"},  // C1 CSI in UTF-8
      {"Újság ♫", "Újság ♫"},
      {"\xFF\xE2\x99", "\\xFF\\xE2\\x99"},  // no UTF-8, and a cut sequence
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
}

// Written in pieces as a stream writes them (a UTF-8 letter split between two writes, a
// flush after each), the text comes out as ShownText of each line, line ends and tabs kept.
TEST(ShownStreamBuffer, EscapesWhatPassesKeepingLineEndsAndTabs) {
  struct Case {
    std::vector<std::string> pieces;
    const char* shown;
  };
  const Case cases[] = {
      {{"list\t", "\x1B[2J", "\n"}, "list\t\\x1B[2J\n"},
      {{"\xC3", "\x9Ajs\xC3", "\xA1g\n"}, "Újság\n"},
      {{"name: ", "a\rb"}, "name: a\\x0Db"},      // the last line, at the end
      {{"\xE2\x99"}, "\\xE2\\x99"},               // a letter cut by the end
      {{"\xC2", "\x9B", "1m\n"}, "\\u009B1m\n"},  // a C1 control split in two
  };
  for (const Case& c : cases) {
    std::ostringstream target;
    {
      ShownStreamBuffer shown(target.rdbuf());
      std::ostream out(&shown);
      for (const std::string& piece : c.pieces) out << piece << std::flush;
    }
    EXPECT_EQ(target.str(), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace mirl::files
