// Scenario runs of the sample issue's MIRL#CD.EXE on an empty drive C: (a first run): the
// music question, the adapter menu on the screen and on standard output, the settings
// file that the choices give.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "display/modes.h"
#include "music/scenario.h"
#include "platform/video_bios.h"
#include "support/indexed_png.h"

namespace mirl::test {
namespace {

// Where the text is drawn in the BIOS's 8x16 font in `colour` on colour 0, from text row
// `row`, column `col` of the 640x480 screen of mode 12h. Empty when it is; else what differs.
std::string TextAt(const IndexedPng& shot, int row, int col, const std::string& text,
                   uint8_t colour) {
  // The font is read as 16 bytes for each character, one byte for each pixel row, with bit 7 as
  // the leftmost pixel. For 'A' (65) the byte of row y = 3 is font[65 * 16 + 3] = font[1043].
  const auto& font = platform::VideoBios::Font();
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps characters of 80h and above from becoming a negative font index where char is
    // signed.
    const auto c = static_cast<uint8_t>(text[i]);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool on = (font[c * 16u + static_cast<unsigned>(y)] & (0x80 >> x)) != 0;
        const int px = 8 * (col + static_cast<int>(i)) + x, py = 16 * row + y;
        // Pixels that are off in the glyph must be colour 0, so leftovers of other text inside a
        // cell are a difference too.
        const uint8_t want = on ? colour : 0;
        if (shot.at(px, py) != want) {
          return "character " + std::to_string(i) + " ('" + text[i] + "') pixel (" +
                 std::to_string(px) + ", " + std::to_string(py) + ") is " +
                 std::to_string(shot.at(px, py)) + ", not " + std::to_string(want);
        }
      }
    }
  }
  return {};
}

// The whole text row from column `from` on is blank.
bool BlankFrom(const IndexedPng& shot, int row, int from) {
  // From column 39 this reads x = 312 to 639 in the row's 16 lines. With `from` at 80 or more
  // there is nothing to read and the result is true.
  for (int y = 16 * row; y < 16 * row + 16; ++y)
    for (int x = 8 * from; x < 640; ++x)
      if (shot.at(x, y) != 0) return false;
  return true;
}

constexpr char kFound[] = "Gravis Ultrasound-ot találtam a 240h porton!\r\nAkarsz zenét? (I/N)\r\n";
constexpr char kNotFound[] = "Gravis Ultrasound-ot sajnos nem találtam!\r\n";

