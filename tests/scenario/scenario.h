#pragma once
// Scenario tests: the real program run headless with a script, its shots read back by
// palette index. One Scenario is one run in a fresh folder (drive C: under it).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/screen_layout.h"
#include "support/files.h"
#include "support/indexed_png.h"
#include "support/run_program.h"

namespace mirl::scenario {

namespace fs = std::filesystem;
using test::IndexedPng;
using test::ReadHostFile;

// The sample issue's program and the packer, as the build makes them.
inline fs::path SampleProgram() { return test::BinaryDir() / "MIRL#CD.EXE"; }
inline fs::path Packer() { return test::BinaryDir() / "mirlpack"; }
// The second sample issue (issue2/), 1995/4: three pages of contents, entries at slots of
// 100 and more, a full-screen picture entry at slot 107.
inline fs::path SecondSampleProgram() { return test::BinaryDir() / "issue2" / "MIRL#CD.EXE"; }

// Menu geometry, as the reader lays it out.
using screen::kBarColour;
using screen::kBarHeight;
using screen::kBarShadowColour;
using screen::kBarWidth;
using screen::kButtonTop;
// Row r of the table of contents stands at y = 100 + 16 r.
inline constexpr int TocRowTop(int r) { return screen::kTextTop + screen::kTocLineHeight * r; }
// The seven buttons, in ButtonBar order (screen::Button's).
enum ButtonIndex { kPrev, kNext, kBack, kMusic, kExport, kQuit, kColour };
static_assert(kColour + 1 == screen::kButtonCount);
inline int ButtonLookX(int b) { return screen::kButtonBar[b].look_x; }
// A point well inside each button.
inline int ButtonCentreX(int b) { return ButtonLookX(b) + 24; }
inline constexpr int kButtonCentreY = 450;

// Written into the script first: the title ended by a key, the pointer parked in a corner
// where it neither hovers nor covers anything the tests look at.
inline constexpr const char* kToMenu =
    "frames 2\n"
    "key Space\n"
    "frames 10\n"
    "move 620 20\n"
    "frames 3\n";

class Scenario {
 public:
  // `name` names the folder; `program` is copied in as MIRL#CD.EXE when it is not the
  // sample program (the reader opens its own file by that name).
  explicit Scenario(const std::string& name, const fs::path& program = SampleProgram())
      : dir_(test::FreshFolder("scenario-" + name)), program_(program) {
    fs::create_directories(dir_ / "c" / "MIRL#CD");
    // The settings: ET4000, music off, so that no first-run question is asked.
    std::ofstream(dir_ / "c" / "MIRL#CD" / "MIRL#CD.CFG", std::ios::binary)
        .write("\x03\x00\x2e\x00", 4);
    if (program != SampleProgram()) {
      fs::create_directories(dir_ / "d");
      program_ = dir_ / "d" / "MIRL#CD.EXE";
      fs::copy_file(program, program_, fs::copy_options::overwrite_existing);
    }
  }
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Appends script lines (each ending in a newline, or one line without).
  Scenario& operator<<(const std::string& lines) {
    script_ += lines;
    if (!lines.empty() && lines.back() != '\n') script_ += '\n';
    return *this;
  }
  // A shot line for the shot called `name`.
  std::string Shot(const std::string& name) const {
    return "shot " + ShotPath(name).string() + "\n";
  }
  Scenario& TakeShot(const std::string& name) { return *this << Shot(name); }

