// `mirlpack publish --web` as functions: the web edition's program file (the tables record
// and the archive) is the same from the issue folder as from the built program file; the
// page's assets are copied beside it; bad sources and missing assets are named, and leave
// nothing behind.

#include "publish_web.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/issue_tables.h"
#include "error.h"
#include "program_file.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;

std::string AsString(const Bytes& b) { return {b.begin(), b.end()}; }

// The web edition's program file of the sample issue, from the built program file.
std::string SampleWebProgram() {
  return AsString(WebProgramFile(test::BinaryDir() / "MIRL#CD.EXE"));
}

// Name, offset and size of every item, and the tables record, of a program file.
std::string Contents(const ProgramFile& p) {
  std::string out(reinterpret_cast<const char*>(p.tables.get()), sizeof(data::IssueTables));
  for (const auto& item : p.items) {
    out += item.name + " " + std::to_string(item.offset) + " " + std::to_string(item.packed) + "\n";
  }
  out += std::string(reinterpret_cast<const char*>(p.Archive()), p.ArchiveSize());
  return out;
}

// A folder of page assets (their content does not matter to the packer).
fs::path MakeAssets(const fs::path& dir) {
  for (const char* name :
       {"index.html", "page.js", "page.css", "reader.js", "reader.wasm", "music/chiptune3.js"}) {
    test::WriteHostFile(dir / name, std::string("asset ") + name);
  }
  return dir;
}

TEST(PublishWeb, TheSameProgramFileFromTheIssueFolderAndFromTheProgramFile) {
  const std::string web = SampleWebProgram();
  EXPECT_TRUE(AsString(WebProgramFile(test::SourceDir() / "issue")) == web);
  // The tables record with the archive right behind it: the packer reads it as a program
  // file with the same tables and items as the built one.
  const ProgramFile built = LoadProgram(test::BinaryDir() / "MIRL#CD.EXE");
  const ProgramFile published = ParseProgram(Bytes(web.begin(), web.end()), "MIRL#CD.EXE");
  EXPECT_EQ(published.record_offset, 0u);
  EXPECT_EQ(published.items.size(), built.items.size());
  EXPECT_TRUE(Contents(published) == Contents(built));
}

TEST(PublishWeb, WritesTheAssetsAndTheProgramFile) {
  const fs::path work = test::FreshFolder("publish-web");
  const fs::path assets = MakeAssets(work / "assets");
  test::WriteHostFile(assets / "MIRL#CD.EXE", "an old issue's file");  // not the one published
  const fs::path out = work / "site" / "deep";
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  for (const char* name :
       {"index.html", "page.js", "page.css", "reader.js", "reader.wasm", "music/chiptune3.js"}) {
    EXPECT_EQ(test::ReadHostFile(out / name), std::string("asset ") + name) << name;
  }
  const std::string expected = SampleWebProgram();
  EXPECT_TRUE(test::ReadHostFile(out / "MIRL#CD.EXE") == expected);
  EXPECT_TRUE(test::NamesEndingIn(out, ".part").empty());
  // Published again over itself: the same folder.
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  EXPECT_TRUE(test::ReadHostFile(out / "MIRL#CD.EXE") == expected);
}

TEST(PublishWeb, ABadSourceIsNamedAndNothingIsWritten) {
  const fs::path work = test::FreshFolder("publish-web-bad");
  const fs::path assets = MakeAssets(work / "assets");
  test::WriteHostFile(work / "not-a-program", std::string(5000, 'x'));
  for (const fs::path& source : {work / "missing", work / "not-a-program"}) {
    const fs::path out = work / ("out-" + source.filename().string());
    try {
      PublishWeb(source, out, assets);
      ADD_FAILURE() << source << " was published";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(source.filename().string()), std::string::npos)
          << e.what();
    }
    EXPECT_FALSE(fs::exists(out)) << source;
  }
}

TEST(PublishWeb, FindsTheAssetsOrSaysWhereItLooked) {
  const fs::path work = test::FreshFolder("publish-web-assets");
  const fs::path assets = MakeAssets(work / "assets");
  EXPECT_EQ(FindWebAssets(assets, "mirlpack"), assets);
  // A folder that lacks the reader is refused by name.
  test::WriteHostFile(work / "half" / "index.html", "x");
  try {
    FindWebAssets(work / "half", "mirlpack");
    ADD_FAILURE() << "a folder without reader.wasm was taken";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("half"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("reader.wasm"), std::string::npos) << e.what();
  }
  ::setenv("MIRLCD_WEB_ASSETS", assets.c_str(), 1);
  EXPECT_EQ(FindWebAssets({}, "mirlpack"), assets);
  ::unsetenv("MIRLCD_WEB_ASSETS");
}