TEST(FirstRunMusicQuestion, TheFoundMessageNamesThePortAndOnlyIOrNAnswer) {
  struct Case {
    const char* answer;
    uint8_t music;
  };
  const Case cases[] = {{"i", 1}, {"I", 1}, {"n", 0}, {"N", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each answer gets its own scenario, since a run that ends in a choice leaves a settings file.
    Scenario s("question");
    // "x" and "3" are not answers: "3" would otherwise choose the adapter before "5" does.
    const auto r =
        s.Run({"--gus", "240"}, std::string("frames 5\nkey x\nframes 3\nkey 3\nframes 3\nkey ") +
                                    c.answer + "\nframes 3\nkey 5\nframes 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(r.output.rfind(kFound, 0), 0u) << r.output;
    // The menu follows the question directly: neither the ignored keys nor the answer may be
    // echoed in between.
    EXPECT_EQ(r.output.find("\n\rDETECTED:"), std::string(kFound).size());
    // Four bytes: adapter id, music 0 or 1, then the ModeTable entry with its low byte first. Had
    // the "3" reached the menu, the first byte would be 3 instead of 5.
    EXPECT_EQ(s.Settings(), (std::vector<uint8_t>{5, c.music, static_cast<uint8_t>(ModeTable[5]),
                                                  static_cast<uint8_t>(ModeTable[5] >> 8)}));
    EXPECT_EQ(s.ModuleUnpacked(), c.music == 1);
    EXPECT_EQ(r.output.find("Decompressing modul.") != std::string::npos, c.music == 1);
  }
}

TEST(FirstRunMusicQuestion, WithoutCardTheNotFoundMessageTakesOneKeyAndMusicStaysOff) {
  Scenario s("nocard");
  // The one key is "3"; "7" chooses the adapter.
  const auto r = s.Run({"--gus", "none"}, "frames 5\nkey 3\nframes 3\nkey 7\nframes 5\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_EQ(r.output.rfind(std::string(kNotFound) + "\n\rDETECTED:", 0), 0u) << r.output;
  EXPECT_EQ(r.output.find("Akarsz"), std::string::npos);
  // The 7 in the first byte shows that the "3" was used up by the message and did not reach the
  // menu.
  EXPECT_EQ(s.Settings(), (std::vector<uint8_t>{7, 0, static_cast<uint8_t>(ModeTable[7]),
                                                static_cast<uint8_t>(ModeTable[7] >> 8)}));
  EXPECT_FALSE(s.ModuleUnpacked());
  EXPECT_EQ(r.output.find("Decompressing"), std::string::npos);
}

// The menu, as the screen and standard output show it.
struct MenuCase {
  const char* name;
  std::vector<std::string> options;
  std::string detected;  // standard output from "DETECTED:" to the header
  int header_row;
};

// The menu's twelve rows as the program prints them, each ended by LF CR, then the Esc line.
std::string List() {
  // The first row is printed on the header's line, after its 18 characters, so it has no indent of
  // its own: its "0." lands in column 19, below which the other rows start after 19 spaces.
  const char* const rows[] = {
      " 0. WD PARADiSE             C. EVEREX            ",
      "                   1. VESA                    D. OAK               ",
      "                   2. TRiDENT                 E. CHiPS & TECH OLD  ",
      "                   3. ET-4000 COMPATiBLES     F. REALTEK           ",
      "                   4. ViDEO 7                 G. S3 805/801/865/911",
      "                   5. ATi                     H. CiRRUS LOGiC, AVGA",
      "                   6. AHEAD A                 i. MX-68010          ",
      "                   7. AHEAD B                 J. PRiMUS P-2000     ",
      "                   8. DiAMOND SPEEDSTAR 24    K. AVANCE AL-2101    ",
      "                   9. STB                     L. OLD COMPAQ        ",
      "                   A. NCR                     M. MX-86010 v2.0     ",
      "                   B. ET-3000 COMPATiBLES                          ",
  };
  std::string s;
  for (const char* row : rows) s += std::string(row) + "\n\r";
  // The last row's line end and two more leave two empty rows, so with the header on row h the Esc
  // line is on row h + 14.
  return s + "\n\r\n\r" + std::string(46, ' ') + "ESC. QUiTS NOW\n\r";
}

TEST(AdapterMenu, ShowsWhatWasDetectedAndTheFamilies) {
  const std::string warning =
      "\n\rDON'T SELECT VESA NOW, BECAUSE UNABLE TO READ FROM THE WiNDOW A.\n\r"
      "PLEASE LOAD A BETTER VESA DRiVER, iF YOU WANNA SELECT VESA !";
  // Guards the literal against typing slips: 64 and 60 characters and two line ends of 2 bytes.
  ASSERT_EQ(warning.size(), 128u);
  // The 19 spaces put the text under the adapter's name, as "DETECTED:" and its 10 spaces are also
  // 19 wide.
  const std::string vesa = "\n\r" + std::string(19, ' ') + "VESA COMPATiBLE SVGA\n\r";
  // Without VESA, "UNKNOWN SVGA" follows the adapter's name with no separator, or stands alone
  // when no name is printed, as for s3.
  const MenuCase cases[] = {
      {"et4000", {"--adapter", "et4000"}, "TSENG ET-4000 SVGA" + vesa, 5},
      {"trident without VESA",
       {"--adapter", "trident", "--vesa", "no"},
       "TRiDENT SVGAUNKNOWN SVGA",
       3},
      {"et4000, window A not readable",
       {"--adapter", "et4000", "--vesa", "readonly"},
       "TSENG ET-4000 SVGA" + vesa + warning,
       7},
      {"paradise", {"--adapter", "paradise"}, "PARADiSE SVGA" + vesa, 5},
      {"et3000 without VESA",
       {"--adapter", "et3000", "--vesa", "no"},
       "TSENG ET-3000 SVGAUNKNOWN SVGA",
       3},
      {"realtek", {"--adapter", "realtek"}, "REALTEK SVGA" + vesa, 5},
      {"ahead-a", {"--adapter", "ahead-a"}, "AHEAD SVGA" + vesa, 5},
      {"s3 without VESA", {"--adapter", "s3", "--vesa", "no"}, "UNKNOWN SVGA", 3},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s("menu");
    auto options = c.options;
    options.insert(options.end(), {"--gus", "240"});
    // "n" answers the music question; the picture has to be taken before Esc closes the menu.
    const auto r = s.Run(options, "frames 5\nkey n\nframes 5\nshot menu.png\nkey Esc\nframes 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    const size_t at = r.output.find("\n\rDETECTED:");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The comparison runs to the end of the output, so anything printed after the Esc line would
    // fail it as well.
    EXPECT_EQ(r.output.substr(at),
              "\n\rDETECTED:          " + c.detected + "\n\r\n\rCHOOSE A VGA CARD:" + List())
        << r.output;

    const IndexedPng shot = ReadIndexedPng((s.folder() / "menu.png").string());
    // These are ASSERTs because the pixel checks below read fixed positions of a 640x480 picture.
    ASSERT_EQ(shot.error, "");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    EXPECT_TRUE(BlankFrom(shot, 0, 0));
    EXPECT_EQ(TextAt(shot, 1, 0, "DETECTED:          ", 3), "");
    // The name from column 19 in the colour of DOS output.
    const std::string first = c.detected.substr(0, c.detected.find('\n'));
    EXPECT_EQ(TextAt(shot, 1, 19, first, 7), "");
    // Without a line end in `detected`, find gives npos and `first` is the whole string: for
    // trident 24 characters, so blank from column 43.
    EXPECT_TRUE(BlankFrom(shot, 1, 19 + static_cast<int>(first.size())));
    if (c.detected.find("VESA COMPATiBLE") != std::string::npos) {
      EXPECT_EQ(TextAt(shot, 2, 19, "VESA COMPATiBLE SVGA", 7), "");
      EXPECT_TRUE(BlankFrom(shot, 2, 39));
    }
    // Only the case with the unreadable window A has its header on row 7, so the row number
    // selects the warning checks.
    if (c.header_row == 7) {
      EXPECT_EQ(
          TextAt(shot, 4, 0, "DON'T SELECT VESA NOW, BECAUSE UNABLE TO READ FROM THE WiNDOW A.", 4),
          "");
      EXPECT_EQ(
          TextAt(shot, 5, 0, "PLEASE LOAD A BETTER VESA DRiVER, iF YOU WANNA SELECT VESA !", 4),
          "");
    }
    const int h = c.header_row;
    EXPECT_TRUE(BlankFrom(shot, h - 1, 0));
    EXPECT_EQ(TextAt(shot, h, 0, "CHOOSE A VGA CARD:", 3), "");
    // Column 18 and not 19, because the text begins with the space before "0.".
    EXPECT_EQ(TextAt(shot, h, 18, " 0. WD PARADiSE", 7), "");
    EXPECT_EQ(TextAt(shot, h, 46, "C. EVEREX", 7), "");
    EXPECT_EQ(TextAt(shot, h + 11, 19, "B. ET-3000 COMPATiBLES", 7), "");
    EXPECT_EQ(TextAt(shot, h + 14, 46, "ESC. QUiTS NOW", 7), "");
    // Esc: no settings file, so the next start is a first run again.
    EXPECT_FALSE(s.HasSettings());
  }
}

TEST(AdapterMenu, KeysChooseTheFamily) {
  struct Case {
    const char* keys;  // script lines
    uint8_t id;
  };
  const Case cases[] = {
      {"key m", 22},
      {"key M", 22},
      {"key i", 18},
      {"key I", 18},
      {"key Left", 20},
      {"key Up", 17},
      {"key 0", 0},
      {"key 9", 9},
      {"key A", 10},
      {"key a", 10},
      // Not keys of the menu: letters after M, other characters, F1 (scan code 3Bh, ';').
      {"key N\nframes 2\nkey z\nframes 2\nkey #\nframes 2\nkey F1\nframes 2\nkey Enter\nframes "
       "2\nkey 4",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario s("keys");
    // The "x" is the one key that the not-found message takes; the case's keys then go to the
    // menu.
    const auto r = s.Run({"--gus", "none"},
                         std::string("frames 5\nkey x\nframes 5\n") + c.keys + "\nframes 5\n");
    EXPECT_EQ(r.exit_code, 0) << r.errors;
    EXPECT_EQ(s.Settings(), (std::vector<uint8_t>{c.id, 0, static_cast<uint8_t>(ModeTable[c.id]),
                                                  static_cast<uint8_t>(ModeTable[c.id] >> 8)}));
  }
}

TEST(AdapterMenu, EscEndsWithExitCodeZeroAndTheNextStartAsksAgain) {
  Scenario s("esc");
  // The "i" answers the music question here; in the menu the same key would choose adapter 18.
  const auto r = s.Run({"--gus", "240"}, "frames 5\nkey i\nframes 5\nkey Esc\nframes 5\n");
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  EXPECT_FALSE(s.HasSettings());
  // Music was accepted, yet nothing is unpacked when the menu is left without a choice.
  EXPECT_FALSE(s.ModuleUnpacked());
  // The same scenario is run again, so this start sees whatever the first one left on drive C:.
  const auto again = s.Run({"--gus", "240"}, "frames 5\nkey n\nframes 5\nkey 3\nframes 5\n");
  EXPECT_EQ(again.output.rfind(kFound, 0), 0u);
  // The mode is written out here, 002Eh with the low byte first, so this check does not depend on
  // ModeTable as the others do.
  EXPECT_EQ(s.Settings(), (std::vector<uint8_t>{3, 0, 0x2E, 0x00}));
}

}  // namespace
}  // namespace mirl::test
