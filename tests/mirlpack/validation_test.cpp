// Every rule that `mirlpack build` checks: a small valid issue, changed in one place per
// case, must fail with exit status 1, a message naming the file (and line) and the
// problem, and no output written.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <zlib.h>

#include "base/error.h"
#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/summary.h"
#include "support/files.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;

// Changes the first occurrence only, and fails the test if the text is not there. Without that
// check a changed fixture could leave the issue valid, and the case would fail later for a reason
// hard to see.
void Replace(Files& files, const std::string& name, const std::string& from,
             const std::string& to) {
  std::string& text = files.at(name);
  const size_t at = text.find(from);
  // ASSERT needs a function that returns void and leaves only this helper, so the caller goes on
  // with the text unchanged.
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Replaces line `line` (0-based) of toc.txt.
void TocLine(Files& files, size_t line, const std::string& text) {
  std::string& toc = files.at("toc.txt");
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = toc.find('\n', start) + 1;
  // The newline stays, so the lines below keep their slots. The index is 0-based while messages
  // count from 1: TocLine(f, 7, ...) is reported as toc.txt:8.
  toc.replace(start, toc.find('\n', start) - start, text);
}

// As many blank lines as `count`. Put before some text, they move it down by that number of lines.
std::string Lines(size_t count) { return std::string(count, '\n'); }

// One way to break the valid issue. `change` edits the files in memory before they are written,
// and `plant` then works on the folder itself, for what a map of texts cannot express.
struct Case {
  const char* name;
  std::function<void(Files&)> change;
  // Searched for anywhere in standard error, so it can leave out the path of the temporary folder
  // that stands before the file name.
  const char* message;  // a part of the message
  // Called with the issue folder once its files are written (for links).
  std::function<void(const fs::path&)> plant = nullptr;
};

// A small PNG whose header claims a `width` x `height` indexed picture: a palette and a
// few bytes of image data, far fewer than the size needs.
std::string HugePngHeader(uint32_t width, uint32_t height) {
  // The eight bytes that open every PNG file. After them come only chunks, which the lambda below
  // writes.
  std::string png = "\x89PNG\r\n\x1A\n";
  // Appends one chunk: the length, the type, the data and a checksum. With correct checksums the
  // picture is not refused as damaged, so what a case meets is its claimed size.
  auto chunk = [&](const char* type, const std::string& data) {
    // The length counts the data alone, without the four bytes of the type or the checksum.
    const auto length = static_cast<uint32_t>(data.size());
    // PNG numbers are big-endian, so the highest byte goes first. A width of 16384, which is
    // 4000h, is written as 00 00 40 00.
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(length >> shift);
    // The checksum covers type and data but not the length, so these two are joined first.
    const std::string body = type + data;
    png += body;
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(crc >> shift);
  };
  std::string header;
  for (uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(value >> shift);
  }
  // The length 5 is needed because the literal holds zero bytes. Without it the string would end
  // at the first of them, after two bytes, and the header would be too short.
  header += std::string("\x08\x03\x00\x00\x00", 5);  // 8-bit indexed, not interlaced
  chunk("IHDR", header);
  // Six bytes are two palette entries of three bytes each.
  chunk("PLTE", std::string(6, '\x40'));
  // A picture of 16384x16384 needs 16384 * (1 + 16384) = 268,451,840 bytes once unpacked, and this
  // gives 4096. A build that decoded first would report the short data instead of the size.
  const std::string zeros(4096, '\0');
  // compressBound gives the largest size the packed data can have. compress then sets packed_size
  // to the bytes it really used, and only those go into the chunk.
  std::vector<Bytef> packed(compressBound(zeros.size()));
  uLongf packed_size = packed.size();
  compress(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
  chunk("IDAT", std::string(packed.begin(), packed.begin() + static_cast<long>(packed_size)));
  chunk("IEND", "");
  return png;
}

// Replaces the issue's file `name` with a link to `target`.
void LinkIn(const fs::path& issue, const std::string& name, const fs::path& target) {
  // create_symlink fails if the name is taken, so the file that WriteIssue made has to go first.
  fs::remove(issue / name);
  // A relative target is resolved from the folder that holds the link, not from the current
  // directory: from articles/, `../../x` is a file beside the issue folder.
  fs::create_symlink(target, issue / name);
}

const Case kCases[] = {
    // The manifest.
    {"UnknownDirective", [](Files& f) { f["issue.txt"] += "colour 4\n"; },
     "issue.txt:27: unknown directive 'colour'"},
    {"MissingToc", [](Files& f) { Replace(f, "issue.txt", "toc       toc.txt\n", ""); },
     "issue.txt: no 'toc' directive"},
    {"MissingIcon", [](Files& f) { Replace(f, "issue.txt", "icon 13 icons/13.png\n", ""); },
     "no 'icon 13' directive"},
    {"IconNumberOutOfRange", [](Files& f) { f["issue.txt"] += "icon 14 icons/0.png\n"; },
     "issue.txt:27: icon number '14' must be 0 to 13"},
    {"SecondPalette", [](Files& f) { f["issue.txt"] += "palette art/issue.pal\n"; },
     "issue.txt:27: second palette (the first is on line 2)"},
    {"DitherOnNonPicture",
     [](Files& f) { Replace(f, "issue.txt", "toc.txt\n", "toc.txt dither\n"); },
     "toc: unexpected 'dither'"},
    {"OverrideOutOfRange", [](Files& f) { Replace(f, "issue.txt", "46 6 6 6", "46 64 6 6"); },
     "issue.txt:3: menu-palette-override: values must be 0 to 63"},
    {"EntryKindUnknown", [](Files& f) { f["issue.txt"] += "entry 6 movie a.avi\n"; },
     "issue.txt:27: entry kind 'movie'"},
    {"EntryTwice", [](Files& f) { f["issue.txt"] += "entry 5 article articles/a25.txt\n"; },
     "issue.txt:27: slot 5 already has an entry on line 25"},
    {"EntryBeyondToc",
     [](Files& f) {
       // The fixture has 40 lines, so this makes 41, with slots 0 to 40. Entry 41 would need a
       // 42nd line.
       f["toc.txt"] += "one more\n";
       f["issue.txt"] += "entry 41 article articles/a25.txt\n";
     },
     "issue.txt:27: entry 41: the table of contents has only 41 lines"},
    {"EntryNotShown",
     [](Files& f) {
       // With 42 lines slot 41 does exist, but only complete blocks of 20 are shown. Slots 40 and
       // 41 fall after the second block, which gives another message than a line that is not
       // there.
       f["toc.txt"] += "one more\none more\n";
       f["issue.txt"] += "entry 41 article articles/a25.txt\n";
     },
     "issue.txt:27: entry 41: the line is after the last complete block (40 lines are shown)"},
    // The issue's identity.
    {"NameTwice", [](Files& f) { f["issue.txt"] += "name Mirl CD\nname Zene\n"; },
     "issue.txt:28: second 'name' (the first is on line 27)"},
    {"NameEmpty", [](Files& f) { f["issue.txt"] += "name   # none yet\n"; },
     "issue.txt:27: name: the issue's name is missing"},
    {"NameTooLong", [](Files& f) { f["issue.txt"] += "name " + std::string(80, 'x') + "\n"; },
     "issue.txt:27: the issue's name is 80 bytes long, at most 79 are allowed"},
    {"NameWithTab", [](Files& f) { f["issue.txt"] += "name Mirl\tCD\n"; },
     "issue.txt:27: the issue's name holds a control character"},
    {"NameNotUtf8", [](Files& f) { f["issue.txt"] += "name Mirl \xE9j\n"; },
     "issue.txt:27: the issue's name is not valid UTF-8"},
    {"NumberTooLong", [](Files& f) { f["issue.txt"] += "number " + std::string(32, '9') + "\n"; },
     "issue.txt:27: the issue's number is 32 bytes long, at most 31 are allowed"},
    {"DateNotIso", [](Files& f) { f["issue.txt"] += "date 1995.03.15\n"; },
     "issue.txt:27: date '1995.03.15' must be a day written YYYY-MM-DD"},
    {"DateNoSuchDay", [](Files& f) { f["issue.txt"] += "date 1995-02-29\n"; },
     "issue.txt:27: date '1995-02-29' must be a day"},
    {"DateMonth13", [](Files& f) { f["issue.txt"] += "date 1995-13-01\n"; },
     "issue.txt:27: date '1995-13-01'"},
    {"DateTwoFields", [](Files& f) { f["issue.txt"] += "date 1995-03-15 1995-04-15\n"; },
     "issue.txt:27: date '1995-03-15 1995-04-15'"},
    {"PictureNameLowerCase",
     [](Files& f) { Replace(f, "issue.txt", "picture MIRL ", "picture Mirl "); },
     "issue.txt:22: picture name 'Mirl' must be 1 to 8 of A-Z and 0-9"},
    {"PictureNameTooLong",
     [](Files& f) { f["issue.txt"] += "picture ABCDEFGHI pictures/mirl.png\n"; },
     "picture name 'ABCDEFGHI'"},
    {"PictureNameTwice", [](Files& f) { f["issue.txt"] += "picture MIRL pictures/svga1.png\n"; },
     "issue.txt:27: picture MIRL is already named on line 22"},
    {"MissingFile", [](Files& f) { f.erase("music/test.mod"); },
     "issue.txt:7:11: " /* the place that names it */},
    {"MissingFileNamesTheFile", [](Files& f) { f.erase("music/test.mod"); },
     "music/test.mod: cannot be opened for reading"},
    // More than a stream may unpack to: an issue that list and extract would refuse.
    {"ModuleTooLarge", [](Files& f) { f["music/test.mod"].resize((size_t{16} << 20) + 1); },
     "music/test.mod: is too large (16777217 bytes, at most 16777216)"},
    // What one edition would not play: the issue would be silent there.
    {"ModuleNotAModOfFourSixOrEightChannels",
     [](Files& f) { f["music/test.mod"].replace(1080, 4, "10CH"); },
     "music/test.mod: not a MOD module of 4, 6 or 8 channels (the signature at offset 1080 is "
     "'10CH'; the reader plays M.K., M!K!, FLT4, 4CHN, 6CHN, 8CHN, FLT8, CD81 and OKTA)"},
    {"ModuleCutShort", [](Files& f) { f["music/test.mod"].resize(2000); },
     "music/test.mod: cut short: its patterns and samples take 3164 bytes, the file has 2000"},
    // Palette and font.
    {"PaletteNotJasc", [](Files& f) { f["art/issue.pal"] = "GIMP Palette\n"; },
     "art/issue.pal:1: not a JASC-PAL palette"},
    {"PaletteBadEntry", [](Files& f) { Replace(f, "art/issue.pal", "\n0 ", "\n256 "); },
     "art/issue.pal:4: an entry must be three numbers from 0 to 255"},
    {"PaletteShort",
     [](Files& f) {
       std::string& text = f.at("art/issue.pal");
       // The search starts before the final newline, so it finds the one that ends the line above.
       // Cutting there removes exactly the last palette entry and leaves 255.
       text.resize(text.rfind('\n', text.size() - 2) + 1);
     },
     "the palette ends after 255 of 256 entries"},
    {"FontWrongSize", [](Files& f) { f["font/font.bin"].resize(4000); },
     "font/font.bin: is neither a PSF font nor a raw font of 4096 bytes"},
    // Pictures.
    {"BackdropWrongSize",
     [](Files& f) {
       f["art/menu.png"] =
           testing::IndexedPng(640, 400, [](uint32_t, uint32_t) -> uint8_t { return 1; });
     },
     "art/menu.png: picture is 640x400, must be 640x480"},
    {"TitleNotPng", [](Files& f) { f["art/title.png"] = "GIF89a"; },
     "art/title.png: is not a PNG file"},
    {"TruncatedPng", [](Files& f) { f["art/title.png"].resize(200); },
     "art/title.png: is not a valid PNG file"},
    {"IconWrongSize",
     [](Files& f) {
       // One pixel too narrow. Icon 12 has to be 50x49.
       f["icons/12.png"] =
           testing::IndexedPng(49, 49, [](uint32_t, uint32_t) -> uint8_t { return 1; });
     },
     "icons/12.png: picture is 49x49, icon 12 must be 50x49"},
    {"CelTooWide",
     [](Files& f) {
       f["pictures/svga1.png"] =
           testing::IndexedPng(641, 2, [](uint32_t, uint32_t) -> uint8_t { return 1; });
     },
     "pictures/svga1.png: picture is 641x2, at most 640x480"},
    {"FullScreenEntryWrongSize",
     [](Files& f) {
       f["art/full.png"] =
           testing::IndexedPng(300, 200, [](uint32_t, uint32_t) -> uint8_t { return 1; });
       testing::SetTocLine(f, 7, "Teljes kép");
       f["issue.txt"] += "entry 7 picture art/full.png\n";
     },
     "art/full.png: picture is 300x200, must be 640x480 or 320x200"},
    // The table of contents.
    {"TocLineTooLong", [](Files& f) { TocLine(f, 7, std::string(30, '-') + "ő{hl}"); },
     "toc.txt:8: line holds 32 bytes, at most 31 fit"},
    {"TocOddBlocks", [](Files& f) { f["toc.txt"] += Lines(20); },
     "toc.txt: has 60 lines, that is 3 complete blocks of 20"},
    {"TocOneBlock",
     [](Files& f) {
       std::string& toc = f.at("toc.txt");
       size_t at = 0;
       // After 20 rounds `at` stands just behind the 20th newline, so the cut leaves one complete
       // block.
       for (int i = 0; i < 20; ++i) at = toc.find('\n', at) + 1;
       toc.resize(at);
       // With 20 lines left, slot 25 would be beyond the table of contents and draw an error of
       // its own.
       Replace(f, "issue.txt", "entry 25  article articles/a25.txt\n", "");
     },
     "toc.txt: has 20 lines, that is 1 complete blocks"},
    {"PageWithoutEntry", [](Files& f) { f["toc.txt"] += Lines(40); },
     "toc.txt: page 2 (slots 40 to 79) holds no entry"},
    {"TocUnknownPicture", [](Files& f) { TocLine(f, 3, "{pic LOGO}"); },
     "toc.txt:4:1: picture LOGO is not in the picture directory"},
    {"TocEmphasisIsNotMarkup", [](Files& f) { TocLine(f, 1, "{em}x"); },
     "toc.txt:2:1: {em} is not markup in the table of contents"},
    {"TocPictureOffScreen",
     [](Files& f) {
       f["pictures/mirl.png"] =
           testing::IndexedPng(300, 32, [](uint32_t, uint32_t) -> uint8_t { return 1; });
       TocLine(f, 23, "  {pic MIRL}");
     },
     "toc.txt:24:3: picture MIRL (300x32) at x 348, y 148 runs past the screen's right edge"},
    {"TocPictureBelowScreen",
     [](Files& f) {
       f["pictures/mirl.png"] =
           testing::IndexedPng(40, 340, [](uint32_t, uint32_t) -> uint8_t { return 1; });
     },
     "toc.txt:4:1: picture MIRL (40x340) at x 20, y 148 runs past the screen's bottom"},
    // Articles.
    // A character code page 852 lacks: shown, named, and its plain substitute.
    {"ArticleUnmappableCharacter",
     [](Files& f) { Replace(f, "articles/a25.txt", "Második", "Másodi€"); },
     "articles/a25.txt:2:7: character € (U+20AC EURO SIGN) has no code page 852 byte; write EUR "
     "instead"},
    {"ArticleTypographicQuote",
     [](Files& f) { Replace(f, "articles/a25.txt", "Második", "„Második”"); },
     "articles/a25.txt:2:1: character „ (U+201E DOUBLE LOW-9 QUOTATION MARK) has no code page 852 "
     "byte; write \" instead"},
    {"ArticleSingleQuote", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "sor’s"); },
     "articles/a25.txt:2:12: character ’ (U+2019 RIGHT SINGLE QUOTATION MARK) has no code page "
     "852 byte; write ' instead"},
    {"ArticleEnDash", [](Files& f) { Replace(f, "articles/a25.txt", "vége-jel", "vége–jel"); },
     "articles/a25.txt:1:17: character – (U+2013 EN DASH) has no code page 852 byte; write - "
     "instead"},
    {"TocEmDash", [](Files& f) { TocLine(f, 6, "Rovat — hírek"); },
     "toc.txt:7:7: character — (U+2014 EM DASH) has no code page 852 byte; write - instead"},
    {"ArticleEllipsis", [](Files& f) { Replace(f, "articles/a25.txt", "sor.", "sor…"); },
     "articles/a25.txt:2:12: character … (U+2026 HORIZONTAL ELLIPSIS) has no code page 852 byte; "
     "write ... instead"},
    {"ArticleNarrowNoBreakSpace",
     [](Files& f) { Replace(f, "articles/a25.txt", "Második sor", "Második\u202Fsor"); },
     "articles/a25.txt:2:8: character (U+202F NARROW NO-BREAK SPACE) has no code page 852 byte; "
     "write a space instead"},
    {"ArticleUnnamedCharacter",
     [](Files& f) { Replace(f, "articles/a25.txt", "Második", "Másodi中"); },
     "articles/a25.txt:2:7: character 中 (U+4E2D) has no code page 852 byte"},
    // A file in another encoding: which one it looks like, and to save it as UTF-8.
    {"ArticleMalformedUtf8", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "s\xC3(r"); },
     "articles/a25.txt:2:10: malformed UTF-8: the file is not UTF-8 text"},
    {"ArticleLatin2OrWindows1250",
     [](Files& f) { f["articles/a25.txt"] = "R\xF6vid cikk\nM\xE1sodik sor.\n"; },
     "articles/a25.txt:1:2: malformed UTF-8: the file is not UTF-8 text; it looks like "
     "Windows-1250 or ISO 8859-2 (the byte F6h here is ö). Save it as UTF-8"},
    {"ArticleWindows1250",
     [](Files& f) { f["articles/a25.txt"] = "\x84Id\xE9zet\x94 sz\xF6veg\n"; },
     "articles/a25.txt:1:1: malformed UTF-8: the file is not UTF-8 text; it looks like "
     "Windows-1250 (the byte 84h here is „). Save it as UTF-8"},
    {"ArticleCodePage852",
     [](Files& f) { f["articles/a25.txt"] = "R\x94vid cikk\nM\xA0sodik sor, \x82s \x8B\n"; },
     "articles/a25.txt:1:2: malformed UTF-8: the file is not UTF-8 text; it looks like code page "
     "852 (the byte 94h here is ö). Save it as UTF-8"},
    {"ArticleUtf16WithMark",
     [](Files& f) { f["articles/a25.txt"] = std::string("\xFF\xFEM\0\xE1\0s\0o\0d\0\n\0", 14); },
     "articles/a25.txt:1:1: the file is UTF-16 (little-endian, with a byte-order mark: Notepad's "
     "\"Unicode\"), not UTF-8. Save it as UTF-8"},
    {"TocUtf16WithoutMark",
     [](Files& f) {
       std::string utf16;
       // Each ASCII character followed by a zero byte is its little-endian UTF-16 form. The braces
       // build a string of two characters, so the zero is kept.
       for (const char c : std::string("Tartalom\nCikk\n")) utf16 += std::string{c, '\0'};
       f["toc.txt"] = utf16;
     },
     "toc.txt:1:1: the file is UTF-16 (little-endian, without a byte-order mark), not UTF-8"},
    {"ArticleUtf16BigEndian",
     [](Files& f) { f["articles/a25.txt"] = std::string("\0M\0\xE1\0s\0o\0d\0\n", 12); },
     "articles/a25.txt:1:1: the file is UTF-16 (big-endian, without a byte-order mark)"},
    // A tab: the reader has no tab stops.
    {"ArticleTab", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "s\tor"); },
     "articles/a25.txt:2:10: a tab: the reader has no tab stops; use spaces"},
    {"TocTab", [](Files& f) { TocLine(f, 5, "Első cikk:\tÁÉÍ"); },
     "toc.txt:6:11: a tab: the reader has no tab stops; use spaces"},
    {"ArticleControlCharacter", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "s\x07or"); },
     "articles/a25.txt:2:10: control character U+0007 (write it as {xHH})"},
    {"ArticleMarkupLookalike", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "Čor"); },
     "articles/a25.txt:2:9: the character Č (U+010C) cannot be written in an article: code page "
     "852 gives it the byte ACh, which the reader takes as the markup {n}"},
    {"ArticleUnknownMarkup", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "{b}sor"); },
     "articles/a25.txt:2:9: unknown markup {b}"},
    {"ArticleUnclosedBrace", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "{hl sor"); },
     "articles/a25.txt:2:9: '{' without its '}'"},
    {"ArticleLoneClosingBrace", [](Files& f) { Replace(f, "articles/a25.txt", "sor", "s}or"); },
     "articles/a25.txt:2:10: a single '}'"},
    {"ArticleTextAfterEof", [](Files& f) { f["articles/a5.txt"] += "\nmore"; },
     "articles/a5.txt:7:6: nothing may follow {eof} but one line end"},
    {"ArticleTwoLineEndsAfterEof", [](Files& f) { f["articles/a5.txt"] += "\r\n\r\n"; },
     "articles/a5.txt:7:6: nothing may follow {eof} but one line end"},
    // Entries attached to their table-of-contents lines, and the lines they stand on.
    {"TocEntryOnBlankLine", [](Files& f) { TocLine(f, 10, "   {entry article articles/a25.txt}"); },
     "toc.txt:11:4: entry 10: the line is blank"},
    {"TocEntryOnRule", [](Files& f) { TocLine(f, 14, "------ {entry article articles/a25.txt}"); },
     "toc.txt:15:8: entry 14: the line is a rule"},
    {"TocEntryOnHighlightedRule",
     [](Files& f) { TocLine(f, 9, "{hl}=====  {entry article articles/a25.txt}"); },
     "toc.txt:10:12: entry 9: the line is a rule"},
    {"IssueEntryOnRule", [](Files& f) { f["issue.txt"] += "entry 7 article articles/a25.txt\n"; },
     "issue.txt:27: entry 7: the line is a rule"},
    {"IssueEntryOnBlankLine",
     [](Files& f) { f["issue.txt"] += "entry 8 article articles/a25.txt\n"; },
     "issue.txt:27: entry 8: the line is blank"},
    {"TocEntryAndIssueEntryForOneSlot",
     [](Files& f) { TocLine(f, 5, "Első cikk {entry article articles/a25.txt}"); },
     "toc.txt:6:11: slot 5 already has an entry, given at "},
    {"TocEntryNotLastOnItsLine",
     [](Files& f) { TocLine(f, 6, "Cím {entry article articles/a25.txt} x"); },
     "toc.txt:7:38: {entry ...} must end its line"},
    {"TocEntryFollowedByMarkup",
     [](Files& f) { TocLine(f, 6, "Cím {entry article articles/a25.txt}{hl}"); },
     "{entry ...} must end its line"},
    {"TocTwoEntriesOnALine",
     [](Files& f) {
       // The first entry takes columns 5 to 36, so the error is placed at column 37, where the
       // second one begins.
       TocLine(f, 6, "Cím {entry article articles/a25.txt}{entry article articles/a5.txt}");
     },
     "toc.txt:7:37: a line can hold one {entry ...}"},
    {"TocEntryKindUnknown", [](Files& f) { TocLine(f, 6, "Cím {entry movie a.avi}"); },
     "toc.txt:7:5: {entry ...} needs 'article' or 'picture' and a file"},
    {"TocEntryWithoutFile", [](Files& f) { TocLine(f, 6, "Cím {entry article}"); },
     "toc.txt:7:5: {entry article ...}: a file name is missing"},
    {"TocEntryDitherOnArticle",
     [](Files& f) { TocLine(f, 6, "Cím {entry article articles/a25.txt dither}"); },
     "unexpected 'dither'"},
    // A missing file, named with the place that names it.
    {"TocEntryFileMissing",
     [](Files& f) { TocLine(f, 6, "Cím {entry article articles/nope.txt}"); }, "toc.txt:7:5: "},
    {"TocEntryFileMissingNamesTheFile",
     [](Files& f) { TocLine(f, 6, "Cím {entry article articles/nope.txt}"); },
     "articles/nope.txt: cannot be opened for reading"},
    {"TocEntryPictureMissing", [](Files& f) { TocLine(f, 6, "Kép {entry picture art/nope.png}"); },
     "toc.txt:7:5: "},
    {"IssueEntryFileMissing",
     [](Files& f) { Replace(f, "issue.txt", "articles/a5.txt", "articles/gone.txt"); },
     "issue.txt:25:19: "},
    {"TocEntryAfterLastBlock",
     [](Files& f) { f["toc.txt"] += "Pótlap {entry article articles/a25.txt}\n"; },
     "toc.txt:41:8: entry 40: the line is after the last complete block (40 lines are shown)"},
    {"TocEntryInArticle",
     [](Files& f) { Replace(f, "articles/a25.txt", "sor", "{entry article articles/a5.txt}"); },
     "articles/a25.txt:2:9: {entry ...} belongs in the table of contents"},
    {"NoEntryAnywhere",
     [](Files& f) {
       // Both entries of the fixture stand in the manifest and none in toc.txt, so removing these
       // two lines leaves the issue without any.
       Replace(f, "issue.txt", "entry 5   article articles/a5.txt\n", "");
       Replace(f, "issue.txt", "entry 25  article articles/a25.txt\n", "");
     },
     "issue.txt: no entry: end a line of toc.txt with {entry article FILE}"},
    {"TocMarkupLookalike", [](Files& f) { TocLine(f, 6, "Rovat: ź"); },
     "toc.txt:7:8: the character ź (U+017A) cannot be written in the table of contents: code "
     "page 852 gives it the byte ABh, which the reader takes as the markup {hl}"},
    {"ArticleUnknownPicture", [](Files& f) { Replace(f, "articles/a5.txt", "SVGA1", "SVGA2"); },
     "articles/a5.txt:4:11: picture SVGA2 is not in the picture directory"},
    {"ArticlePictureBadName", [](Files& f) { Replace(f, "articles/a5.txt", "SVGA1", "svga1"); },
     "articles/a5.txt:4:11: picture name 'svga1' must be 1 to 8 of A-Z and 0-9"},
    {"ArticlePictureBadExtension",
     [](Files& f) { Replace(f, "articles/a5.txt", "SVGA1", "SVGA1.CE"); },
     "articles/a5.txt:4:11: picture extension must be 3 of A-Z and 0-9"},
    {"ArticlePictureOffRight",
     [](Files& f) {
       // Column 78 has 77 glyphs before it, each 8 pixels wide, after a left margin of 10: 10 + 77
       // * 8 = 626. With the picture's 16 pixels that is 642, two more than the screen has.
       Replace(f, "articles/a5.txt", "          {pic SVGA1}", std::string(77, ' ') + "{pic SVGA1}");
     },
     "articles/a5.txt:4:78: picture SVGA1 (16x30) at x 626, y 145 runs past the screen's right "
     "edge"},
    {"ArticlePictureOffBottom",
     [](Files& f) {
       // Line 19 of the page: y = 100 + 15 * 19 = 385; 385 + 100 > 480.
       f["pictures/svga1.png"] =
           testing::IndexedPng(16, 100, [](uint32_t, uint32_t) -> uint8_t { return 1; });
       Replace(f, "articles/a5.txt", "          {pic SVGA1}\n", Lines(16) + "{pic SVGA1}\n");
     },
     "articles/a5.txt:20:1: picture SVGA1 (16x100) at x 10, y 385 runs past the screen's bottom"},
    {"ArticleTooLong", [](Files& f) { f["articles/a25.txt"] = std::string(65534, 'x') + "\n"; },
     "articles/a25.txt: the article is 65536 bytes, at most 65535"},
    {"ArticleTooManyLines", [](Files& f) { f["articles/a25.txt"] = Lines(2000); },
     "articles/a25.txt: the article has 2000 lines, fewer than 2000 fit"},
    // Control bytes from the sources are shown escaped in every message, NUL included.
    {"ControlBytesInAFileName",
     [](Files& f) { Replace(f, "issue.txt", "articles/a25.txt", "articles/a\x1B[31m.txt"); },
     "articles/a\\x1B[31m.txt: cannot be opened for reading"},
    {"ControlBytesInAMarkup", [](Files& f) { f["articles/a25.txt"] = "{\x1B]0;owned\x07}\n"; },
     "\\x1B]0;owned\\x07"},
    {"NulInADirective", [](Files& f) { f["issue.txt"] += std::string("colo\0r 4\n", 9); },
     "issue.txt:27: unknown directive 'colo\\x00r'"},
    // A picture's size is checked from its header, before it is decoded.
    {"PictureHeaderHuge", [](Files& f) { f["pictures/mirl.png"] = HugePngHeader(16384, 16384); },
     "pictures/mirl.png: picture is 16384x16384, at most 640x480"},
    {"BackdropHeaderHuge", [](Files& f) { f["art/menu.png"] = HugePngHeader(640, 1000000); },
     "art/menu.png: picture is 640x1000000, at most 640x480"},
    // Nothing outside the issue folder is read: absolute paths, '..' and links leading out.
    {"ModuleAbsolutePath",
     [](Files& f) { Replace(f, "issue.txt", "music/test.mod", "/etc/hostname"); },
     "issue.txt:7:11: '/etc/hostname' is an absolute path: sources must lie in the issue folder"},
    {"ModuleGoesUp",
     [](Files& f) { Replace(f, "issue.txt", "music/test.mod", "music/../../x.mod"); },
     "issue.txt:7:11: 'music/../../x.mod' goes up out of the issue folder"},
    {"EntryAbsolutePath",
     [](Files& f) { Replace(f, "issue.txt", "articles/a25.txt", "/etc/passwd"); },
     "issue.txt:26:19: '/etc/passwd' is an absolute path"},
    {"PictureGoesUp", [](Files& f) { Replace(f, "issue.txt", "pictures/mirl.png", "../mirl.png"); },
     "issue.txt:22:15: '../mirl.png' goes up out of the issue folder"},
    {"TocEntryGoesUp",
     [](Files& f) {
       // Slot 25 has to be free before the table of contents attaches its own entry there.
       // Otherwise the case would also break the rule of one entry for each slot.
       Replace(f, "issue.txt", "entry 25  article articles/a25.txt\n", "");
       TocLine(f, 25, "Második {entry article ../../secret.txt}");
     },
     "toc.txt:26:9: '../../secret.txt' goes up out of the issue folder"},
    {"TocEntryAbsolutePath",
     [](Files& f) {
       Replace(f, "issue.txt", "entry 25  article articles/a25.txt\n", "");
       TocLine(f, 25, "Második {entry article /etc/passwd}");
     },
     "toc.txt:26:9: '/etc/passwd' is an absolute path"},
    // Paths the host cannot reach in one go are said to be too long, not links leading out.
    {"ModulePath3000Deep",
     [](Files& f) {
       std::string deep;
       // 3000 times two bytes and the five of `x.mod` give the 6005 bytes in the message. No such
       // folders are made: the length alone has to decide, and the message shows only the first 40
       // bytes.
       for (int i = 0; i < 3000; ++i) deep += "a/";
       Replace(f, "issue.txt", "music/test.mod", deep + "x.mod");
     },
     "issue.txt:7:11: 'a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/...' is too long a path (6005 "
     "bytes, at most 4095)"},
    {"ArticleNameTooLong",
     [](Files& f) {
       // 300 letters and `.txt` make 304 bytes. The whole path is well under 4095, so it is the
       // limit for a single name that applies.
       Replace(f, "issue.txt", "articles/a25.txt", "articles/" + std::string(300, 'n') + ".txt");
     },
     "issue.txt:26:19: 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' is too long a name (304 "
     "bytes, "
     "at most 255)"},
    {"ArticleLinkLeadsOut", [](Files&) {},
     "issue.txt:26:19: 'articles/a25.txt' is a link that leads out of the issue folder",
     [](const fs::path& issue) {
       // The target really exists, beside the issue folder and still inside the temporary one. The
       // error therefore has to come from where the link leads and not from a file that cannot be
       // opened.
       test::WriteHostFile(issue.parent_path() / "secret.txt", "secret\n");
       LinkIn(issue, "articles/a25.txt", "../../secret.txt");
     }},
    {"ModuleLinkByAbsolutePath", [](Files&) {},
     "issue.txt:7:11: 'music/test.mod' is a link that leads out of the issue folder",
     [](const fs::path& issue) {
       // The copy is a valid module, so nothing but its place can be wrong with it. The link uses
       // an absolute path here, where the case above has a relative one.
       fs::copy_file(issue / "music/test.mod", issue.parent_path() / "outside.mod");
       LinkIn(issue, "music/test.mod", issue.parent_path() / "outside.mod");
     }},
    {"IssueTxtLinkLeadsOut", [](Files&) {}, "issue.txt' is a link that leads out",
     [](const fs::path& issue) {
       // The manifest outside has the same contents as the one it replaces, so the build would
       // succeed if it followed the link.
       fs::copy_file(issue / "issue.txt", issue.parent_path() / "issue.txt");
       LinkIn(issue, "issue.txt", "../issue.txt");
     }},
};

