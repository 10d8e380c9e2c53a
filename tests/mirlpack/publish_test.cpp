// mirlpack publish, extract --source and preview: program files made from a built reader
// without a compiler, issue folders made from program files, the preview's cache folder.

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "mirlpack/pack_fixture.h"
#include "program/build.h"
#include "program/extract_source.h"
#include "program/preview.h"
#include "program/program_file.h"
#include "program/publish.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::TempDir;

// The packer tests' program file, made by the compiler route (mirl_add_issue_program).
using testing::TestProgram;

// The small issue with a changed article, so that its archive differs from the reader's.
Files ChangedIssue() {
  Files files = testing::SmallIssue();
  // Replaces an article the issue already has, so the item count and the contents still fit. The
  // accented letters send the text through the character conversion that extract --utf8 has to
  // undo.
  files["articles/a25.txt"] = "Közzétéve fordító nélkül.\n";
  return files;
}

class Publish : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TestProgram())) << TestProgram() << " is missing (built with the tests)";
    reader_ = testing::ReadBytes(TestProgram());
  }
  Bytes reader_;
};

TEST_F(Publish, ProgramHoldsTheReaderImageTheNewTablesAndTheNewArchive) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  const Bytes program = PublishProgram(issue, reader_, "TEST#CD.EXE");
  const ProgramFile old_program = ParseProgram(reader_, "TEST#CD.EXE");
  const ProgramFile published = ParseProgram(program, "published");
  // The tables record has a fixed size, so replacing it moves nothing: the new archive begins
  // where the old one did, whatever its length.
  EXPECT_EQ(published.record_offset, old_program.record_offset);
  EXPECT_EQ(published.archive_offset, old_program.archive_offset);
  // Outside the tables record the reader's image is unchanged.
  const size_t record = published.record_offset;
  const size_t record_end = record + sizeof(data::IssueTables);
  // The program is compared in four pieces that together cover every byte: up to the record, from
  // its end to the archive, the record itself and the archive. The first two must equal the
  // reader, the last two the new issue.
  EXPECT_TRUE(std::equal(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(record),
                         reader_.begin()));
  EXPECT_TRUE(std::equal(program.begin() + static_cast<std::ptrdiff_t>(record_end),
                         program.begin() + static_cast<std::ptrdiff_t>(published.archive_offset),
                         reader_.begin() + static_cast<std::ptrdiff_t>(record_end)));
  EXPECT_EQ(std::memcmp(program.data() + record, issue.tables.get(), sizeof(data::IssueTables)), 0);
  EXPECT_EQ(
      Bytes(program.begin() + static_cast<std::ptrdiff_t>(published.archive_offset), program.end()),
      issue.archive);
  // Comparing bytes shows that the parts were copied; verifying shows that the new tables and
  // archive also fit each other and the place they were put in.
  EXPECT_TRUE(VerifyProgram(published).empty());
}

TEST_F(Publish, AReaderImageWithoutArchiveGivesTheSameProgram) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  // The image is the reader cut off before its archive, hence shorter than the whole file.
  // Publishing from either must give equal bytes, which fails if anything of the old archive is
  // carried along.
  const ReaderImage image = ReaderImageOf(reader_, "TEST#CD.EXE");
  EXPECT_LT(image.image.size(), reader_.size());
  EXPECT_EQ(PublishProgram(issue, image.image, "image"),
            PublishProgram(issue, reader_, "TEST#CD.EXE"));
}

TEST_F(Publish, AFileWithoutTablesIsNoReader) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  // One repeated byte value cannot contain the tables signature, so the search runs to the end and
  // finds nothing.
  const Bytes not_a_reader(5000, 0x90);
  try {
    PublishProgram(issue, not_a_reader, "notes.txt");
    FAIL() << "no error";
  } catch (const PackError& error) {
    // The third argument of PublishProgram serves as the file's name in messages, so the user
    // learns which file was not a reader.
    EXPECT_NE(std::string(error.what()).find("notes.txt: no issue tables found"), std::string::npos)
        << error.what();
  }
}