// A link planted at a folder of the edition (OUT_DIR/music sent the music files into the
// linked folder) is refused and never written through; what the edition had written goes
// again. A link at a file's name is replaced by the file.
TEST(PublishWeb, LinksPlantedInTheEditionAreNeverWrittenThrough) {
  const fs::path work = test::FreshFolder("publish-web-links");
  const fs::path assets = MakeAssets(work / "assets");
  const fs::path outside = work / "outside";
  test::WriteHostFile(outside / "chiptune3.js", "kept");
  test::WriteHostFile(outside / "index.html", "kept");
  const fs::path out = work / "site";
  fs::create_directories(out);
  fs::create_symlink(outside, out / "music");
  try {
    PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
    ADD_FAILURE() << "written through the link at music";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("music: is a link"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadHostFile(outside / "chiptune3.js"), "kept");
  EXPECT_TRUE(fs::is_symlink(out / "music"));
  EXPECT_FALSE(fs::exists(out / "index.html"));  // written before the refusal, removed again
  EXPECT_FALSE(fs::exists(out / "MIRL#CD.EXE"));
  fs::remove(out / "music");
  fs::create_symlink(outside / "index.html", out / "index.html");
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  EXPECT_FALSE(fs::is_symlink(out / "index.html"));
  EXPECT_EQ(test::ReadHostFile(out / "index.html"), "asset index.html");
  EXPECT_EQ(test::ReadHostFile(outside / "index.html"), "kept");
}

// An OUT_DIR inside the assets' folder would copy itself without end; one that holds the
// assets' folder would take them in: both are refused before anything is written, also
// where a link leads there. A link inside the assets that leads out of them is not read.
TEST(PublishWeb, AnOutDirInsideTheAssetsOrHoldingThemIsRefused) {
  const fs::path work = test::FreshFolder("publish-web-inside");
  const fs::path assets = MakeAssets(work / "assets");
  fs::create_directories(assets / "deeper");
  fs::create_symlink(assets / "deeper", work / "into-assets");
  const struct {
    fs::path out;
    const char* words;
  } cases[] = {
      {assets, "is inside the assets' folder"},
      {assets / "site", "is inside the assets' folder"},
      {assets / "music" / "site", "is inside the assets' folder"},
      {work / "into-assets" / "site", "is inside the assets' folder"},
      {work, "holds the assets' folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    try {
      PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", c.out, assets);
      ADD_FAILURE() << "published into " << c.out;
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(assets / "MIRL#CD.EXE"));
    EXPECT_FALSE(fs::exists(assets / "site"));
    EXPECT_FALSE(fs::exists(assets / "deeper" / "site"));
    EXPECT_FALSE(fs::exists(work / "MIRL#CD.EXE"));
  }
  test::WriteHostFile(work / "secret.txt", "secret");
  fs::create_symlink(work / "secret.txt", assets / "secret.txt");
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", work / "out", assets);
  EXPECT_TRUE(fs::exists(work / "out" / "reader.wasm"));
  EXPECT_FALSE(fs::exists(work / "out" / "secret.txt"));
}

// A run of issues: the shelf, newest first, and each issue with its assets, its program
// file and its issue.json in the folder of its key; one issue gives the single edition.
TEST(PublishWeb, ARunHasAShelfAndEachIssueItsFolder) {
  const fs::path work = test::FreshFolder("publish-web-run");
  const fs::path assets = MakeAssets(work / "assets");
  const fs::path second = work / "issue2";
  fs::copy(test::SourceDir() / "issue", second, fs::copy_options::recursive);
  std::string manifest = test::ReadHostFile(second / "issue.txt");
  manifest.replace(manifest.find("1995/3"), 6, "1995/4");
  manifest.replace(manifest.find("1995-05-15"), 10, "1995-06-15");
  test::WriteHostFile(second / "issue.txt", manifest);
  const fs::path out = work / "run";
  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE", second}, out, assets);
  const std::string shelf = test::ReadHostFile(out / "index.html");
  const size_t newer = shelf.find("href=\"mirl-cd-magazin-1995-4/index.html\"");
  const size_t older = shelf.find("href=\"mirl-cd-magazin-1995-3/index.html\"");
  ASSERT_NE(newer, std::string::npos) << shelf;
  ASSERT_NE(older, std::string::npos) << shelf;
  EXPECT_LT(newer, older);
  EXPECT_NE(shelf.find("<img src=\"mirl-cd-magazin-1995-4/shelf-title.png\""), std::string::npos);
  for (const char* key : {"mirl-cd-magazin-1995-3", "mirl-cd-magazin-1995-4"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(test::ReadHostFile(out / key / "reader.wasm"), "asset reader.wasm");
    EXPECT_NE(test::ReadHostFile(out / key / "issue.json").find(std::string("{\"key\":\"") + key),
              std::string::npos);
  }
  EXPECT_TRUE(test::ReadHostFile(out / "mirl-cd-magazin-1995-3" / "MIRL#CD.EXE") ==
              SampleWebProgram());
  // One issue: the single edition, with its issue.json.
  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE"}, work / "one", assets);
  EXPECT_TRUE(fs::exists(work / "one" / "MIRL#CD.EXE"));
  EXPECT_NE(test::ReadHostFile(work / "one" / "issue.json").find("\"number\":\"1995/3\""),
            std::string::npos);
}

}  // namespace
}  // namespace mirl::pack
