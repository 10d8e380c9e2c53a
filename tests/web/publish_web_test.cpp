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

}  // namespace
}  // namespace mirl::pack
