// `mirlpack publish --web` as functions: the web edition's program file (the tables record
// and the archive) is the same from the issue folder as from the built program file; the
// page's assets are copied beside it; bad sources and missing assets are named, and leave
// nothing behind.

#include "editions/publish_web.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/sha256.h"
#include "data/issue_tables.h"
#include "editions/html_site.h"
#include "program/program_file.h"
#include "source/png_io.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl::pack {
namespace {

namespace fs = std::filesystem;

std::string AsString(const Bytes& b) { return {b.begin(), b.end()}; }
Bytes FileBytes(const fs::path& file) {
  const std::string text = test::ReadHostFile(file);
  return Bytes(text.begin(), text.end());
}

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

// A folder of page assets (their content does not matter to the packer, but for the page's
// references to the others).
constexpr const char* kPage =
    "<link rel=\"stylesheet\" href=\"page.css\"><link rel=\"manifest\" "
    "href=\"manifest.webmanifest\"><script type=\"module\" src=\"page.js\"></script>";
fs::path MakeAssets(const fs::path& dir) {
  test::WriteHostFile(dir / "index.html", kPage);
  for (const char* name :
       {"page.js", "page.css", "reader.js", "reader.wasm", "music/chiptune3.js"}) {
    test::WriteHostFile(dir / name, std::string("asset ") + name);
  }
  return dir;
}

// The asset set's folders of a site ("assets.DIGEST").
std::vector<std::string> SetFolders(const fs::path& site) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(site)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory() && name.starts_with("assets.")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}
std::string SetFolder(const fs::path& site) {
  const std::vector<std::string> sets = SetFolders(site);
  EXPECT_EQ(sets.size(), 1u) << site;
  return sets.empty() ? std::string("no set") : sets.front();
}

std::string Gunzipped(const std::string& copy) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(copy.data()));
  z.avail_in = static_cast<uInt>(copy.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}