// Makes GoogleTest print a failing case by its name instead of the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BuildValidation : public ::testing::TestWithParam<Case> {};

// Runs one row of kCases from start to end: edit the fixture in memory, write it, plant links if
// the case has any, build, then check the status, the message and the absence of output.
TEST_P(BuildValidation, FailsWithItsMessageAndWritesNothing) {
  const Case& c = GetParam();
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  c.change(files);
  const fs::path issue = temp.path() / "issue";
  // Has to come before `plant`, which replaces or copies files that must already be on disk.
  testing::WriteIssue(issue, files);
  if (c.plant) c.plant(issue);
  // Only named and not created, so that its absence at the end shows the build made nothing, not
  // even the folder.
  const fs::path out = temp.path() / "out";
  const auto run = testing::RunMirlpack({"build", issue.string(), out.string()});
  // EXPECT and not ASSERT, so that a wrong status does not hide what the message says.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << "message: " << run.err;
  for (char byte : run.err) {
    // The cast matters where char is signed: the bytes of UTF-8 letters in the messages would be
    // negative there, and so count as less than 20h. Newlines are allowed, as they separate
    // messages.
    EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 && byte != '\n')
        << "a control byte reaches the terminal: " << run.err;
  }
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Rules, BuildValidation, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           // The name becomes part of the test's name, so each row needs its own,
                           // made of letters, digits or underscores.
                           return param_info.param.name;
                         });

