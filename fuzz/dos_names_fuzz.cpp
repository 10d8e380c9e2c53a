// Hostile DOS names on the virtual DOS: up to eight calls (change directory, make
// directory, create and write, open, delete, rename) with fuzzed paths, on a drive C:
// whose folder holds a link that leads outside it and sits beside files that must stay
// untouched. Nothing outside the drive's folder may be made, changed or removed, and no
// file may be written on the read-only drive D:. Input: per call one byte of function, then
// the path (and for rename the second path) ended by a 0 byte.

#include <unistd.h>

#include <algorithm>

#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace mirl::fuzz::dos_names {

namespace {

namespace fs = std::filesystem;

struct Sandbox {
  fs::path base, c, d, outside;
  Sandbox() {
    base = fs::temp_directory_path() / ("mirl-fuzz-dos-" + std::to_string(::getpid()));
    c = base / "c";
    d = base / "d";
    outside = base / "outside";
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  // A fresh drive C: and D: beside the untouched "outside" folder and file.
  void Reset() const {
    std::error_code ec;
    fs::remove_all(c, ec);
    fs::remove_all(d, ec);
    fs::remove_all(outside, ec);
    fs::create_directories(c / "MIRL#CD");
    fs::create_directories(d);
    fs::create_directories(outside);
    test::WriteHostFile(outside / "KEEP.TXT", "keep");
    test::WriteHostFile(base / "KEEP.TXT", "keep");
    test::WriteHostFile(d / "MIRL#CD.EXE", "program");
    test::WriteHostFile(c / "MIRL#CD" / "MIRL#CD.CFG", "cfg!");
    fs::create_directory_symlink(outside, c / "OUT", ec);
    fs::create_symlink(outside / "KEEP.TXT", c / "KEEP.TXT", ec);
  }
  // What lies outside drive C:'s folder is as Reset left it.
  void Check() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(base))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    if (names != std::vector<std::string>{"KEEP.TXT", "c", "d", "outside"})
      Broken("an entry made or removed beside drive C:");
    std::vector<std::string> inside;
    for (const auto& e : fs::directory_iterator(outside))
      inside.push_back(e.path().filename().string());
    if (inside != std::vector<std::string>{"KEEP.TXT"})
      Broken("the folder behind the link changed");
    if (test::ReadHostFile(outside / "KEEP.TXT") != "keep" ||
        test::ReadHostFile(base / "KEEP.TXT") != "keep")
      Broken("a file outside drive C: changed");
    std::vector<std::string> on_d;
    for (const auto& e : fs::recursive_directory_iterator(d))
      on_d.push_back(e.path().filename().string());
    if (on_d != std::vector<std::string>{"MIRL#CD.EXE"} ||
        test::ReadHostFile(d / "MIRL#CD.EXE") != "program")
      Broken("drive D: changed");
  }
};

std::string TakeName(ByteReader& in, size_t& left) {
  std::string name;
  while (left > 0) {
    --left;
    const uint8_t b = in.U8();
    if (b == 0) break;
    if (name.size() < 200) name += static_cast<char>(b);
  }
  return name;
}

}  // namespace

void FuzzOne(const uint8_t* data, size_t size) {
  static const Sandbox box;
  box.Reset();
  {
    platform::PcConfig config;
    config.drive_c = box.c;
    config.program_file = box.d / "MIRL#CD.EXE";
    test::FakeHost host;
    platform::Pc pc(config, host);
    auto& dos = pc.dos;
    ByteReader in(data, size);
    size_t left = size;
    for (int call = 0; call < 8 && left > 0; ++call) {
      --left;
      const uint8_t function = in.U8();
      const std::string path = TakeName(in, left);
      switch (function % 7) {
        case 0: dos.ChangeDirectory(path.c_str()); break;
        case 1: dos.MakeDirectory(path.c_str()); break;
        case 2: {
          const auto created = dos.Create(path.c_str(), 0x20);
          if (created.ok()) {
            dos.Write(static_cast<uint16_t>(created.value), "data", 4);
            dos.Close(static_cast<uint16_t>(created.value));
          }
          break;
        }
        case 3: {
          const auto opened = dos.Open(path.c_str(), static_cast<uint8_t>((function >> 3) % 3));
          if (opened.ok()) {
            uint8_t buffer[8];
            dos.Read(static_cast<uint16_t>(opened.value), buffer, sizeof buffer);
            dos.Write(static_cast<uint16_t>(opened.value), "xx", 2);
            dos.Close(static_cast<uint16_t>(opened.value));
          }
          break;
        }
        case 4: dos.Delete(path.c_str()); break;
        case 5: {
          const std::string to = TakeName(in, left);
          dos.Rename(path.c_str(), to.c_str());
          break;
        }
        default: {
          char current[64];
          std::memset(current, 0x7F, sizeof current);
          const auto error = dos.GetCurrentDirectory(static_cast<uint8_t>(function >> 3), current);
          if (error == platform::DosError::kNone &&
              std::memchr(current, 0, sizeof current) == nullptr)
            Broken("current directory without its 0 byte");
          break;
        }
      }
    }
  }
  box.Check();
}

}  // namespace mirl::fuzz::dos_names

MIRL_FUZZ_ENTRY(dos_names)