std::string Unbrotlied(const std::string& copy) {
  std::string out(1 << 20, '\0');
  size_t size = out.size();
  EXPECT_EQ(BrotliDecoderDecompress(copy.size(), reinterpret_cast<const uint8_t*>(copy.data()),
                                    &size, reinterpret_cast<uint8_t*>(out.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(size);
  return out;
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
  const std::string set = SetFolder(out);
  for (const char* name :
       {"page.js", "page.css", "reader.js", "reader.wasm", "music/chiptune3.js"}) {
    EXPECT_EQ(test::ReadHostFile(out / set / name), std::string("asset ") + name) << name;
    EXPECT_FALSE(fs::exists(out / name)) << name;
  }
  // The page points into the set, but for the issue's own files; the service worker is the
  // set's.
  EXPECT_EQ(test::ReadHostFile(out / "index.html"),
            "<link rel=\"stylesheet\" href=\"" + set +
                "/page.css\"><link rel=\"manifest\" "
                "href=\"manifest.webmanifest\"><script type=\"module\" src=\"" +
                set + "/page.js\"></script>");
  EXPECT_NE(
      test::ReadHostFile(out / "offline.js").find("importScripts(\"" + set + "/offline.js\")"),
      std::string::npos);
  const std::string expected = SampleWebProgram();
  EXPECT_TRUE(test::ReadHostFile(out / "MIRL#CD.EXE") == expected);
  EXPECT_TRUE(test::NamesEndingIn(out, ".part").empty());
  // Published again over itself: the same folder.
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  EXPECT_TRUE(test::ReadHostFile(out / "MIRL#CD.EXE") == expected);
}

// Every entry below `dir`: a file by its bytes, anything else by its kind.
std::map<std::string, std::string> TreeOf(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).string();
    const auto status = fs::symlink_status(entry.path());
    tree[name] = fs::is_regular_file(status) ? test::ReadHostFile(entry.path())
                 : fs::is_fifo(status)       ? std::string("(a FIFO)")
                                             : std::string("(a folder)");
  }
  return tree;
}

void HtmlSite(const fs::path& source, const fs::path& out, const fs::path&) {
  const ProgramFile program = LoadIssueModel(source);
  WriteHtmlRun({&program}, out, {});
}

// A republish of another issue over a site that fails part-way (a FIFO at a name it writes
// late) leaves the earlier site whole: no file of it replaced, no temporary file left; the
// FIFO stays.
TEST(PublishWeb, ARepublishThatFailsLeavesTheEarlierSiteWhole) {
  const fs::path work = test::FreshFolder("republish");
  const fs::path assets = MakeAssets(work / "assets");
  const fs::path first = test::BinaryDir() / "MIRL#CD.EXE";
  const fs::path second = test::BinaryDir() / "issue2" / "MIRL#CD.EXE";
  struct Case {
    const char* what;
    void (*publish)(const fs::path& source, const fs::path& out, const fs::path& assets);
    const char* late_name;
  };
  const Case cases[] = {
      {"html", &HtmlSite, "sitemap.xml"},
      {"html", &HtmlSite, "index.html"},
      {"publish --web",
       [](const fs::path& source, const fs::path& out, const fs::path& a) {
         PublishWeb(source, out, a);
       },
       "icons/issue-512.png"},
      {"publish --web",
       [](const fs::path& source, const fs::path& out, const fs::path& a) {
         PublishWeb(source, out, a);
       },
       "site.sha256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " with a FIFO at " + c.late_name);
    const fs::path out = work / "site";
    fs::remove_all(out);
    c.publish(first, out, assets);
    ASSERT_TRUE(fs::is_regular_file(out / c.late_name));
    fs::remove(out / c.late_name);
    ASSERT_EQ(::mkfifo((out / c.late_name).c_str(), 0644), 0);
    const auto before = TreeOf(out);
    try {
      c.publish(second, out, assets);
      ADD_FAILURE() << "published through a FIFO";
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.late_name), std::string::npos) << e.what();
    }
    const auto after = TreeOf(out);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, content] : before) {
      const auto found = after.find(name);
      EXPECT_TRUE(found != after.end() && found->second == content) << name << " changed";
    }
  }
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
  // (The set's folder is named by its content: the same assets, the same name.)
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", work / "scratch", assets);
  fs::create_directories(out / SetFolder(work / "scratch"));
  fs::create_symlink(outside, out / SetFolder(work / "scratch") / "music");
  try {
    PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
    ADD_FAILURE() << "written through the link at music";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("music: is a link"), std::string::npos) << e.what();
  }
  EXPECT_EQ(test::ReadHostFile(outside / "chiptune3.js"), "kept");
  EXPECT_TRUE(fs::is_symlink(out / SetFolder(work / "scratch") / "music"));
  EXPECT_FALSE(fs::exists(out / "index.html"));  // written before the refusal, removed again
  EXPECT_FALSE(fs::exists(out / "MIRL#CD.EXE"));
  fs::remove(out / SetFolder(work / "scratch") / "music");
  fs::create_symlink(outside / "index.html", out / "index.html");
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  EXPECT_FALSE(fs::is_symlink(out / "index.html"));
  EXPECT_NE(test::ReadHostFile(out / "index.html").find("<script"), std::string::npos);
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
  EXPECT_TRUE(fs::exists(work / "out" / SetFolder(work / "out") / "reader.wasm"));
  EXPECT_FALSE(fs::exists(work / "out" / SetFolder(work / "out") / "secret.txt"));
}

// A run of issues: the shelf, newest first, one asset set, and each issue with its page, its
// program file and its issue.json in the folder of its key, and no asset of its own; one
// issue gives the single edition.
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
  const std::string set = SetFolder(out);
  EXPECT_EQ(test::ReadHostFile(out / set / "reader.wasm"), "asset reader.wasm");
  for (const char* key : {"mirl-cd-magazin-1995-3", "mirl-cd-magazin-1995-4"}) {
    SCOPED_TRACE(key);
    for (const auto& entry : fs::recursive_directory_iterator(out / key)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "index.html" || name == "offline.js" || name == "MIRL#CD.EXE" ||
                  name == "issue.json" || name == "manifest.webmanifest" || name == "icons" ||
                  name.starts_with("issue-") || name == "shelf-title.png" ||
                  name == "site.sha256" || name.ends_with(".gz") || name.ends_with(".br"))
          << entry.path();
    }
    EXPECT_NE(test::ReadHostFile(out / key / "index.html").find("src=\"../" + set + "/page.js\""),
              std::string::npos);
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

