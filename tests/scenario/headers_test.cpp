// A program file whose streams use all six headers of the format (binary or coded
// literals; 1, 2 or 4 KB dictionary), which the packer may now choose for any item:
// HEADERS.EXE, the sample issue with its streams packed again with the headers in turn
// (make_header_program.cpp). The packer's commands read it as they read the sample, and
// the reader shows the same screens and exports the same bytes.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>

#include "scenario/scenario.h"

namespace mirl::scenario {
namespace {

fs::path HeadersProgram() { return test::BinaryDir() / "tests" / "scenario" / "HEADERS.EXE"; }

test::RunResult Mirlpack(const std::vector<std::string>& arguments, const fs::path& cwd) {
  return test::RunProgram(Packer(), arguments, cwd);
}

struct Listed {
  std::string kind, name, unpacked;
  uint64_t offset = 0;
};

// The item lines of `mirlpack list` (kind, name, offset, packed, unpacked; tab-separated),
// without the line that names the issue.
std::vector<Listed> List(const fs::path& program, const fs::path& cwd) {
  const auto run = Mirlpack({"list", program.string()}, cwd);
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  std::vector<Listed> items;
  std::istringstream lines(run.output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    if (fields.size() != 5 || fields[0] == "issue") continue;
    items.push_back({fields[0], fields[1], fields[4], std::stoull(fields[2])});
  }
  return items;
}

// "OK: 78 items, archive of N bytes at file offset F" -> F.
uint64_t ArchiveFileOffset(const std::string& verify_output) {
  const auto at = verify_output.find("file offset ");
  EXPECT_NE(at, std::string::npos) << verify_output;
  return at == std::string::npos ? 0 : std::stoull(verify_output.substr(at + 12));
}

TEST(Headers, EveryHeaderIsReadByTheCommandsAsTheSampleIs) {
  const fs::path dir = test::FreshFolder("headers-commands");
  const auto verify = Mirlpack({"verify", HeadersProgram().string()}, dir);
  ASSERT_EQ(verify.exit_code, 0) << verify.output << verify.errors;
  EXPECT_NE(verify.output.find("OK: 78 items"), std::string::npos) << verify.output;

  // Every one of the six headers opens some stream.
  const auto items = List(HeadersProgram(), dir);
  ASSERT_EQ(items.size(), 78u);
  const std::string file = ReadHostFile(HeadersProgram());
  const uint64_t archive = ArchiveFileOffset(verify.output);
  std::set<std::pair<int, int>> headers;
  for (const Listed& item : items) {
    ASSERT_LT(archive + item.offset + 1, file.size());
    headers.insert({file[archive + item.offset], file[archive + item.offset + 1]});
  }
  EXPECT_EQ(headers,
            (std::set<std::pair<int, int>>{{0, 4}, {0, 5}, {0, 6}, {1, 4}, {1, 5}, {1, 6}}));

  // The same items, unpacking to the same sizes, as the sample's.
  const auto sample = List(SampleProgram(), dir);
  ASSERT_EQ(sample.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind + " " + items[i].name + " " + items[i].unpacked,
              sample[i].kind + " " + sample[i].name + " " + sample[i].unpacked);
  }

  // extract --png gives the same files, byte for byte.
  const auto extract =
      Mirlpack({"extract", HeadersProgram().string(), (dir / "x").string(), "--png"}, dir);
  ASSERT_EQ(extract.exit_code, 0) << extract.errors;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(test::SampleItemsDir())) {
    const auto name = entry.path().filename();
    EXPECT_TRUE(ReadHostFile(dir / "x" / name) == ReadHostFile(entry.path())) << name;
    ++files;
  }
  EXPECT_EQ(static_cast<size_t>(
                std::distance(fs::directory_iterator(dir / "x"), fs::directory_iterator())),
            files);
  EXPECT_GT(files, 78u);

  // The archival edition: the same site.
  ASSERT_EQ(Mirlpack({"html", HeadersProgram().string(), (dir / "six").string()}, dir).exit_code,
            0);
  ASSERT_EQ(Mirlpack({"html", SampleProgram().string(), (dir / "sample").string()}, dir).exit_code,
            0);
  size_t pages = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "sample")) {
    if (!entry.is_regular_file()) continue;
    const auto relative = fs::relative(entry.path(), dir / "sample");
    EXPECT_TRUE(ReadHostFile(dir / "six" / relative) == ReadHostFile(entry.path())) << relative;
    ++pages;
  }
  EXPECT_GT(pages, 22u);
}

// The title, the menu, an article with pictures (slot 28, pages 1 and 3), the menu again,
// and an article exported in the export mode.
std::string ReaderScript(const Scenario& s) {
  const auto click = [](int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nmove 620 20\nframes 3\n";
  };
  return "frames 2\n" + s.Shot("title") + "key Space\nframes 10\nmove 620 20\nframes 3\n" +
         s.Shot("menu") + "key Down\nframes 3\nkey Enter\nframes 3\n" + s.Shot("page1") +
         "key Right\nframes 3\nkey Right\nframes 3\n" + s.Shot("page3") + "key Esc\nframes 3\n" +
         s.Shot("back") + click(ButtonCentreX(kExport), kButtonCentreY) +
         click(400, TocRowTop(11) + 4) + "frames 2\n" + s.Shot("exported");
}

TEST(Headers, TheReaderShowsTheSameScreens) {
  Scenario sample("headers-sample");
  Scenario headers("headers-six", HeadersProgram());
  sample << ReaderScript(sample);
  headers << ReaderScript(headers);
  ASSERT_EQ(sample.Run(), 0) << sample.Errors();
  ASSERT_EQ(headers.Run(), 0) << headers.Errors();
  EXPECT_TRUE(headers.Errors().empty()) << headers.Errors();
  for (const char* shot : {"title", "menu", "page1", "page3", "back", "exported"}) {
    EXPECT_TRUE(SameScreen(sample.Get(shot), headers.Get(shot))) << shot;
  }
  EXPECT_FALSE(SameScreen(sample.Get("page1"), sample.Get("page3")));
  const std::string exported = ReadHostFile(headers.DriveC() / "MIRL#CD" / "CIKK.031");
  EXPECT_FALSE(exported.empty());
  EXPECT_EQ(exported, ReadHostFile(sample.DriveC() / "MIRL#CD" / "CIKK.031"));
  EXPECT_EQ(exported, ExtractedItem("CIKK.031"));
}

}  // namespace
}  // namespace mirl::scenario