TEST(BuildValidation, FailedBuildLeavesEarlierOutputUnchanged) {
  testing::TempDir temp;
  const fs::path issue = temp.path() / "issue";
  const fs::path out = temp.path() / "out";
  Files files = testing::SmallIssue();
  testing::WriteIssue(issue, files);
  // The first build must succeed. Without its output there would be nothing to compare, hence
  // ASSERT.
  ASSERT_EQ(testing::RunMirlpack({"build", issue.string(), out.string()}).status, 0);
  // Both outputs are read into memory before the second build runs into the same folder.
  const Bytes archive = testing::ReadBytes(out / "archive.bin");
  const std::string tables = testing::ReadText(out / "issue_tables.cpp");
  // The fixture has no picture NOPE, so the second build fails on its sources while the earlier
  // output stands in the folder.
  files["articles/a25.txt"] = "{pic NOPE}\n";
  testing::WriteIssue(issue, files);
  const auto run = testing::RunMirlpack({"build", issue.string(), out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(testing::ReadBytes(out / "archive.bin"), archive);
  EXPECT_EQ(testing::ReadText(out / "issue_tables.cpp"), tables);
}

// The two outputs always match: when one cannot be written (a folder in its place), the
// other is not replaced either.
TEST(BuildValidation, AnOutputThatCannotBeWrittenLeavesBothAsTheyWere) {
  testing::TempDir temp;
  const fs::path issue = temp.path() / "issue";
  const fs::path out = temp.path() / "out";
  Files files = testing::SmallIssue();
  testing::WriteIssue(issue, files);
  // A folder under the name of an output cannot be replaced by a file. create_directories makes
  // `out` as well, which the next line needs.
  fs::create_directories(out / "issue_tables.cpp");
  // A text that no build would produce, so that any write to the archive is noticed.
  test::WriteHostFile(out / "archive.bin", "an earlier archive");
  const auto run = testing::RunMirlpack({"build", issue.string(), out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("issue_tables.cpp: is a folder, not a file"), std::string::npos)
      << run.err;
  EXPECT_EQ(test::ReadHostFile(out / "archive.bin"), "an earlier archive");
  EXPECT_TRUE(fs::is_directory(out / "issue_tables.cpp"));
  // The failed run must not leave its temporary .part files either.
  EXPECT_EQ(test::NamesEndingIn(out, ".part"), std::vector<std::string>{});
}

TEST(BuildValidation, LongLinesAndLowPicturesAreWarningsOnly) {
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  // A program line as an article quotes it, 83 glyphs where 78 fit.
  Replace(files, "articles/a25.txt", "Második sor.",
          "     WriteLn(T, Nev:30, ' | ', Telefon:15, ' | ', Varos:20, ' | ', Kor:3, ' év |');");
  // Line 12 of the page: y = 280; 280 + 140 = 420 reaches into the button bar.
  files["pictures/svga1.png"] =
      testing::IndexedPng(16, 140, [](uint32_t, uint32_t) -> uint8_t { return 9; });
  Replace(files, "articles/a5.txt", "          {pic SVGA1}\n", Lines(9) + "{pic SVGA1}\n");
  testing::WriteIssue(temp.path() / "issue", files);
  const auto run = testing::RunMirlpack(
      {"build", (temp.path() / "issue").string(), (temp.path() / "out").string()});
  // Warnings leave the exit status at 0, and the archive checked at the end is written as usual.
  EXPECT_EQ(run.status, 0) << run.err;
  // A line starts at x 10 and a glyph is 8 pixels wide: 78 glyphs end at 634, and a 79th would end
  // at 642, past 640. The é counts as one glyph although it takes two bytes in the file.
  EXPECT_NE(run.err.find("articles/a25.txt:2: warning: line of 83 glyphs runs past the screen's "
                         "right edge (78 fit)"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("articles/a5.txt:13:1: warning: picture SVGA1 (16x140) at x 10, y 280 "
                         "reaches into the button bar"),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::exists(temp.path() / "out" / "archive.bin"));
}

// Every error of a build at once, each with its place: five mistakes in four files, two of
// them in one article, give five messages in one run.
TEST(BuildValidation, EveryErrorOfTheSourcesIsNamedInOneRun) {
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  // An error in the manifest must not stop the build from reading the articles and pictures that
  // the rest of it names.
  files["issue.txt"] += "colour 4\n";
  // The literal is split after the escape because `B` and `e` are hexadecimal digits, and the
  // compiler would take them as part of \x9E. The character stands at column 5, after the four of
  // {hl}.
  Replace(files, "articles/a5.txt", "{hl}Bevezető{n}",
          "{hl}\xE2\x80\x9E"
          "Bevezető{n}");
  Replace(files, "articles/a5.txt", "vége\n", "vége\xE2\x80\xA6\n");
  // `Második sor. ` takes 13 characters, so the markup is reported at column 14.
  Replace(files, "articles/a25.txt", "Második sor.", "Második sor. {pic KEP2}");
  files["pictures/big.png"] =
      testing::IndexedPng(400, 300, [](uint32_t, uint32_t) -> uint8_t { return 1; });
  TocLine(files, 10, "Nagy kép {entry picture pictures/big.png}");
  testing::WriteIssue(temp.path() / "issue", files);
  const auto run = testing::RunMirlpack(
      {"build", (temp.path() / "issue").string(), (temp.path() / "out").string()});
  EXPECT_EQ(run.status, 1);
  const std::string issue = (temp.path() / "issue").generic_string();
  // The leading newline in the messages requires each to begin a line of its own. The first one
  // fixes the count at five, so an extra error that followed from another would fail the test as
  // well.
  for (const std::string& message : {
           std::string("mirlpack: 5 errors in the issue's sources:\n"),
           "\n" + issue + "/issue.txt:27: unknown directive 'colour'\n",
           "\n" + issue + "/articles/a5.txt:1:5: character \xE2\x80\x9E (U+201E",
           "\n" + issue + "/articles/a5.txt:6:5: character \xE2\x80\xA6 (U+2026",
           "\n" + issue +
               "/articles/a25.txt:2:14: picture KEP2 is not in the picture directory "
               "of issue.txt: add a line 'picture KEP2 pictures/kep2.png' there",
           "\n" + issue + "/toc.txt:11:10: " + issue +
               "/pictures/big.png: picture is 400x300, must be 640x480 or 320x200\n",
       }) {
    EXPECT_NE(run.err.find(message), std::string::npos) << message << "\nin:\n" << run.err;
  }
  EXPECT_FALSE(fs::exists(temp.path() / "out"));
}

// A build names at most ErrorList::kLimit errors, then stops, and says so.
TEST(BuildValidation, ABuildStopsAtTwentyErrors) {
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  // Every tab is an error with its own column, so one line of 30 is enough to go past the limit.
  Replace(files, "articles/a25.txt", "Második sor.", std::string(30, '\t'));
  testing::WriteIssue(temp.path() / "issue", files);
  const auto run = testing::RunMirlpack(
      {"build", (temp.path() / "issue").string(), (temp.path() / "out").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("20 errors in the issue's sources (the build stopped there):"),
            std::string::npos)
      << run.err;
  // The tabs fill the line from column 1, so the 20th error is at column 20. It is still named,
  // and the one at column 21 is not.
  EXPECT_NE(run.err.find("a25.txt:2:20: a tab"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("a25.txt:2:21: a tab"), std::string::npos) << run.err;
}

// An article of a multiple of 20 lines ends on a page that shows only its end: a note in the
// summary, not a warning.
TEST(BuildValidation, AnArticleEndingOnAPageOfItsOwnIsANote) {
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  // One line of text and 19 blank ones make exactly 20, which fills the first page. The end of the
  // article is then all that is left for a second.
  files["articles/a25.txt"] = std::string(20, 'x') + "\n" + Lines(19);
  testing::WriteIssue(temp.path() / "issue", files);
  // Calls the build directly and not through the program, because the result keeps warnings and
  // notes in separate lists.
  const BuiltIssue built = BuildIssue(temp.path() / "issue");
  EXPECT_TRUE(built.warnings.empty());
  // ASSERT, as the summary below is only worth reading if the one note is there.
  ASSERT_EQ(built.notes.size(), 1u);
  std::ostringstream summary;
  // The program name, the size and the reader's name are just values to print. The check looks
  // only at the note and its heading.
  PrintSummary(summary, "out.exe", SummaryOf(built), 1000, "reader");
  EXPECT_NE(summary.str().find("  1 note:\n    " + (temp.path() / "issue").generic_string() +
                               "/articles/a25.txt: note: 20 lines, a multiple of 20: the "
                               "article's last page shows nothing but its end"),
            std::string::npos)
      << summary.str();
}

// The sample issue warns about nothing of its own, so that an editor's copy of it shows
// the editor's warnings alone.
TEST(BuildValidation, TheSampleIssueBuildsWithoutAWarning) {
  // Builds the issue folder of the source tree itself, found through a path that the build system
  // defines. A change to the sample can therefore fail this test without any change to the code.
  const BuiltIssue issue = BuildIssue(std::filesystem::path(MIRL_SOURCE_DIR) / "issue");
  // Joined into one text so that a failure shows all the warnings and not just that there are
  // some.
  std::string all;
  for (const std::string& warning : issue.warnings) all += warning + "\n";
  EXPECT_TRUE(issue.warnings.empty()) << all;
}

TEST(BuildValidation, SeventyEightGlyphsAndMarkupGiveNoWarning) {
  testing::TempDir temp;
  Files files = testing::SmallIssue();
  // {hl} and {n} become one byte each but draw no glyph. The line is thus 80 bytes long and
  // exactly 78 glyphs wide, so a check that counted bytes would warn here.
  Replace(files, "articles/a25.txt", "Második sor.", "{hl}" + std::string(78, 'w') + "{n}");
  // The lambda is called at once, which lets the issue be written first and the result still be
  // const.
  const BuiltIssue issue = [&] {
    testing::WriteIssue(temp.path() / "issue", files);
    return BuildIssue(temp.path() / "issue");
  }();
  EXPECT_TRUE(issue.warnings.empty());
}

}  // namespace
}  // namespace mirl::pack
