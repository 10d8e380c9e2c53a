/*
 * Makes a complete small issue in memory, writes it out as a folder, and feeds it to the packer
 * in-process or as a separate program. The usual path is a map from SmallIssue, edited by the
 * test, then BuildFiles; the record and archive that come of it can be wrapped by
 * SyntheticProgram. The content comes from fixed formulas, so equal maps give equal folders. Its
 * parts lean on each other: the paths in issue.txt are keys of the map, and its entry numbers are
 * lines of toc.txt counted from 0.
 */
#include "mirlpack/pack_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/run_program.h"
#include "support/temp_folders.h"

namespace mirl::pack::testing {

namespace fs = std::filesystem;

namespace {

// Expects v in 0 to 63. Repeating the top two bits at the bottom fills the 8-bit range: 63 gives
// 252 | 3 = 255, 21 gives 84 | 1 = 85.
uint8_t Expand(unsigned v) { return static_cast<uint8_t>(v << 2 | v >> 4); }

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

Palette8 TestPalette() {
  Palette8 palette{};
  for (unsigned i = 0; i < 256; ++i) {
    // Red holds i % 64 and green i / 64, so these two alone tell the indices apart. Index 200: red
    // 8 becomes 32, green 63 becomes 255, blue 47 becomes 190.
    palette[i * 3] = Expand(i % 64);
    palette[i * 3 + 1] = Expand((i / 64) * 21);
    palette[i * 3 + 2] = Expand((i * 5 + 7) % 64);
  }
  return palette;
}

std::string JascText(const Palette8& palette) {
  std::string text = "JASC-PAL\n0100\n256\n";
  for (unsigned i = 0; i < 256; ++i) {
    text += std::to_string(palette[i * 3]) + " " + std::to_string(palette[i * 3 + 1]) + " " +
            std::to_string(palette[i * 3 + 2]) + "\n";
  }
  return text;
}

std::string IndexedPngOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
  return AsString(EncodeIndexedPng(width, height, pixels, TestPalette()));
}

// The pattern is a plain function pointer, so a lambda passed here cannot capture.
std::string IndexedPng(uint32_t width, uint32_t height, uint8_t (*pattern)(uint32_t, uint32_t)) {
  std::vector<uint8_t> pixels(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) pixels[size_t{y} * width + x] = pattern(x, y);
  }
  return IndexedPngOf(width, height, pixels);
}