TEST_F(Publish, CommandWritesARunnableFileOfAnyNameAndSummarises) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  fs::create_directories(temp.path() / "other folder");
  const fs::path out = temp.path() / "other folder" / "Magazin 3.run";
  const auto run = testing::RunMirlpack({"publish", (temp.path() / "issue").string(), out.string(),
                                         "--reader", TestProgram().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::stat(out.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  EXPECT_EQ(testing::ReadBytes(out), PublishProgram(issue, reader_, "reader"));
  // The summary: items, sizes, ratio, warnings; no progress lines when not on a terminal.
  const std::string items = std::to_string(issue.items.size()) + " items (2 articles, 2 pictures)";
  EXPECT_NE(run.out.find(items), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("packed " + std::to_string(issue.archive.size()) + " bytes"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("0 warning(s)"), std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("packing"), std::string::npos) << run.err;
  // list, verify and extract read the published file as they read a built one.
  EXPECT_EQ(testing::RunMirlpack({"verify", out.string()}).status, 0);
  const auto list = testing::RunMirlpack({"list", out.string()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(static_cast<size_t>(std::count(list.out.begin(), list.out.end(), '\n')),
            issue.items.size() + 1)  // the identity line and one per item
      << list.out;
  EXPECT_NE(list.out.find("article\tCIKK.025\t"), std::string::npos) << list.out;
  const auto extract =
      testing::RunMirlpack({"extract", out.string(), (temp.path() / "items").string(), "--utf8"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  EXPECT_NE(
      testing::ReadText(temp.path() / "items" / "CIKK.025.txt").find("Közzétéve fordító nélkül."),
      std::string::npos);
}

// Publishing the same content again sets the permissions on the program file itself:
// where a link stands at OUT_FILE (or the file's content is the same), the link's target
// keeps its mode, and the link is replaced by the program file.
TEST_F(Publish, TheSameContentAgainNeverChangesALinksTarget) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const fs::path first = temp.path() / "first.exe";
  const std::vector<std::string> publish = {"publish", (temp.path() / "issue").string(), "",
                                            "--reader", TestProgram().string()};
  auto run_to = [&](const fs::path& out) {
    std::vector<std::string> args = publish;
    args[2] = out.string();
    return testing::RunMirlpack(args);
  };
  ASSERT_EQ(run_to(first).status, 0);
  const fs::path other = temp.path() / "other.exe", link = temp.path() / "link.exe";
  fs::copy_file(first, other);
  ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
  fs::create_symlink(other, link);
  const auto run = run_to(link);
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(::stat(other.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "the link's target keeps its mode";
  EXPECT_FALSE(fs::is_symlink(link));
  ASSERT_EQ(::stat(link.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  // The same content at a plain file of mode 600: made executable, the content kept.
  ASSERT_EQ(::chmod(first.c_str(), 0600), 0);
  ASSERT_EQ(run_to(first).status, 0);
  ASSERT_EQ(::stat(first.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  // The same content at a hard link of another name: that name's file keeps its mode; the
  // program file takes OUT_FILE's name as a file of its own.
  const fs::path kept = temp.path() / "kept.exe", hard = temp.path() / "hard.exe";
  fs::copy_file(first, kept);
  ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
  fs::create_hard_link(kept, hard);
  ASSERT_EQ(run_to(hard).status, 0);
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "the other name of the file keeps its mode";
  EXPECT_EQ(info.st_nlink, 1u);
  ASSERT_EQ(::stat(hard.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(testing::ReadBytes(hard), testing::ReadBytes(first));
}

// Uses TEST and not the Publish fixture: only BuildIssue is exercised, so it also runs in builds
// that have no program image.
TEST(PublishProgress, EachStageAndEachPackedItemIsTold) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  std::vector<std::string> stages;
  const BuiltIssue issue =
      BuildIssue(temp.path() / "issue", [&](const std::string& stage) { stages.push_back(stage); });
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front().rfind("checking ", 0), 0u) << stages.front();
  EXPECT_NE(stages.front().find("issue.txt"), std::string::npos) << stages.front();
  // One "packing" line per item, in archive order, naming the item and its source.
  std::vector<std::string> packing;
  for (const auto& stage : stages) {
    // Other stages are reported between the packing lines and are left out here, so that position
    // i in this list belongs to item i.
    if (stage.rfind("packing ", 0) == 0) packing.push_back(stage);
  }
  ASSERT_EQ(packing.size(), issue.items.size());
  for (size_t i = 0; i < packing.size(); ++i) {
    EXPECT_EQ(packing[i], "packing " + issue.items[i].name + " (" + issue.items[i].source + ")");
  }
  // The loop compares the messages with the item list of the same build; these two fixed texts
  // also catch a list that is itself wrong or out of order.
  EXPECT_EQ(packing.front(), "packing CIKK.005 (articles/a5.txt)");
  EXPECT_EQ(packing.back(), "packing MIRL#CD.MOD (music/test.mod)");
}

// On a terminal publish shows its stages, each item as it is packed (overwritten in place
// by the next one), and the summary.
TEST_F(Publish, OnATerminalTheStagesAndItemsAreShown) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const fs::path out = temp.path() / "shown.exe";
  const std::string packer = (fs::path(MIRL_BINARY_DIR) / "mirlpack").string();
  std::vector<std::string> strings = {packer,       "publish",  (temp.path() / "issue").string(),
                                      out.string(), "--reader", TestProgram().string()};
  std::vector<char*> argv;
  // argv points into the strings, so the vector must not change from here until execv. All of this
  // is prepared before the fork, leaving the child nothing to do but start the program.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  int terminal = -1;
  // Gives the child a new pseudo-terminal as its standard input, output and error, so the packer
  // finds itself on a terminal; the parent reads everything it prints from the other end.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  // The child must never return into the test. If execv fails it leaves through _exit, which skips
  // the exit handlers inherited from the test program, and status 127 then fails the check further
  // down.
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reads to the end before waiting for the child. The other way round, a child with more output
  // than the terminal buffers would block on writing while the parent blocked in waitpid.
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      // A signal interrupted the read before any data came, which does not mean that the output is
      // over.
      continue;
    } else {
      break;  // EIO: the child has closed the terminal
    }
  }
  ::close(terminal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
  EXPECT_NE(shown.find("checking "), std::string::npos) << shown;
  EXPECT_NE(shown.find("converting 2 entries"), std::string::npos) << shown;
  // A carriage return goes back to the start of the line and ESC [ K erases the rest of it, so a
  // shorter item name leaves nothing of a longer one behind.
  EXPECT_NE(shown.find("\r\033[Kpacking CIKK.005 (articles/a5.txt)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[Kpacking MIRL#CD.MOD (music/test.mod)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("writing " + out.string()), std::string::npos) << shown;
  EXPECT_NE(shown.find("items (2 articles, 2 pictures)"), std::string::npos) << shown;
  EXPECT_TRUE(fs::is_regular_file(out));
}

TEST_F(Publish, ProblemsLeaveTheOldProgramFileAlone) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const fs::path out = temp.path() / "issue.exe";
  // Short, recognisable contents: any write to the output before the problem is noticed would
  // change them.
  testing::WriteBytes(out, {'o', 'l', 'd'});
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  Files broken = ChangedIssue();
  broken["articles/a25.txt"] = "{pic NOPE}\n";
  testing::WriteIssue(temp.path() / "broken", broken);
  // One problem for each input: the issue folder, a reader that does not exist, a reader that is
  // no program, and the output's folder. The last case names another output path, since its folder
  // must be missing.
  const std::vector<Case> cases = {
      {{"publish", (temp.path() / "broken").string(), out.string(), "--reader",
        TestProgram().string()},
       "picture NOPE is not in the picture directory"},
      {{"publish", (temp.path() / "issue").string(), out.string(), "--reader",
        (temp.path() / "none.exe").string()},
       "none.exe: cannot be opened"},
      {{"publish", (temp.path() / "issue").string(), out.string(), "--reader",
        (temp.path() / "issue" / "issue.txt").string()},
       "issue.txt: no issue tables found"},
      {{"publish", (temp.path() / "issue").string(), (temp.path() / "no" / "x.exe").string(),
        "--reader", TestProgram().string()},
       "the folder " + (temp.path() / "no").string() + " does not exist"},
  };
  for (const auto& c : cases) {
    const auto run = testing::RunMirlpack(c.arguments);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadText(out), "old");
  }
}

TEST(PublishReader, LooksBesideThePackerThenInTheInstalledFolders) {
  const auto candidates = ReaderCandidates("/opt/m/bin/mirlpack");
  const std::vector<fs::path> expected = {
      "/opt/m/bin/MIRL#CD.EXE", "/opt/m/bin/../lib/mirlcd/MIRL#CD.EXE",
      "/opt/m/bin/../share/mirlcd/MIRL#CD.EXE", "/opt/m/bin/mirlcd.exe"};
  EXPECT_EQ(candidates, expected);
}

TEST_F(Publish, ExtractSourceBuildsBackTheSameProgram) {
  TempDir temp;
  const fs::path source = temp.path() / "source";
  const auto extract =
      testing::RunMirlpack({"extract", TestProgram().string(), source.string(), "--source"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  // extract --source itself reports that the folder publishes back unchanged; the end of this test
  // repeats the proof through the publish command.
  EXPECT_NE(extract.out.find("publishes back to the same archive and tables"), std::string::npos)
      << extract.out;
  // Standard error must be wholly empty, which rules out the warning that the next test provokes.
  EXPECT_EQ(extract.err, "");
  for (const char* file :
       {"issue.txt", "toc.txt", "art/issue.pal", "art/menu.png", "art/title.png", "art/slot007.png",
        "font/font.bin", "music/module.mod", "icons/icon13.png", "pictures/mirl.png",
        "pictures/svga1.png", "articles/005.txt", "articles/025.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(source / file)) << file;
  }
  // The articles are UTF-8 in the source notation, attached to their toc lines.
  EXPECT_NE(testing::ReadText(source / "articles" / "005.txt").find("{hl}Bevezető{n}"),
            std::string::npos);
  EXPECT_NE(testing::ReadText(source / "toc.txt").find("{entry picture art/slot007.png}"),
            std::string::npos);
  const fs::path back = temp.path() / "back.exe";
  const auto publish = testing::RunMirlpack(
      {"publish", source.string(), back.string(), "--reader", TestProgram().string()});
  ASSERT_EQ(publish.status, 0) << publish.err;
  // Equality of every byte demands two things: the source folder loses nothing of the issue, and
  // packing it again gives the same streams as the compiler route did.
  EXPECT_EQ(testing::ReadBytes(back), reader_);
}

// A program file whose article slot 5 has a blank title (made before the packer checked
// that): the folder is written, with a warning that it does not publish as it is, and why.
TEST_F(Publish, ExtractSourceWarnsWhenTheFolderWillNotPublishAsItIs) {
  TempDir temp;
  Bytes program = reader_;
  const size_t record = ParseProgram(reader_, "reader").record_offset;
  const size_t line = record + data::layout::kTocText + 5 * data::kTocLineBytes;
  // Blanks only the glyphs of the line and leaves any other bytes of it alone. The file's size and
  // all offsets stay the same, so it still parses as a program.
  std::fill_n(program.begin() + static_cast<std::ptrdiff_t>(line), data::kTocLineGlyphs, ' ');
  testing::WriteBytes(temp.path() / "blank.exe", program);
  const fs::path source = temp.path() / "source";
  const auto run = testing::RunMirlpack(
      {"extract", (temp.path() / "blank.exe").string(), source.string(), "--source"});
  // Success in spite of the warning: the folder was written and can be corrected by hand, which is
  // what the message is for.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: the issue folder does not publish as it is: "),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("toc.txt:6:37: entry 5: the line is blank"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_regular_file(source / "articles" / "005.txt"));
}

TEST_F(Publish, ExtractSourceWantsANewOrEmptyFolder) {
  TempDir temp;
  testing::WriteBytes(temp.path() / "keep.txt", {'k'});
  // The target is the temporary folder itself, which already holds keep.txt. The refusal has to
  // come before the first file is written, so that nothing of the user's gets mixed up or
  // replaced.
  const auto run =
      testing::RunMirlpack({"extract", TestProgram().string(), temp.path().string(), "--source"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the folder is not empty"), std::string::npos) << run.err;
  EXPECT_EQ(testing::ReadText(temp.path() / "keep.txt"), "k");
  EXPECT_FALSE(fs::exists(temp.path() / "issue.txt"));
}

// publish --web prints the summary publish prints, the site's size after it.
TEST_F(Publish, WebCommandPrintsTheSameSummaryAndTheSiteSize) {
  TempDir temp;
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  size_t asset_bytes = 0;
  fs::create_directories(temp.path() / "assets");
  for (const char* name : {"index.html", "page.js", "reader.js", "reader.wasm"}) {
    const std::string text = std::string("asset ") + name;
    testing::WriteBytes(temp.path() / "assets" / name, Bytes(text.begin(), text.end()));
    asset_bytes += text.size();
  }
  const fs::path out = temp.path() / "out.exe";
  const auto run = testing::RunMirlpack({"publish", (temp.path() / "issue").string(), out.string(),
                                         "--reader", TestProgram().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path site = temp.path() / "site";
  const auto web =
      testing::RunMirlpack({"publish", "--web", (temp.path() / "issue").string(), site.string(),
                            "--site", (temp.path() / "assets").string()});
  ASSERT_EQ(web.status, 0) << web.err;
  const auto lines = [](const std::string& text) {
    std::vector<std::string> found;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      found.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return found;
  };
  const auto published = lines(run.out), shown = lines(web.out);
  ASSERT_EQ(published.size(), 4u) << run.out;
  ASSERT_EQ(shown.size(), 6u) << web.out;
  // The items and the warnings as publish says them; the program file is the tables record
  // and the archive.
  EXPECT_EQ(shown[0].substr(shown[0].find(':')), published[0].substr(published[0].find(':')));
  EXPECT_EQ(shown[1], published[1]);
  EXPECT_EQ(shown[3], published[3]);
  const auto program = testing::ReadBytes(site / "MIRL#CD.EXE").size();
  EXPECT_EQ(
      shown[2].rfind("  program file " + std::to_string(program) + " bytes (tables record ", 0), 0u)
      << shown[2];
  // The issue's own files (its page, the worker's line, the program file, issue.json, the
  // manifest with its two icons, site.sha256 and their precompressed copies), then the one
  // asset set (the assets but the page, which is the issue's).
  uint64_t own = 0, set = 0, set_plain = 0;
  size_t own_files = 0, set_files = 0;
  std::string set_folder;
  for (const auto& entry : fs::recursive_directory_iterator(site)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), site).generic_string();
    if (relative.starts_with("assets.")) {
      set_folder = relative.substr(0, relative.find('/') + 1);
      set += entry.file_size();
      if (!relative.ends_with(".gz") && !relative.ends_with(".br")) set_plain += entry.file_size();
      ++set_files;
    } else {
      own += entry.file_size();
      ++own_files;
    }
  }
  // The three scripts, each with its two copies.
  EXPECT_EQ(set_plain, asset_bytes - std::string("asset index.html").size());
  EXPECT_EQ(set_files, 9u);
  EXPECT_EQ(shown[4],
            "  site " + std::to_string(own) + " bytes in " + std::to_string(own_files) + " files");
  EXPECT_EQ(shown[5], (site / set_folder).string() + ": the assets, " + std::to_string(set) +
                          " bytes in 9 files (one set for every issue)");
}

// --- preview ------------------------------------------------------------------------

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied at once, because setenv may make the pointer from getenv invalid. An
    // empty old_ stands for a variable that was not set.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) ::unsetenv(name_);
    else ::setenv(name_, old_.c_str(), 1);
  }
  // A copy would restore the variable a second time, at some other moment, so copying is ruled
  // out.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
};

TEST(Preview, FolderIsPerIssueUnderTheCacheHome) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", temp.path().string());
  const fs::path a = PreviewFolder(temp.path() / "one" / "My issue");
  const fs::path b = PreviewFolder(temp.path() / "two" / "My issue");
  EXPECT_EQ(a.parent_path(), temp.path() / "mirlcd" / "preview");
  // The space in the folder's name becomes an underscore. What follows the dash has to depend on
  // the full path, since the two issues here share their last name and must not share a cache
  // folder.
  EXPECT_EQ(a.filename().string().rfind("My_issue-", 0), 0u) << a;
  EXPECT_NE(a, b);
  // An extra "." in the path still means the same issue, so it must lead to the same folder.
  EXPECT_EQ(a, PreviewFolder(temp.path() / "one" / "." / "My issue"));
  // Hides the absolute value set above. The objects are destroyed in reverse order, so this one
  // puts that value back first and the earlier one then restores the original.
  ScopedEnv relative("XDG_CACHE_HOME", "relative/cache");  // not absolute: ignored
  ScopedEnv home("HOME", (temp.path() / "home").string());
  EXPECT_EQ(PreviewFolder("x").parent_path(),
            temp.path() / "home" / ".cache" / "mirlcd" / "preview");
}

// A watch looks at the files the issue names, and only at those: a change of one of them,
// a named file that comes or goes, not a file the issue does not name.
TEST(Preview, SnapshotSeesTheNamedSourcesOnly) {
  TempDir temp;
  Files files = testing::SmallIssue();
  files["issue.txt"] += "entry 15 article articles/later.txt\n";
  testing::WriteIssue(temp.path(), files);
  for (int i = 0; i < 200; ++i) {
    // GCC 12 at -O3 sees a false overlap in std::string's operator+ here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
    testing::WriteBytes(temp.path() / "notes" / ("n" + std::to_string(i) + ".txt"), {'n'});
#pragma GCC diagnostic pop
  }
  SourceWatch watch(temp.path());
  const SourceSnapshot first = watch.Take();
  const std::vector<std::string> watched = watch.files();
  // issue.txt, palette, font, backdrop, title, module, toc, 14 icons, 2 pictures and the
  // three articles (one not there yet).
  EXPECT_EQ(watched.size(), 26u);
  for (const char* name : {"issue.txt", "toc.txt", "articles/a25.txt", "articles/later.txt"}) {
    EXPECT_NE(std::find(watched.begin(), watched.end(), name), watched.end()) << name;
  }
  EXPECT_EQ(first.size(), watched.size());
  EXPECT_EQ(watch.Take(), first);
  testing::WriteBytes(temp.path() / "notes" / "new.txt", {'n'});
  EXPECT_EQ(watch.Take(), first);
  testing::WriteBytes(temp.path() / "articles" / "a25.txt", {'x', '\n'});
  const SourceSnapshot second = watch.Take();
  EXPECT_NE(second, first);
  testing::WriteBytes(temp.path() / "articles" / "later.txt", {'n'});
  EXPECT_NE(watch.Take(), second);
  fs::remove(temp.path() / "articles" / "later.txt");
  EXPECT_EQ(watch.Take(), second);
}

// The watch reads issue.txt and the table of contents below the issue folder, as the build
// does: a toc named outside it (by '..', an absolute path or a link leading out) is neither
// read nor looked at; and it reads them again only when their metadata changed, so an idle
// watch of a large toc costs no more than of a small one.
TEST(Preview, TheWatchReadsNothingOutsideTheFolderAndRereadsOnlyAChangedToc) {
  TempDir temp;
  const fs::path issue = temp.path() / "issue";
  Files files = testing::SmallIssue();
  testing::SetTocLine(files, 7, "Harmadik {entry article articles/a7.txt}");
  testing::WriteIssue(issue, files);
  testing::WriteBytes(temp.path() / "outside" / "toc.txt",
                      Bytes(files["toc.txt"].begin(), files["toc.txt"].end()));
  fs::create_symlink(temp.path() / "outside" / "toc.txt", issue / "out-link.txt");
  const std::string manifest = files["issue.txt"];
  for (const std::string& toc :
       {std::string("../outside/toc.txt"), (temp.path() / "outside/toc.txt").string(),
        std::string("out-link.txt")}) {
    SCOPED_TRACE(toc);
    std::string changed = manifest;
    changed.replace(changed.find("toc       toc.txt"), 17, "toc " + toc);
    testing::WriteBytes(issue / "issue.txt", Bytes(changed.begin(), changed.end()));
    SourceWatch watch(issue);
    const SourceSnapshot snapshot = watch.Take();
    const auto& watched = watch.files();
    EXPECT_EQ(std::count(watched.begin(), watched.end(), "articles/a7.txt"), 0)
        << "the outside toc was read";
    for (const auto& [name, stamp] : snapshot) {
      EXPECT_TRUE(name.find("..") == std::string::npos && name[0] != '/') << name;
    }
  }
  testing::WriteBytes(issue / "issue.txt", Bytes(manifest.begin(), manifest.end()));
  SourceWatch watch(issue);
  const SourceSnapshot first = watch.Take();
  ASSERT_EQ(std::count(watch.files().begin(), watch.files().end(), "articles/a7.txt"), 1);
  // The toc's bytes changed behind the same size and time: not read again.
  const fs::path toc = issue / "toc.txt";
  const auto time = fs::last_write_time(toc);
  std::string same_size = files["toc.txt"];
  same_size.replace(same_size.find("articles/a7.txt"), 15, "articles/a8.txt");
  testing::WriteBytes(toc, Bytes(same_size.begin(), same_size.end()));
  fs::last_write_time(toc, time);
  EXPECT_EQ(watch.Take(), first);
  EXPECT_EQ(std::count(watch.files().begin(), watch.files().end(), "articles/a7.txt"), 1);
  // Its time changed: read again, and its new entry watched.
  fs::last_write_time(toc, time + std::chrono::seconds(1));
  watch.Take();
  EXPECT_EQ(std::count(watch.files().begin(), watch.files().end(), "articles/a8.txt"), 1);
}

TEST_F(Publish, PreviewRunsTheReaderWithItsOptionsOnTheBuiltIssue) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  const fs::path shot = temp.path() / "shot.png";
  testing::WriteBytes(temp.path() / "script.txt",
                      Bytes{'f', 'r', 'a', 'm', 'e', 's', ' ', '2', '\n'});
  {
    // The shot is taken by the reader itself, so the file appears only if the reader was started
    // and received its script option.
    std::string script = "frames 2\nshot " + shot.string() + "\n";
    testing::WriteBytes(temp.path() / "script.txt", Bytes(script.begin(), script.end()));
  }
  const auto run = testing::RunMirlpack({"preview", (temp.path() / "issue").string(), "--reader",
                                         TestProgram().string(), "--headless", "--drive-c",
                                         (temp.path() / "c").string(), "--script",
                                         (temp.path() / "script.txt").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(shot)) << run.err;
  // The built program lies in the cache folder and holds the changed issue.
  const fs::path built = PreviewFolder(temp.path() / "issue") / "MIRL#CD.EXE";
  ASSERT_TRUE(fs::is_regular_file(built));
  const BuiltIssue issue = BuildIssue(temp.path() / "issue");
  // The cached program must be just what publish would write, so the preview shows the issue as
  // its readers will get it.
  EXPECT_EQ(testing::ReadBytes(built), PublishProgram(issue, reader_, "reader"));
}

// A watch rebuilds once a change has held still for one more look; a build that fails says
// why and leaves the last good program file in place; the next good change replaces it.
TEST_F(Publish, WatchRebuildsASettledChangeAndKeepsTheLastGoodBuild) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  const fs::path dir = temp.path() / "issue";
  testing::WriteIssue(dir, ChangedIssue());
  const fs::path article = dir / "articles" / "a25.txt";
  const auto write = [](const fs::path& file, const std::string& text) {
    testing::WriteBytes(file, Bytes(text.begin(), text.end()));
  };
  // Builds from the folder as it stands at the moment of the call, so the expected bytes follow
  // each edit. It throws while the sources are broken and is called only when they are sound.
  const auto program_of = [&] { return PublishProgram(BuildIssue(dir), reader_, "reader"); };
  PreviewOptions options;
  options.issue_dir = dir;
  PreviewBuilds builds(options, reader_, "reader");
  ASSERT_TRUE(builds.BuildFirst());
  EXPECT_EQ(testing::ReadBytes(builds.program()), program_of());
  using Change = PreviewBuilds::Change;
  // One look at the sources, with what it printed: a look that gives another result than
  // the one wanted says what it printed (a failed build's reason).
  const auto name = [](Change c) {
    return c == Change::kNone      ? "no change"
           : c == Change::kRebuilt ? "a rebuild"
                                   : "a failed build";
  };
  std::string said;
  // Makes one look and keeps what it printed in said, where the checks on a failed build's message
  // find it. Returning an AssertionResult lets EXPECT_TRUE report both the outcome and that text.
  const auto looks = [&](Change wanted) -> ::testing::AssertionResult {
    ::testing::internal::CaptureStderr();
    const Change got = builds.Poll();
    said = ::testing::internal::GetCapturedStderr();
    if (got == wanted) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the look gave " << name(got) << ", not " << name(wanted) << "; it printed: " << said;
  };
  // BuildFirst has already taken in the present state of the sources, so the first look must not
  // build them again.
  EXPECT_TRUE(looks(Change::kNone));

  // A change still being written waits; once it holds still it is built beside the program.
  write(article, "Első változat.\n");
  // The first look that sees a change only notes it. The next text differs in length as well, so
  // the look after it finds the file changed again and the wait starts over.
  EXPECT_TRUE(looks(Change::kNone));
  write(article, "Második, hosszabb változat.\n");
  EXPECT_TRUE(looks(Change::kNone));
  const Bytes before = testing::ReadBytes(builds.program());
  // The second look at the same text: the change has settled and is built now.
  EXPECT_TRUE(looks(Change::kRebuilt));
  // Poll leaves the installed program untouched even after a successful build. Only Install
  // replaces it, which leaves the caller to choose the moment.
  EXPECT_EQ(testing::ReadBytes(builds.program()), before);
  builds.Install();
  const Bytes good = testing::ReadBytes(builds.program());
  EXPECT_EQ(good, program_of());
  EXPECT_NE(good, before);
  EXPECT_TRUE(looks(Change::kNone));

  // A broken source: the problem is printed, the good build stays, no rebuild until it changes.
  write(article, "Hibás {pic NOPE} sor.\n");
  EXPECT_TRUE(looks(Change::kNone));
  EXPECT_TRUE(looks(Change::kFailed));
  // Columns count characters, not bytes: "Hibás " is six characters, so the brace is at column 7,
  // although the accented letter takes two bytes in UTF-8.
  EXPECT_NE(said.find("a25.txt:1:7: picture NOPE is not in the picture directory"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("the last good build keeps running"), std::string::npos) << said;
  EXPECT_EQ(testing::ReadBytes(builds.program()), good);
  // A failed state is remembered like a built one; otherwise the same error would be printed again
  // at every look.
  EXPECT_TRUE(looks(Change::kNone));

  write(article, "Javítva.\n");
  EXPECT_TRUE(looks(Change::kNone));
  EXPECT_TRUE(looks(Change::kRebuilt));
  builds.Install();
  EXPECT_EQ(testing::ReadBytes(builds.program()), program_of());
}

TEST_F(Publish, PreviewOfABrokenIssueSaysWhyAndStartsNothing) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  Files files = ChangedIssue();
  // The added line is the 41st of toc.txt, and its brace is the second character, which gives the
  // 41:2 in the message.
  files["toc.txt"] += "x{\n";
  testing::WriteIssue(temp.path() / "issue", files);
  const fs::path shot = temp.path() / "shot.png";
  const std::string script = "shot " + shot.string() + "\n";
  testing::WriteBytes(temp.path() / "script.txt", Bytes(script.begin(), script.end()));
  const auto run = testing::RunMirlpack({"preview", (temp.path() / "issue").string(), "--reader",
                                         TestProgram().string(), "--headless", "--script",
                                         (temp.path() / "script.txt").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("toc.txt:41:2: '{' without its '}'"), std::string::npos) << run.err;
  // The script would have made the reader take this shot, so its absence shows that no reader ran.
  EXPECT_FALSE(fs::exists(shot));
}

// A preview run as its own process, its standard error in a file, for the watch's whole
// loop. Waits end at a generous deadline, so that a hang fails instead of stalling.
class PreviewProcess {
 public:
  PreviewProcess(const std::vector<std::string>& arguments, const fs::path& errors)
      : errors_(errors) {
    std::vector<std::string> strings = {(fs::path(MIRL_BINARY_DIR) / "mirlpack").string(),
                                        "preview"};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // As in the terminal test, the pointers lead into strings, which must not change any more, and
    // the list is completed before the fork.
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // The redirections are made in the child, so the test program keeps its own outputs. Status
      // 126 tells a failed redirection from a failed execv, which gives 127.
      if (std::freopen(errors.c_str(), "w", stderr) == nullptr) ::_exit(126);
      if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~PreviewProcess() {
    // A failed assertion leaves the test early, and a watch would then run on without end, so it
    // is killed and reaped here. The test for a positive pid matters: after a failed fork it is
    // -1, and kill would take that to mean every process it may signal.
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PreviewProcess(const PreviewProcess&) = delete;
  PreviewProcess& operator=(const PreviewProcess&) = delete;

  // Reads the file anew on each call, because the child goes on writing to it.
  std::string Errors() const { return testing::ReadText(errors_); }

  // Whether standard error comes to hold `text` before the deadline.
  bool Says(const std::string& text) const {
    // Looks first and sleeps afterwards, so text that is already there is found without delay.
    for (int i = 0; i < kDeadlineTicks; ++i) {
      if (Errors().find(text) != std::string::npos) return true;
      ::usleep(kTickMicroseconds);
    }
    return false;
  }

  // The exit status, or -1 when the process has not ended by the deadline.
  int Status() {
    // Once the end has been seen the loop is skipped and the stored status returned: a child can
    // be waited for only once, so calling this again must not reach waitpid.
    for (int i = 0; i < kDeadlineTicks && !ended_; ++i) {
      int status = 0;
      // With WNOHANG the call returns 0 at once while the child is still running, which is what
      // makes the deadline possible.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        // Follows the convention of the shells: a process ended by SIGTERM, number 15, yields 128
        // + 15 = 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        ::usleep(kTickMicroseconds);
      }
    }
    return ended_ ? status_ : -1;
  }

  pid_t pid() const { return pid_; }

 private:
  static constexpr int kTickMicroseconds = 20'000;
  // 3000 ticks of 20,000 microseconds make 60 seconds of sleep; the time taken by the checks comes
  // on top.
  static constexpr int kDeadlineTicks = 3000;  // a minute
  fs::path errors_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
};

// The first build fails: the watch waits; once the source is mended it builds and starts
// the reader, whose script takes a shot and ends; the preview ends with it.
TEST_F(Publish, WatchStartsTheReaderOnceABrokenIssueIsMended) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  Files files = ChangedIssue();
  // Kept so that the very same contents can be put back later, which makes the issue sound again.
  const std::string good_toc = files["toc.txt"];
  files["toc.txt"] += "x{\n";
  testing::WriteIssue(temp.path() / "issue", files);
  const fs::path shot = temp.path() / "shot.png";
  const std::string script = "frames 2\nshot " + shot.string() + "\n";
  testing::WriteBytes(temp.path() / "script.txt", Bytes(script.begin(), script.end()));
  PreviewProcess preview(
      {(temp.path() / "issue").string(), "--watch", "--reader", TestProgram().string(),
       "--headless", "--drive-c", (temp.path() / "c").string(), "--script",
       (temp.path() / "script.txt").string()},
      temp.path() / "errors.txt");
  // The sources may be mended only after this message. Done earlier, the first build might already
  // find them sound, and the wait for a change would never be tested.
  ASSERT_TRUE(preview.Says("mirlpack: waiting for the sources to change")) << preview.Errors();
  EXPECT_NE(preview.Errors().find("toc.txt:41:2: '{' without its '}'"), std::string::npos)
      << preview.Errors();
  EXPECT_FALSE(fs::exists(shot));
  testing::WriteBytes(temp.path() / "issue" / "toc.txt", Bytes(good_toc.begin(), good_toc.end()));
  // Covers the rest of the loop within one deadline: noticing the change, letting it settle,
  // building, and the reader's run until its script ends.
  EXPECT_EQ(preview.Status(), 0) << preview.Errors();
  EXPECT_NE(preview.Errors().find("the sources changed, rebuilding"), std::string::npos)
      << preview.Errors();
  EXPECT_TRUE(fs::is_regular_file(shot)) << preview.Errors();
}

// An interrupt or termination request ends a waiting watch with 128 + the signal.
TEST_F(Publish, WatchEndsOnATerminationRequest) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  Files files = ChangedIssue();
  files["toc.txt"] += "x{\n";
  testing::WriteIssue(temp.path() / "issue", files);
  // The issue stays broken, so each process gets stuck at waiting and no reader is started that
  // could receive the signal instead.
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    PreviewProcess preview(
        {(temp.path() / "issue").string(), "--watch", "--reader", TestProgram().string()},
        temp.path() / "errors.txt");
    // The signal is sent only once the watch has said that it is waiting, so it arrives in that
    // state and not during start-up or the first build.
    ASSERT_TRUE(preview.Says("waiting for the sources to change")) << preview.Errors();
    ::kill(preview.pid(), signal);
    // That is 143 for SIGTERM and 130 for SIGINT. A watch that ignored the signal would give -1
    // after the deadline, and the destructor would then kill it.
    EXPECT_EQ(preview.Status(), 128 + signal) << preview.Errors();
  }
}

// Lines "WORD 1" to "WORD 30": an article of two pages.
std::string TwoPageArticle(const std::string& word) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += word + " " + std::to_string(i) + "\n";
  return text;
}

void WriteText(const fs::path& file, const std::string& text) {
  testing::WriteBytes(file, Bytes(text.begin(), text.end()));
}

// Whether `file` comes to exist before the deadline (a minute).
bool Appears(const fs::path& file) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(file)) return true;
    ::usleep(20'000);
  }
  return false;
}

// Drive C: with the first-run answers given: no music, the et4000.
void AnsweredDriveC(const fs::path& c) {
  fs::create_directories(c / "MIRL#CD");
  testing::WriteBytes(c / "MIRL#CD" / "MIRL#CD.CFG", Bytes{0x03, 0x00, 0x2e, 0x00});
}

// The reader comes back where it was after a rebuild: the script opens the article of slot
// 25 at its second page and holds; the article changes; the restarted reader shows the
// second page of the new text, with no key in the script after the hold.
TEST_F(Publish, WatchBringsTheReaderBackToTheSamePageAfterARebuild) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  Files files = ChangedIssue();
  files["articles/a25.txt"] = TwoPageArticle("Régi");
  const fs::path dir = temp.path() / "issue";
  testing::WriteIssue(dir, files);
  AnsweredDriveC(temp.path() / "c");
  const fs::path before = temp.path() / "before.png", after = temp.path() / "after.png";
  // Past the title, right to slot 25, open it, its second page.
  const std::string keys =
      "frames 30\nkey Space\nframes 60\nkey Right\nframes 10\nkey Enter\nframes 30\nkey "
      "Right\nframes 30\n";
  WriteText(temp.path() / "script.txt",
            keys + "shot " + before.string() + "\nhold\nframes 10\nshot " + after.string() + "\n");
  PreviewProcess preview({dir.string(), "--watch", "--reader", TestProgram().string(), "--headless",
                          "--gus", "none", "--drive-c", (temp.path() / "c").string(), "--script",
                          (temp.path() / "script.txt").string()},
                         temp.path() / "errors.txt");
  ASSERT_TRUE(Appears(before)) << preview.Errors();
  EXPECT_FALSE(fs::exists(after));
  WriteText(dir / "articles" / "a25.txt", TwoPageArticle("Új"));
  ASSERT_EQ(preview.Status(), 0) << preview.Errors();
  ASSERT_TRUE(fs::exists(after)) << preview.Errors();

  // What the new build shows at the second page of slot 25, reached by keys.
  const fs::path reference = temp.path() / "reference.png";
  WriteText(temp.path() / "reference.txt", keys + "shot " + reference.string() + "\n");
  const fs::path program = PreviewFolder(dir) / "MIRL#CD.EXE";
  const std::string command = "'" + program.string() + "' --headless --gus none --drive-c '" +
                              (temp.path() / "c").string() + "' --script '" +
                              (temp.path() / "reference.txt").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadBytes(after), testing::ReadBytes(reference));
  EXPECT_NE(testing::ReadBytes(after), testing::ReadBytes(before));
}

// Two previews of one issue folder would share a cache folder: the second one is refused
// with a message while the first runs, and starts once the first has ended.
TEST_F(Publish, ASecondPreviewOfOneFolderIsRefusedWhileTheFirstRuns) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  Files files = ChangedIssue();
  files["toc.txt"] += "x{\n";
  testing::WriteIssue(temp.path() / "issue", files);
  {
    PreviewProcess first(
        {(temp.path() / "issue").string(), "--watch", "--reader", TestProgram().string()},
        temp.path() / "errors.txt");
    ASSERT_TRUE(first.Says("waiting for the sources to change")) << first.Errors();
    const auto second = testing::RunMirlpack({"preview", (temp.path() / "issue").string(),
                                              "--watch", "--reader", TestProgram().string()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("another mirlpack preview of this issue folder is running"),
              std::string::npos)
        << second.err;
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.Status(), 128 + SIGTERM);
  }
  const auto after = testing::RunMirlpack(
      {"preview", (temp.path() / "issue").string(), "--reader", TestProgram().string()});
  EXPECT_EQ(after.status, 1);  // the broken toc, not the lock
  EXPECT_EQ(after.err.find("another mirlpack preview"), std::string::npos) << after.err;
}

// Whether process `pid` has ended (gone, or a zombie) before the deadline.
bool Ends(pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    const std::string stat = testing::ReadText("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    if (stat.empty() || paren == std::string::npos || stat.substr(paren + 2, 1) == "Z") return true;
    ::usleep(20'000);
  }
  return false;
}

// A SIGKILL gives the preview no chance to end its reader: the reader ends by itself.
TEST_F(Publish, TheReaderEndsWhenThePreviewIsKilled) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  testing::WriteIssue(temp.path() / "issue", ChangedIssue());
  AnsweredDriveC(temp.path() / "c");
  const fs::path shot = temp.path() / "shot.png";
  WriteText(temp.path() / "script.txt", "frames 2\nshot " + shot.string() + "\nhold\n");
  PreviewProcess preview(
      {(temp.path() / "issue").string(), "--watch", "--reader", TestProgram().string(),
       "--headless", "--gus", "none", "--drive-c", (temp.path() / "c").string(), "--script",
       (temp.path() / "script.txt").string()},
      temp.path() / "errors.txt");
  ASSERT_TRUE(Appears(shot)) << preview.Errors();
  const std::string children =
      testing::ReadText("/proc/" + std::to_string(preview.pid()) + "/task/" +
                        std::to_string(preview.pid()) + "/children");
  const pid_t reader = static_cast<pid_t>(std::atoi(children.c_str()));
  ASSERT_GT(reader, 0) << "no reader among the preview's children";
  ::kill(preview.pid(), SIGKILL);
  EXPECT_EQ(preview.Status(), 128 + SIGKILL);
  EXPECT_TRUE(Ends(reader));
}

// --setup asks the first-run questions at the preview's first start only: the restarted
// reader comes back to the menu without asking them again.
TEST_F(Publish, WatchAsksTheFirstRunQuestionsOnce) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  const fs::path dir = temp.path() / "issue";
  testing::WriteIssue(dir, ChangedIssue());
  AnsweredDriveC(temp.path() / "c");
  const fs::path before = temp.path() / "before.png", after = temp.path() / "after.png";
  // No music, the et4000; past the title to the menu.
  WriteText(temp.path() / "script.txt",
            "frames 2\nkey n\nframes 2\nkey 3\nframes 30\nkey "
            "Space\nframes 60\nshot " +
                before.string() + "\nhold\nframes 10\nshot " + after.string() + "\n");
  PreviewProcess preview({dir.string(), "--watch", "--reader", TestProgram().string(), "--headless",
                          "--setup", "--drive-c", (temp.path() / "c").string(), "--script",
                          (temp.path() / "script.txt").string()},
                         temp.path() / "errors.txt");
  ASSERT_TRUE(Appears(before)) << preview.Errors();
  WriteText(dir / "articles" / "a25.txt", "Újra.\n");
  ASSERT_EQ(preview.Status(), 0) << preview.Errors();
  ASSERT_TRUE(fs::exists(after)) << preview.Errors();
  EXPECT_EQ(testing::ReadBytes(after), testing::ReadBytes(before));
}

// The menu comes back with the same entry selected: the script selects slot 25 (not the
// first entry) and holds; after a rebuild the restarted reader shows the same menu.
TEST_F(Publish, WatchBringsTheMenuBackAtTheSameEntry) {
  TempDir temp;
  ScopedEnv cache("XDG_CACHE_HOME", (temp.path() / "cache").string());
  const fs::path dir = temp.path() / "issue";
  testing::WriteIssue(dir, ChangedIssue());
  AnsweredDriveC(temp.path() / "c");
  const fs::path first = temp.path() / "first.png", before = temp.path() / "before.png",
                 after = temp.path() / "after.png";
  WriteText(temp.path() / "script.txt", "frames 30\nkey Space\nframes 60\nshot " + first.string() +
                                            "\nkey Right\nframes 30\nshot " + before.string() +
                                            "\nhold\nframes 10\nshot " + after.string() + "\n");
  PreviewProcess preview({dir.string(), "--watch", "--reader", TestProgram().string(), "--headless",
                          "--gus", "none", "--drive-c", (temp.path() / "c").string(), "--script",
                          (temp.path() / "script.txt").string()},
                         temp.path() / "errors.txt");
  ASSERT_TRUE(Appears(before)) << preview.Errors();
  WriteText(dir / "articles" / "a5.txt", "Új első cikk.\n");
  ASSERT_EQ(preview.Status(), 0) << preview.Errors();
  ASSERT_TRUE(fs::exists(after)) << preview.Errors();
  EXPECT_EQ(testing::ReadBytes(after), testing::ReadBytes(before));
  EXPECT_NE(testing::ReadBytes(after), testing::ReadBytes(first));  // not the first entry
}

}  // namespace
}  // namespace mirl::pack
