// The browser host's parts that need no browser: the query string as host options (checked
// by the desktop's own command-line parser), the page's key events as PC keystrokes, and
// the tables record found in the program file the page fetched.

#include "host/web/web_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/error.h"
#include "data/issue_tables.h"
#include "data/tables_check.h"
#include "editions/publish_web.h"
#include "host/command_line.h"
#include "program/program_file.h"
#include "support/disc_program_maker.h"
#include "support/files.h"
#include "support/run_program.h"

namespace mirl::host::web {
namespace {

using Args = std::vector<std::string>;

TEST(WebQuery, BecomesTheDesktopOptions) {
  struct Case {
    const char* query;
    Args args;
  };
  const Case cases[] = {
      {"", {}},
      {"?", {}},
      {"?adapter=trident&gus=none&mouse=no&xms-kb=100",
       {"--adapter", "trident", "--gus", "none", "--no-mouse", "--xms-kb", "100"}},
      {"adapter=vesa", {"--adapter", "vesa"}},  // the '?' may be left off
      {"?mouse=yes&xms=no", {"--no-xms"}},      // yes is the default
      {"?vesa=readonly", {"--vesa", "readonly"}},
      {"?adapter=tri%64ent", {"--adapter", "trident"}},  // percent-decoded
      {"?gus=240&&", {"--gus", "240"}},                  // empty pairs are nothing
  };
  for (const auto& c : cases) {
    const auto q = QueryToArguments(c.query);
    EXPECT_EQ(q.error, "") << c.query;
    EXPECT_EQ(q.args, c.args) << c.query;
  }
}

TEST(WebQuery, TheDesktopParserTakesTheOptionsAsItsOwn) {
  const auto q = QueryToArguments("?adapter=trident&gus=none&mouse=no&xms-kb=100");
  ASSERT_EQ(q.error, "");
  const auto parsed = ParseCommandLine(q.args);
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.adapter, "trident");
  EXPECT_EQ(parsed.options.gus_port, 0);
  EXPECT_FALSE(parsed.options.mouse);
  EXPECT_EQ(parsed.options.xms_kb, 100u);
}

TEST(WebQuery, RejectsWhatThePageDoesNotTake) {
  struct Case {
    const char* query;
    const char* says;  // a part of the error
  };
  const Case cases[] = {
      {"?colour=red", "unknown option colour"},
      // Host paths and the headless mode are not the page's to choose.
      {"?drive-c=/etc", "unknown option drive-c"},
      {"?headless=yes", "unknown option headless"},
      {"?script=x", "unknown option script"},
      {"?adapter", "the option adapter needs a value (adapter=...): it takes one of the cards "},
      // A value the desktop refuses is refused here, naming the option and what it takes.
      {"?mouse=maybe", "mouse=maybe is not a value of mouse: it takes yes or no"},
      {"?adapter=nonsense",
       "adapter=nonsense is not a value of adapter: it takes one of the cards paradise, "},
      {"?adapter=nonsense", ", mx68010, primus, avance, compaq or mx86010"},
      {"?xms-kb=lots",
       "xms-kb=lots is not a value of xms-kb: it takes a number of KB from 0 to 65535"},
      {"?gus=0x999",
       "gus=0x999 is not a value of gus: it takes none, or a hexadecimal port from 200 to 2F0"},
      {"?vesa=maybe", "vesa=maybe is not a value of vesa: it takes yes, no or readonly"},
      {"?gus=220&vesa=", "vesa= is not a value of vesa"},
      {"?adapter=%zz", "not well encoded"},
      {"?adapter=%4", "not well encoded"},
  };
  for (const auto& c : cases) {
    const auto q = QueryToArguments(c.query);
    EXPECT_NE(q.error.find(c.says), std::string::npos) << c.query << ": " << q.error;
    // A page has no --help to point to.
    EXPECT_EQ(q.error.find("--help"), std::string::npos) << c.query << ": " << q.error;
  }
}

TEST(WebKeys, NamedKeysTextAndHungarianLetters) {
  struct Case {
    const char* key;
    bool ctrl, alt, meta;
    bool reaches;
    uint8_t scan, character;
  };
  const auto a = platform::KeyStrokeForCharacter('a');
  const auto space = platform::KeyStrokeForCharacter(' ');
  // The scan code is the US layout's for the character, as on the desktop.
  const auto at = platform::KeyStrokeForCharacter('@');
  const Case cases[] = {
      {"Enter", false, false, false, true, 0x1C, 0x0D},
      {"Escape", false, false, false, true, 0x01, 0x1B},
      {"ArrowRight", false, false, false, true, 0x4D, 0},
      {"PageDown", false, false, false, true, 0x51, 0},
      {"Home", false, false, false, true, 0x47, 0},
      {"F10", false, false, false, true, 0x44, 0},
      {"a", false, false, false, true, a.scan, a.character},
      {" ", false, false, false, true, space.scan, space.character},
      // Hungarian letters as their code page 852 bytes, whatever layout typed them.
      {"\xC5\x91", false, false, false, true, 0, 0x8B},       // o double acute
      {"\xC5\x90", false, false, false, true, 0, 0x8A},       // O double acute
      {"\xC5\xB1", false, false, false, true, 0, 0xFB},       // u double acute
      {"\xC3\xA1", false, false, false, true, 0, 0xA0},       // a acute
      {"@", true, true, false, true, at.scan, at.character},  // AltGr (Ctrl+Alt) types text
      // Not the program's: browser shortcuts, modifiers alone, what cp852 lacks.
      {"a", true, false, false, false, 0, 0},
      {"Enter", false, false, true, false, 0, 0},
      {"Shift", false, false, false, false, 0, 0},
      {"F11", false, false, false, false, 0, 0},
      {"\xE2\x82\xAC", false, false, false, false, 0, 0},  // the euro sign
      {"ab", false, false, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    platform::KeyStroke k{};
    const bool reaches = KeyStrokeForKey(c.key, c.ctrl, c.alt, c.meta, k);
    EXPECT_EQ(reaches, c.reaches) << c.key << " ctrl " << c.ctrl << " alt " << c.alt;
    if (!reaches || !c.reaches) continue;
    EXPECT_EQ(k.scan, c.scan) << c.key;
    EXPECT_EQ(k.character, c.character) << c.key;
  }
}

std::vector<uint8_t> SampleProgram() {
  const std::string bytes = test::ReadHostFile(test::BinaryDir() / "MIRL#CD.EXE");
  return {bytes.begin(), bytes.end()};
}

// The web edition's program file: the tables record and the archive, no program image.
std::vector<uint8_t> WebProgram() {
  const pack::Bytes b = pack::WebProgramFile(test::BinaryDir() / "MIRL#CD.EXE");
  return {b.begin(), b.end()};
}

TEST(WebTables, FoundInTheSampleProgramAndInItsTablesAndArchiveAlone) {
  const auto file = SampleProgram();
  ASSERT_FALSE(file.empty()) << "the sample program file is missing";
  const auto whole = TablesFromProgramFile(file);
  ASSERT_EQ(whole.error, "");
  ASSERT_NE(whole.tables, nullptr);
  EXPECT_GT(whole.tables->toc_lines, 0u);
  const std::vector<uint8_t> web = WebProgram();
  const auto alone = TablesFromProgramFile(web);
  ASSERT_EQ(alone.error, "");
  EXPECT_EQ(std::memcmp(alone.tables.get(), whole.tables.get(), sizeof(data::IssueTables)), 0);
  // A stray signature in front of the record is passed over.
  std::vector<uint8_t> decoy(data::kIssueTablesSignature, data::kIssueTablesSignature + 16);
  decoy.reserve(64 + web.size());
  decoy.resize(64, 0);
  decoy.insert(decoy.end(), web.begin(), web.end());
  EXPECT_EQ(TablesFromProgramFile(decoy).error, "");
}

TEST(WebTables, NamesWhatIsWrong) {
  const std::vector<uint8_t> web = WebProgram();
  auto other_version = web;
  other_version[16] ^= 0x40;  // record_bytes
  auto cut_archive = web;
  cut_archive.resize(sizeof(data::IssueTables) + 100);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* says;
  };
  const Case cases[] = {
      {"empty", {}, "holds no issue tables"},
      {"no record", std::vector<uint8_t>(4096, 0x90), "holds no issue tables"},
      {"cut record", std::vector<uint8_t>(web.begin(), web.begin() + 200), "cut off"},
      {"another version", other_version, "damaged"},
      {"cut archive", cut_archive, "damaged"},
  };
  for (const auto& c : cases) {
    const auto r = TablesFromProgramFile(c.file);
    EXPECT_EQ(r.tables, nullptr) << c.what;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
  }
}

// The DOS program file of the disc, dropped on the page: the browser reads the same tables
// from it as mirlpack does, and a file that is no issue gets the recogniser's refusal.
TEST(WebTables, TheDiscsProgramFileGivesTheTablesMirlpackFinds) {
  const test::DiscIssue sample = test::IssueOfProgramFile(test::BinaryDir() / "MIRL#CD.EXE");
  const std::vector<uint8_t> disc = test::MakeDiscProgram(*sample.tables, sample.archive);
  const auto browser = TablesFromProgramFile(disc);
  ASSERT_EQ(browser.error, "");
  ASSERT_NE(browser.tables, nullptr);
  EXPECT_TRUE(browser.notes.empty());
  const pack::ProgramFile packed = pack::ParseProgram(disc, "MIRL#CD.EXE");
  EXPECT_EQ(std::memcmp(browser.tables.get(), packed.tables.get(), sizeof(data::IssueTables)), 0);
  EXPECT_EQ(data::IssueKey(*browser.tables).rfind("issue-", 0), 0u);
  test::DiscLayout no_font;
  no_font.missing = test::DiscTable::kFont;
  const auto refused =
      TablesFromProgramFile(test::MakeDiscProgram(*sample.tables, sample.archive, no_font));
  EXPECT_EQ(refused.tables, nullptr);
  EXPECT_EQ(refused.error.rfind("Font8x16: not found in the program image", 0), 0u)
      << refused.error;
}

// Two signatures in one file: the browser, mirlpack and the reader's own start-up check
// take the same record, the first one that is sound, and refuse the same damage.
TEST(WebTables, TwoSignaturesInOneFileGiveTheSameRecordEverywhere) {
  const std::vector<uint8_t> web = WebProgram();
  ASSERT_GT(web.size(), sizeof(data::IssueTables));
  auto real = std::make_unique<data::IssueTables>();
  std::memcpy(real.get(), web.data(), sizeof(data::IssueTables));
  const auto bytes_of = [](const data::IssueTables& t) {
    const auto* p = reinterpret_cast<const uint8_t*>(&t);
    return std::vector<uint8_t>(p, p + sizeof t);
  };
  auto outside = std::make_unique<data::IssueTables>(*real);
  outside->archive_index.pictureSectionOffset = 0x7FFFFFF0;  // points past its archive
  auto other_version = std::make_unique<data::IssueTables>(*real);
  other_version->record_bytes += 4;
  std::vector<uint8_t> signature_alone(data::kIssueTablesSignature,
                                       data::kIssueTablesSignature + 16);
  signature_alone.resize(100, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> before;  // put in front of the record and archive
    bool first_taken;             // the record in front is the one taken
  };
  const Case cases[] = {
      {"a record whose offsets point outside its archive", bytes_of(*outside), false},
      {"a record of another version", bytes_of(*other_version), false},
      {"a signature with no record behind it", signature_alone, false},
      {"a sound record", bytes_of(*real), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = c.before;
    file.insert(file.end(), web.begin(), web.end());
    const size_t expected = c.first_taken ? 0 : c.before.size();
    auto found_tables = std::make_unique<data::IssueTables>();
    const data::FoundRecord found = data::FindTablesRecord(
        file.data(), file.size(), data::RecordIn::kProgramFile, *found_tables);
    ASSERT_TRUE(found.found) << found.problem;
    EXPECT_EQ(found.offset, expected);
    // The browser.
    const auto browser = TablesFromProgramFile(file);
    ASSERT_EQ(browser.error, "");
    EXPECT_EQ(std::memcmp(browser.tables.get(), file.data() + expected, sizeof(data::IssueTables)),
              0);
    // mirlpack (list, verify, extract read the file this way).
    const pack::Bytes packed(file.begin(), file.end());
    EXPECT_EQ(pack::FindTablesRecord(packed, "MIRL#CD.EXE", true), expected);
    EXPECT_EQ(pack::ParseProgram(packed, "MIRL#CD.EXE").record_offset, expected);
  }
  // The record in front alone, with no sound one behind: each says what is wrong with it.
  std::vector<uint8_t> damaged = bytes_of(*outside);
  damaged.reserve(damaged.size() + web.size());
  damaged.insert(damaged.end(), web.begin() + sizeof(data::IssueTables), web.end());
  const std::string problem = data::RecordProblem(*outside, damaged.size() - sizeof(*outside));
  ASSERT_NE(problem, "");
  EXPECT_EQ(TablesFromProgramFile(damaged).error, "the issue tables are damaged: " + problem);
  try {
    pack::FindTablesRecord(pack::Bytes(damaged.begin(), damaged.end()), "MIRL#CD.EXE", true);
    ADD_FAILURE() << "mirlpack took a damaged record";
  } catch (const pack::PackError& e) {
    EXPECT_EQ(std::string(e.what()), "MIRL#CD.EXE: offset 0: " + problem);
  }
}

}  // namespace
}  // namespace mirl::host::web