Files SmallIssue() {
  Files files;
  files["art/issue.pal"] = JascText(TestPalette());
  std::string font(4096, '\0');
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<char>((i * 37) ^ (i >> 4));
  files["font/font.bin"] = font;
  files["art/menu.png"] = IndexedPng(640, 480, [](uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(y < 240 ? (x / 40 + y / 30) : 0xC7);  // long runs, C0h+ values
  });
  files["art/title.png"] = IndexedPng(640, 480, [](uint32_t x, uint32_t y) {
    // The xor term changes only at every eighth x while the sum steps by 7, so neighbours within
    // such a group differ, unlike the menu's runs.
    return static_cast<uint8_t>((x * 7 + y * 3) ^ (x >> 3));
  });
  // An 8-channel MOD as the reader plays them: one short sample of a square wave (the
  // others empty), one position, one pattern that plays it (C-2) on its first row.
  std::string module = "test module";
  // A header of 1084 bytes, then 64 rows of 8 channels at 4 bytes: 3132 in all. This comes before
  // the sample is appended, since sample data follows the patterns.
  module.resize(1084 + 64 * 8 * 4, '\0');
  module[20 + 23] = 16;  // sample 1: 16 words, volume 64, looped whole
  module[20 + 25] = 64;
  module[20 + 29] = 16;
  module[950] = 1;  // song length
  module.replace(1080, 4, "8CHN");
  // The explicit length keeps the closing zero byte. Without it the string would end after three
  // bytes, and the replace would pull everything behind it forward by one.
  module.replace(1084, 4, std::string("\x01\xAC\x10\x00", 4));  // sample 1, period 428
  for (int i = 0; i < 32; ++i) module += static_cast<char>(i < 16 ? 0x40 : 0xC0);
  files["music/test.mod"] = module;
  for (int i = 0; i < 14; ++i) {
    files["icons/" + std::to_string(i) + ".png"] =
        i < 12
            ? IndexedPng(49, 49, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x + y); })
            : IndexedPng(50, 49,
                         [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * y); });
  }
  files["pictures/mirl.png"] = IndexedPng(40, 32, [](uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x + y) % 3 == 0 ? 0 : 100 + x);
  });
  files["pictures/svga1.png"] = IndexedPng(
      16, 30, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(200 + (x ^ y)); });
  std::string toc;
  for (int line = 0; line < 40; ++line) {
    if (line == 0) {
      toc += "{hl}MIRL CD MAGAZINE\n";
    } else if (line == 3) {
      toc += "{pic MIRL}\n";
    } else if (line == 5) {
      toc += "Első cikk: ÁÉÍÓÖŐÚÜŰ\n";
    } else if (line == 25) {
      toc += "Második: {hl}áéíóöőúüű\n";
    } else {
      toc += line % 7 == 0 ? "-------------------------------\n" : "\n";
    }
  }
  files["toc.txt"] = toc;
  files["articles/a5.txt"] =
      "{hl}Bevezető{n} és {em}kiemelés{n}\n"
      "árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP\n"
      "Kapcsos {{zárójel}} és egy pont: {x07}\n"
      "          {pic SVGA1}\n"
      "\n"
      "vége\n"
      "{eof}";
  // Ends in a line end without a mark, where the other article ends in {eof} without a line end.
  files["articles/a25.txt"] = "Rövid cikk, vége-jel nélkül.\nMásodik sor.\n";
  // The text closes with a line end, so a test can append directives with +=.
  files["issue.txt"] =
      "# a small test issue\n"
      "palette   art/issue.pal\n"
      "menu-palette-override 46 6 6 6\n"
      "font      font/font.bin\n"
      "backdrop  art/menu.png\n"
      "title     art/title.png\n"
      "module    music/test.mod\n"
      "icon 0 icons/0.png\nicon 1 icons/1.png\nicon 2 icons/2.png\nicon 3 icons/3.png\n"
      "icon 4 icons/4.png\nicon 5 icons/5.png\nicon 6 icons/6.png\nicon 7 icons/7.png\n"
      "icon 8 icons/8.png\nicon 9 icons/9.png\nicon 10 icons/10.png\nicon 11 icons/11.png\n"
      "icon 12 icons/12.png\nicon 13 icons/13.png\n"
      "picture MIRL  pictures/mirl.png\n"
      "picture SVGA1 pictures/svga1.png   # used by the first article\n"
      "toc       toc.txt\n"
      "entry 5   article articles/a5.txt\n"
      "entry 25  article articles/a25.txt\n";
  return files;
}

void SetTocLine(Files& files, size_t line, const std::string& text) {
  std::string& toc = files["toc.txt"];
  size_t start = 0;
  for (size_t i = 0; i < line; ++i) start = toc.find('\n', start) + 1;
  toc.replace(start, toc.find('\n', start) - start, text);
}

void WriteIssue(const fs::path& dir, const Files& files) {
  // Clears what an earlier build left in the same folder, so that only files of this map are
  // there.
  fs::remove_all(dir);
  for (const auto& [name, content] : files) {
    const fs::path path = dir / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps line ends and image bytes as they are on Windows too.
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
}

BuiltIssue BuildFiles(const Files& files, const fs::path& dir) {
  WriteIssue(dir, files);
  return BuildIssue(dir);
}

RunResult RunMirlpack(const std::vector<std::string>& arguments, const std::string& limits) {
#if defined(_WIN32)
  const fs::path program = test::BinaryDir() / "mirlpack.exe";
#else
  const fs::path program = test::BinaryDir() / "mirlpack";
#endif
  const test::RunResult run = test::RunProgram(program, arguments, fs::current_path(), "", limits);
  return {run.exit_code, run.output, run.errors};
}

// The record starts at offset 1000 and the archive at 1333 plus the record's size. The first
// resize keeps the four opening bytes and fills only what follows them.
Bytes SyntheticProgram(const Bytes& tables_record, const Bytes& archive) {
  Bytes program = {'M', 'Z', 0x90, 0x00};
  program.reserve(1000 + tables_record.size() + 333 + archive.size());
  program.resize(1000, 0xCC);
  program.insert(program.end(), tables_record.begin(), tables_record.end());
  program.resize(program.size() + 333, 0x90);
  program.insert(program.end(), archive.begin(), archive.end());
  return program;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Bytes ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return Bytes(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace mirl::pack::testing