// The page's marks filled in per issue: its name as the title (escaped), the way back to
// the shelf shown in a run only; the shelf's worker beside the shelf, registered by it, and
// in no issue's folder.
TEST(PublishWeb, EachIssuesPageIsNamedAndLeadsBackToItsShelf) {
  const fs::path work = test::FreshFolder("publish-web-page");
  const fs::path assets = MakeAssets(work / "assets");
  test::WriteHostFile(assets / "index.html",
                      "<head><title>Mirl CD Magazine</title></head>\n"
                      "<nav><a id=\"shelf\" href=\"../index.html\" hidden>All issues</a></nav>\n");
  test::WriteHostFile(assets / "shelf.js", "// the shelf's worker\n");
  const fs::path second = work / "issue2";
  fs::copy(test::SourceDir() / "issue", second, fs::copy_options::recursive);
  std::string manifest = test::ReadHostFile(second / "issue.txt");
  manifest.replace(manifest.find("1995/3"), 6, "1995/4");
  manifest.replace(manifest.find("name      Mirl CD Magazin"), 25, "name      Házi <Lap> & co");
  test::WriteHostFile(second / "issue.txt", manifest);

  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE", second}, work / "run", assets);
  const std::string page = test::ReadHostFile(work / "run" / "hazi-lap-co-1995-4" / "index.html");
  EXPECT_NE(page.find("<title>Házi &lt;Lap&gt; &amp; co 1995/4</title>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<a id=\"shelf\" href=\"../index.html\">All issues</a>"), std::string::npos)
      << page;
  EXPECT_EQ(test::ReadHostFile(work / "run" / "shelf.js"), "// the shelf's worker\n");
  EXPECT_NE(test::ReadHostFile(work / "run" / "index.html").find("register('shelf.js')"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(work / "run" / "hazi-lap-co-1995-4" / "shelf.js"));
  EXPECT_FALSE(fs::exists(work / "run" / "mirl-cd-magazin-1995-3" / "shelf.js"));

  // The shelf named by --title: its page and its manifest; its icon the newest issue's.
  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE", second}, work / "named", assets, nullptr,
                "Házi & Lap");
  const std::string shelf = test::ReadHostFile(work / "named" / "index.html");
  EXPECT_NE(shelf.find("<title>Házi &amp; Lap</title>"), std::string::npos) << shelf;
  EXPECT_NE(shelf.find("<h1>Házi &amp; Lap</h1>"), std::string::npos) << shelf;
  EXPECT_NE(shelf.find("<link rel=\"icon\" type=\"image/png\" "
                       "href=\"hazi-lap-co-1995-4/icons/issue-192.png\">"),
            std::string::npos)
      << shelf;
  EXPECT_NE(
      test::ReadHostFile(work / "named" / "manifest.webmanifest").find("\"name\": \"Házi & Lap\""),
      std::string::npos);
  for (const auto& [sources, title, problem] :
       std::vector<std::tuple<std::vector<fs::path>, std::string, std::string>>{
           {{test::BinaryDir() / "MIRL#CD.EXE"}, "Egy", "names the shelf of a run"},
           {{test::BinaryDir() / "MIRL#CD.EXE", second}, "Két\x1b[2J", "a control character"}}) {
    try {
      PublishWebRun(sources, work / "refused", assets, nullptr, title);
      ADD_FAILURE() << title;
    } catch (const PackError& e) {
      EXPECT_NE(std::string(e.what()).find(problem), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(work / "refused"));
  }

  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE"}, work / "one", assets);
  EXPECT_EQ(test::ReadHostFile(work / "one" / "index.html"),
            "<head><title>Mirl CD Magazin 1995/3</title></head>\n"
            "<nav><a id=\"shelf\" href=\"../index.html\" hidden>All issues</a></nav>\n");
  EXPECT_FALSE(fs::exists(work / "one" / "shelf.js"));
}

// SHA-256 against the standard's examples, at the lengths where the padding takes one block
// or two.
TEST(PublishWeb, Sha256GivesTheStandardsDigests) {
  const auto hex = [](const std::string& text) {
    return Sha256Hex({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Each issue's manifest names the issue and its icons (its logo, square, of the sizes
// named); the shelf's names the run; site.sha256 holds every file's digest, so a
// republish that changes one byte changes it even where the times and lengths stay.
TEST(PublishWeb, TheManifestNamesTheIssueAndTheDigestsCoverEveryFile) {
  const fs::path work = test::FreshFolder("publish-web-manifest");
  const fs::path assets = MakeAssets(work / "assets");
  test::WriteHostFile(assets / "manifest.webmanifest", "{\"name\": \"an old fixed name\"}");
  const fs::path out = work / "run";
  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE", test::BinaryDir() / "issue2" / "MIRL#CD.EXE"},
                out, assets);
  for (const auto& [key, name] : {std::pair{"mirl-cd-magazin-1995-3", "Mirl CD Magazin 1995/3"},
                                  std::pair{"mirl-cd-magazin-1995-4", "Mirl CD Magazin 1995/4"}}) {
    SCOPED_TRACE(key);
    const std::string manifest = test::ReadHostFile(out / key / "manifest.webmanifest");
    EXPECT_NE(manifest.find(std::string("\"name\": \"") + name + "\""), std::string::npos)
        << manifest;
    for (const int side : {192, 512}) {
      const std::string icon = "icons/issue-" + std::to_string(side) + ".png";
      EXPECT_NE(manifest.find("{\"src\":\"" + icon + "\",\"sizes\":\"" + std::to_string(side) +
                              "x" + std::to_string(side) + "\""),
                std::string::npos)
          << manifest;
      const PngPicture png = DecodePng(FileBytes(out / key / icon), icon, 512, 512);
      EXPECT_EQ(png.width, static_cast<uint32_t>(side));
      EXPECT_EQ(png.height, static_cast<uint32_t>(side));
    }
    // Every file of the folder and of the set but the digests themselves and the
    // precompressed copies, each with its digest, as the folder reaches it.
    const std::string sums = test::ReadHostFile(out / key / "site.sha256");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = fs::relative(entry.path(), out / key).generic_string();
      if (relative == "site.sha256" || relative.ends_with(".gz") || relative.ends_with(".br") ||
          !(relative.starts_with("../assets.") || !relative.starts_with(".."))) {
        continue;
      }
      const Bytes bytes = FileBytes(entry.path());
      EXPECT_NE(sums.find(Sha256Hex(bytes) + "  " + relative + "\n"), std::string::npos)
          << relative;
      ++files;
    }
    EXPECT_EQ(static_cast<size_t>(std::count(sums.begin(), sums.end(), '\n')), files) << sums;
  }
  const std::string shelf = test::ReadHostFile(out / "manifest.webmanifest");
  EXPECT_NE(shelf.find("\"name\": \"Mirl CD Magazin\""), std::string::npos) << shelf;
  EXPECT_NE(shelf.find("\"src\":\"mirl-cd-magazin-1995-4/icons/issue-512.png\""), std::string::npos)
      << shelf;
  EXPECT_NE(test::ReadHostFile(out / "index.html")
                .find("<link rel=\"manifest\" href=\"manifest.webmanifest\">"),
            std::string::npos);
  // One byte of an asset changed, the same length: another digest, and another address for
  // every file of the set (the set before stays, for the pages still open with it).
  const std::string before = test::ReadHostFile(out / "mirl-cd-magazin-1995-3" / "site.sha256");
  const std::string set_before = SetFolder(out);
  test::WriteHostFile(assets / "page.css", "asset page.csS");
  PublishWebRun({test::BinaryDir() / "MIRL#CD.EXE", test::BinaryDir() / "issue2" / "MIRL#CD.EXE"},
                out, assets);
  EXPECT_NE(test::ReadHostFile(out / "mirl-cd-magazin-1995-3" / "site.sha256"), before);
  const std::vector<std::string> sets = SetFolders(out);
  ASSERT_EQ(sets.size(), 2u);
  const std::string set_after = sets[0] == set_before ? sets[1] : sets[0];
  EXPECT_EQ(test::ReadHostFile(out / set_after / "page.css"), "asset page.csS");
  EXPECT_EQ(test::ReadHostFile(out / set_before / "page.css"), "asset page.css");
  EXPECT_NE(test::ReadHostFile(out / "mirl-cd-magazin-1995-3" / "index.html")
                .find("../" + set_after + "/page.css"),
            std::string::npos);
}

// Beside each text file of the site, NAME.gz and NAME.br hold it compressed (a server that
// sends them gives the browser the same bytes); a picture, which does not shrink, gets none.
TEST(PublishWeb, ThePrecompressedCopiesAreTheFilesSmaller) {
  const fs::path work = test::FreshFolder("publish-web-copies");
  const fs::path assets = MakeAssets(work / "assets");
  std::string script;
  for (int i = 0; i < 2000; ++i)
    script += "const line" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
  test::WriteHostFile(assets / "page.js", script);
  test::WriteHostFile(assets / "tiny.js", "x");
  const fs::path out = work / "site";
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  const std::string set = SetFolder(out);
  for (const fs::path& file : {out / set / "page.js", out / "MIRL#CD.EXE", out / "index.html"}) {
    SCOPED_TRACE(file);
    const std::string bytes = test::ReadHostFile(file);
    const std::string gz = test::ReadHostFile(file.string() + ".gz");
    const std::string br = test::ReadHostFile(file.string() + ".br");
    EXPECT_LT(gz.size(), bytes.size());
    EXPECT_LT(br.size(), bytes.size());
    EXPECT_TRUE(Gunzipped(gz) == bytes);
    EXPECT_TRUE(Unbrotlied(br) == bytes);
  }
  EXPECT_FALSE(fs::exists(out / "icons" / "issue-512.png.gz"));
  EXPECT_FALSE(fs::exists(out / "icons" / "issue-512.png.br"));
  EXPECT_TRUE(Gunzipped(test::ReadHostFile(out / set / "tiny.js.gz")) == "x");
  // The same sources, the same bytes.
  const std::string gz = test::ReadHostFile(out / set / "page.js.gz");
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", work / "again", assets);
  EXPECT_TRUE(test::ReadHostFile(work / "again" / set / "page.js.gz") == gz);
  // Published again over itself, the set's copies are kept where they hold the file; a
  // damaged one, or one of the file before, is made anew.
  const std::string br = test::ReadHostFile(out / set / "page.js.br");
  test::WriteHostFile(out / set / "page.js.gz", "not gzip");
  test::WriteHostFile(out / set / "reader.js.br", br);
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", out, assets);
  EXPECT_TRUE(test::ReadHostFile(out / set / "page.js.gz") == gz);
  EXPECT_TRUE(test::ReadHostFile(out / set / "page.js.br") == br);
  EXPECT_TRUE(Unbrotlied(test::ReadHostFile(out / set / "reader.js.br")) == "asset reader.js");
}

// With no issue: the page where readers open the issues they own. The assets (not an old
// issue's files among them), a manifest with the edition's name and icons, every file's
// digest, and no program file. A folder that holds an issue's site is refused (the page
// would open that issue) and keeps its files.
TEST(PublishWeb, WithNoIssueThePageWhereReadersOpenTheirOwn) {
  const fs::path work = test::FreshFolder("publish-web-none");
  const fs::path assets = MakeAssets(work / "assets");
  test::WriteHostFile(assets / "MIRL#CD.EXE", "an old issue's file");
  test::WriteHostFile(assets / "issue.json", "{}");
  const fs::path out = work / "readers";
  std::vector<WebSite> sites;
  PublishWebRun({}, out, assets, &sites);
  // The assets as they are (the page names them beside it), with their copies.
  EXPECT_EQ(test::ReadHostFile(out / "index.html"), kPage);
  for (const char* name :
       {"page.js", "page.css", "reader.js", "reader.wasm", "music/chiptune3.js"}) {
    EXPECT_EQ(test::ReadHostFile(out / name), std::string("asset ") + name) << name;
  }
  EXPECT_TRUE(Gunzipped(test::ReadHostFile(out / "page.js.gz")) == "asset page.js");
  EXPECT_TRUE(SetFolders(out).empty());
  EXPECT_FALSE(fs::exists(out / "MIRL#CD.EXE"));
  EXPECT_FALSE(fs::exists(out / "issue.json"));
  const std::string manifest = test::ReadHostFile(out / "manifest.webmanifest");
  EXPECT_NE(manifest.find("\"name\": \"Mirl CD Magazine\""), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("{\"src\":\"icons/mirlcd-256.png\",\"sizes\":\"256x256\""),
            std::string::npos)
      << manifest;
  const std::string sums = test::ReadHostFile(out / "site.sha256");
  size_t files = 0, bytes = 0, copies = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = fs::relative(entry.path(), out).generic_string();
    bytes += FileBytes(entry.path()).size();
    ++files;
    if (relative.ends_with(".gz") || relative.ends_with(".br")) {
      ++copies;
      continue;
    }
    if (relative == "site.sha256") continue;
    EXPECT_NE(sums.find(Sha256Hex(FileBytes(entry.path())) + "  " + relative + "\n"),
              std::string::npos)
        << relative;
  }
  EXPECT_EQ(static_cast<size_t>(std::count(sums.begin(), sums.end(), '\n')), files - copies - 1)
      << sums;
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites.front().files, files);
  EXPECT_EQ(sites.front().bytes, bytes);
  EXPECT_EQ(sites.front().program_bytes, 0u);

  const fs::path issue = work / "issue";
  PublishWeb(test::BinaryDir() / "MIRL#CD.EXE", issue, assets);
  const std::string program = test::ReadHostFile(issue / "MIRL#CD.EXE");
  try {
    PublishWebRun({}, issue, assets);
    ADD_FAILURE() << "the page with no issue was written over an issue's site";
  } catch (const PackError& e) {
    EXPECT_NE(std::string(e.what()).find("MIRL#CD.EXE: an issue's file"), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(test::ReadHostFile(issue / "MIRL#CD.EXE") == program);
  EXPECT_NE(test::ReadHostFile(issue / "manifest.webmanifest").find("Mirl CD Magazin 1995/3"),
            std::string::npos);
}

}  // namespace
}  // namespace mirl::pack