  // Runs the program; returns its exit code. Extra host options go before the script.
  int Run(const std::vector<std::string>& options = {}) {
    { std::ofstream(dir_ / "script.txt") << script_; }
    std::vector<std::string> args = {"--headless", "--drive-c", (dir_ / "c").string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("--script");
    args.push_back((dir_ / "script.txt").string());
    result_ = test::RunProgram(program_, args, dir_);
    return result_.exit_code;
  }
  const std::string& Errors() const { return result_.errors; }

  bool HasShot(const std::string& name) const { return fs::exists(ShotPath(name)); }
  const IndexedPng& Get(const std::string& name) {
    auto it = shots_.find(name);
    if (it == shots_.end())
      it = shots_.emplace(name, test::ReadIndexedPng(ShotPath(name).string())).first;
    return it->second;
  }

  fs::path DriveC() const { return dir_ / "c"; }
  fs::path Folder() const { return dir_; }

 private:
  fs::path ShotPath(const std::string& name) const { return dir_ / (name + ".png"); }

  fs::path dir_;
  fs::path program_;
  std::string script_;
  test::RunResult result_;
  std::map<std::string, IndexedPng> shots_;
};

// --- Looking at shots ---------------------------------------------------------------------

inline bool SameRect(const IndexedPng& a, const IndexedPng& b, int x0, int y0, int w, int h) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

inline bool SameScreen(const IndexedPng& a, const IndexedPng& b) {
  return a.error.empty() && b.error.empty() && a.width == b.width && a.height == b.height &&
         a.pixels == b.pixels && a.palette == b.palette;
}

// Where the pointer stands in a shot, so that its 16x16 pixels are not taken for the screen's.
struct Pointer {
  int x = -100, y = -100;
};

// Whether the bar rectangle of (column, row) shows the highlight: every pixel 74, 76 or 0,
// and a fifth of them at least 74; the pointer's pixels are not looked at.
inline bool BarAt(const IndexedPng& s, int column, int row, Pointer pointer = {}) {
  const int x0 = screen::kBarLeft[column], y0 = TocRowTop(row);
  int bar = 0;
  for (int y = y0; y < y0 + kBarHeight; ++y) {
    for (int x = x0; x < x0 + kBarWidth; ++x) {
      if (x >= pointer.x && x < pointer.x + 16 && y >= pointer.y && y < pointer.y + 16) {
        ++bar;
        continue;
      }
      const uint8_t v = s.at(x, y);
      if (v == kBarColour) ++bar;
      else if (v != kBarShadowColour && v != 0) return false;
    }
  }
  return bar >= kBarWidth * kBarHeight / 5;
}

// The page-relative slots (20 column + row) that show a bar.
inline std::vector<int> Bars(const IndexedPng& s, Pointer pointer = {}) {
  std::vector<int> out;
  if (s.width != 640 || s.height != 480) return out;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 20; ++r)
      if (BarAt(s, c, r, pointer)) out.push_back(20 * c + r);
  return out;
}

// The header line of the menu (title and page counter) tells the page.
inline bool SameHeader(const IndexedPng& a, const IndexedPng& b) {
  return SameRect(a, b, 0, 60, 640, 20);
}

// The look of a button: 0 normal, 1 pressed, -1 neither. `icons` holds the 14 icons.
inline int LookOf(const IndexedPng& s, const std::vector<IndexedPng>& icons, int button) {
  for (int look = 0; look < 2; ++look) {
    const IndexedPng& icon = icons[static_cast<size_t>(2 * button + look)];
    bool same = s.width == 640 && s.height == 480;
    for (int y = 0; same && y < icon.height; ++y)
      for (int x = 0; same && x < icon.width; ++x)
        same = s.at(ButtonLookX(button) + x, kButtonTop + y) == icon.at(x, y);
    if (same) return look;
  }
  return -1;
}

// What the packer extracts from a program file (items, CIKK.0nn, MENU.PCX.png, ICONnn.png):
// the folder. The build extracts the sample program's once; another program's is extracted
// once per test program, into a folder that goes when the test program ends.
inline fs::path Extracted(const fs::path& program = SampleProgram()) {
  if (program == SampleProgram()) return test::SampleItemsDir();
  static std::map<fs::path, fs::path> cache;
  auto it = cache.find(program);
  if (it != cache.end()) return it->second;
  const fs::path out = test::ProgramFolder("scenario-extract");
  const auto r =
      test::RunProgram(Packer(), {"extract", program.string(), (out / "x").string(), "--png"}, out);
  EXPECT_EQ(r.exit_code, 0) << r.errors;
  return cache.emplace(program, out / "x").first->second;
}

// The 14 button icons of a program file.
inline const std::vector<IndexedPng>& Icons(const fs::path& program = SampleProgram()) {
  static std::map<fs::path, std::vector<IndexedPng>> cache;
  auto it = cache.find(program);
  if (it != cache.end()) return it->second;
  std::vector<IndexedPng> icons;
  for (int i = 0; i < 14; ++i) {
    const std::string name = std::string("ICON") + (i < 10 ? "0" : "") + std::to_string(i) + ".png";
    icons.push_back(test::ReadIndexedPng((Extracted(program) / name).string()));
    EXPECT_TRUE(icons.back().error.empty()) << icons.back().error;
  }
  return cache.emplace(program, std::move(icons)).first->second;
}

// An item of a program file as the packer extracts it, by name.
inline std::string ExtractedItem(const std::string& name,
                                 const fs::path& program = SampleProgram()) {
  return ReadHostFile(Extracted(program) / name);
}

// The pixels of a rectangle that have colour `v`, as a mask.
inline std::vector<bool> Mask(const IndexedPng& s, int x0, int y0, int w, int h, uint8_t v) {
  std::vector<bool> m;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) m.push_back(s.at(x, y) == v);
  return m;
}

// Counts the pixels of colour `v` in a rectangle.
inline int CountColour(const IndexedPng& s, int x0, int y0, int w, int h, uint8_t v) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += s.at(x, y) == v;
  return n;
}

}  // namespace mirl::scenario
